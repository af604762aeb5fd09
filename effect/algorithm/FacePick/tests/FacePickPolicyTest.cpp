#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "effect/algorithm/FaceMesh/FaceZV106.h"
#include "effect/algorithm/FacePick/FacePickPolicy.h"
#include "effect/algorithm/FacePick/FacePickProcessor.h"
#include "effect/base/PreProcessCluster.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/CBundle.h"

using VQE::FullFacePickPolicy;
using VRC::Vec2;

namespace {

AIFaceInfoBase face(float x, float y, float size) {
    AIFaceInfoBase f{};
    const Vec2* s = VQE::FaceZV106::stdFace106();
    for (int i = 0; i < 106; ++i) {
        f.points_array[i].x = x + s[i].x * size;
        f.points_array[i].y = y + s[i].y * size;
    }
    return f;
}

}  // namespace

TEST(FacePickPolicy, FullFaceTopologyUsesEveryPoint) {
    FullFacePickPolicy policy;
    policy.init();
    EXPECT_EQ(policy.getPointCount(), 79);
    ASSERT_EQ(policy.getFaceVertexIndex().size(), 402u);
    std::set<int> used(policy.getFaceVertexIndex().begin(), policy.getFaceVertexIndex().end());
    EXPECT_EQ(used.size(), 79u);
    EXPECT_EQ(*used.rbegin(), 78);
    std::vector<Vec2> pts;
    policy.convertFacePoints(face(0, 0, 100), pts);
    ASSERT_EQ(pts.size(), 79u);
    EXPECT_EQ(pts[16].x, face(0, 0, 100).points_array[32].x);  // the 17th contour pick is landmark 32
    EXPECT_EQ(pts[48].x, face(0, 0, 100).points_array[84].x);  // lips follow the 31 middle landmarks
}

TEST(FacePickPolicy, UprightFaceFillsMinusOneToOne) {
    FullFacePickPolicy policy;
    policy.init();
    struct Case {
        float x, y, size;
    };
    // The last case lies wholly at negative coordinates: its box must still be its own.
    for (const Case& c : {Case{100, 50, 300}, Case{0, 0, 64}, Case{-900, -700, 200}}) {
        policy.apply(face(c.x, c.y, c.size), 1280, 720);
        float lo[2] = {10, 10}, hi[2] = {-10, -10};
        for (const auto& p : policy.getFacePointPos()) {
            lo[0] = std::min(lo[0], p.x);
            lo[1] = std::min(lo[1], p.y);
            hi[0] = std::max(hi[0], p.x);
            hi[1] = std::max(hi[1], p.y);
        }
        EXPECT_NEAR(lo[0], -1, 1e-5f);
        EXPECT_NEAR(hi[0], 1, 1e-5f);
        EXPECT_NEAR(lo[1], -1, 1e-5f);
        EXPECT_NEAR(hi[1], 1, 1e-5f);
        const float* box = policy.getFaceBoundBox();
        EXPECT_LT(box[2], c.x + c.size);
        EXPECT_GT(box[2], c.x);  // max x inside the face, never the initial value
        EXPECT_GT(box[3], c.y);
        EXPECT_NEAR(policy.getFaceWidth(), box[2] - box[0], 1e-3f);
        EXPECT_NEAR(policy.getFacePointUV()[0].x, face(c.x, c.y, c.size).points_array[0].x / 1280.0f, 1e-6f);
    }
}

namespace {
class CountingProcessor : public VQE::PreProcessor {
public:
    CountingProcessor(const std::string& name, int* handled) : PreProcessor(name), m_handled(handled) {}
    void init() override {}
    void handle(VRC::CBundle&) override { ++*m_handled; }
    int* m_handled;
};
}  // namespace

TEST(PreProcessCluster, NamesAreUniqueAndRemovalKeepsOrder) {
    VQE::PreProcessCluster cluster;
    cluster.init(nullptr);
    int a = 0, b = 0, c = 0;
    EXPECT_TRUE(cluster.addProcessor(std::make_unique<CountingProcessor>("a", &a)));
    EXPECT_TRUE(cluster.addProcessor(std::make_unique<CountingProcessor>("b", &b)));
    EXPECT_TRUE(cluster.addProcessor(std::make_unique<CountingProcessor>("c", &c)));
    EXPECT_TRUE(cluster.addProcessor(std::make_unique<VQE::FacePickProcessor>("face_pick")));
    EXPECT_FALSE(cluster.addProcessor(std::make_unique<VQE::FacePickProcessor>("face_pick")));
    EXPECT_EQ(cluster.size(), 4u);
    cluster.removeProcessor("b");
    cluster.removeProcessor("missing");
    EXPECT_EQ(cluster.size(), 3u);
    EXPECT_EQ(cluster.getProcessor("b"), nullptr);
    cluster.enable("c", false);
    cluster.enable("missing", false);
    VRC::CBundle bundle;
    cluster.process(bundle);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    cluster.enable("c", true);
    cluster.process(bundle);
    EXPECT_EQ(c, 1);
}
