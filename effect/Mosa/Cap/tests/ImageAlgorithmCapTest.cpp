#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/Mosa/Cap/ImageAlgorithmCap.h"
#include "effect/Mosa/Cap/tests/ImageAlgorithmFakes.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/EffectManager.h"
#include "platform/gl/testing/ImageCompare.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "effect/effect_framework/algorithm/tests/ScriptedWrapper.h"
#include "render_core/core/CBundle.h"

namespace {

using namespace image_algorithm_test;

char* noFinder(void*, const char*, const char*) { return nullptr; }

class ImageAlgorithmCapTest : public ::testing::Test {
protected:
    void SetUp() override {
        cap.setAlgorithmSystemFactory(fakeSystemFactory(&log));
        ASSERT_EQ(cap.init("models"), 0);
    }
    void addResult(std::initializer_list<int> bits, int value) {
        log.results[bitsOf(bits).to_string()].reset(new TaggedResult(value));
    }
    AlgorithmLog log;
    VQE::ImageAlgorithmCap cap;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(8 * 6 * 4, 7);
};

TEST(RequirementTextTest, DigitsAreReadFromTheEnd) {
    struct Case {
        std::string text;
        std::bitset<128> bits;
    } cases[] = {
        {"0x101", bitsOf({0, 2})},
        {"101", bitsOf({0, 2})},
        {"abc1", bitsOf({0})},
        {"1x1", bitsOf({0})},
        {"", bitsOf({})},
        {"10", bitsOf({1})},
    };
    for (const auto& c : cases) EXPECT_EQ(VQE::parseRequirementText(c.text), c.bits) << c.text;
}

TEST(RequirementTextTest, DigitsBeyondBit127AreIgnored) {
    std::bitset<128> all;
    all.set();
    EXPECT_EQ(VQE::parseRequirementText(std::string(130, '1')), all);
    // Bit 128 and 129 are set in the text, bits 0..127 clear.
    EXPECT_EQ(VQE::parseRequirementText("11" + std::string(128, '0')), std::bitset<128>());
}

TEST(RequirementTextTest, ResultKeyIsTheBinaryFormMostSignificantFirst) {
    const std::string key = VQE::requirementResultKey(bitsOf({0, 127}));
    ASSERT_EQ(key.size(), 128u);
    EXPECT_EQ(key.front(), '1');
    EXPECT_EQ(key.back(), '1');
    EXPECT_EQ(key.substr(1, 126), std::string(126, '0'));
}

TEST_F(ImageAlgorithmCapTest, NamedBufferRunsTheTableEntryAndReportsItsCount) {
    struct Case {
        const char* name;
        int bit;
        uint64_t param;
        int expected;
    } cases[] = {
        {"petcatface", 32, 0x2000000000000ULL, 3},
        {"petdogface", 32, 0x4000000000000ULL, 3},
        {"petallface", 32, 0x6000000000000ULL, 3},
        {"face", 0, 0, 2},
        {"sky", 14, 0, 1},
        {"hair", 2, 0, 1},
    };
    log.pets.face_count = 3;
    log.faces.face_info.face_count = 2;
    log.sky.sky_valid = 1;
    // One hair pixel in a 2 x 2 mask.
    log.hair->width = 2;
    log.hair->height = 2;
    log.hair->mask[3] = 200;
    for (const auto& c : cases) {
        log.refreshed.clear();
        log.params.clear();
        int32_t count = -1;
        EXPECT_EQ(cap.algorithmImageBuffer(8, 6, pixels.data(), 1, c.name, &count, 0, 0.0), 0) << c.name;
        EXPECT_EQ(count, c.expected) << c.name;
        ASSERT_FALSE(log.refreshed.empty()) << c.name;
        EXPECT_EQ(log.refreshed.back().algorithmReq, bitsOf({c.bit})) << c.name;
        EXPECT_EQ(log.refreshed.back().algorithmParam, c.param) << c.name;
        ASSERT_FALSE(log.params.empty());
        // The parameters carry the bits only; the requirement has the option word.
        EXPECT_EQ(log.params.back().requirement.algorithmReq, bitsOf({c.bit}));
        EXPECT_EQ(log.params.back().requirement.algorithmParam, 0u);
    }
}

TEST_F(ImageAlgorithmCapTest, NamedBufferHairWithoutHairPixelsCountsNothing) {
    int32_t count = -1;
    // An empty mask, then a mask whose only hair pixel lies beyond its used size.
    EXPECT_EQ(cap.algorithmImageBuffer(8, 6, pixels.data(), 0, "hair", &count, 0, 0.0), 0);
    EXPECT_EQ(count, 0);
    log.hair->width = 2;
    log.hair->height = 2;
    log.hair->mask[4] = 255;
    count = -1;
    cap.algorithmImageBuffer(8, 6, pixels.data(), 0, "hair", &count, 0, 0.0);
    EXPECT_EQ(count, 0);
}

TEST_F(ImageAlgorithmCapTest, NamedBufferRefusals) {
    int32_t count = 42;
    EXPECT_EQ(cap.algorithmImageBuffer(8, 6, pixels.data(), 0, "unicorn", &count, 0, 0.0), 0);
    EXPECT_EQ(cap.algorithmImageBuffer(8, 6, pixels.data(), 0, nullptr, &count, 0, 0.0), 0);
    EXPECT_EQ(count, 42);
    EXPECT_EQ(cap.algorithmImageBuffer(8, 6, nullptr, 0, "face", &count, 0, 0.0), -47);
    EXPECT_EQ(cap.algorithmImageBuffer(0, 6, pixels.data(), 0, "face", &count, 0, 0.0), -47);
    EXPECT_EQ(cap.algorithmImageBuffer(8, -6, pixels.data(), 0, "face", &count, 0, 0.0), -47);
    EXPECT_EQ(count, 42);
    EXPECT_EQ(log.runs, 0);
    cap.release();
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(cap.algorithmImageBuffer(8, 6, pixels.data(), 0, "face", &count, 0, 0.0), -10);
    EXPECT_EQ(count, 42);
}

TEST_F(ImageAlgorithmCapTest, NamedBufferPassesTheSystemsAnswerOn) {
    log.processResult = -19;
    int32_t count = 0;
    EXPECT_EQ(cap.algorithmImageBuffer(8, 6, pixels.data(), 0, "face", &count, 0, 0.0), -19);
}

TEST_F(ImageAlgorithmCapTest, StillImageExtraParametersPerRunKind) {
    auto* fake = static_cast<FakeAlgorithmSystem*>(cap.algorithmSystem());
    fake->m_current.mattingExtParam.useNoRealTimeMode = false;
    int32_t count = 0;
    cap.algorithmImageBuffer(8, 6, pixels.data(), 0, "face", &count, 0, 0.0);
    ASSERT_EQ(log.params.size(), 1u);
    const auto& named = log.params[0];
    EXPECT_TRUE(named.faceDetectExtParam.imageMode);
    EXPECT_TRUE(named.hairColorDetectExtParam.noUseTracking);
    EXPECT_EQ(named.hairColorDetectExtParam.minSideLength, 128);
    EXPECT_TRUE(named.petFaceDetectExtParam.useImageMode);
    EXPECT_FALSE(named.mattingExtParam.useNoRealTimeMode);  // left as the system had it

    fake->m_current.mattingExtParam.useNoRealTimeMode = true;
    cap.algorithmImageBuffer(8, 6, pixels.data(), 0, "face", &count, 0, 0.0);
    EXPECT_TRUE(log.params.back().mattingExtParam.useNoRealTimeMode);

    cap.processImageAlgorithm(pixels.data(), 8, 6, "1", 0, 0, 0, 1.0f, "r");
    const auto& still = log.params.back();
    EXPECT_TRUE(still.faceDetectExtParam.imageMode);
    EXPECT_TRUE(still.hairColorDetectExtParam.noUseTracking);
    EXPECT_EQ(still.hairColorDetectExtParam.minSideLength, 128);
    EXPECT_TRUE(still.petFaceDetectExtParam.useImageMode);
    EXPECT_TRUE(still.mattingExtParam.useNoRealTimeMode);
    EXPECT_EQ(still.forceDetect, 0);
    EXPECT_TRUE(still.algGraphConfigPath.empty());
}

TEST_F(ImageAlgorithmCapTest, StillImageStoresOneResultPerBit) {
    addResult({0}, 10);
    addResult({2}, 12);
    cap.processImageAlgorithm(pixels.data(), 8, 6, "0x101", 3, 0, 0, 0.5f, "photo");
    EXPECT_EQ(log.formats.back(), 3);
    EXPECT_FLOAT_EQ(log.scales.back(), 0.5f);
    auto* r0 = dynamic_cast<TaggedResult*>(cap.getImageNativeAlgorithmResult("photo", "1"));
    auto* r2 = dynamic_cast<TaggedResult*>(cap.getImageNativeAlgorithmResult("photo", "100"));
    ASSERT_TRUE(r0 && r2);
    EXPECT_EQ(r0->value, 10);
    EXPECT_EQ(r2->value, 12);
    // Copies, not the system's own records.
    EXPECT_NE(r0, log.results[bitsOf({0}).to_string()].get());
    auto* s0 = dynamic_cast<TaggedResult*>(cap.getImageAlgorithmResult("photo", "1"));
    ASSERT_NE(s0, nullptr);
    EXPECT_NE(static_cast<void*>(s0), static_cast<void*>(r0));
    // No result for the pair of bits, only per bit.
    EXPECT_EQ(cap.getImageNativeAlgorithmResult("photo", "101"), nullptr);
    // The run ends with an empty requirement and destroyed algorithms.
    EXPECT_TRUE(log.refreshed.back().algorithmReq.none());
    EXPECT_EQ(log.destroyed, 1);

    // A later run replaces the entry.
    log.results[bitsOf({0}).to_string()]->value = 20;
    cap.processImageAlgorithm(pixels.data(), 8, 6, "1", 0, 0, 0, 1.0f, "photo");
    EXPECT_EQ(dynamic_cast<TaggedResult*>(cap.getImageNativeAlgorithmResult("photo", "1"))->value, 20);

    cap.clearImageAlgorithmResult("photo");
    EXPECT_EQ(cap.getImageNativeAlgorithmResult("photo", "1"), nullptr);
    EXPECT_EQ(cap.getImageAlgorithmResult("photo", "1"), nullptr);
}

TEST_F(ImageAlgorithmCapTest, GraphFileRequirementStoresNoPerBitResults) {
    addResult({0}, 10);
    cap.processImageAlgorithm(pixels.data(), 8, 6, "graphs/face.json", 0, 0, 0, 1.0f, "g");
    ASSERT_FALSE(log.params.empty());
    EXPECT_EQ(log.params.back().algGraphConfigPath, "graphs/face.json");
    EXPECT_TRUE(log.params.back().requirement.algorithmReq.none());
    EXPECT_EQ(cap.scriptResultNameCount(), 0u);
    EXPECT_EQ(cap.nativeResultNameCount(), 0u);
}

TEST_F(ImageAlgorithmCapTest, LookupsNeverInsert) {
    addResult({0}, 1);
    cap.processImageAlgorithm(pixels.data(), 8, 6, "1", 0, 0, 0, 1.0f, "kept");
    ASSERT_EQ(cap.scriptResultNameCount(), 1u);
    for (int i = 0; i < 50; ++i) {
        const std::string name = "never" + std::to_string(i);
        EXPECT_EQ(cap.getImageAlgorithmResult(name, "1"), nullptr);
        EXPECT_EQ(cap.getImageNativeAlgorithmResult(name, "1"), nullptr);
        EXPECT_EQ(cap.getImageAlgorithmResult("kept", "10"), nullptr);
    }
    EXPECT_EQ(cap.scriptResultNameCount(), 1u);
    EXPECT_EQ(cap.nativeResultNameCount(), 1u);
    cap.clearAllImageAlgorithmResults();
    EXPECT_EQ(cap.scriptResultNameCount(), 0u);
    EXPECT_EQ(cap.nativeResultNameCount(), 0u);
}

TEST(LiveFrameResultTest, CopiesTheEffectManagersResultUnderTheName) {
    AlgorithmLog log;
    VQE::EffectManager manager;
    manager.setAlgorithmSystemFactory(fakeSystemFactory(&log));
    VQE::ImageAlgorithmCap cap(&manager);
    // Before the manager has an algorithm system there is nothing to read.
    EXPECT_EQ(cap.getVideoFrameAlgorithmResult("live", 3), nullptr);
    ASSERT_EQ(manager.init(nullptr, &noFinder, "dev", nullptr), 0);
    log.results[bitsOf({3}).to_string()].reset(new TaggedResult(33));
    auto* script = dynamic_cast<TaggedResult*>(cap.getVideoFrameAlgorithmResult("live", 3));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->value, 33);
    EXPECT_EQ(cap.getImageAlgorithmResult("live", "1000"), script);
    auto* native = dynamic_cast<TaggedResult*>(cap.getImageNativeAlgorithmResult("live", "1000"));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->value, 33);
    // Without a result nothing is stored.
    EXPECT_EQ(cap.getVideoFrameAlgorithmResult("other", "0x10"), nullptr);
    EXPECT_EQ(cap.scriptResultNameCount(), 1u);
    EXPECT_EQ(cap.getVideoFrameAlgorithmResult("bad", 128), nullptr);
}

TEST(BufferedCpuImageBufferTest, SwapExchangesAndClearDrops) {
    auto front = VQE::CpuImageBuffer::createOwned(2, 2, 4);
    auto back = VQE::CpuImageBuffer::createOwned(2, 2, 4);
    VQE::BufferedCpuImageBuffer buffered(front, back);
    EXPECT_EQ(buffered.getFrontBuffer().get(), front.get());
    buffered.swap();
    EXPECT_EQ(buffered.getFrontBuffer().get(), back.get());
    EXPECT_EQ(buffered.getBackBuffer().get(), front.get());
    buffered.clear();
    EXPECT_EQ(buffered.getFrontBuffer().get(), nullptr);
    EXPECT_EQ(buffered.getBackBuffer().get(), nullptr);
}


TEST_F(ImageAlgorithmCapTest, PhotoEnableFormsSetTheirExtraParameters) {
    VqeRequirement r;
    r.setAlgorithm(0);
    r.setAlgorithm(14);
    cap.enablePhotoAlgorithm(r);
    ASSERT_FALSE(log.params.empty());
    EXPECT_EQ(log.params.back().requirement.algorithmReq, bitsOf({0, 14}));
    EXPECT_TRUE(log.params.back().petFaceDetectExtParam.useImageMode);
    EXPECT_TRUE(log.params.back().mattingExtParam.useNoRealTimeMode);
    EXPECT_TRUE(log.params.back().faceDetectExtParam.imageMode);
    EXPECT_EQ(log.refreshed.back().algorithmReq, bitsOf({0, 14}));

    cap.enablePhotoAlgorithmWithRealTimeMatting(r);
    EXPECT_FALSE(log.params.back().petFaceDetectExtParam.useImageMode);
    EXPECT_FALSE(log.params.back().mattingExtParam.useNoRealTimeMode);
    EXPECT_TRUE(log.params.back().hairColorDetectExtParam.noUseTracking);
    EXPECT_EQ(log.params.back().hairColorDetectExtParam.minSideLength, 128);

    // The caller's parameters, with the requirement added to theirs.
    VqeAlgorithmArrayExtParam own;
    own.requirement.setAlgorithm(3);
    own.forceDetect = 1;
    VqeRequirement extra;
    extra.setAlgorithm(5);
    cap.enablePhotoAlgorithm(extra, own);
    EXPECT_EQ(log.params.back().requirement.algorithmReq, bitsOf({3, 5}));
    EXPECT_EQ(log.params.back().forceDetect, 1);
    EXPECT_FALSE(log.params.back().faceDetectExtParam.imageMode);
    EXPECT_EQ(log.refreshed.back().algorithmReq, bitsOf({3, 5}));

    cap.disablePhotoAlgorithm();
    EXPECT_TRUE(log.refreshed.back().algorithmReq.none());
    EXPECT_EQ(log.destroyed, 1);
}

TEST_F(ImageAlgorithmCapTest, PhotoRunsStoreResultsByBit) {
    addResult({0}, 5);
    addResult({14}, 6);
    VqeRequirement r;
    r.setAlgorithm(0);
    r.setAlgorithm(14);
    cap.enablePhotoAlgorithm(r);
    cap.processBufferWithPhotoAlgorithm("p", pixels.data(), 8, 6, 1, 0);
    EXPECT_EQ(log.formats.back(), 1);
    EXPECT_FLOAT_EQ(log.scales.back(), 1.0f);
    auto* native = dynamic_cast<TaggedResult*>(cap.getPhotoNativeAlgorithmResultByBitIndex("p", 14));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->value, 6);
    ASSERT_NE(cap.getPhotoAlgorithmResultByBitIndex("p", 0), nullptr);
    EXPECT_EQ(cap.getPhotoAlgorithmResultByBitIndex("p", 2), nullptr);
    EXPECT_EQ(cap.getPhotoAlgorithmResultByBitIndex("p", 128), nullptr);
    EXPECT_EQ(cap.getPhotoNativeAlgorithmResultByBitIndex("q", -1), nullptr);
    EXPECT_EQ(cap.nativeResultNameCount(), 1u);

    // A CPU image runs the same way; none, or one without pixels, runs nothing.
    const int runs = log.runs;
    cap.processCpuImageBufferWithPhotoAlgorithm("c", nullptr);
    auto empty = VQE::CpuImageBuffer::wrap(nullptr, 8, 6);
    cap.processCpuImageBufferWithPhotoAlgorithm("c", empty.get());
    EXPECT_EQ(log.runs, runs);
    auto image = VQE::CpuImageBuffer::createOwned(8, 6, 4);
    cap.processCpuImageBufferWithPhotoAlgorithm("c", image.get());
    EXPECT_EQ(log.runs, runs + 1);
    EXPECT_NE(cap.getPhotoNativeAlgorithmResultByBitIndex("c", 0), nullptr);
}


TEST(ImageAlgorithmForwards, ReachTheCapabilityOfTheCurrentContextOnly) {
    AlgorithmLog log;
    VQE::EffectManager manager;
    VQE::ImageAlgorithmCap* cap = manager.imageAlgorithmCap();
    ASSERT_NE(cap, nullptr);
    cap->setAlgorithmSystemFactory(fakeSystemFactory(&log));
    ASSERT_EQ(cap->init(""), 0);
    log.results[bitsOf({1}).to_string()].reset(new TaggedResult(11));
    VqeRequirement r;
    r.setAlgorithm(1);
    auto image = VQE::CpuImageBuffer::createOwned(4, 4, 4);

    // No current context: nothing reaches the capability.
    EXPECT_EQ(manager.getPhotoAlgorithmIntParam(1, "k"), std::nullopt);
    manager.enablePhotoAlgorithm(r);
    manager.processCpuImageBufferWithPhotoAlgorithm("p", image.get());
    EXPECT_TRUE(log.params.empty());
    EXPECT_EQ(log.runs, 0);

    VQE::VQEContextSetter context(manager.getContext());
    manager.enablePhotoAlgorithm(r);
    manager.processCpuImageBufferWithPhotoAlgorithm("p", nullptr);
    EXPECT_EQ(log.runs, 0);
    manager.processCpuImageBufferWithPhotoAlgorithm("p", image.get());
    EXPECT_EQ(log.runs, 1);
    auto* byBit = dynamic_cast<TaggedResult*>(manager.getPhotoNativeAlgorithmResultByBitIndex("p", 1));
    ASSERT_NE(byBit, nullptr);
    EXPECT_EQ(byBit->value, 11);
    EXPECT_EQ(manager.getPhotoAlgorithmResult("p", "10"), manager.getPhotoAlgorithmResultByBitIndex("p", 1));
    EXPECT_EQ(manager.getPhotoNativeAlgorithmResult("p", "10"), byBit);
    // The first argument of the clear is not read.
    manager.clearPhotoAlgorithmResult("p-not-this", "p");
    EXPECT_EQ(manager.getPhotoAlgorithmResultByBitIndex("p", 1), nullptr);
    manager.disablePhotoAlgorithm();
    EXPECT_EQ(log.destroyed, 1);
    // The render-target copy without a texture under the key still swaps in its buffers.
    manager.convertRenderTargetToCpuImageBuffer("none", 4, 2, 0, 0);
    ASSERT_TRUE(cap->getCpuImageBufferForRead());
    EXPECT_EQ(cap->getCpuImageBufferForRead()->width, 4);
    manager.clearAllocatedCpuImageBuffer();
    EXPECT_FALSE(cap->getCpuImageBufferForRead());

    // Photo parameters reach the detector of the bit.
    log.detectors[bitsOf({4}).to_string()].reset(new RecordingDetector);
    manager.setPhotoAlgorithmIntParam(4, "k", 9);
    EXPECT_EQ(manager.getPhotoAlgorithmIntParam(4, "k"), std::optional<int32_t>(9));
    manager.setPhotoAlgorithmParam(4, "s", "v");
    manager.setPhotoAlgorithmParam(bitsOf({4}), "t", "w");
    auto* config = log.detectors[bitsOf({4}).to_string()]->getAlgorithmConfig();
    ASSERT_NE(config->GetString("s"), nullptr);
    EXPECT_EQ(*config->GetString("s"), "v");
    ASSERT_NE(config->GetString("t"), nullptr);
    EXPECT_EQ(*config->GetString("t"), "w");
}


TEST_F(ImageAlgorithmCapTest, ImageFileRunsAsRgbaAtScaleOne) {
    const std::string path = ::testing::TempDir() + "image_algorithm_cap_file.png";
    std::vector<uint8_t> rgba(6 * 4 * 4, 200);
    ASSERT_TRUE(platform::testing::writePng(path, rgba.data(), 6, 4));
    addResult({0}, 3);
    cap.processImageWithAlgorithm(path, "1", 0, 0, "file");
    ASSERT_EQ(log.runs, 1);
    EXPECT_EQ(log.formats.back(), 0);
    EXPECT_FLOAT_EQ(log.scales.back(), 1.0f);
    EXPECT_NE(cap.getImageNativeAlgorithmResult("file", "1"), nullptr);

    VqeRequirement r;
    r.setAlgorithm(0);
    cap.enablePhotoAlgorithm(r);
    cap.processImageWithPhotoAlgorithm("photo", path, 0);
    EXPECT_EQ(log.runs, 2);
    EXPECT_NE(cap.getPhotoNativeAlgorithmResultByBitIndex("photo", 0), nullptr);

    // A file that does not load runs nothing.
    cap.processImageWithAlgorithm(path + ".missing", "1", 0, 0, "none");
    cap.processImageWithPhotoAlgorithm("none", path + ".missing", 0);
    EXPECT_EQ(log.runs, 2);
    EXPECT_EQ(cap.scriptResultNameCount(), 2u);
    std::remove(path.c_str());
}


TEST_F(ImageAlgorithmCapTest, LiveCpuPassRunsTheParametersRequirement) {
    VqeAlgorithmArrayExtParam param;
    param.requirement.setAlgorithm(7);
    param.forceDetect = 1;
    VRC::CBundle bundle;
    EXPECT_EQ(cap.processImageAlgoSys(8, 6, pixels.data(), 0, param, bundle), 0);
    ASSERT_GE(log.refreshed.size(), 2u);
    EXPECT_TRUE(log.refreshed[log.refreshed.size() - 2].algorithmReq.none());
    EXPECT_EQ(log.refreshed.back().algorithmReq, bitsOf({7}));
    EXPECT_EQ(log.formats.back(), 0);
    EXPECT_NE(bundle.GetHandle("facedetect"), nullptr) << "results land in the caller's bundle";
    EXPECT_EQ(cap.processImageAlgoSys(8, 6, nullptr, 0, param, bundle), -47);
    EXPECT_EQ(log.runs, 1);
}

// A photo run hands the live effect manager to its detectors; the live
// detectors' parameter-changed mark set before it is still there after it,
// for the next live frame.
TEST(ImageAlgorithmCapLiveMark, APhotoRunLeavesTheLiveParameterMark) {
    VQE::AlgorithmBits face;
    face.set(0);
    VQE::AlgorithmFactory::registerAlgorithm(face, [] { return new VQE::testing_support::ScriptedWrapper(0, "w0"); });
    VQE::EffectManager live;
    VQE::ImageAlgorithmCap cap(&live, [] { return std::make_unique<VQE::AlgorithmSystem>(); });
    cap.setAlgorithmManagerFactory([](VQE::EffectManager*) { return nullptr; });
    ASSERT_EQ(cap.init("models"), 0);
    std::vector<uint8_t> pixels(8 * 6 * 4, 7);
    for (bool marked : {true, false}) {
        if (marked) live.markAlgorithmExtParamChanged();
        int32_t count = -1;
        cap.algorithmImageBuffer(8, 6, pixels.data(), 0, "face", &count, 0, 0.0);
        VqeAlgorithmArrayExtParam param;
        param.requirement.setAlgorithm(0);
        VRC::CBundle bundle;
        EXPECT_EQ(cap.processImageAlgoSys(8, 6, pixels.data(), 0, param, bundle), 0);
        EXPECT_EQ(live.takeAlgorithmExtParamChanged(), marked);
    }
    VQE::AlgorithmFactory::clearForTesting();
}

}  // namespace
