#include "effect/algorithm/FacePick/FacePickPolicy.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "effect/algorithm/FaceMesh/FacePointOperation.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"

namespace VQE {

using VRC::Vec2;
using VRC::Vec3;

namespace {

#include "effect/algorithm/FacePick/FullFacePickTopology.inc"

constexpr float kForeheadSx[11] = {1.16f, 1.08f, 0.97f, 0.83f, 0.67f, 0.5f, 0.33f, 0.17f, 0.03f, -0.08f, -0.16f};
constexpr float kForeheadSy[11] = {-0.45f, -0.62f, -0.78f, -0.9f, -0.97f, -1.0f,
                                   -0.97f, -0.9f,  -0.78f, -0.62f, -0.45f};

// The box of the positions; the maximum starts at -FLT_MAX so that faces
// with all-negative coordinates get their real box.
void boxOf(const std::vector<Vec3>& p, size_t n, float box[4]) {
    box[0] = FLT_MAX;
    box[1] = FLT_MAX;
    box[2] = -FLT_MAX;
    box[3] = -FLT_MAX;
    for (size_t i = 0; i < n; ++i) {
        box[0] = std::min(box[0], p[i].x);
        box[1] = std::min(box[1], p[i].y);
        box[2] = std::max(box[2], p[i].x);
        box[3] = std::max(box[3], p[i].y);
    }
}

void centreOn(std::vector<Vec3>& p, size_t n, const float box[4]) {
    const float cx = (box[0] + box[2]) / 2.0f;
    const float cy = (box[1] + box[3]) / 2.0f;
    for (size_t i = 0; i < n; ++i) {
        p[i].x -= cx;
        p[i].y -= cy;
    }
}

const std::vector<int>& landmarkSelection() {
    static const std::vector<int> sel = [] {
        std::vector<int> s;
        for (int i = 0; i <= 32; i += 2) s.push_back(i);
        for (int i = 33; i <= 63; ++i) s.push_back(i);
        for (int i = 84; i <= 103; ++i) s.push_back(i);
        return s;
    }();
    return sel;
}

}  // namespace

void FacePickPolicy::apply(const AIFaceInfoBase& face, int displayWidth, int displayHeight) {
    m_displayWidth = displayWidth;
    m_displayHeight = displayHeight;
    processFacePoints(face);
}

void FacePickPolicy::processFacePoints(const AIFaceInfoBase& face) {
    adjustFacePoints(face);
    tweakFacePoints(face);
    normalizeFacePoints();
}

void FacePickPolicy::adjustFacePoints(const AIFaceInfoBase& face) {
    std::vector<Vec2> p;
    convertFacePoints(face, p);
    const size_t n = std::min(static_cast<size_t>(std::max(m_pointCount, 0)), p.size());
    m_positions.resize(static_cast<size_t>(std::max(m_pointCount, 0)));
    m_uv.resize(m_positions.size());
    const float w = static_cast<float>(m_displayWidth);
    const float h = static_cast<float>(m_displayHeight);
    for (size_t i = 0; i < n; ++i) {
        m_positions[i] = Vec3(p[i].x, p[i].y, 0.0f);
        m_uv[i] = Vec2(p[i].x / w, p[i].y / h);
    }
    boxOf(m_positions, n, m_boundBox);
    centreOn(m_positions, n, m_boundBox);
    const float angle = face.roll * 3.1415927f / 180.0f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (size_t i = 0; i < n; ++i) {
        const Vec3 q = m_positions[i];
        m_positions[i] = Vec3(c * q.x - s * q.y, s * q.x + c * q.y, 0.0f);
    }
    float box[4];
    boxOf(m_positions, n, box);
    centreOn(m_positions, n, box);
    m_faceWidth = std::fabs(box[2] - box[0]);
    m_faceHeight = std::fabs(box[3] - box[1]);
}

void FacePickPolicy::normalizeFacePoints() {
    // A face collapsed to a line has no extent to fill; leave it unscaled
    // rather than fill the mesh with infinities.
    if (m_faceWidth <= 0.0f || m_faceHeight <= 0.0f) return;
    const float hw = m_faceWidth / 2.0f;
    const float hh = m_faceHeight / 2.0f;
    for (Vec3& p : m_positions) {
        p.x /= hw;
        p.y /= hh;
    }
}

const std::vector<uint16_t>& FullFacePickPolicy::topology() {
    static const std::vector<uint16_t> t(std::begin(kFullFaceTopology), std::end(kFullFaceTopology));
    return t;
}

void FullFacePickPolicy::initWithForehead() {
    m_withForehead = true;
    m_topology = topology();
    m_pointCount = kPointsWithForehead;
    m_positions.assign(kPointsWithForehead, Vec3());
    m_uv.assign(kPointsWithForehead, Vec2());
}

void FullFacePickPolicy::convertFacePoints(const AIFaceInfoBase& face, std::vector<Vec2>& out) {
    out.clear();
    const auto lm = [&](int i) { return Vec2(face.points_array[i].x, face.points_array[i].y); };
    for (int i : landmarkSelection()) out.push_back(lm(i));
    if (!m_withForehead) return;
    const Vec2 c1 = (lm(0) + lm(74)) * 0.5f;
    const Vec2 c2 = (lm(32) + lm(77)) * 0.5f;
    for (int k = 0; k < 11; ++k) out.push_back(FacePointOperation::pointAsAxis(c1, c2, kForeheadSx[k], 0.75f * kForeheadSy[k]));
}

}  // namespace VQE
