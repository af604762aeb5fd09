// A left-right symmetric face at rest gives a nose, mouth and forehead
// symmetric about the face axis (several organ operations, such as dragLips
// and the nose-bottom widening, are one-sided by design).  The contour's two halves are widened by slightly
// different constants, and the eye table pushes the lid points of the two
// eyes by factors that are not mirror images, so those are not compared.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "effect/Features/FaceDistortionV3/facepoints.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"

namespace {

using VQE::Point2f_;

constexpr float kAxis = 360.f;

Point2f_ mirror(Point2f_ p) { return {2.f * kAxis - p.x, p.y}; }

// The index whose point lies nearest to the mirror image of point i.
std::vector<int> mirrorMap(const std::vector<Point2f_>& p) {
    std::vector<int> out(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        float best = std::numeric_limits<float>::max();
        for (size_t j = 0; j < p.size(); ++j) {
            const float d = VQE::distance(mirror(p[i]), p[j]);
            if (d < best) best = d, out[i] = static_cast<int>(j);
        }
    }
    return out;
}

std::vector<Point2f_> meshOf(const std::vector<Point2f_>& lm, const VQE::Lmfiveorgan_st& o) {
    VQE::facepoints gen;
    gen.setOrganParameter(o, 2);
    std::vector<VQE::BasicMeshVertex> v(VQE::facepoints::kVertexCount);
    gen.computeMeshVertex_SDK(lm.data(), nullptr, 0, 0.f, v.data(), 720, 1280);
    std::vector<Point2f_> out;
    for (const auto& x : v) out.push_back({x.x, x.y});
    return out;
}

TEST(FaceMeshSymmetry, ASymmetricFaceGivesASymmetricNoseMouthAndForehead) {
    std::vector<Point2f_> raw;
    for (const auto& p : VQE::FixedFaceSource::syntheticFace(720, 1280, 200.f, VRC::Vec2(kAxis, 560.f)).points)
        raw.push_back({p.x, p.y});
    // Make the landmarks exactly symmetric: each the mean of itself and its partner's mirror image.
    const std::vector<int> pair = mirrorMap(raw);
    std::vector<Point2f_> face(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) face[i] = (raw[i] + mirror(raw[static_cast<size_t>(pair[i])])) * 0.5f;
    const std::vector<Point2f_> rest = meshOf(face, VQE::Lmfiveorgan_st());
    const std::vector<int> vpair = mirrorMap(rest);
    // Compared: forehead ring points (33..37 of each ring), nose, mouth and the forehead far points.
    const auto fromContour = [](int i) {
        if (i < 120) {
            const int k = i % 40;
            return k <= 32 || k >= 38;
        }
        if (i < 188) return true;
        return i >= 280;
    };
    for (float value : {0.f}) {
        VQE::Lmfiveorgan_st o;
        o.setAllToValue(value);
        const std::vector<Point2f_> m = meshOf(face, o);
        int checked = 0;
        for (int i = 0; i < VQE::facepoints::kVertexCount; ++i) {
            if (fromContour(i)) continue;
            const Point2f_ a = m[static_cast<size_t>(i)], b = mirror(m[static_cast<size_t>(vpair[i])]);
            EXPECT_NEAR(a.x, b.x, 1e-3f) << value << " vertex " << i;
            EXPECT_NEAR(a.y, b.y, 1e-3f) << value << " vertex " << i;
            ++checked;
        }
        EXPECT_GT(checked, 100);
    }
}

}  // namespace
