#include <gtest/gtest.h>

#include <string>

#include "effect/Features/GeneralEffect/GFCommand.h"
#include "render_core/core/SharePtr.h"

using namespace VQE;

namespace {

TEST(GFCommand, OffsetWideningSetsAlgorithmAndFlagBits) {
    VqeAlgorithmArrayExtParam ext;
    ext.requirement.setAlgorithm(7);
    ext.requirement.blitWidth = 64;
    GFCommandCPUAlgorithm command({{"mode", "1"}}, ext);
    widenRequirementByOffset(command, {{3, {1, -2}}, {-1, {5}}, {128, {130, 64}}, {127, {63}}});
    const VqeRequirement& r = command.extParam.requirement;
    EXPECT_TRUE(r.hasAlgorithm(3));
    EXPECT_TRUE(r.hasAlgorithm(7));  // merged, not replaced
    EXPECT_TRUE(r.hasAlgorithm(127));
    EXPECT_EQ(r.algorithmReq.count(), 3u);
    EXPECT_EQ(r.algorithmParam, (1ull << 1) | (1ull << 5) | (1ull << 63));
    EXPECT_EQ(r.blitWidth, 64);
    EXPECT_EQ(command.kind, GF_COMMAND_CPU_ALGORITHM);
}

TEST(GFCommand, AlgorithmBundleKeys) {
    const char* expected[] = {"facedetect", "petfacedetect", "handdetect", "skeletondetect", "matting", "headSeg"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(gfAlgorithmBundleKey(i), expected[i]);
    EXPECT_EQ(gfAlgorithmBundleKey(6), nullptr);
    EXPECT_EQ(gfAlgorithmBundleKey(-1), nullptr);
}

class CountingGrab : public GFCommandGrab {
public:
    explicit CountingGrab(int& destroyed) : GFCommandGrab("g", vqe_rectf_t{0.f, 0.f, 1.f, 1.f}, 1.f, 0.f, 0), m_destroyed(destroyed) {}
    ~CountingGrab() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

TEST(GFCommand, DestroyedWithItsLastReference) {
    int destroyed = 0;
    auto* command = new CountingGrab(destroyed);
    EXPECT_EQ(command->getRefCount(), 0);
    {
        VRC::SharePtr<GFCommandBase> queued(command);
        {
            VRC::SharePtr<GFCommandBase> second = queued;
            EXPECT_EQ(command->getRefCount(), 2);
        }
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(queued->kind, GF_COMMAND_GRAB);
    }
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
