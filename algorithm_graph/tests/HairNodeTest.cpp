#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/HairColor/AlgorithmHairColor.h"
#include "algorithm_graph/Algorithm/HairColor/HairColorBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedMattingModules.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

constexpr uint32_t kOk = NODE_STATUS_SUCCESS;

struct HairRig {
    explicit HairRig(uint32_t width = 720, uint32_t height = 1280) : world(width, height) {}
    SharePtr<AlgorithmHairColor> make() {
        auto node = facetest::makeNode<AlgorithmHairColor>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    HairResult* result() {
        auto* buffer = dynamic_cast<HairColorBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
        return buffer ? buffer->result.get() : nullptr;
    }
    facetest::NodeWorld world;
    facetest::ExecuteWatch watch;
};

struct Stats {
    float lightnessFactor, tone1, tone2;
    float box[4];
};

// The colour statistics written out plainly, pixel by pixel.
Stats referenceStats(const std::vector<uint8_t>& mask, int w, int h, const std::vector<uint8_t>& frame, int width,
                     int height) {
    const int stride = width * 4;
    std::vector<int> values;
    int count = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int m = mask[size_t(y * w + x)] <= 25 ? 0 : mask[size_t(y * w + x)];
            const int row = y * height / h;
            const int column = x * width / w;
            const uint8_t* p = &frame[size_t(row * stride + column * 4)];
            const double luminance = (0.212671 * p[0] + 0.71516 * p[1] + 0.072169 * p[2]) / 255.0;
            const double l = luminance > 0.008856 ? 116.0 * std::pow(luminance, 1.0 / 3.0) - 16.0 : 903.3 * luminance;
            const int stored = int(l / 100.0 * 255.0);
            if (m) ++count;
            values.push_back(std::min(int(double(m) * stored / 255.0 / 255.0 * 100.0), 100));
        }
    }
    std::sort(values.begin(), values.end(), std::greater<int>());
    const int k = count / 3;
    double sum = 0;
    for (int i = 0; i < k; ++i) sum += values[size_t(i)];
    const double mean = count > 2 ? sum / k : 0.0;
    const double e = std::max(mean, 30.0) - 30.0;
    Stats s;
    s.lightnessFactor = float(std::clamp((e - 15.0) / -30.0 + 1.0, 0.0, 1.0));
    s.tone1 = float(e / 100.0 * 0.5 + 0.05);
    s.tone2 = float((1.0 - e / 100.0) * 0.6 + 0.1);
    int minX = w, maxX = 0, minY = h, maxY = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (mask[size_t(y * w + x)] < 128) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    s.box[0] = float(minX) / w;
    s.box[1] = 1.0f - float(maxY) / h;
    s.box[2] = float(maxX - minX) / w;
    s.box[3] = float(maxY - minY) / h;
    return s;
}

class HairNodeFixture : public ::testing::Test {
protected:
    vt::ScriptedHairParseModule module;
};

}  // namespace

TEST_F(HairNodeFixture, ColourStatisticsMatchAPlainComputation) {
    struct Case {
        const char* name;
        uint8_t low, high;  // frame byte range
        std::vector<uint8_t> mask;  // 4 x 3
    };
    const std::vector<Case> cases = {
        {"bright frame, mixed mask", 150, 255, {0, 20, 26, 128, 255, 200, 255, 130, 90, 255, 30, 255}},
        {"dark frame", 0, 60, {255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0}},
        {"mid frame, one corner", 60, 200, {0, 0, 0, 0, 0, 255, 255, 0, 0, 255, 255, 0}},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        HairRig rig(8, 6);
        std::uniform_int_distribution<int> byte(c.low, c.high);
        for (auto& p : rig.world.pixels) p = uint8_t(byte(random));
        module.outputWidth = 4;
        module.outputHeight = 3;
        module.mask = c.mask;
        auto node = rig.make();
        node->updateIntParam({{"hp_mode", 2}});
        ASSERT_EQ(rig.run(*node), kOk) << c.name;
        const HairResult& result = *rig.result();
        const Stats expected = referenceStats(c.mask, 4, 3, rig.world.pixels, 8, 6);
        EXPECT_NEAR(result.mAlphal, expected.lightnessFactor, 1e-5) << c.name;
        EXPECT_NEAR(result.mAlphac, expected.tone1, 1e-5) << c.name;
        EXPECT_NEAR(result.mAlphas, expected.tone2, 1e-5) << c.name;
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(result.new_rect[i], expected.box[i]) << c.name << " " << i;
        node->destroy();
    }
}

TEST_F(HairNodeFixture, SparseOrEmptyMasksGiveTheNeutralStatistics) {
    HairRig rig(8, 6);
    std::fill(rig.world.pixels.begin(), rig.world.pixels.end(), uint8_t(255));
    module.outputWidth = 4;
    module.outputHeight = 3;
    module.mask = {0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 127, 0};  // two counted pixels, one of them >= 128
    auto node = rig.make();
    node->updateIntParam({{"hp_mode", 2}});
    ASSERT_EQ(rig.run(*node), kOk);
    EXPECT_FLOAT_EQ(rig.result()->mAlphal, 1.0f);
    EXPECT_FLOAT_EQ(rig.result()->mAlphac, 0.05f);
    EXPECT_FLOAT_EQ(rig.result()->mAlphas, 0.7f);

    module.mask = {127};  // nothing >= 128
    ASSERT_EQ(rig.run(*node), kOk);
    const float* box = rig.result()->new_rect;
    EXPECT_FLOAT_EQ(box[0], 1.0f);
    EXPECT_FLOAT_EQ(box[1], 1.0f);
    EXPECT_FLOAT_EQ(box[2], -1.0f);
    EXPECT_FLOAT_EQ(box[3], -1.0f);
    node->destroy();
}

TEST_F(HairNodeFixture, ResultCarriesTheModuleShapeBoxAndReflection) {
    HairRig rig;
    module.outputWidth = 128;
    module.outputHeight = 224;
    module.mask = {9};
    auto node = rig.make();
    ASSERT_EQ(rig.run(*node), kOk);
    const HairResult& result = *rig.result();
    EXPECT_EQ(result.width, 128);
    EXPECT_EQ(result.height, 224);
    EXPECT_EQ(result.outputWidth, 128);
    EXPECT_EQ(result.outputHeight, 224);
    EXPECT_FLOAT_EQ(result.rect[0], 0.2f);
    EXPECT_FLOAT_EQ(result.rect[1], 0.1f);
    EXPECT_FLOAT_EQ(result.rect[2], 0.4f);
    EXPECT_FLOAT_EQ(result.rect[3], 0.6f);
    EXPECT_FLOAT_EQ(result.reflection, 0.25f);
    EXPECT_EQ(result.mask_data[128 * 224 - 1], 9);
    EXPECT_FLOAT_EQ(result.mAlphac, 0.0f);  // not colour mode
    EXPECT_EQ(module.count("HP_InitModelFromBuf(handle=h1, model=zv_hair_v11.0)"), 1);
    EXPECT_EQ(module.count("HP_DoHairParseing(handle=h1, format=0, width=720, height=1280, stride=2880, rotation=0)"),
              1);

    calv_testing::EngineLogCapture log;
    module.answers["HP_DoHairParseing"] = -104;
    EXPECT_EQ(rig.run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    for (uint8_t byte : rig.result()->mask_data) ASSERT_EQ(byte, 0);
    EXPECT_EQ(log.count("LEAlgorithmHair HP_DoHairParseing fail:-104"), 1);
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(HairNodeFixture, LongFramesGetAMaskTheModuleOutputFits) {
    HairRig rig(720, 2560);
    module.outputWidth = 256;
    module.outputHeight = 910;  // 256 x 2560 / 720
    module.mask = {255};
    auto node = rig.make();
    node->updateIntParam({{"hp_output_min_side_len", 256}});
    ASSERT_EQ(rig.run(*node), kOk);
    const HairResult& result = *rig.result();
    EXPECT_EQ(result.width, 256);
    EXPECT_EQ(result.height, 910);
    ASSERT_GE(result.mask_data.size(), size_t(256) * 910);
    EXPECT_EQ(result.mask_data[size_t(256) * 910 - 1], 255);
    node->destroy();
}

TEST_F(HairNodeFixture, MinimumSideIsRoundedAtInitAndOnlyClampedLater) {
    struct Case {
        int64_t side;
        int atInit, applied;
    };
    const Case cases[] = {{100, 128, 128}, {203, 200, 203}, {300, 256, 256}, {256, 256, 256}};
    for (const Case& c : cases) {
        HairRig rig;
        module.clearCalls();
        auto node = rig.make();
        node->updateIntParam({{"hp_output_min_side_len", c.side}});
        node->init();
        const std::string handle = "h" + std::to_string(module.createdHandles());
        EXPECT_EQ(module.last("HP_SetParamNew(handle=" + handle + ", id=1"),
                  "HP_SetParamNew(handle=" + handle + ", id=1, value=" + std::to_string(c.atInit) + ")")
            << c.side;
        ASSERT_EQ(rig.run(*node), kOk);
        EXPECT_EQ(module.last("HP_SetParamNew(handle=" + handle + ", id=1"),
                  "HP_SetParamNew(handle=" + handle + ", id=1, value=" + std::to_string(c.applied) + ")")
            << c.side;
        node->destroy();
    }
}

TEST_F(HairNodeFixture, ParametersGoToTheirGroupsAndNegativeValuesAreIgnored) {
    HairRig rig;
    auto node = rig.make();
    ASSERT_EQ(rig.run(*node), kOk);
    module.clearCalls();
    node->updateFloatParam({{"hp_gaussian_sigma", 2.5f}, {"hp_gaussian_scale", -1.0f}});
    node->updateIntParam({{"hp_detect_mode", 1}});
    ASSERT_EQ(rig.run(*node), kOk);
    EXPECT_EQ(module.count("HP_SetRefineParam(handle=h1, id=4, value=2.5)"), 1);
    EXPECT_EQ(module.count("HP_SetRefineParam(handle=h1, id=5"), 0);
    EXPECT_EQ(module.count("HP_SetParamNew(handle=h1, id=0, value=1)"), 1);

    // A new model name leaves the module that exists as it is.
    module.clearCalls();
    node->updateStringParam({{"hp_model_name", "hairparser/other.model"}});
    ASSERT_EQ(rig.run(*node), kOk);
    EXPECT_EQ(module.count("HP_CreateHandler"), 0);
    EXPECT_EQ(module.count("HP_InitModelFromBuf"), 0);
    node->destroy();
}
