#include "effect/Features/Matting/InvisibleHumanFilter.h"

#include <algorithm>

#include "effect/Features/Base/FTTriggerStatus.h"
#include "effect/Features/Matting/PerlinTextureDrawer.h"
#include "effect/Features/Matting/parser/MattingParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

namespace VQE {

namespace {

// The person's brightness, after a contrast boost (×3 about 0.5 on the
// un-premultiplied colour), offsets where the rendered frame is read, so the
// person region looks like glass.  The noise reveals that look as the ratio
// grows: at ratio 1 every noise value passes and only the displaced frame
// shows inside the rectangle.
const char* const kFragmentShader = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D noiseTexture;
uniform sampler2D inputImageTexture;
uniform sampler2D mattingAlphaTexture;
uniform sampler2D backgroundTexture;
uniform float animationRatio;
uniform float indensity;
uniform float activeRect[4];
void main() {
    vec2 v = textureCoordinate;
    float ratio = animationRatio;
    vec4 person = texture2D(inputImageTexture, v);
    vec4 background = texture2D(backgroundTexture, v);
    float m = texture2D(mattingAlphaTexture, v).a;
    float noise = texture2D(noiseTexture, v).r;
    vec3 plain = person.a > 0.0 ? person.rgb / person.a : vec3(0.0);
    vec3 contrast = ((plain - 0.5) * 3.0 + 0.5) * person.a;
    float Y = 0.229 * contrast.r + 0.578 * contrast.g + 0.114 * contrast.b;
    vec2 offset = vec2(indensity * ratio * (Y - 0.5) / 10.0, indensity * ratio * (Y - 0.5) / 15.0);
    vec4 displaced = texture2D(backgroundTexture, v - offset);
    vec4 effected = mix(background, displaced, m);
    float noiseMask = noise > 1.0 - ratio ? 1.0 : 0.0;
    noiseMask = max(m - noiseMask, 0.0);
    bool inside = activeRect[0] < v.x && v.x < activeRect[2] && activeRect[1] < v.y && v.y < activeRect[3];
    gl_FragColor = inside ? mix(effected, person, noiseMask) : mix(background, person, m);
}
)";

const float kWholeFrame[4] = {0.f, 0.f, 1.f, 1.f};

}  // namespace

InvisibleHumanFilter::InvisibleHumanFilter() : MattingBaseFilter(TYPE_NAME, false) {}

InvisibleHumanFilter::~InvisibleHumanFilter() = default;

const char* InvisibleHumanFilter::fragmentShader() { return kFragmentShader; }

void InvisibleHumanFilter::initialize() {
    if (m_initialized) return;
    vqe_filter_matting_st* record = mattingRecord();
    VQEImageProcessFilter::initialize(kDefaultVertexShader, kFragmentShader);
    if (!m_initialized) return;
    if (record && record->trigger && !m_trigger) {
        m_trigger = std::make_unique<FTTriggerStatus>();
        m_trigger->setTriggerItem(record->trigger.get());
    }
    bool added = false;
    updateSampler("backgroundTexture", m_inputTexture.get(), added);
    setRatio(0.f);
    setFloat(0.f, "indensity");
    setFloatArray(kWholeFrame, 4, "activeRect");
    initPerlinTextureDrawer();
}

void InvisibleHumanFilter::setRatio(float ratio) {
    m_ratio = ratio;
    setFloat(ratio, "animationRatio");
}

void InvisibleHumanFilter::active(bool value) {
    if (!value && m_trigger) m_trigger->resetStatus();
}

void InvisibleHumanFilter::initPerlinTextureDrawer() {
    m_noiseDrawer = std::make_unique<PerlinTextureDrawer>("InvisibleHumanPerlin", m_renderEngine);
    m_noiseDrawer->init();
}

void InvisibleHumanFilter::drawPerlinTexture(VRC::CBundle& bundle) {
    if (!m_noiseTexture && m_noiseDrawer) {
        int w = bundle.GetInt("display_width"), h = bundle.GetInt("display_height");
        // A frame without display size gets the pattern at the filter's size.
        if (w <= 0 || h <= 0) w = static_cast<int>(m_viewport.m_width), h = static_cast<int>(m_viewport.m_height);
        if (w > 0 && h > 0) {
            const unsigned tw = static_cast<unsigned>(std::min(w, h)), th = static_cast<unsigned>(std::max(w, h));
            m_noiseTexture = m_renderEngine->getTextureManager()->createTexture(kNoiseTextureName, VRC::TT_2D, tw, th,
                                                                                0, VRC::PF_RGBA8, nullptr, false);
        }
        if (m_noiseTexture) {
            const int s = std::max(w, h);
            m_noiseViewport = VRC::Viewport(0, 0, s, s);
            m_noiseDrawer->setRenderTarget(m_noiseTexture.get());
            m_noiseDrawer->setViewport(m_noiseViewport);
            m_noiseDrawer->setVertexPos({VRC::Vec3(-1, 1, 0), VRC::Vec3(1, 1, 0), VRC::Vec3(1, -1, 0),
                                         VRC::Vec3(-1, -1, 0)});
            m_noiseDrawer->setVertexUV({VRC::Vec2(0, 1), VRC::Vec2(1, 1), VRC::Vec2(1, 0), VRC::Vec2(0, 0)});
            m_noiseDrawer->setVertexIndex({0, 1, 2, 2, 3, 0});
            m_noiseDrawer->setBeginMode(VRC::BM_TRIANGLES);
            m_noiseDrawer->draw();
            m_renderEngine->render();
        }
    }
    updateSampler("noiseTexture", m_noiseTexture.get(), m_noiseSamplerAdded);
}

bool InvisibleHumanFilter::handleMatting(vqe_filter_matting_st* record, VRC::CBundle& bundle) {
    if (!record || !record->border) return false;
    if (!uploadMask(bundle)) return false;
    if (record->activeRect.size() == 4) {
        const float rect[4] = {static_cast<float>(record->activeRect[0]), static_cast<float>(record->activeRect[1]),
                               static_cast<float>(record->activeRect[2]), static_cast<float>(record->activeRect[3])};
        setFloatArray(rect, 4, "activeRect");
    } else {
        setFloatArray(kWholeFrame, 4, "activeRect");
    }
    setFloat(record->indensity, "indensity");
    bindSourceTexture(record);
    return true;
}

bool InvisibleHumanFilter::draw(VRC::CBundle& bundle) {
    if (!m_initialized) {
        if (m_renderEngine) initialize();
        return false;
    }
    bool added = true;
    updateSampler("backgroundTexture", m_inputTexture.get(), added);
    vqe_filter_matting_st* record = mattingRecord();
    if (!handleMatting(record, bundle)) return false;
    ensureVertexSource();
    drawPerlinTexture(bundle);
    const auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    if (faces && faces->face_info.face_count >= 1 && m_trigger) {
        m_trigger->switchTiggerStatus(static_cast<int32_t>(faces->face_info.base_infos[0].action));
        const float v = m_trigger->calculateAnimationValue();
        setRatio(record->defaultInvisible ? 1.f - v : v);
    }
    sendRenderCommand();
    return true;
}

}  // namespace VQE
