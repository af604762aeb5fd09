#include "effect/Features/BigMouth/BigMouthEmplaceFilter.h"

#include <cmath>
#include <vector>

#include "effect/Features/BigMouth/FTTriggerStatusV2.h"
#include "effect/Features/BigMouth/PartsPick/PartsPickPolicy.h"
#include "effect/Features/BigMouth/PartsPick/PartsPickResult.h"
#include "effect/Features/BigMouth/parser/BigMouthParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmSmoother.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

namespace {

// The quad is placed by uniTransform; the background is read where the
// fragment lands on screen, the face and the mask where the quad's own
// coordinates point.
const char* const kVertexShader = R"(
attribute vec3 attPosition;
attribute vec2 attUV;
uniform mat4 uniTransform;
uniform vec2 uniAspectRatio;
varying vec2 texCoord;
varying vec2 texCoordBg;
void main() {
    vec4 pos = uniTransform * vec4(attPosition.xy, 0.0, 1.0);
    texCoord = attUV;
    texCoordBg = pos.xy * 0.5 + 0.5;
    gl_Position = pos;
}
)";

const char* const kFragmentShader = R"(
precision mediump float;
uniform sampler2D uniImage;
uniform sampler2D uniBackground;
uniform sampler2D uniMask;
varying vec2 texCoord;
varying vec2 texCoordBg;
void main() {
    vec3 bg = texture2D(uniBackground, texCoordBg).rgb;
    vec3 face = texture2D(uniImage, texCoord).rgb;
    float alpha = texture2D(uniMask, texCoord).a;
    gl_FragColor = vec4(mix(bg, face, alpha), 1.0);
}
)";

constexpr int kSmoothValues = 8;

// translate(centre) x scale(s, s, 0) x translate(-centre).
VRC::Mat4 scaleAbout(const VRC::Vec2& centre, float s) {
    return VRC::Mat4::translation(VRC::Vec3(centre.x, centre.y, 0.f)) * VRC::Mat4::scale(VRC::Vec3(s, s, 0.f)) *
           VRC::Mat4::translation(VRC::Vec3(-centre.x, -centre.y, 0.f));
}

// 1.8 at t = 0 up to 3.5 x intensity at t = 1.
float lerpScale(float intensity, float t) {
    return BigMouthEmplaceFilter::kSourceScale +
           (BigMouthEmplaceFilter::kMaxScale * intensity - BigMouthEmplaceFilter::kSourceScale) * t;
}

}  // namespace

BigMouthEmplaceFilter::BigMouthEmplaceFilter() {
    m_className = "BigMouthEmplaceFilter";
    setTag(TYPE_NAME);
    // The chain copies the input into the output; only the mouth is drawn.
    m_needBlend = true;
}

BigMouthEmplaceFilter::~BigMouthEmplaceFilter() = default;

void BigMouthEmplaceFilter::setParam(vqe_protocol_param_st* param) {
    VQEImageProcessFilter::setParam(param);
    m_needBlend = true;
}

const char* BigMouthEmplaceFilter::vertexShader() { return kVertexShader; }
const char* BigMouthEmplaceFilter::fragmentShader() { return kFragmentShader; }

void BigMouthEmplaceFilter::initialize() {
    if (m_initialized) return;
    VQEImageProcessFilter::initialize(std::string(kVertexShader), std::string(kFragmentShader));
    if (!m_initialized) return;
    setMatrix4f(VRC::Mat4::IDENTITY, "uniTransform");
    setPoint(VRC::Vec2(0.f, 0.f), "uniAspectRatio");
    updateSampler("uniImage", m_inputTexture.get(), m_imageAdded);
    updateSampler("uniBackground", m_inputTexture.get(), m_backgroundAdded);
    updateSampler("uniMask", m_inputTexture.get(), m_maskAdded);
    prepareTrigger();
}

void BigMouthEmplaceFilter::prepareTrigger() {
    if (m_triggerPrepared) return;
    m_triggerPrepared = true;
    auto* config = dynamic_cast<vqe_filter_big_mouth_st*>(getParam());
    if (!config || !config->trigger) return;
    m_triggerStatus = std::make_unique<FTTriggerStatusV2>();
    m_triggerStatus->setTriggerItem(config->trigger.get());
    m_smoother = std::make_unique<AlgorithmSmoother>();
    m_smoother->init(kSmoothValues, config->smoothRatio);
}

void BigMouthEmplaceFilter::active(bool value) {
    if (!value && m_triggerStatus) m_triggerStatus->resetStatus();
}

float BigMouthEmplaceFilter::mouthOpenRatio(const algorithm_result_face_st& faces) {
    const AIPoint* p = faces.face_info.base_infos[0].points_array;
    std::vector<float> v = {p[98].x, p[98].y, p[102].x, p[102].y, p[87].x, p[87].y, p[93].x, p[93].y};
    if (m_smoother) v = m_smoother->smooth(v);
    const float inner = std::hypot(v[0] - v[2], v[1] - v[3]);
    const float outer = std::hypot(v[4] - v[6], v[5] - v[7]);
    float r = inner / outer;
    // A closed-lip shape with no height at all reads as closed.
    if (std::isnan(r) || r < 0.3f) r = 0.3f;
    if (r > 0.8f) r = 0.8f;
    return 2.f * r - 0.6f;
}

void BigMouthEmplaceFilter::handleAnimationRatio(algorithm_result_face_st* faces,
                                                 const vqe_filter_big_mouth_st* config) {
    if (!faces || !m_triggerStatus || !config || faces->face_info.face_count < 1) {
        m_emplaceScale = kMaxScale;
        return;
    }
    AIFaceInfoBase& first = faces->face_info.base_infos[0];
    const float intensity = config->intensity;
    const int subType = config->triggerSubType;
    const float r = mouthOpenRatio(*faces);
    // An almost closed mouth, or another action than the trigger's, clears
    // the face's action bits for everything that reads this frame's faces.
    if ((subType & 3) == 3) {
        const int triggerType = config->trigger ? config->trigger->actionMask : 0;
        if (r < 0.3f || static_cast<int32_t>(first.action) != triggerType) first.action = 0;
    }
    if (subType == 4) {
        m_emplaceScale = lerpScale(intensity, std::sin(r * 1.5707963f));
        return;
    }
    m_triggerStatus->switchTiggerStatus(static_cast<int32_t>(first.action));
    float v = m_triggerStatus->calculateAnimationValue();
    if (config->defaultInvisible) v = 1.f - v;
    m_emplaceScale = lerpScale(intensity, v);
    if (subType & 2) m_emplaceScale += r * intensity;
}

bool BigMouthEmplaceFilter::handleEmplace(const vqe_filter_big_mouth_st* config, VRC::CBundle& bundle) {
    if (!config || !m_renderEngine) return false;
    const auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    if (!faces) return false;
    if (faces->face_info.face_count <= 0) {
        if (m_smoother) m_smoother->reset();
        return false;
    }
    std::vector<int32_t> indices = getFaceIndex();
    if (indices.empty()) indices = {0, 1};
    bool anyFace = false;
    for (int32_t i : indices) anyFace = anyFace || (i >= 0 && i < faces->face_info.face_count);
    if (!anyFace) return false;

    const auto* picked = static_cast<const PartsPickResult*>(bundle.GetHandle("mouth_0"));
    if (!picked || !picked->policy || !picked->texture) return false;
    VRC::Texture* source = m_renderEngine->getTextureManager()->getTexture("src_texture");
    if (!source) {
        // Without the camera frame there is nothing to cut the mouth from.
        if (!m_warnedNoSource) VQE_LOGW("BigMouthEmplaceFilter: no \"src_texture\" registered, the frame passes");
        m_warnedNoSource = true;
        return false;
    }
    updateSampler("uniMask", picked->texture, m_maskAdded);
    updateSampler("uniBackground", m_inputTexture.get(), m_backgroundAdded);
    updateSampler("uniImage", source, m_imageAdded);
    const float w = m_inputTexture ? static_cast<float>(m_inputTexture->getWidth()) : 0.f;
    const float h = m_inputTexture ? static_cast<float>(m_inputTexture->getHeight()) : 0.f;
    if (w > 0.f && h > 0.f) setPoint(VRC::Vec2(w / h, h / w), "uniAspectRatio");

    const float* box = picked->policy->getPartsBoundBox();
    const VRC::Vec2 centre = picked->policy->getPartsCenter();
    const std::vector<VRC::Vec3> positions = {VRC::Vec3(box[0], box[3], 0.f), VRC::Vec3(box[2], box[3], 0.f),
                                              VRC::Vec3(box[0], box[1], 0.f), VRC::Vec3(box[2], box[1], 0.f)};
    const VRC::Mat4 cut = scaleAbout(centre, kSourceScale);
    std::vector<VRC::Vec2> uvs;
    for (const VRC::Vec3& p : positions) {
        const VRC::Vec4 q = cut * VRC::Vec4(p.x, p.y, 0.f, 1.f);
        uvs.emplace_back(q.x * 0.5f + 0.5f, q.y * 0.5f + 0.5f);
    }
    const std::vector<unsigned short> quad = {0, 1, 2, 2, 3, 1};
    VRC::VertexIndexSourceManager* manager = m_renderEngine->getVertexIndexSourceManager();
    if (!manager) return false;
    m_vertexIndexSource = manager->createVertexIndexSource(positions, quad, uvs, {}, {});
    if (!m_vertexIndexSource) return false;
    m_vertexIndexSource->setBeginMode(VRC::BM_TRIANGLE_STRIP);
    setMatrix4f(scaleAbout(centre, m_emplaceScale), "uniTransform");
    return true;
}

bool BigMouthEmplaceFilter::draw(VRC::CBundle& bundle) {
    if (!m_initialized && m_renderEngine) initialize();
    if (!m_initialized) return false;
    auto* config = dynamic_cast<vqe_filter_big_mouth_st*>(getParam());
    auto* faces = static_cast<algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    handleAnimationRatio(faces, config);
    if (!handleEmplace(config, bundle)) return false;
    sendRenderCommand();
    return true;
}

}  // namespace VQE
