#include <gtest/gtest.h>

#include <stdexcept>

#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/effect_framework/algorithm/AlgorithmResultProvider.h"
#include "effect/effect_framework/algorithm/AlgorithmSmoother.h"
#include "effect/effect_framework/algorithm/tests/ScriptedWrapper.h"

using namespace VQE;

namespace {

// A system that has a record for every bit.
class RecordSystem : public AlgorithmSystemInterface {
public:
    int init(ResourceFinder*, const std::string&, VQS::VqeEventSystem*) override { return 0; }
    int refreshAlgorithm(const VqeRequirement&) override { return 0; }
    int processWithBuffer(const uint8_t*, int32_t, int32_t, int32_t, int32_t, VRC::CBundle&, float, float) override {
        return 0;
    }
    algorithm_internal_result_st* getAlgorithmResult(const std::bitset<128>& bits) override {
        return bits.test(7) ? nullptr : &record;
    }
    testing_support::CountRecord record;
};

TEST(AlgorithmResultProvider, AnswersByBit) {
    AlgorithmResultProvider provider;
    RecordSystem system;
    EXPECT_EQ(provider.getGeneralAlgorithmResult(nullptr, 91, 0), -11);  // no system
    provider.attachAlgorithmSystem(&system);
    provider.registerCopier(0, [](algorithm_internal_result_st* r, vqe_base_effect_info_st*, int) {
        return static_cast<testing_support::CountRecord*>(r)->value;
    });
    system.record.value = 3;
    struct Case {
        int bit;
        int result;
    } cases[] = {{91, -14}, {5, -11}, {0, 3}, {7, -11}, {-1, -11}, {128, -11}};
    for (const Case& c : cases) EXPECT_EQ(provider.getGeneralAlgorithmResult(nullptr, c.bit, 0), c.result) << c.bit;
    provider.detachAlgorithmSystem();
    EXPECT_EQ(provider.getGeneralAlgorithmResult(nullptr, 0, 0), -11);
}

TEST(AlgorithmSmoother, HalfFactorSequenceAndReset) {
    AlgorithmSmoother smoother;
    smoother.init(1, 0.5f);
    EXPECT_FLOAT_EQ(smoother.smooth({10})[0], 10.0f);
    EXPECT_FLOAT_EQ(smoother.smooth({20})[0], 15.0f);
    EXPECT_FLOAT_EQ(smoother.smooth({20})[0], 17.5f);
    smoother.reset();
    EXPECT_FLOAT_EQ(smoother.smooth({4})[0], 4.0f);
    smoother.init(4, 0.5f);
    EXPECT_EQ(smoother.getSmoothCnt(), 4);
    EXPECT_THROW(smoother.smooth({1, 2}), std::out_of_range);
}

}  // namespace
