#pragma once
// Test support of the face models: the astronaut face as detector records,
// the standard-face files, and the layout oracle that lays a live mesh over
// the same mesh of the standard face.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupFaceTables.h"
#include "effect/Features/FaceMakeupV2/algorithm/tests/MeshCheck.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "effect/Features/FaceMakeupV2/tests/AstronautFixture.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"

namespace param_test {

using VRC::Vec2;
namespace EM = LustrinEngine::EffectMakeupV2;

inline AIPoint aiPoint(const Vec2& p) { return AIPoint{p.x, p.y}; }

inline AIFaceInfoBase faceRecord(const std::vector<Vec2>& landmarks, int id = 1) {
    AIFaceInfoBase f;
    for (size_t i = 0; i < 106 && i < landmarks.size(); ++i) f.points_array[i] = aiPoint(landmarks[i]);
    f.id = id;
    return f;
}

// The detector's extra record of a face whose contours are in our contour
// orders (as the fixture and the 106-to-240 converters give them).
inline AIFaceInfoExtra extraRecord(const makeup_test::AstronautFixture& a, bool eyes = true, bool brows = true,
                                   bool lips = true, bool irises = true) {
    AIFaceInfoExtra e;
    e.eye_count = eyes ? 2 : 0;
    e.eyebrow_count = brows ? 2 : 0;
    e.lips_count = lips ? 1 : 0;
    e.iris_count = irises ? 2 : 0;
    for (size_t i = 0; i < 22; ++i) {
        e.eye_left[i] = aiPoint(a.eyes[i]);
        e.eye_right[i] = aiPoint(a.eyes[22 + i]);
    }
    for (size_t i = 0; i < 13; ++i) {
        e.eyebrow_left[i] = aiPoint(a.brows[i]);
        e.eyebrow_right[i] = aiPoint(a.brows[13 + i]);
    }
    for (size_t i = 0; i < 64; ++i) e.lips[i] = aiPoint(a.lips[i]);
    for (size_t i = 0; i < 20; ++i) {
        e.left_iris[i] = aiPoint(a.leftIris[i]);
        e.right_iris[i] = aiPoint(a.rightIris[i]);
    }
    return e;
}

inline std::vector<float> readStandardFloats(const std::string& name) {
    std::ifstream in(makeup_test::astronautDataDir() + "/" + name);
    size_t n = 0;
    in >> n;
    std::vector<float> out;
    float v;
    while (out.size() < 2 * n && in >> v) out.push_back(v);
    return out;
}

inline std::vector<Vec2> asPoints(const std::vector<float>& f) {
    std::vector<Vec2> out;
    for (size_t i = 0; i + 1 < f.size(); i += 2) out.emplace_back(f[i], f[i + 1]);
    return out;
}

inline std::vector<Vec2> xyOf(const std::vector<VRC::Vec3>& v) {
    std::vector<Vec2> out;
    for (const VRC::Vec3& p : v) out.emplace_back(p.x, p.y);
    return out;
}

struct Box {
    float left, top, right, bottom;
};

inline Box faceBox(const std::vector<Vec2>& landmarks) {
    Box b{1e30f, 1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i < 106; ++i) {
        b.left = std::min(b.left, landmarks[i].x);
        b.right = std::max(b.right, landmarks[i].x);
        b.top = std::min(b.top, landmarks[i].y);
        b.bottom = std::max(b.bottom, landmarks[i].y);
    }
    return b;
}

// Every triangle of the live mesh turns the way it turns on the standard
// face (slivers of the standard face are skipped), and every vertex
// the mesh uses is finite and within 1.5 face widths of the face box.
inline void expectSameLayout(const std::string& name, const std::vector<Vec2>& live,
                             const std::vector<Vec2>& standard, const std::vector<uint16_t>& indices,
                             const Box& box) {
    ASSERT_FALSE(indices.empty()) << name;
    const float w = box.right - box.left;
    int flipped = 0;
    for (const makeup_test::Tri& t : makeup_test::triangles(indices)) {
        for (int v : t) {
            ASSERT_LT(static_cast<size_t>(v), live.size()) << name;
            ASSERT_LT(static_cast<size_t>(v), standard.size()) << name;
        }
        const double s = makeup_test::area2(standard, t);
        const double l = makeup_test::area2(live, t);
        double scale = 0;
        for (int k = 0; k < 3; ++k)
            scale = std::max(scale, (double)std::hypot(standard[static_cast<size_t>(t[k])].x - standard[static_cast<size_t>(t[(k + 1) % 3])].x,
                                               standard[static_cast<size_t>(t[k])].y - standard[static_cast<size_t>(t[(k + 1) % 3])].y));
        // Slivers (twice the area under 5 % of the squared longest edge) turn
        // with the noise of a face; their orientation says nothing.
        if (std::fabs(s) <= 0.05 * scale * scale) continue;
        if ((s > 0) != (l > 0) && ++flipped <= 5)
            ADD_FAILURE() << name << " turns the other way: " << t[0] << " " << t[1] << " " << t[2] << " standard "
                          << s / (scale * scale) << " live " << l;
    }
    EXPECT_EQ(flipped, 0) << name;
    for (uint16_t i : indices) {
        const Vec2& p = live[i];
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << name << " " << i;
        EXPECT_GE(p.x, box.left - 1.5f * w) << name << " " << i;
        EXPECT_LE(p.x, box.right + 1.5f * w) << name << " " << i;
        EXPECT_GE(p.y, box.top - 1.5f * w) << name << " " << i;
        EXPECT_LE(p.y, box.bottom + 1.5f * w) << name << " " << i;
    }
}

}  // namespace param_test
