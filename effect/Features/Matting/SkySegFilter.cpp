#include "effect/Features/Matting/SkySegFilter.h"

#include "effect/Features/Matting/MattingUtil.h"
#include "effect/Features/Matting/SkyMaskProcessor.h"
#include "effect/Features/Matting/parser/MattingParser.h"
#include "effect/base/RenderManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

namespace {

// Lookup-table grading: 64 blue levels in 8 × 8 tiles of a 512 × 512 image;
// the two tiles around the blue level are read at red and green and mixed.
// The camera frame is then raised to the gamma and mixed over the rendered
// frame (shown through where that is opaque) by the capped sky weight.
const char* const kFragmentShader = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform sampler2D backgroundTexture;
uniform sampler2D mattingAlphaTexture;
uniform sampler2D lutTexture;
uniform int isDebug;
uniform int reverseMask;
uniform int enableLut;
uniform float bgGamma;
uniform float bgBlendAlpha;
uniform float lutIntensity;
vec4 grade(vec4 color) {
    vec4 c = clamp(color, 0.0, 1.0);
    float b = c.b * 63.0;
    float t1 = floor(b);
    float t2 = ceil(b);
    vec2 q1 = vec2(mod(t1, 8.0), floor(t1 / 8.0));
    vec2 q2 = vec2(mod(t2, 8.0), floor(t2 / 8.0));
    vec2 inTile = 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * c.rg;
    vec4 s1 = texture2D(lutTexture, q1 * 0.125 + inTile);
    vec4 s2 = texture2D(lutTexture, q2 * 0.125 + inTile);
    vec4 graded = mix(s1, s2, fract(b));
    return mix(c, vec4(graded.rgb, c.a), lutIntensity);
}
void main() {
    vec2 v = textureCoordinate;
    vec4 bg = texture2D(backgroundTexture, v);
    vec4 camera = texture2D(inputImageTexture, v);
    float m = texture2D(mattingAlphaTexture, v).a;
    float bgAlpha = bg.a;
    if (isDebug != 0) {
        gl_FragColor = vec4(m, m, m, 1.0);
        return;
    }
    if (reverseMask > 0) m = 1.0 - m;
    float w = clamp(m, 0.0, bgBlendAlpha);
    if (enableLut > 0) camera = grade(camera);
    camera = pow(camera, vec4(bgGamma));
    gl_FragColor = mix(bg + (1.0 - bgAlpha) * camera, camera, w);
}
)";

}  // namespace

SkySegFilter::SkySegFilter() : m_fallback(MattingUtil::makeFallback(0)) {
    m_className = TYPE_NAME;
    setTag(TYPE_NAME);
}

SkySegFilter::~SkySegFilter() = default;

const char* SkySegFilter::fragmentShader() { return kFragmentShader; }

VRC::Texture* SkySegFilter::cameraTexture() const {
    return m_renderEngine ? m_renderEngine->getTextureManager()->getTexture(RenderManager::kSrcTextureName) : nullptr;
}

void SkySegFilter::initialize() {
    if (m_initialized) return;
    VQEImageProcessFilter::initialize(kDefaultVertexShader, kFragmentShader);
    if (!m_initialized) return;
    // Drawn over the copy of the input, replacing it.
    m_renderState->m_graphicsState.m_blend = false;
    updateSampler("backgroundTexture", m_inputTexture.get(), m_backgroundAdded);
    updateSampler("inputImageTexture", cameraTexture(), m_cameraAdded);
    for (const char* name : {"isDebug", "reverseMask", "enableLut"}) setInteger(0, name);
    for (const char* name : {"bgGamma", "bgBlendAlpha", "lutIntensity"}) setFloat(0.f, name);
    loadLut();
    m_processor = std::make_unique<SkyMaskProcessor>();
    m_processor->attach(m_renderEngine);
}

bool SkySegFilter::loadLut() {
    auto* record = dynamic_cast<vqe_filter_matting_st*>(m_param);
    if (!record || !record->lutFilter || record->lutFilter->path.empty() || !m_renderEngine) return false;
    // Confined to the package folder: a path leaving it does not load.
    std::string path;
    if (VQEBasic::PackagePath::resolve(record->resourceDir, record->lutFilter->path, path))
        m_lutTexture = m_renderEngine->getTextureManager()->createTexture2DByPackageFile(record->resourceDir, path);
    if (!m_lutTexture) {
        VQE_LOGE("SkySegFilter: lookup table %s could not be loaded", record->lutFilter->path.c_str());
        return false;
    }
    updateSampler("lutTexture", m_lutTexture.get(), m_lutAdded);
    return true;
}

void SkySegFilter::processSkymask(const algorithm_result_matting_st& sky, vqe_filter_matting_st* record) {
    int32_t w = 0, h = 0;
    const algorithm_result_matting_st* source = &sky;
    const uint8_t* bytes = MattingUtil::maskBytes(sky, w, h);
    if (!bytes) {
        source = m_fallback.get();
        bytes = MattingUtil::maskBytes(*source, w, h);
    }
    const unsigned uw = static_cast<unsigned>(w), uh = static_cast<unsigned>(h);
    if (!m_rawMask) {
        m_rawMask = m_renderEngine->getTextureManager()->createTexture("mattingAlphaTextureId", VRC::TT_2D, uw, uh, 0,
                                                                       VRC::PF_A8, bytes, false);
    } else {
        m_rawMask->initWithData(bytes, VRC::PF_A8, uw, uh, false, 0);
    }
    m_processedMask = m_rawMask;
    if (!m_rawMask || !record || record->maskBlurIndensity == 0.f || !m_processor) return;
    m_processor->setViewport(VRC::Viewport(0, 0, kRefineWidth, kRefineHeight));
    if (VRC::Texture* refined = m_processor->handle2(m_rawMask.get(), cameraTexture(), w, h)) m_processedMask = refined;
}

bool SkySegFilter::handleSkyseg(vqe_filter_matting_st* record, VRC::CBundle& bundle) {
    if (!record) return false;
    const algorithm_result_matting_st* sky = MattingUtil::frameResult(bundle, "skyseg");
    setInteger(record->isDebug ? 1 : 0, "isDebug");
    setInteger(record->reverseMask ? 1 : 0, "reverseMask");
    setFloat(record->bgBlendAlpha, "bgBlendAlpha");
    setFloat(record->bgGamma, "bgGamma");
    processSkymask(sky ? *sky : *m_fallback, record);
    updateSampler("mattingAlphaTexture", m_processedMask.get(), m_maskAdded);
    updateSampler("inputImageTexture", cameraTexture(), m_cameraAdded);
    updateSampler("backgroundTexture", m_inputTexture.get(), m_backgroundAdded);
    // Kept for readers of the filter; the program draws the same either way.
    m_forward = bundle.GetBool("device_rotation_forward");
    if (record->lutFilter) {
        setInteger(m_lutTexture ? 1 : 0, "enableLut");
        setFloat(record->lutFilter->intensity, "lutIntensity");
    }
    return true;
}

bool SkySegFilter::draw(VRC::CBundle& bundle) {
    if (!validDraw()) return false;
    if (!handleSkyseg(dynamic_cast<vqe_filter_matting_st*>(m_param), bundle)) return false;
    ensureVertexSource();
    sendRenderCommand();
    return true;
}

}  // namespace VQE
