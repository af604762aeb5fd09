// The fixed body of the detector-less algorithm side: published only while
// skeleton detection is required, scaled to the frame, missing points kept
// missing.
#include <gtest/gtest.h>

#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/base/RequirementKeys.h"
#include "render_core/core/CBundle.h"

namespace {

VQE::FixedBody twoPointBody() {
    VQE::FixedBody body;
    body.width = 100;
    body.height = 200;
    body.points.assign(18, VRC::Vec3(0.0f, 0.0f, 0.0f));
    body.points[2] = VRC::Vec3(10.0f, 20.0f, 0.9f);
    body.points[5] = VRC::Vec3(30.0f, 40.0f, 0.8f);
    return body;
}

TEST(FixedBodySource, PublishesTheBodyScaledWhileSkeletonsAreRequired) {
    VQE::FixedFaceSource source;
    source.setBody(twoPointBody());
    source.setDisplayMetric(200, 400);
    struct Row {
        bool skeleton;
        bool published;
    } rows[] = {{false, false}, {true, true}};
    for (const Row& row : rows) {
        VqeRequirement requirement;
        if (row.skeleton) VQE::requirementOfKey("skeletonDetect", requirement);
        source.refreshAlgorithm(requirement);
        VRC::CBundle bundle;
        source.processWithBuffer(nullptr, 100, 200, 0, 0, bundle, 1.0f, 1.0f);
        const auto* sk = static_cast<const algorithm_result_skeleton_st*>(bundle.GetHandle("skeletondetect"));
        EXPECT_EQ(sk != nullptr, row.published);
        if (!sk) continue;
        EXPECT_EQ(sk->body_count, 1);
        EXPECT_EQ(sk->width, 200.0f);
        const SkeletonKeyPoint& k = sk->bodies[0].key_points[5];
        EXPECT_TRUE(k.is_detect);
        EXPECT_FLOAT_EQ(k.x, 60.0f);
        EXPECT_FLOAT_EQ(k.y, 80.0f);
        EXPECT_FLOAT_EQ(k.score, 0.8f);
        EXPECT_FALSE(sk->bodies[0].key_points[0].is_detect);
        EXPECT_EQ(source.getAlgorithmResult(requirement.algorithmReq), sk);
    }
}

TEST(FixedBodySource, NoBodyPublishesNothing) {
    VQE::FixedFaceSource source;
    VqeRequirement requirement;
    VQE::requirementOfKey("skeletonDetect", requirement);
    source.refreshAlgorithm(requirement);
    VRC::CBundle bundle;
    source.processWithBuffer(nullptr, 100, 200, 0, 0, bundle, 1.0f, 1.0f);
    EXPECT_EQ(bundle.GetHandle("skeletondetect"), nullptr);
    EXPECT_EQ(source.getAlgorithmResult(requirement.algorithmReq), nullptr);
}

}  // namespace
