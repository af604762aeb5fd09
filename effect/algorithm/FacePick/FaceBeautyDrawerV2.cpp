#include "effect/algorithm/FacePick/FaceBeautyDrawerV2.h"

#include "effect/base/ResourceFinder.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

namespace {

// Five taps around the centre, offsets in texture units.
constexpr const char* kVertex =
    "\nprecision lowp float;\nattribute vec3 attPosition;\nattribute vec2 attUV;\nvarying vec2 blurCoordinates[5];\n"
    "void main(){\n    gl_Position = vec4(attPosition, 1.0);\n    blurCoordinates[0] = attUV;\n"
    "    blurCoordinates[1] = blurCoordinates[0] + vec2(-0.00694444, -0.00390625);\n"
    "    blurCoordinates[2] = blurCoordinates[0] + vec2(-0.00694444, 0.00546875);\n"
    "    blurCoordinates[3] = blurCoordinates[0] + vec2(0.00972222, -0.00390625);\n"
    "    blurCoordinates[4] = blurCoordinates[0] + vec2(0.00972222, 0.00546875);\n}\n";

// Each neighbour weighs 0.368 exp(-(dgray / theta)^2) with theta growing
// with the centre's luma; theta = 0.1313 gray - 0.0008 crosses 0 near gray
// 0.0061, so its magnitude is kept at 1e-4 or more (at medium precision, where
// the square still fits) to avoid 0/0.  The smoothed colour then picks one
// of 64 tiles of the lookup by blue and a texel inside it by red and green.
constexpr const char* kFragment =
    "\nprecision lowp float;\nuniform sampler2D textureSampler;\nuniform sampler2D inputImageTexture2;\n"
    "uniform float smooth;\nuniform float brighten;\nvarying vec2 blurCoordinates[5];\n"
    "varying vec2 textureCoordinate;\nconst vec3 rgb2gray = vec3(0.299, 0.587, 0.114);\n\n"
    "void main(){\n    vec3 color = texture2D(textureSampler, blurCoordinates[0]).rgb;\n"
    "    float gray = dot(color, rgb2gray);\n    vec3 sum = color;\n    float weight_sum = 1.0;\n"
    "    for(int i = 1;i<5;i++){\n        vec3 other_color = texture2D(textureSampler, blurCoordinates[i]).rgb;\n"
    "        float other_gray = dot(other_color, rgb2gray);\n"
    "        mediump float theta = max(abs(0.1313*gray-0.0008), 1e-4);\n"
    "        mediump float x = (other_gray-gray)*(other_gray-gray)/theta/theta;\n"
    "        float weight = 0.368*exp(-x);\n        sum += weight*other_color;\n        weight_sum += weight;\n    }\n\n"
    "    highp vec3 smoothColor = mix(color, sum/weight_sum, smooth);\n\n"
    "    smoothColor = clamp(smoothColor, 0.0, 1.0);\n\n    highp float blueColor = smoothColor.b * 63.0;\n\n"
    "    highp vec2 quad1;\n    quad1.y = floor(floor(blueColor) / 8.0);\n"
    "    quad1.x = floor(blueColor) - (quad1.y * 8.0);\n\n    highp vec2 texPos1;\n"
    "    texPos1.x = (quad1.x * 0.125) + 0.5/512.0 + ((0.125 - 1.0/512.0) * smoothColor.r);\n"
    "    texPos1.y = (quad1.y * 0.125) + 0.5/512.0 + ((0.125 - 1.0/512.0) * smoothColor.g);\n\n"
    "    lowp vec3 newColor1 = texture2D(inputImageTexture2, texPos1).rgb;\n\n    lowp vec3 newColor = newColor1;\n"
    "    gl_FragColor = vec4(mix(smoothColor, newColor, brighten), 1.0);\n}\n";

void setOrAdd(VRC::RenderState* state, const char* name, float value, float firstValue) {
    if (VRC::ShaderUniform* u = state->getShaderUniform(name)) {
        u->setData(value);
        return;
    }
    state->addUniform(VRC::ShaderUniform::create(name, firstValue));
}

}  // namespace

const char* FaceBeautyDrawerV2::vertexSource() { return kVertex; }
const char* FaceBeautyDrawerV2::fragmentSource() { return kFragment; }

FaceBeautyDrawerV2::FaceBeautyDrawerV2(const std::string& name, VRC::RenderEngine* engine, ResourceFinder* finder)
    : TextureDrawer(name, engine), m_finder(finder) {}

FaceBeautyDrawerV2::~FaceBeautyDrawerV2() = default;

void FaceBeautyDrawerV2::init() {
    TextureDrawer::init();
    if (!m_initialized || !m_engine) return;
    createProgram(kVertex, kFragment);
    if (!m_finder) return;
    const std::string path = m_finder->findResourceFilePath("colorcard", "lookup.png");
    if (path.empty()) {
        VQE_LOG(6, "FaceBeautyDrawerV2: colorcard/lookup.png not found");
        return;
    }
    m_colorCard = m_engine->getTextureManager()->createTexture2DByFile(path);
    if (!m_colorCard) VQE_LOG(6, "FaceBeautyDrawerV2: colour card %s not loaded", path.c_str());
}

void FaceBeautyDrawerV2::configureRenderState() {
    TextureDrawer::configureRenderState();
    if (!m_renderState) return;
    setOrAdd(m_renderState.get(), "smooth", m_smooth, 1.0f);
    setOrAdd(m_renderState.get(), "brighten", m_brighten, 1.0f);
    if (m_colorCard) {
        bindTexture("inputImageTexture2", m_colorCard.get());
    } else {
        VQE_LOG(5, "FaceBeautyDrawerV2: Note: set no m_colorCardTexture explictyly !!!");
    }
}

}  // namespace VQE
