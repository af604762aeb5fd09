#include "effect/Features/Hdrnet/HdrnetFilter.h"

#include <memory>

#include "effect/Features/GlobalFilter/VQEGlobalFilterShaders.h"
#include "effect/Features/Hdrnet/HdrnetParser.h"
#include "effect/Mosa/Cap/ResourceCap.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectManager.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHdrNet.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Command.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/VertexIndexSource.h"
#include "render_core/util/file/FileResource.h"

namespace VQE {

namespace {

constexpr const char* kGridSamplers[3] = {"sAffineGridRow0", "sAffineGridRow1", "sAffineGridRow2"};
constexpr const char* kGridTextureNames[3] = {"sAffineGridRow0_tex", "sAffineGridRow1_tex", "sAffineGridRow2_tex"};
constexpr const char* kFrameSampler = "inputImageTexture";
constexpr const char* kLocalOutName = "hdrlocalout";
constexpr const char* kCardProgram = "hdrfilterProgram";
constexpr int kCardSize = 512;

constexpr char kVertexShader[] = R"(#version 300 es
in vec3 attPosition;
in vec2 attUV;
out vec2 textureCoordinate;
void main() {
    gl_Position = vec4(attPosition, 1.0);
    textureCoordinate = attUV;
}
)";

// The curves turn the colour-corrected pixel into the guide, which picks the
// grid's level; the grid cell at (guide, x, y) holds one affine row per
// output channel.  "ccm" arrives as the record's rows (row vector times
// matrix).
constexpr char kFragmentShader[] = R"(#version 300 es
precision highp float;
precision highp sampler3D;
in vec2 textureCoordinate;
out vec4 fragColor;
uniform sampler2D inputImageTexture;
uniform sampler3D sAffineGridRow0;
uniform sampler3D sAffineGridRow1;
uniform sampler3D sAffineGridRow2;
uniform int enableHdr;
uniform mat3 ccm;
uniform vec3 ccm_bias;
uniform vec3 shifts[16];
uniform vec3 slopes[16];
uniform vec3 mix_weight;
uniform float mix_bias;
uniform float intensity;
void main() {
    vec3 src = texture(inputImageTexture, textureCoordinate).rgb;
    if (enableHdr <= 0) {
        fragColor = vec4(src, 1.0);
        return;
    }
    vec3 n = src * ccm + ccm_bias;
    vec3 t = vec3(0.0);
    for (int i = 0; i < 16; ++i) t += slopes[i] * max(vec3(0.0), n - shifts[i]);
    float guide = clamp(dot(t, mix_weight) + mix_bias, 0.0, 1.0);
    vec3 cell = vec3(guide, textureCoordinate);
    vec4 s = vec4(src, 1.0);
    vec3 dst = vec3(dot(texture(sAffineGridRow0, cell), s), dot(texture(sAffineGridRow1, cell), s),
                    dot(texture(sAffineGridRow2, cell), s));
    fragColor = vec4(mix(src, clamp(dst, 0.0, 1.0), intensity), 1.0);
}
)";

// Curve points arrive as consecutive rgb triples.
void setCurve(VRC::RenderState& state, const char* name, const float* values) {
    VRC::Vec3 points[HdrnetFilter::kCurvePoints];
    for (int i = 0; i < HdrnetFilter::kCurvePoints; ++i)
        points[i] = VRC::Vec3(values[3 * i], values[3 * i + 1], values[3 * i + 2]);
    const size_t count = HdrnetFilter::kCurvePoints;
    if (VRC::ShaderUniform* u = state.getShaderUniform(name)) {
        u->setData(points, count);
        return;
    }
    state.addUniform(VRC::ShaderUniform::create(name, points, count));
}

void setUniform(VRC::RenderState& state, const char* name, float value) {
    if (VRC::ShaderUniform* u = state.getShaderUniform(name)) {
        u->setData(value);
        return;
    }
    state.addUniform(VRC::ShaderUniform::create(name, value));
}

void setSampler(VRC::RenderState& state, const char* name, VRC::Texture* texture) {
    if (VRC::TextureState* ts = state.getTextureState(name)) {
        ts->setTexture(texture);
        return;
    }
    state.addUniform(VRC::TextureState::create(texture, name));
}

}  // namespace

const char* HdrnetFilter::vertexShader() { return kVertexShader; }
const char* HdrnetFilter::fragmentShader() { return kFragmentShader; }

HdrnetFilter::HdrnetFilter() {
    m_className = "HdrnetFilter";
    setTag("HdrnetFilter");
}

HdrnetFilter::~HdrnetFilter() = default;

vqe_filter_hdrnet_config_st* HdrnetFilter::config() const {
    return dynamic_cast<vqe_filter_hdrnet_config_st*>(m_param);
}

void HdrnetFilter::initialize() {
    if (m_initialized) return;
    m_vertexShader = kVertexShader;
    m_fragmentShader = kFragmentShader;
    VQEImageProcessFilter::initialize(m_vertexShader, m_fragmentShader);
}

VqeRequirement HdrnetFilter::getRequirement() {
    VqeRequirement requirement = VQEImageProcessFilter::getRequirement();
    requirement.setAlgorithm(kAlgorithmBit);
    if (const vqe_filter_hdrnet_config_st* c = config()) {
        if (c->pictureMode) requirement.setAlgorithm(kPictureModeBit);
    }
    return requirement;
}

void HdrnetFilter::loadColorCard() {
    // The instance's context is the frame thread's current one while it draws.
    VQEContext* context = VQEContext::instance();
    ResourceCap* resources = context ? context->getCapAs<ResourceCap>(kResourceCap) : nullptr;
    std::shared_ptr<ResourceFinder> finder = resources ? resources->getResourceFinder() : nullptr;
    if (!finder) {
        VQE_LOGE("hdr filter failed get resfinder");
        return;
    }
    std::shared_ptr<FileResource> resource = finder->findResource(nullptr, COLOR_CARD);
    long long size = 0;
    std::unique_ptr<unsigned char[]> bytes(resource ? resource->readData(size) : nullptr);
    if (!bytes || size <= 0 || size > 0x7fffffffLL) {
        VQE_LOGE("hdr filter tex file error %p %lld", static_cast<void*>(bytes.get()), size);
        return;
    }
    m_colorCard = m_renderEngine->getTextureManager()->createTexture2DByBuffer(bytes.get(), static_cast<int>(size));
    if (m_colorCard) VQE_LOGE("hdr filter tex created");
    else VQE_LOGE("hdr filter tex file error %p %lld", static_cast<void*>(bytes.get()), size);
}

void HdrnetFilter::createGridTextures(const vqe_filter_hdrnet_config_st& c) {
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    for (int i = 0; i < 3; ++i) {
        m_gridRows[i] = textures->createTexture(kGridTextureNames[i], VRC::TT_3D, kGridGuide, kGridWidth,
                                                kGridHeight, VRC::PF_RGBA_FLOAT, nullptr, false);
    }
    m_intensity = c.intensity;
    m_intensityChanged = true;
    if (c.needColorFilter && !m_colorCard) loadColorCard();
    m_gridCreated = true;
}

bool HdrnetFilter::drawColorCard() {
    VRC::Texture* output = getOutputTexture();
    if (!output) return false;
    const unsigned w = output->getWidth();
    const unsigned h = output->getHeight();
    if (!m_localOut || m_localOut->getWidth() != w || m_localOut->getHeight() != h) {
        m_localOut = m_renderEngine->getTextureManager()->createTexture(kLocalOutName, VRC::TT_2D, w, h, 0,
                                                                          VRC::PF_RGBA8, nullptr, false);
        if (!m_localOut) return false;
    }
    // The grid pass into the intermediate texture.
    VRC::SharePtr<VRC::RenderTarget> target(
        m_renderEngine->createTextureTarget("hdr", m_localOut.get(), true, VRC::Color(0.f, 0.f, 0.f, 0.f)));
    if (!target) return false;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
    pipeline->m_colorTarget = target;
    pipeline->m_viewport = VRC::Viewport(0, 0, w, h);
    VRC::RenderCommand grid(m_renderState.get(), m_vertexIndexSource.get(), pipeline.get());
    m_renderEngine->pushCommand(&grid, VRC::RenderCommandQueue::RT_OPAQUE);

    // The colour filter's lookup pass over it: one side, every pixel.  The
    // grid pass writes alpha 1, so the pass's un-premultiply changes nothing.
    if (!m_cardState) {
        VQEGlobalFilterShaders::Variant variant;
        variant.sides = VQEGlobalFilterShaders::Variant::LEFT_ONLY;
        variant.areaTest = false;
        const VQEGlobalFilterShaders::Built built =
            VQEGlobalFilterShaders::singleKindShader(VQEGlobalFilterShaders::LOOKUP_TABLE, variant);
        VRC::SharePtr<VRC::Program> program = m_renderEngine->getProgramManager()->getOrCreateProgram(
            kCardProgram, kDefaultVertexShader, built.source);
        if (!program) return false;
        m_cardState = new VRC::RenderState("");
        m_cardState->m_program = program;
    }
    setSampler(*m_cardState, "inputImageTexture1", m_localOut.get());
    setSampler(*m_cardState, "inputImageTexture2", m_colorCard.get());
    setUniform(*m_cardState, "leftIntensity", m_intensity);
    pushRenderCommand(m_cardState.get(), m_vertexIndexSource.get());
    return true;
}

bool HdrnetFilter::draw(VRC::CBundle& bundle) {
    const auto* manager = dynamic_cast<EffectManager*>(m_effectInterface);
    // Without an effect manager the filter draws with the engine it was given
    // (chains built outside an instance); that engine's programs are ES 3.00.
    if (manager && manager->getRenderApi() != VRC::ER_GLES30) {
        VQE_LOGE("HDR ERROR: HdrnetFilter m_renderApi is not ER_GLES30, not support!!!");
        return false;
    }
    if (!validDraw()) return false;
    vqe_filter_hdrnet_config_st* c = config();
    if (!c) {
        VQE_LOGE("HDR ERROR: protocol param get error");
        return false;
    }
    const auto* result = static_cast<const algorithm_result_hdrnet_st*>(bundle.GetHandle(RESULT_KEY));
    if (!result || !result->grid) {
        VQE_LOGE("HDR ERROR: error getting HDRNET algorithm result");
        return false;
    }
    setFloatVec3(VRC::Vec3(result->ccm_bias[0], result->ccm_bias[1], result->ccm_bias[2]), "ccm_bias");
    setCurve(*m_renderState, "shifts", result->shifts);
    setCurve(*m_renderState, "slopes", result->slopes);
    setFloatVec3(VRC::Vec3(result->channel_mix_weight[0], result->channel_mix_weight[1],
                           result->channel_mix_weight[2]),
                 "mix_weight");
    setFloat(result->channel_mix_bias, "mix_bias");
    const float* m = result->ccm;
    setMatrix3f(VRC::Mat3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]), "ccm");
    setInteger(1, "enableHdr");

    if (!m_gridCreated) createGridTextures(*c);
    if (m_intensityChanged) {
        setFloat(m_intensity, "intensity");
        m_intensityChanged = false;
    }
    setSampler(*m_renderState, kFrameSampler, m_inputTexture.get());
    for (int i = 0; i < 3; ++i) {
        if (!m_gridRows[i]) {
            VQE_LOGE("HDR ERROR: create 3d texture");
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        m_gridRows[i]->initWithData(result->grid + static_cast<size_t>(i) * kGridTexels * 4, VRC::PF_RGBA_FLOAT,
                                    kGridGuide, kGridWidth, false, kGridHeight);
        setSampler(*m_renderState, kGridSamplers[i], m_gridRows[i].get());
    }
    ensureVertexSource();
    if (c->needColorFilter && m_colorCard) {
        if (!drawColorCard()) return false;
        VQE_LOGE("hdr filter sucess");
    } else {
        pushRenderCommand(m_renderState.get(), m_vertexIndexSource.get());
        VQE_LOGE("hdr no filter sucess");
    }
    renderNow();
    VQE_LOGE("HDR INFO: hdr feature one round finish");
    return true;
}

}  // namespace VQE
