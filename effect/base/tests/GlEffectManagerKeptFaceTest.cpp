// The frame's face result kept past the frame: after each render the side
// bundle holds a clone of it, and the clone of the frame before is deleted.

#include <gtest/gtest.h>

#include <memory>

#include "effect/base/EffectManager.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"

namespace {

// A face result whose clones count themselves.
struct CountedFace : algorithm_result_face_st {
    static int live;
    CountedFace() { ++live; }
    CountedFace(const CountedFace& other) : algorithm_result_face_st(other) { ++live; }
    ~CountedFace() override { --live; }
    CountedFace* clone() const override { return new CountedFace(*this); }
};
int CountedFace::live = 0;

using GlEffectManagerKeptFace = em_test::GlEffectManagerFixture;

TEST_F(GlEffectManagerKeptFace, SideBundleHoldsACloneOfTheLastFrameFaces) {
    EXPECT_EQ(manager->sideBundle().GetHandle("facedetect"), nullptr);
    {
        CountedFace faces;
        faces.face_info.face_count = 2;
        manager->frameBundle().SetHandle("facedetect", &faces);
        ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.5), 0);
        auto* kept = static_cast<algorithm_result_face_st*>(manager->sideBundle().GetHandle("facedetect"));
        ASSERT_NE(kept, nullptr);
        EXPECT_NE(kept, &faces);  // a clone, not the frame's record
        EXPECT_EQ(kept->face_info.face_count, 2);
        EXPECT_EQ(CountedFace::live, 2);

        faces.face_info.face_count = 3;
        manager->frameBundle().SetHandle("facedetect", &faces);
        ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.6), 0);
        kept = static_cast<algorithm_result_face_st*>(manager->sideBundle().GetHandle("facedetect"));
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->face_info.face_count, 3);
        EXPECT_EQ(CountedFace::live, 2);  // the first clone is gone
    }
    // A frame without faces empties the side bundle.
    ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.7), 0);
    EXPECT_EQ(manager->sideBundle().GetHandle("facedetect"), nullptr);
    manager.reset();
    EXPECT_EQ(CountedFace::live, 0);  // the manager deletes its kept clone
}

}  // namespace
