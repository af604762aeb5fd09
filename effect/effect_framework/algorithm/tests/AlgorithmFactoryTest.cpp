#include <gtest/gtest.h>

#include "effect/base/SlamCameraFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/algorithm/tests/ScriptedWrapper.h"

using namespace VQE;
using VQE::testing_support::ScriptedWrapper;

namespace {

AlgorithmBits bitSet(std::initializer_list<int> list) {
    AlgorithmBits b;
    for (int i : list) b.set(i);
    return b;
}

class AlgorithmFactoryTest : public ::testing::Test {
protected:
    void TearDown() override {
        AlgorithmFactory::clearForTesting();
        SlamCameraFactory::supportChecker.store(nullptr);
    }
    static std::string keyOf(const AlgorithmBits& bits) {
        auto w = AlgorithmFactory::makeAlgorthm(bits);
        return w ? w->getHandleKey() : "<null>";
    }
};

TEST_F(AlgorithmFactoryTest, ExactKeysAndTheLaterRegistrationWins) {
    AlgorithmFactory::registerAlgorithm(bitSet({0}), [] { return new ScriptedWrapper(0, "first"); });
    AlgorithmFactory::registerAlgorithm(bitSet({0}), [] { return new ScriptedWrapper(0, "facedetect"); });
    AlgorithmFactory::registerAlgorithm(bitSet({11}), [] { return new ScriptedWrapper(11, "skeletondetect"); });
    EXPECT_EQ(keyOf(bitSet({0})), "facedetect");
    EXPECT_EQ(keyOf(bitSet({11})), "skeletondetect");
    EXPECT_EQ(keyOf(bitSet({0, 11})), "<null>");  // a two-bit key is never registered
    EXPECT_EQ(keyOf(bitSet({5})), "<null>");
}

TEST_F(AlgorithmFactoryTest, Bit17FollowsThePlatformSupportChecker) {
    auto plane = [](uint64_t bitValue) -> AlgorithmInterface* {
        return new ScriptedWrapper(bitValue == 8 ? 3 : 17, "plane_" + std::to_string(bitValue));
    };
    auto platform = []() -> AlgorithmInterface* { return new ScriptedWrapper(17, "platform"); };
    struct Case {
        SlamCameraFactory::SupportChecker checker;
        const char* bit17;
    } cases[] = {
        {nullptr, "plane_131072"},
        {[] { return 0; }, "plane_131072"},
        {[] { return 1; }, "platform"},
    };
    for (const Case& c : cases) {
        SlamCameraFactory::supportChecker.store(c.checker);
        registerSlamAlgorithm(plane, platform);
        EXPECT_EQ(keyOf(bitSet({17})), c.bit17);
        EXPECT_EQ(keyOf(bitSet({3})), "plane_8");
    }
}

}  // namespace
