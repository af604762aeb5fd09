#include "effect/algorithm/FaceMesh/FaceZV351.h"

#include <algorithm>
#include <cmath>

#include "effect/algorithm/FaceMesh/FacePointOperation.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "foundation/log/VQELog.h"

namespace VQE {

using VRC::Vec2;
using VRC::Vec3;
using Op = FacePointOperation;

namespace {

float dist(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }
// A collapsed eye would divide by zero; its measures fall to 0 instead.
float safeRatio(float num, float den) { return den > 1e-6f ? num / den : 0.0f; }

Vec3 lerp(const Vec3& a, const Vec3& b, float s) { return Op::pointByScale(a, b, s); }

void fillCurve(Vec3* out, std::initializer_list<Vec3> pts) {
    std::vector<Vec2> p;
    for (const Vec3& q : pts) p.emplace_back(q.x, q.y);
    const std::vector<Vec2> c = Op::catmullromInterpolate(p, {1, 2, 2, 1}, Op::UNIFORM, false);
    for (size_t i = 0; i < c.size() && i < 7; ++i) out[i] = Vec3(c[i].x, c[i].y, 0.0f);
}

// The 53 detail points of one eye; `invert` mirrors every flip for the second eye.
void eyeDetail(Vec3* V, int eyeBase, int base, bool invert) {
    const Vec3* e = V + eyeBase;
    const float K = FaceZV351::eyeOpenness(e);
    const float R = FaceZV351::eyeRatio(e);
    const float Q = 0.4f - K / 2.0f;
    const auto D = [&](int n) -> Vec3& { return V[base + (n - 233)]; };
    const auto f = [&](bool flip) { return invert ? !flip : flip; };
    const auto IP = [&](const Vec3& a, const Vec3& b, float r, float deg, bool flip, float k) {
        return Op::interPoint(a, b, r, static_cast<int>(deg), f(flip), k);
    };
    const auto IP2 = [&](const Vec3& a, const Vec3& b, float r, float deg, bool flip, float k) {
        return Op::interPoint2(a, b, r, static_cast<int>(deg), f(flip), k);
    };
    D(233) = IP2(e[0], e[5], (K / 2 + 0.8f) * R, 180, true, K);
    const Vec3 h = IP(e[11], e[6], (K + 0.6f) * R, 150, true, K);
    D(234) = IP2(h, e[11], 0.5f, 90, false, K);
    D(235) = IP2(D(233), e[0], 0.5f, 90, true, K / 2 + 0.2f);
    D(236) = IP2(D(233), e[0], 2 - (0.4f - K), 50 * (0.4f - K) + 90, true, 0.4f);
    D(237) = IP2(D(233), e[0], 1.8f, 135, true, K / 2 + 0.2f);
    for (int j = 0; j <= 9; ++j) {
        const float fj = static_cast<float>(j);
        D(238 + j) = IP(e[j], e[j + 2], 1 - 0.07f * Q * (10 - 0.3f * fj), Q * (130 - 26 * fj) + 65, true, 0.4f);
    }
    for (int j = 0; j <= 9; ++j) {
        const float fj = static_cast<float>(j);
        D(248 + j) = IP(e[11 + j], e[12 + j], 2 * (1.3f - 0.15f * Q * (10 - fj)), Q * (130 - 26 * fj) + 60, true, 0.4f);
    }
    D(258) = IP2(e[0], e[5], 2 * (K / 2 + 0.8f) * R, 180, true, K);
    for (int j = 0; j <= 7; ++j) D(259 + j) = IP(D(238 + j), D(239 + j), 1.2f, 60, true, K / 2 + 0.2f);
    D(267) = IP(D(247), D(248), 1.2f, 45, true, K / 2 + 0.2f);
    D(268) = IP(D(246), D(247), 1.5f, 65, true, K / 2 + 0.3f);
    D(269) = IP(D(266), D(268), 1.2f, 50, true, K / 2 + 0.3f);
    for (int j = 0; j <= 6; ++j) D(270 + j) = IP(D(265 - j), D(266 - j), 0.9f, 60, true, K / 2 + 0.3f);
    D(277) = IP(D(237), D(236), 1.0f, 45, true, K / 2 + 0.3f);
    D(278) = IP(D(258), D(237), 0.85f, 90, true, K / 2 + 0.3f);
    D(279) = IP(D(233), D(256), 1.25f, 70, false, K / 2 + 0.3f);
    D(280) = IP(D(256), D(254), 1.05f, 65, false, K / 2 + 0.3f);
    for (int j = 0; j <= 2; ++j) D(281 + j) = IP(D(254 - 2 * j), D(252 - 2 * j), 0.9f, 80, false, K / 2 + 0.3f);
    D(284) = IP(D(248), D(267), 0.95f, 75, false, K / 2 + 0.3f);
    D(285) = IP(D(284), D(267), 0.95f, 45, false, K / 2 + 0.3f);
}

Vec3 toVec3(const AIPoint& p) { return Vec3(p.x, p.y, 0.0f); }

}  // namespace

float FaceZV351::eyeOpenness(const Vec3* e) {
    const float gap = dist(Op::midPoint(e[5], e[6]), Op::midPoint(e[16], e[17]));
    return std::min(std::max(safeRatio(gap, dist(e[0], e[11])), 0.0f), 0.4f);
}

float FaceZV351::eyeRatio(const Vec3* e) { return safeRatio(dist(e[0], e[2]), dist(e[0], e[5])); }

void FaceZV351::deriveVertices(Vec3* V, const Vec3* browA, const Vec3* browB, float foreheadScale) {
    V[231] = Op::centroid(std::vector<Vec3>(V + 46, V + 68));
    V[232] = Op::centroid(std::vector<Vec3>(V + 68, V + 90));
    const Vec3 o = Op::midPoint(V[231], V[0]);
    const Vec3 p = Op::midPoint(V[232], V[32]);
    for (int k = 0; k < 11; ++k) V[154 + k] = foreheadArcPoint(o, p, k, foreheadScale);
    V[165] = Op::midPoint(V[57], V[33]);
    V[166] = Op::midPoint(V[79], V[33]);
    const Vec3 t = V[167] = Op::midPoint(browA[6], browB[6]);
    V[168] = Op::midPoint(t, V[33]);
    const Vec3 u = V[169] = Op::midPoint(t, V[159]);
    V[170] = Op::midPoint(u, V[159]);
    V[171] = Op::midPoint(u, t);
    const Vec3 v = V[172] = Op::midPoint(u, V[162]);
    V[173] = Op::midPoint(v, browA[3]);
    const Vec3 w = V[174] = Op::midPoint(u, V[156]);
    V[175] = Op::midPoint(w, browB[3]);
    const Vec3 c = Op::midPoint(V[33], V[36]);
    for (int m = 0; m <= 16; ++m) V[176 + m] = lerp(V[2 * m], c, -0.4f);
    for (int m = 0; m <= 10; ++m) V[193 + m] = lerp(V[154 + m], V[33], -0.4f);
    V[204] = lerp(V[44], V[150], 0.6f);
    V[205] = lerp(V[150], V[6], 0.3333f);
    V[206] = lerp(V[150], V[6], 0.6667f);
    V[207] = lerp(V[45], V[151], 0.6f);
    V[208] = lerp(V[151], V[26], 0.3333f);
    V[209] = lerp(V[151], V[26], 0.6667f);
    const Vec3 q = V[210] = Op::midPoint(V[39], V[97]);
    V[211] = lerp(V[204], q, 0.33333f);
    V[212] = lerp(V[204], q, 0.66667f);
    V[213] = lerp(V[207], q, 0.33333f);
    V[214] = lerp(V[207], q, 0.66667f);
    V[215] = Op::midPoint(lerp(V[9], V[150], 0.66667f), V[8]);
    V[216] = Op::midPoint(lerp(V[23], V[151], 0.66667f), V[24]);
    fillCurve(V + 217, {lerp(V[9], V[150], 0.66667f), lerp(V[12], V[137], 0.66667f), lerp(V[16], V[142], 0.66667f),
                        lerp(V[20], V[147], 0.66667f), lerp(V[23], V[151], 0.66667f)});
    fillCurve(V + 224, {lerp(V[10], V[150], 0.33333f), lerp(V[12], V[137], 0.33333f), lerp(V[16], V[142], 0.33333f),
                        lerp(V[20], V[147], 0.33333f), lerp(V[22], V[151], 0.33333f)});
    eyeDetail(V, 46, 233, false);
    eyeDetail(V, 68, 286, true);
}

bool FaceZV351::isValid(const AIFaceInfo& info) const {
    if (info.face_count <= 0 || info.face_count > VQE_AI_MAX_FACE_NUM) return false;
    for (int i = 0; i < info.face_count; ++i) {
        const AIFaceInfoExtra& x = info.extra_infos[i];
        if (x.eye_count <= 0 || x.eyebrow_count <= 0 || x.lips_count <= 0) return false;
    }
    return true;
}

void FaceZV351::buildFaceMesh(const AIFaceInfo& info) {
    int n = info.face_count;
    if (n < 0 || n > VQE_AI_MAX_FACE_NUM) {
        VQE_LOG(6, "FaceZV351 buildFaceMesh: face count %d outside 0..%d", n, VQE_AI_MAX_FACE_NUM);
        n = 0;
    }
    buildStdFaceTexUV(n, stdFaceTexUV351());
    buildStdFaceIndices(n, face351Indices(), kVertexCount);
    m_vertices.assign(static_cast<size_t>(kVertexCount) * static_cast<size_t>(n), Vec3());
    m_eyebrows.assign(26 * static_cast<size_t>(n), Vec3());
    const bool valid = isValid(info);
    for (int i = 0; i < n; ++i) {
        Vec3* V = m_vertices.data() + static_cast<size_t>(kVertexCount) * static_cast<size_t>(i);
        Vec3* brows = m_eyebrows.data() + 26 * static_cast<size_t>(i);
        const AIFaceInfoBase& face = info.base_infos[i];
        for (int k = 0; k <= 32; ++k) V[k] = toVec3(face.points_array[k]);
        for (int k = 0; k < 9; ++k) V[33 + k] = toVec3(face.points_array[43 + k]);
        for (int k = 0; k < 4; ++k) V[42 + k] = toVec3(face.points_array[80 + k]);
        if (valid) {
            const AIFaceInfoExtra& x = info.extra_infos[i];
            for (int k = 0; k < 22; ++k) V[46 + k] = toVec3(x.eye_left[k]);
            for (int k = 0; k < 22; ++k) V[68 + k] = toVec3(x.eye_right[k]);
            for (int k = 0; k < 64; ++k) V[90 + k] = toVec3(x.lips[k]);
            for (int k = 0; k < 13; ++k) brows[k] = toVec3(x.eyebrow_left[k]);
            for (int k = 0; k < 13; ++k) brows[13 + k] = toVec3(x.eyebrow_right[k]);
        } else {
            std::vector<Vec2> L;
            for (int k = 0; k < 106; ++k) L.emplace_back(face.points_array[k].x, face.points_array[k].y);
            std::vector<Vec2> part(64);
            cvtEye106to240(L, part);
            for (int k = 0; k < 44; ++k) V[46 + k] = Vec3(part[static_cast<size_t>(k)]);
            cvtBrow106to240(L, part);
            for (int k = 0; k < 26; ++k) brows[k] = Vec3(part[static_cast<size_t>(k)]);
            cvtMouth106to240(L, part);
            for (int k = 0; k < 64; ++k) V[90 + k] = Vec3(part[static_cast<size_t>(k)]);
        }
        deriveVertices(V, brows, brows + 13, 0.85f);
    }
}

const std::vector<Vec2>& FaceZV351::stdFaceTexUV351() {
    static const std::vector<Vec2> t = [] {
        std::vector<Vec2> v;
        for (const auto& e : kStdFaceTexUV351Data) v.emplace_back(e[0], e[1]);
        return v;
    }();
    return t;
}

const std::vector<uint16_t>& FaceZV351::face351Indices() {
    static const std::vector<uint16_t> t(std::begin(kFace351IndicesData), std::end(kFace351IndicesData));
    return t;
}

template class GenFaceMaskWithPolicy<FaceZV351>;

}  // namespace VQE
