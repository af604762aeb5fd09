#include "effect/Features/Makeup/MakeupAlgorithm.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"

namespace VQE {

namespace {

std::atomic<const Face248MeshTables*> g_tables{nullptr};

constexpr int kExtendPointIndexes[8] = {34, 6, 12, 16, 20, 26, 41, 43};
constexpr int kEyeMap[22] = {21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Element i of the reordered lips is point kLipsMap[i] of the converted lips.
const std::vector<int>& lipsMap() {
    static const std::vector<int> map = [] {
        std::vector<int> m;
        m.push_back(60);
        for (int i = 0; i <= 14; ++i) m.push_back(i);
        m.push_back(61);
        m.push_back(62);
        for (int i = 15; i <= 29; ++i) m.push_back(i);
        m.push_back(63);
        for (int i = 30; i <= 59; ++i) m.push_back(i);
        return m;
    }();
    return map;
}

float dist(const VRC::Vec2& a, const VRC::Vec2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

VRC::Vec2 lerp(const VRC::Vec2& a, float ta, const VRC::Vec2& b, float tb, float t) {
    // ((tb - t) a + (t - ta) b) / (tb - ta)
    const float d = tb - ta;
    return VRC::Vec2(((tb - t) * a.x + (t - ta) * b.x) / d, ((tb - t) * a.y + (t - ta) * b.y) / d);
}

// Barry-Goldman evaluation of one segment at parameter t.
VRC::Vec2 interpolate(const VRC::Vec2 p[4], const float k[4], float t) {
    const VRC::Vec2 a1 = lerp(p[0], k[0], p[1], k[1], t);
    const VRC::Vec2 a2 = lerp(p[1], k[1], p[2], k[2], t);
    const VRC::Vec2 a3 = lerp(p[2], k[2], p[3], k[3], t);
    const VRC::Vec2 b1 = lerp(a1, k[0], a2, k[2], t);
    const VRC::Vec2 b2 = lerp(a2, k[1], a3, k[3], t);
    return lerp(b1, k[1], b2, k[2], t);
}

std::vector<VRC::Vec2> pick(const VRC::Vec2* landmarks, std::initializer_list<int> indices) {
    std::vector<VRC::Vec2> out;
    for (int i : indices) out.push_back(landmarks[i]);
    return out;
}

}  // namespace

std::vector<VRC::Vec2> catmullromChordal(const std::vector<VRC::Vec2>& points, const std::vector<int>& counts) {
    const size_t n = points.size();
    if (n < 3 || counts.size() < n - 1) return {};
    size_t total = 1;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (counts[i] < 1) return {};
        total += static_cast<size_t>(counts[i]);
    }
    std::vector<VRC::Vec2> out;
    out.reserve(total);
    for (size_t i = 0; i + 1 < n; ++i) {
        VRC::Vec2 p[4];
        if (i == 0) {
            p[0] = VRC::Vec2(2 * points[0].x - points[1].x, 2 * points[0].y - points[1].y);
            p[1] = points[0];
            p[2] = points[1];
            p[3] = points[2];
        } else if (i == n - 2) {
            p[0] = points[n - 3];
            p[1] = points[n - 2];
            p[2] = points[n - 1];
            p[3] = VRC::Vec2(2 * points[n - 1].x - points[n - 2].x, 2 * points[n - 1].y - points[n - 2].y);
        } else {
            for (int j = 0; j < 4; ++j) p[j] = points[i - 1 + static_cast<size_t>(j)];
        }
        // Coinciding control points would give equal knots (0/0); a tiny step keeps the curve finite.
        float k[4] = {0, 0, 0, 0};
        for (int j = 1; j < 4; ++j) k[j] = k[j - 1] + std::max(dist(p[j], p[j - 1]), 1e-6f);
        out.push_back(p[1]);
        const int count = counts[i];
        for (int j = 1; j < count; ++j) {
            const float t = k[1] + (k[2] - k[1]) * static_cast<float>(j) / static_cast<float>(count);
            out.push_back(interpolate(p, k, t));
        }
    }
    out.push_back(points[n - 1]);
    return out;
}

std::vector<VRC::Vec2> MakeupAlgorithm::cvtMouth106to240(const VRC::Vec2* lm) {
    std::vector<VRC::Vec2> out;
    out.reserve(64);
    const auto outerUpper = catmullromChordal(pick(lm, {84, 85, 86, 87, 88, 89, 90}), {3, 3, 2, 2, 3, 3});
    for (int i = 1; i <= 15; ++i) out.push_back(outerUpper[static_cast<size_t>(i)]);
    const auto innerUpper = catmullromChordal(pick(lm, {96, 97, 98, 99, 100}), {4, 4, 4, 4});
    for (int i = 1; i <= 15; ++i) out.push_back(innerUpper[static_cast<size_t>(i)]);
    const auto innerLower = catmullromChordal(pick(lm, {96, 103, 102, 101, 100}), {4, 4, 4, 4});
    for (int i = 1; i <= 15; ++i) out.push_back(innerLower[static_cast<size_t>(i)]);
    const auto outerLower = catmullromChordal(pick(lm, {84, 95, 94, 93, 92, 91, 90}), {8, 8, 8, 8, 8, 8});
    for (int i = 3; i <= 45; i += 3) out.push_back(outerLower[static_cast<size_t>(i)]);
    for (int i : {84, 90, 96, 100}) out.push_back(lm[i]);
    return out;
}

namespace {
VRC::Vec2 toVec2(const AIPoint& p) { return VRC::Vec2(p.x, p.y); }
}  // namespace

void MakeupAlgorithm::buildFacePoint248(const AIFaceInfoBase* face, const AIFaceInfoExtra* extra,
                                        std::vector<VRC::Vec2>& out) {
    out.assign(kFacePoints, VRC::Vec2());
    if (!face) return;
    VRC::Vec2 landmarks[106];
    for (int i = 0; i < 106; ++i) landmarks[i] = VRC::Vec2(face->points_array[i].x, face->points_array[i].y);
    const VRC::Vec2* lm = landmarks;
    for (int i = 0; i < 106; ++i) out[static_cast<size_t>(i)] = lm[i];
    const VRC::Vec2 c = lm[46];
    for (int i = 0; i < 8; ++i) {
        const float s = i < 7 ? 2.0f : 3.0f;
        const VRC::Vec2& p = lm[kExtendPointIndexes[i]];
        out[static_cast<size_t>(106 + i)] = VRC::Vec2(c.x + s * (p.x - c.x), c.y + s * (p.y - c.y));
    }
    if (!extra) return;
    size_t next = 114;
    if (extra->eyebrow_count > 0) {
        for (int i = 0; i < 13; ++i) out[next + static_cast<size_t>(i)] = toVec2(extra->eyebrow_left[i]);
        for (int i = 0; i < 13; ++i) out[next + 13 + static_cast<size_t>(i)] = toVec2(extra->eyebrow_right[i]);
        next += 26;
    }
    if (extra->eye_count > 0) {
        for (int i = 0; i < 22; ++i) out[next + static_cast<size_t>(i)] = toVec2(extra->eye_left[kEyeMap[i]]);
        for (int i = 0; i < 22; ++i) out[next + 22 + static_cast<size_t>(i)] = toVec2(extra->eye_right[kEyeMap[i]]);
        next += 44;
    }
    const std::vector<VRC::Vec2> lips = cvtMouth106to240(lm);
    for (size_t i = 0; i < 64 && next + i < out.size(); ++i) {
        const size_t from = extra->lips_count > 0 ? static_cast<size_t>(lipsMap()[i]) : i;
        out[next + i] = lips[from];
    }
}

bool MakeupAlgorithm::isMouthOpen(const std::vector<VRC::Vec2>& points) {
    if (points.size() < 248) return false;
    const VRC::Vec2& a = points[209];
    const VRC::Vec2& b = points[225];
    const VRC::Vec2& c = points[192];
    const VRC::Vec2& d = points[240];
    const float ab = dist(a, b);
    return ab > (2.0f / 3.0f) * dist(b, d) || ab > 0.75f * dist(a, c);
}

bool MakeupAlgorithm::getFace248UV(std::vector<float>& out) {
    const Face248MeshTables* tables = g_tables.load();
    if (!tables || !tables->uv || out.size() < 2 * kFacePoints) return false;
    std::copy(tables->uv, tables->uv + 2 * kFacePoints, out.begin());
    return true;
}

bool MakeupAlgorithm::getFaceIndex(const std::vector<VRC::Vec2>& points, std::vector<uint16_t>& out) {
    out.clear();
    const Face248MeshTables* tables = g_tables.load();
    if (!tables || points.size() < 248) return false;
    const bool open = isMouthOpen(points);
    const uint16_t* list = open ? tables->mouthOpen : tables->mouthClose;
    const size_t count = open ? tables->mouthOpenCount : tables->mouthCloseCount;
    if (!list) return false;
    out.assign(list, list + count);
    return true;
}

void MakeupAlgorithm::setMeshTables(const Face248MeshTables* tables) { g_tables.store(tables); }
bool MakeupAlgorithm::hasMeshTables() { return g_tables.load() != nullptr; }

}  // namespace VQE
