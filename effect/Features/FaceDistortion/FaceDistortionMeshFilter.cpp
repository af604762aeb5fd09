#include "effect/Features/FaceDistortion/FaceDistortionMeshFilter.h"

#include <algorithm>
#include <cmath>

#include "effect/Features/FaceDistortion/FaceDistortionCoords.h"
#include "effect/Features/FaceDistortion/FaceDistortionShaders.h"
#include "effect/Features/FaceDistortion/parser/FaceDistortionParser.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderObject.h"

namespace VQE {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kRollLock = 30.f;
}  // namespace

void FaceDistortionUniforms::pack(Packed& out) const {
    for (int k = 0; k < kSlots; ++k) {
        out.shape[k] = VRC::Vec4(centers[k].x, centers[k].y, radius[k].x, radius[k].y);
        out.ease[k] = VRC::Vec4(scales[k], angles[k], mins[k], maxs[k]);
    }
    for (int j = 0; j < kSlots / 2; ++j)
        out.mix[j] = VRC::Vec4(intensitys[2 * j], static_cast<float>(types[2 * j]), intensitys[2 * j + 1],
                               static_cast<float>(types[2 * j + 1]));
    out.faces = VRC::Vec4(static_cast<float>(counts[0]), static_cast<float>(counts[1]), faceRoll[0], faceRoll[1]);
    out.aspectRatio = aspectRatio;
}

FaceDistortionMeshFilter::FaceDistortionMeshFilter() {
    std::fill(std::begin(m_partIntensities), std::end(m_partIntensities), 1.0f);
}

FaceDistortionMeshFilter::~FaceDistortionMeshFilter() = default;

void FaceDistortionMeshFilter::setIntensity(float value) {
    std::lock_guard<std::mutex> lock(m_intensityMutex);
    std::fill(std::begin(m_partIntensities), std::end(m_partIntensities), value);
}

void FaceDistortionMeshFilter::setIntensity(float eye, float cheek) {
    std::lock_guard<std::mutex> lock(m_intensityMutex);
    m_partIntensities[VQE_FACE_PART_LEFT_EYE] = eye;
    m_partIntensities[VQE_FACE_PART_RIGHT_EYE] = eye;
    m_partIntensities[VQE_FACE_PART_LEFT_CHEEK] = cheek;
    m_partIntensities[VQE_FACE_PART_RIGHT_CHEEK] = cheek;
    m_partIntensities[VQE_FACE_PART_JAW] = cheek;
}

void FaceDistortionMeshFilter::setIntensity(vqe_face_part part, float value) {
    if (part < 0 || part >= VQE_FACE_PART_COUNT) return;
    std::lock_guard<std::mutex> lock(m_intensityMutex);
    m_partIntensities[part] = value;
}

float FaceDistortionMeshFilter::getPartIntensity(vqe_face_part part) {
    if (part < 0 || part >= VQE_FACE_PART_COUNT) return 0.f;
    std::lock_guard<std::mutex> lock(m_intensityMutex);
    return m_partIntensities[part];
}

bool FaceDistortionMeshFilter::loadReshapeConfig(const std::string& path) {
    std::unique_ptr<vqe_filter_face_distortion_st> config(new vqe_filter_face_distortion_st());
    const bool ok = FaceDistortionParser::parseResharpConfig(path, config.get());
    m_reshapeConfig = std::move(config);
    setIntensity(1.0f);
    return ok;
}

void FaceDistortionMeshFilter::active(bool value) {
    VQEImageProcessFilter::active(value);
    if (!value && m_triggerStatus) m_triggerStatus->resetStatus();
}

void FaceDistortionMeshFilter::initialize() {
    if (m_initialized || !m_renderEngine) return;
    const auto* record = dynamic_cast<const vqe_filter_face_distortion_st*>(m_param);
    takeRecord(record);
    if (record && record->trigger) {
        // A copy: the node's record may be replaced while the state lives.
        m_triggerItem = *record->trigger;
        m_triggerStatus.reset(new FTTriggerStatus());
        m_triggerStatus->setTriggerItem(&m_triggerItem);
    }
    m_vertexShader = face_distortion_shaders::kMeshVertex;
    m_fragmentShader = face_distortion_shaders::kSampleFragment;
    VQEImageProcessFilter::initialize();
}

const vqe_filter_face_distortion_st* FaceDistortionMeshFilter::currentConfig() const {
    if (m_reshapeConfig) return m_reshapeConfig.get();
    return dynamic_cast<const vqe_filter_face_distortion_st*>(m_param);
}

void FaceDistortionMeshFilter::passThrough() {
    // The node's output receives a copy of the input.
    const bool blend = m_needBlend;
    m_needBlend = true;
    blendTexture();
    m_needBlend = blend;
}

void FaceDistortionMeshFilter::computeUniforms(const std::vector<MeshFace>& faces,
                                               const std::vector<vqe_face_distortion_item_st>& items, float W,
                                               float H, FaceDistortionUniforms& out) {
    out = FaceDistortionUniforms();
    out.intensitys[0] = 1.0f;
    out.aspectRatio = H / W;
    float parts[VQE_FACE_PART_COUNT];
    {
        std::lock_guard<std::mutex> lock(m_intensityMutex);
        std::copy(std::begin(m_partIntensities), std::end(m_partIntensities), parts);
    }
    const float overall = m_animationValue * transitionIntensity();
    const float yFactor = centreYFactor(W, H);
    const int n = std::min<int>(static_cast<int>(faces.size()), FaceDistortionUniforms::kMaxFaces);
    const int count = std::min<int>(static_cast<int>(items.size()), FaceDistortionUniforms::kItemsPerFace);
    for (int f = 0; f < n; ++f) {
        const MeshFace& face = faces[static_cast<size_t>(f)];
        const float K = unitLength(face, W);
        // Without a measurable face every radius would be zero.
        if (!(K > 0.f) || !std::isfinite(K)) continue;
        out.counts[f] = FaceDistortionUniforms::kItemsPerFace;
        const float r = face.rollDegrees * kPi / 180.f;
        out.faceRoll[f] = r;
        const float cr = std::cos(r), sr = std::sin(r);
        for (int i = 0; i < count; ++i) {
            const vqe_face_distortion_item_st& item = items[static_cast<size_t>(i)];
            const int k = i + FaceDistortionUniforms::kItemsPerFace * f;
            if (item.pos < 0 || item.pos >= face.pointCount) continue;
            const VRC::Vec2 radius(item.radiusX * K, item.radiusY * K);
            // A flat ellipse has no inside; the slot stays empty.
            if (radius.x == 0.f || radius.y == 0.f) continue;
            out.scales[k] = item.type == 1 ? item.scale * 0.04f : item.scale * K * 0.5f;
            out.radius[k] = radius;
            const VRC::Vec2& p = face.points[item.pos];
            out.centers[k] = VRC::Vec2(p.x / W + radius.x * (item.offsetX * cr + item.offsetY * sr),
                                       p.y / H + 0.5f * radius.y * (item.offsetY * cr - item.offsetX * sr) * yFactor);
            out.angles[k] = static_cast<float>(item.angle) * kPi / 180.f - r;
            out.mins[k] = item.min;
            out.maxs[k] = item.max;
            out.types[k] = item.type;
            out.intensitys[k] = parts[partOf(item.pos)] * overall;
        }
    }
}

bool FaceDistortionMeshFilter::draw(VRC::CBundle& bundle) {
    m_lastDrew = false;
    if (!validDraw()) {
        passThrough();
        return false;
    }
    if (!m_mesh) {
        const std::vector<float>& coords = FaceDistortionCoords::getFaceDistortionCoords();
        m_mesh = new VRC::RenderObject();
        m_mesh->setAttributeArray("attPosition", coords.data(), FaceDistortionCoords::kVertexCount, 2, VRC::BU_STATIC);
        m_mesh->setBeginMode(VRC::BM_TRIANGLES);
    }
    const vqe_filter_face_distortion_st* config = currentConfig();
    std::vector<MeshFace> detected;
    std::vector<VRC::Vec2> storage;
    if (!config || !collectFaces(bundle, detected, storage) || detected.empty()) {
        passThrough();
        return false;
    }
    std::vector<int32_t> listed = getFaceIndex();
    if (listed.empty()) listed = {0, 1};
    std::vector<MeshFace> faces;
    for (int32_t index : listed)
        if (index >= 0 && index < static_cast<int32_t>(detected.size())) faces.push_back(detected[static_cast<size_t>(index)]);
    if (faces.empty()) {
        passThrough();
        return false;
    }
    const float roll = faces.front().rollDegrees;
    if (config->lockPortrait && (roll < -kRollLock || roll > kRollLock)) {
        passThrough();
        return false;
    }
    if (m_triggerStatus) {
        m_triggerStatus->switchTiggerStatus(static_cast<int32_t>(faces.front().actions));
        m_animationValue = m_triggerStatus->calculateAnimationValue();
    }
    int W = bundle.GetInt("display_width");
    int H = bundle.GetInt("display_height");
    if (W <= 0 || H <= 0) {
        W = static_cast<int>(m_viewport.m_width);
        H = static_cast<int>(m_viewport.m_height);
    }
    if (W <= 0 || H <= 0) {
        passThrough();
        return false;
    }
    computeUniforms(faces, config->items, static_cast<float>(W), static_cast<float>(H), m_uniforms);
    FaceDistortionUniforms::Packed packed;
    m_uniforms.pack(packed);
    const int slots = FaceDistortionUniforms::kSlots;
    setFloatVec4Array(packed.shape, slots, "u_shape");
    setFloatVec4Array(packed.ease, slots, "u_ease");
    setFloatVec4Array(packed.mix, slots / 2, "u_mix");
    setFloatVec4(packed.faces, "u_faces");
    setFloat(packed.aspectRatio, "u_aspectRatio");
    updateFirstTextureSampler();
    pushRenderCommand(m_renderState.get(), m_mesh.get());
    renderNow();
    m_lastDrew = true;
    return true;
}

}  // namespace VQE
