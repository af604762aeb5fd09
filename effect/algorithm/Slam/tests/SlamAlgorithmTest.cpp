// The SLAM pose wrapper's publication and its last plane.

#include <gtest/gtest.h>

#include <cstring>

#include "effect/algorithm/Slam/SlamAlgorithm.h"
#include "render_core/core/CBundle.h"

using VQE::SlamAlgorithm;
using VQE::vqe_AR_effect_data_st;

namespace {

VqeRequirement bit(int index) {
    VqeRequirement requirement;
    requirement.setAlgorithm(index);
    return requirement;
}

}  // namespace

TEST(SlamPoseWrapper, EnablingPublishesAClearedRecordWithNoPlane) {
    SlamAlgorithm wrapper;
    ASSERT_EQ(wrapper.init(nullptr), 0);
    vqe_AR_effect_data_st* stale = wrapper.record(0);
    ASSERT_NE(stale, nullptr);
    std::strcpy(stale->plane.name, "old");
    stale->planeType = 1;
    stale->valid = true;
    stale->featurePoints = {1, 2};

    EXPECT_EQ(wrapper.enableAlgorithm(bit(3)), 0);
    VRC::CBundle bundle;
    wrapper.SetResult(bundle);
    auto* published = static_cast<vqe_AR_effect_data_st*>(bundle.GetHandle("ar_pose_handle"));
    ASSERT_EQ(published, wrapper.record(wrapper.readSlot()));
    EXPECT_EQ(published->planeType, -1);
    EXPECT_FALSE(published->valid);
    EXPECT_TRUE(published->featurePoints.empty());
    EXPECT_FALSE(is_plane_valid(&published->plane));
    EXPECT_EQ(published->plane.normal[1], 1.0f);
    EXPECT_EQ(wrapper.lastPlaneType(), -1);
    auto* position = static_cast<VRC::Vec2*>(bundle.GetHandle("ar_model_position"));
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->x, 0.5f);
    EXPECT_EQ(position->y, 0.5f);
}

TEST(SlamPoseWrapper, LastPlaneFollowsEachPublishedRecord) {
    SlamAlgorithm wrapper;
    wrapper.enableAlgorithm(bit(3));
    VRC::CBundle bundle;
    vqe_AR_effect_data_st* record = wrapper.record(wrapper.readSlot());
    std::strcpy(record->plane.name, "floor");
    record->plane.offset = 0.5f;
    record->planeType = 1;
    wrapper.SetResult(bundle);
    EXPECT_STREQ(wrapper.lastPlane().name, "floor");
    EXPECT_EQ(wrapper.lastPlane().offset, 0.5f);
    EXPECT_EQ(wrapper.lastPlaneType(), 1);

    std::strcpy(record->plane.name, "wall");
    record->planeType = 0;
    wrapper.SetResult(bundle);
    EXPECT_STREQ(wrapper.lastPlane().name, "wall");
    EXPECT_EQ(wrapper.lastPlaneType(), 0);

    // Enabling without bits publishes nothing and keeps the plane.
    wrapper.enableAlgorithm(VqeRequirement());
    VRC::CBundle empty;
    wrapper.SetResult(empty);
    EXPECT_EQ(empty.GetHandle("ar_pose_handle"), nullptr);
    EXPECT_STREQ(wrapper.lastPlane().name, "wall");
}

TEST(SlamPoseWrapper, CopyIsAFullCloneAndNoTaskIsMade) {
    SlamAlgorithm wrapper;
    wrapper.enableAlgorithm(bit(3));
    wrapper.record(wrapper.readSlot())->featurePoints = {3, 4};
    auto copy = wrapper.copyResultBuffer();
    auto* record = dynamic_cast<vqe_AR_effect_data_st*>(copy.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->featurePoints, (std::vector<float>{3, 4}));
    EXPECT_NE(record, wrapper.record(wrapper.readSlot()));
    VRC::CBundle bundle;
    EXPECT_EQ(wrapper.generateTask(nullptr, 0, 0, 0, bundle, 0, 1, 1), nullptr);
    EXPECT_EQ(wrapper.getHandleKey(), "ar_pose_handle");
}
