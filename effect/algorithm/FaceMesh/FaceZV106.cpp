#include "effect/algorithm/FaceMesh/FaceZV106.h"

#include <cstddef>

#include "effect/algorithm/FaceMesh/FacePointOperation.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "foundation/log/VQELog.h"

namespace VQE {

using VRC::Vec2;
using VRC::Vec3;

namespace {

#include "effect/algorithm/FaceMesh/FaceZV106Tables.inc"

constexpr float kForeheadSx[11] = {1.16f, 1.08f, 0.97f, 0.83f, 0.67f, 0.5f, 0.33f, 0.17f, 0.03f, -0.08f, -0.16f};
constexpr float kForeheadSy[11] = {-0.45f, -0.62f, -0.78f, -0.9f, -0.97f, -1.0f,
                                   -0.97f, -0.9f,  -0.78f, -0.62f, -0.45f};
constexpr float kLiveForeheadScale = 0.85f;
constexpr float kTableForeheadScale = 0.75f;

using Op = FacePointOperation;

std::vector<Vec2> pick(const std::vector<Vec2>& points, std::initializer_list<int> indices) {
    std::vector<Vec2> out;
    out.reserve(indices.size());
    for (int i : indices) out.push_back(points[static_cast<size_t>(i)]);
    return out;
}

bool hasLandmarks(const std::vector<Vec2>& points, const char* what) {
    if (points.size() >= 106) return true;
    VQE_LOG(6, "FaceZV106 %s: %d landmarks, 106 needed", what, static_cast<int>(points.size()));
    return false;
}

}  // namespace

Vec3 FaceZV106::foreheadArcPoint(const Vec3& o, const Vec3& p, int k, float scale) {
    return Op::pointAsAxis(o, p, kForeheadSx[k], scale * kForeheadSy[k]);
}

void FaceZV106::deriveRings(Vec3* v, float foreheadScale) {
    deriveForehead(v, foreheadScale);
    deriveBorders(v);
}

void FaceZV106::deriveForehead(Vec3* v, float foreheadScale) {
    const Vec3 o = Op::midPoint(v[74], v[0]);
    const Vec3 p = Op::midPoint(v[77], v[32]);
    for (int k = 0; k < 11; ++k) v[106 + k] = Op::pointAsAxis(o, p, kForeheadSx[k], foreheadScale * kForeheadSy[k]);
}

void FaceZV106::deriveBorders(Vec3* v) {
    const Vec3 c((v[43].x + v[46].x) / 2.0f, (v[43].y + v[46].y) / 2.0f, 0.0f);
    for (int m = 0; m <= 16; ++m) {
        const Vec3& a = v[2 * m];
        v[117 + m] = Vec3(a.x + 0.4f * (a.x - c.x), a.y + 0.4f * (a.y - c.y), 0.0f);
    }
    const Vec3 nose = v[43];
    for (int m = 0; m <= 10; ++m) {
        const Vec3& a = v[106 + m];
        v[134 + m] = Vec3(a.x + 0.4f * (a.x - nose.x), a.y + 0.4f * (a.y - nose.y), 0.0f);
    }
}

const Vec2* FaceZV106::stdFace106() {
    static const std::vector<Vec2> face = [] {
        std::vector<Vec2> f;
        for (const auto& e : kStdFace106) f.emplace_back(e[0], e[1]);
        return f;
    }();
    return face.data();
}

const std::vector<Vec2>& FaceZV106::stdFaceTexUV106() {
    static const std::vector<Vec2> table = [] {
        std::vector<Vec3> v(kVertexCount);
        for (int i = 0; i < 106; ++i) v[static_cast<size_t>(i)] = Vec3(kStdFace106[i][0], kStdFace106[i][1], 0.0f);
        deriveRings(v.data(), kTableForeheadScale);
        std::vector<Vec2> t;
        t.reserve(v.size());
        for (const Vec3& p : v) t.emplace_back(p.x, p.y);
        return t;
    }();
    return table;
}

const std::vector<uint16_t>& FaceZV106::face106Indices() {
    static const std::vector<uint16_t> table(std::begin(kFace106Indices), std::end(kFace106Indices));
    return table;
}

void FaceZV106::buildStdFaceTexUV(int n, const std::vector<Vec2>& table) {
    m_uvs.clear();
    if (n <= 0) return;
    m_uvs.reserve(table.size() * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        for (const Vec2& t : table) m_uvs.emplace_back(t.x, t.y, 0.0f);
}

void FaceZV106::buildStdFaceIndices(int n, const std::vector<uint16_t>& table, uint16_t stride) {
    m_indices.clear();
    if (n <= 0) return;
    m_indices.reserve(table.size() * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        for (uint16_t i : table) m_indices.push_back(static_cast<int32_t>(i) + k * static_cast<int32_t>(stride));
}

bool FaceZV106::isValid(const AIFaceInfo& info) const { return info.face_count > 0; }

const std::vector<Vec3>& FaceZV106::getMeshUV(int) { return m_uvs; }

const std::vector<int32_t>& FaceZV106::getMeshIndices(int) { return m_indices; }

void FaceZV106::buildFaceMesh(const AIFaceInfo& info) {
    int n = info.face_count;
    if (n < 0 || n > VQE_AI_MAX_FACE_NUM) {
        VQE_LOG(6, "FaceZV106 buildFaceMesh: face count %d outside 0..%d", n, VQE_AI_MAX_FACE_NUM);
        n = 0;
    }
    buildStdFaceTexUV(n, stdFaceTexUV106());
    buildStdFaceIndices(n, face106Indices(), kVertexCount);
    m_vertices.assign(static_cast<size_t>(kVertexCount) * static_cast<size_t>(n), Vec3());
    for (int i = 0; i < n; ++i) {
        Vec3* v = m_vertices.data() + static_cast<size_t>(kVertexCount) * static_cast<size_t>(i);
        const AIFaceInfoBase& face = info.base_infos[i];
        for (int j = 0; j < 106; ++j) v[j] = Vec3(face.points_array[j].x, face.points_array[j].y, 0.0f);
        deriveRings(v, kLiveForeheadScale);
    }
}

void FaceZV106::cvtEye106to240(const std::vector<Vec2>& points, std::vector<Vec2>& out) const {
    if (!hasLandmarks(points, "cvtEye106to240")) return;
    if (out.size() < 44) out.resize(44);
    static const std::vector<int> kCounts = {11, 11, 11, 11};
    const auto cr = [&](std::initializer_list<int> idx, std::vector<Vec2>& curve) -> const std::vector<Vec2>& {
        m_controls.clear();
        for (int i : idx) m_controls.push_back(points[static_cast<size_t>(i)]);
        Op::catmullromInterpolate(m_controls, kCounts, Op::UNIFORM, false, curve);
        return curve;
    };
    const std::vector<Vec2>& a = cr({52, 53, 72, 54, 55}, m_curves[0]);
    const std::vector<Vec2>& b = cr({52, 57, 73, 56, 55}, m_curves[1]);
    const std::vector<Vec2>& c = cr({58, 59, 75, 60, 61}, m_curves[2]);
    const std::vector<Vec2>& d = cr({58, 63, 76, 62, 61}, m_curves[3]);
    for (size_t k = 0; k < 11; ++k) {
        out[k] = a[4 * k];
        out[11 + k] = b[44 - 4 * k];
        out[22 + k] = c[44 - 4 * k];
        out[33 + k] = d[4 * k];
    }
}

void FaceZV106::cvtBrow106to240(const std::vector<Vec2>& points, std::vector<Vec2>& out) const {
    if (!hasLandmarks(points, "cvtBrow106to240")) return;
    if (out.size() < 26) out.resize(26);
    struct Curve {
        int a, b, c;
        int at;         // first entry written
        bool withFirst; // sample 0 written too
    };
    static constexpr Curve kCurves[8] = {{33, 34, 35, 0, true},   {35, 36, 37, 4, false}, {33, 64, 65, 7, false},
                                         {65, 66, 67, 10, false}, {42, 41, 40, 13, true}, {40, 39, 38, 17, false},
                                         {42, 71, 70, 20, false}, {70, 69, 68, 23, false}};
    for (const Curve& c : kCurves) {
        const std::vector<Vec2> s = Op::catmullromInterpolate(
            {points[static_cast<size_t>(c.a)], points[static_cast<size_t>(c.b)], points[static_cast<size_t>(c.c)]},
            {3, 3}, Op::UNIFORM, false);
        size_t at = static_cast<size_t>(c.at);
        for (size_t j = c.withFirst ? 0 : 2; j <= 6; j += 2) out[at++] = s[j];
    }
}

void FaceZV106::cvtMouth106to240(const std::vector<Vec2>& points, std::vector<Vec2>& out) const {
    if (!hasLandmarks(points, "cvtMouth106to240")) return;
    if (out.size() < 64) out.resize(64);
    const auto cr = [&](std::initializer_list<int> idx, const std::vector<int>& counts) {
        return Op::catmullromInterpolate(pick(points, idx), counts, Op::CHORDAL, false);
    };
    const std::vector<Vec2> a = cr({84, 85, 86, 87, 88, 89, 90}, {3, 3, 2, 2, 3, 3});
    const std::vector<Vec2> b = cr({96, 97, 98, 99, 100}, {4, 4, 4, 4});
    const std::vector<Vec2> c = cr({96, 103, 102, 101, 100}, {4, 4, 4, 4});
    const std::vector<Vec2> d = cr({84, 95, 94, 93, 92, 91, 90}, {8, 8, 8, 8, 8, 8});
    for (size_t k = 0; k < 15; ++k) {
        out[k] = a[1 + k];
        out[15 + k] = b[1 + k];
        out[30 + k] = c[1 + k];
        out[45 + k] = d[3 + 3 * k];
    }
    out[60] = a[0];
    out[61] = a[16];
    out[62] = b[0];
    out[63] = b[16];
}

template class GenFaceMaskWithPolicy<FaceZV106>;

}  // namespace VQE
