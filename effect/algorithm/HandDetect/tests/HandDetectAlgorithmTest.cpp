// The hand wrapper against the scripted hand module: options to modes and
// models, the detection interval, the frame record and event, and the module
// shared with the graph's hand node.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/ZaskHandleInfos.h"
#include "algorithm_graph/Algorithm/Hand/AlgorithmHand.h"
#include "algorithm_graph/Base/ZaskAlgorithmHandleManager.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "effect/algorithm/HandDetect/HandDetectAlgorithmBase.h"
#include "effect/algorithm/HandDetect/tests/HandModelFiles.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/base/ResourceFinder.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/async/worker/SingleThreadWorker.h"
#include "vision/api/testing/ScriptedHandModule.h"

using VQE::HandDetectAlgorithmBase;
using vision::testing::ScriptedHandModule;

namespace {

uint64_t option(int bit) { return 1ull << bit; }

struct HandModels {
    std::string path;
    HandModels() {
        char name[] = "/tmp/calv_hand_XXXXXX";
        path = mkdtemp(name);
        hand_test::writeHandModels(path);
    }
    ~HandModels() {
        ResFinder::GetResCollect()->detach(this);
        std::system(("rm -rf " + path).c_str());
    }
    void write(const std::string& file, const std::string& text) const { std::ofstream(path + "/" + file) << text; }
};

struct HandEvents : VQS::IEventProducer {
    std::vector<algorithm_result_hand_st> records;
    bool onHand(const VQS::NtfEvent<algorithm_result_hand_st>* e) {
        records.push_back(e->m_data);
        return true;
    }
};

vision::HSHandInfo hand(int32_t id) {
    vision::HSHandInfo entry{};
    entry.id = id;
    entry.rect = {72, 128, 360, 640};
    entry.action = 3;
    entry.score = 0.9f;
    for (int p = 0; p < vision::HS_KEY_POINT_NUM; ++p) entry.key_points[p] = {float(p), float(2 * p), 1};
    return entry;
}

class HandWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        Zask::registerZaskHandleInfoCreators();
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&HandEvents::onHand));
        finder = std::make_unique<ResourceFinder>(
            &models, ResourceFinder::createFromFileDir(&models, models.path.c_str()), nullptr);
        resize(8, 4);
    }
    void resize(int w, int h) {
        width = w;
        height = h;
        pixels.assign(size_t(w) * h * 4, 1);
    }
    VqeRequirement requirement(uint64_t options) const {
        VqeRequirement req;
        req.setAlgorithm(10);
        req.algorithmParam = options;
        return req;
    }
    std::unique_ptr<HandDetectAlgorithmBase> ready(uint64_t options) {
        auto w = std::make_unique<HandDetectAlgorithmBase>();
        EXPECT_EQ(w->init(finder.get()), 0);
        EXPECT_EQ(w->enableAlgorithm(requirement(options)), 0);
        return w;
    }
    algorithm_result_hand_st* run(HandDetectAlgorithmBase& w, float sx = 1, float sy = 1) {
        w.process(pixels.data(), width, height, 0, 0, bundle, sx, sy, &effectManager);
        effectManager.getEventSystem()->processNtf(10000);
        return static_cast<algorithm_result_hand_st*>(bundle.GetHandle("handdetect"));
    }
    // The values sent as parameter `id`, in order.
    std::vector<std::string> sent(int id) const {
        std::vector<std::string> values;
        const std::string prefix = ", id=" + std::to_string(id) + ", value=";
        for (const std::string& call : module.calls) {
            const size_t at = call.find(prefix);
            if (call.rfind("HS_SetParam", 0) == 0 && at != std::string::npos) {
                values.push_back(call.substr(at + prefix.size(), call.size() - at - prefix.size() - 1));
            }
        }
        return values;
    }
    std::vector<int64_t> loadedKinds() const {
        std::vector<int64_t> kinds;
        for (const auto& entry : module.models) kinds.insert(kinds.end(), entry.second.begin(), entry.second.end());
        return kinds;
    }

    ScriptedHandModule module;
    HandModels models;
    std::unique_ptr<ResourceFinder> finder;
    VQE::EffectManager effectManager;
    HandEvents events;
    VRC::CBundle bundle;
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
};

}  // namespace

TEST_F(HandWrapperTest, OptionsGiveModeMaximumAndModelsInLoadOrder) {
    struct Case {
        const char* name;
        uint64_t options;
        int64_t mode;
        int32_t maxHands;
        std::vector<int64_t> kinds;
    } const cases[] = {
        {"hand bit only", 0, 3, 1, {2, 1}},
        {"ring with two hands", option(54) | option(63), 131, 1, {2, 1, 128}},
        {"gesture", option(60), 7, 1, {2, 1, 4}},
        {"one-hand key points", option(61), 11, 1, {2, 1, 8}},
        {"two-hand key points", option(62), 11, 2, {2, 1, 8}},
        {"3D, side and segmentation", option(52) | option(53) | option(59), 115, 2, {2, 1, 16, 32, 64}},
        {"options outside the hand set are dropped", option(0) | option(56), 3, 1, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        module.models.clear();
        module.clearCalls();
        auto w = ready(c.options);
        EXPECT_EQ(w->detectMode(), c.mode);
        EXPECT_EQ(w->maxHandCount(), c.maxHands);
        EXPECT_EQ(loadedKinds(), c.kinds);
        EXPECT_EQ(sent(2), std::vector<std::string>{std::to_string(c.maxHands)});
        EXPECT_EQ(sent(4), std::vector<std::string>{"0.75"});
        EXPECT_EQ(sent(14), std::vector<std::string>{"2"});
        EXPECT_EQ(w->isAlgorithmEnable().algorithmParam & ~((7ull << 52) | (31ull << 59)), 0u);
    }
}

TEST_F(HandWrapperTest, ModelsOnlyGrowAndAFailedLoadLeavesTheModeAlone) {
    auto w = ready(option(54) | option(63));
    module.clearCalls();
    // Without the ring option the ring model stays loaded and nothing reloads.
    EXPECT_EQ(w->enableAlgorithm(requirement(0)), 0);
    EXPECT_EQ(w->detectMode(), 3);
    EXPECT_EQ(w->loadedModels(), 131);
    EXPECT_EQ(module.count("HS_SetModelFromBuf"), 0);

    module.answers["HS_SetModelFromBuf"] = -7;
    module.clearCalls();
    EXPECT_EQ(w->enableAlgorithm(requirement(option(60))), -1);
    EXPECT_EQ(w->detectMode(), 3);
    EXPECT_EQ(w->loadedModels(), 131);
    EXPECT_EQ(module.count("HS_SetParam"), 0);
    ASSERT_TRUE(w->modelLoadInfo());

    // A missing model file is a failure too, without a module call.
    module.answers.clear();
    std::system(("rm " + models.path + "/handmodel/zv_hand_kp_v6.0.model").c_str());
    module.clearCalls();
    EXPECT_EQ(w->enableAlgorithm(requirement(option(61))), -1);
    EXPECT_EQ(module.count("HS_SetModelFromBuf"), 0);
}

TEST_F(HandWrapperTest, ExtraIntervalIsLoweredWhileTheWantedHandsAreFound) {
    auto w = ready(0);
    VqeAlgorithmArrayExtParam ext;
    ext.handDetectExtParam.handDetectFrequency = 5;
    ext.handDetectExtParam.handDetectMaxNum = 7;
    w->setAlgorithmExtParam(&ext);
    auto* first = static_cast<algorithm_result_hand_st*>(w->getResult(0));
    ASSERT_NE(first, nullptr);
    module.clearCalls();
    for (int found : {0, 0, 2, 2, 1, 1}) {
        first->hand_count = found;
        EXPECT_EQ(w->setFrequencyParam(bundle), 0);
    }
    EXPECT_EQ(w->maxHandCount(), 2);
    EXPECT_EQ(sent(14), (std::vector<std::string>{"5", "2", "5"}));

    // Enabling again puts the module back to interval 2; the configured
    // interval is sent again on the next frame without the wanted hands.
    module.clearCalls();
    ASSERT_EQ(w->enableAlgorithm(requirement(option(61))), 0);
    first->hand_count = 0;
    EXPECT_EQ(w->setFrequencyParam(bundle), 0);
    EXPECT_EQ(sent(14), (std::vector<std::string>{"2", "5"}));
}

TEST_F(HandWrapperTest, ParameterFileIntervalIsClampedAndBrokenFilesChangeNothing) {
    struct Case {
        const char* name;
        const char* text;  // null: no file named
        int code;
        std::vector<std::string> sent;
        int32_t maxHands;
    } const cases[] = {
        {"interval 15 is sent as 10", "{\"handDetectFrequency\": 15}", 0, {"10"}, 2},
        // The module runs at interval 2 after enabling, so 1 is news to it.
        {"interval 0 is sent as 1, count 0 as 1", "{\"handDetectFrequency\": 0, \"handDetectMaxNum\": 0}", 0, {"1"}, 1},
        {"no file named", nullptr, -1, {}, 1},
        {"not JSON", "frequency = 4", -1, {}, 1},
        {"empty", "", -1, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = ready(0);
        VqeAlgorithmArrayExtParam ext;
        w->setAlgorithmExtParam(&ext);
        VRC::CBundle frame;
        if (c.text) {
            models.write("hand.json", c.text);
            VRC::CBundle paths;
            paths.SetString("handDetect", models.path + "/hand.json");
            frame.SetBundle("algorithm_param_config_path", paths);
        }
        module.clearCalls();
        EXPECT_EQ(w->setFrequencyParam(frame), c.code);
        EXPECT_EQ(sent(14), c.sent);
        EXPECT_EQ(w->maxHandCount(), c.maxHands);
    }
}

TEST_F(HandWrapperTest, DelayFrameCountFollowsTheModeUnlessTheBundleSetsIt) {
    struct Case {
        const char* name;
        uint64_t options;
        int frameCount;  // -1: absent
        const char* delay;
    } const cases[] = {
        {"key points and ring", option(61) | option(54), -1, "delay=4"},
        {"ring", option(54), -1, "delay=3"},
        {"detection only", 0, -1, "delay=0"},
        {"bundle value wins", option(61), 6, "delay=6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = ready(c.options);
        VRC::CBundle require;
        if (c.frameCount >= 0) require.SetInt("hand_frame_count", c.frameCount);
        bundle.SetBundle("requireparam", require);
        run(*w);
        EXPECT_NE(module.last("HS_DoPredict").find(c.delay), std::string::npos) << module.last("HS_DoPredict");
    }
}

TEST_F(HandWrapperTest, LowModeFromTheBundleSwitchesAutomaticModeTheOtherWay) {
    auto w = ready(0);
    VRC::CBundle require;
    require.SetInt("hand_low_mode", 1);
    bundle.SetBundle("requireparam", require);
    module.clearCalls();
    run(*w);
    EXPECT_EQ(sent(6), std::vector<std::string>{"1"});
    EXPECT_EQ(sent(7), std::vector<std::string>{"0"});
}

TEST_F(HandWrapperTest, HandsAreScaledAndPostedAndAnEmptyFrameStillPosts) {
    auto w = ready(option(61));
    module.hands = {hand(7), hand(8)};
    algorithm_result_hand_st* record = run(*w, 2.0f, 0.5f);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->hand_count, 2);
    const HandInfo& info = record->hands[1].info;
    EXPECT_EQ(info.id, 8);
    EXPECT_EQ(info.action, 3);
    EXPECT_EQ(info.rect.left, 144);
    EXPECT_EQ(info.rect.top, 64);
    EXPECT_EQ(info.rect.right, 720);
    EXPECT_EQ(info.rect.bottom, 320);
    EXPECT_FLOAT_EQ(info.key_points[5].x, 10.0f);
    EXPECT_FLOAT_EQ(info.key_points[5].y, 5.0f);
    EXPECT_TRUE(info.key_points[5].is_detect);
    EXPECT_FLOAT_EQ(record->scale_x, 2.0f);
    ASSERT_EQ(events.records.size(), 1u);
    EXPECT_EQ(events.records[0].hand_count, 2);

    module.hands.clear();
    record = run(*w, 2.0f, 0.5f);
    EXPECT_EQ(record->hand_count, 0);
    EXPECT_EQ(record->hands[0].info.id, 0);
    ASSERT_EQ(events.records.size(), 2u);
    EXPECT_EQ(events.records[1].hand_count, 0);
}

TEST_F(HandWrapperTest, AFailedRunKeepsTheLastRecordAndPostsNothing) {
    auto w = ready(0);
    module.hands = {hand(7)};
    run(*w);
    module.hands.clear();
    module.answers["HS_DoPredict"] = -3;
    algorithm_result_hand_st* record = run(*w);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->hand_count, 1);
    EXPECT_EQ(record->hands[0].info.id, 7);
    EXPECT_EQ(events.records.size(), 1u);
}

TEST_F(HandWrapperTest, SegmentationIsCopiedOnlyInSegmentationModeAndOnlyWhenItHasASize) {
    static uint8_t mask[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        uint64_t options;
        int32_t w, h;
        int32_t wantW, wantH;
    } const cases[] = {
        {"segmentation 3x2", option(59), 3, 2, 3, 2},
        {"segmentation 0x0", option(59), 0, 0, 0, 0},
        {"no segmentation mode", option(61), 3, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = ready(c.options);
        vision::HSHandInfo entry = hand(1);
        entry.segment_data = c.w > 0 ? mask : nullptr;
        entry.segment_width = c.w;
        entry.segment_height = c.h;
        module.hands = {entry};
        algorithm_result_hand_st* record = run(*w);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->hands[0].segment_width, c.wantW);
        EXPECT_EQ(record->hands[0].segment_height, c.wantH);
        if (c.wantW > 0) {
            ASSERT_NE(record->hands[0].segment_data, nullptr);
            EXPECT_NE(record->hands[0].segment_data, mask);
            EXPECT_EQ(std::vector<uint8_t>(record->hands[0].segment_data, record->hands[0].segment_data + 6),
                      std::vector<uint8_t>(mask, mask + 6));
        } else {
            EXPECT_EQ(record->hands[0].segment_data, nullptr);
        }
    }
}

TEST_F(HandWrapperTest, RingPoseAndMaskFollowTheImageSizeAndGoWithTheirHandle) {
    auto w = ready(option(54));
    module.hands = {hand(1)};
    vision::HSRingInfo ring{};
    ring.ring_render_mode = 2;
    for (int k = 0; k < 12; ++k) ring.ring_rt_trans[k] = float(k);
    module.rings = {ring};
    module.ringMask = {9, 9, 9, 9, 9, 9};
    module.ringMaskWidth = 3;
    module.ringMaskHeight = 2;
    algorithm_result_hand_st* record = run(*w);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->rings[0].ring_render_mode, 2);
    EXPECT_FLOAT_EQ(record->rings[0].ring_trans[11], 11.0f);
    EXPECT_EQ(record->mask.size(), 6u);
    EXPECT_EQ(record->mask_width, 3);
    run(*w);
    EXPECT_EQ(module.count("HS_MallocResultForRingMemory"), 1);
    resize(16, 8);
    run(*w);
    EXPECT_EQ(module.count("HS_MallocResultForRingMemory"), 2);
    EXPECT_NE(module.last("HS_MallocResultForRingMemory").find("height=8"), std::string::npos);
    EXPECT_EQ(module.liveRingMemory(), 1);

    // No ring result this frame: last frame's pose and mask are not kept.
    module.answers["HS_GetHandResultForRing"] = -1;
    record = run(*w);
    EXPECT_TRUE(record->mask.empty());
    EXPECT_EQ(record->rings[0].ring_render_mode, 0);

    w->release();
    EXPECT_EQ(module.liveRingMemory(), 0);
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.misplacedRingFrees(), 0);
    EXPECT_EQ(module.ringMemoryOrphaned(), 0);
}

TEST_F(HandWrapperTest, BuiltInRegistrationMakesTheWrapperForTheHandBit) {
    VQE::registerBuiltInAlgorithm();
    VQE::AlgorithmBits bit;
    bit.set(10);
    std::unique_ptr<VQE::AlgorithmInterface> made = VQE::AlgorithmFactory::makeAlgorthm(bit);
    EXPECT_NE(dynamic_cast<HandDetectAlgorithmBase*>(made.get()), nullptr);
    if (made) {
        EXPECT_EQ(made->getHandleKey(), "handdetect");
    }
    VQE::AlgorithmFactory::clearForTesting();
}

// Sharing with the graph's hand node.
class HandSharingTest : public HandWrapperTest {
protected:
    LustrinEngine::SharePtr<Zask::AlgorithmHand> makeHand(int64_t mode) {
        auto node = facetest::makeNode<Zask::AlgorithmHand>(world.app.get());
        node->updateIntParam({{"hand_detect_mode", mode}});
        facetest::watchExecute(*node, watch);
        node->attachZaskAlgorithmHandleManager(&manager);
        return node;
    }
    Zask::ZaskHandHandleInfo* record() {
        return dynamic_cast<Zask::ZaskHandHandleInfo*>(manager.getHandle(Zask::HAND));
    }

    Zask::ZaskAlgorithmHandleManager manager;
    facetest::NodeWorld world;
    facetest::ExecuteWatch watch;
};

TEST_F(HandSharingTest, ModelsTheNodeLoadedCountAsLoadedInTheWrapper) {
    auto node = makeHand(8);
    node->init();
    ASSERT_TRUE(node->isInit());
    module.clearCalls();
    HandDetectAlgorithmBase w;
    w.setHandleManager(&manager);
    ASSERT_EQ(w.init(finder.get()), 0);
    EXPECT_EQ(w.detector(), node->getModuleHandle());
    EXPECT_EQ(module.count("HS_CreateHandler"), 0);
    ASSERT_EQ(w.enableAlgorithm(requirement(option(61) | option(60))), 0);
    // Detection, box regression and key points came with the node's module.
    EXPECT_EQ(module.count("HS_SetModelFromBuf"), 1);
    EXPECT_EQ(module.count("HS_SetModelFromBuf(handle=h1, kind=4"), 1);
    EXPECT_EQ(record()->getModelFlag(), 1 + 2 + 4 + 8);
    EXPECT_EQ(manager.getHandle(Zask::HAND)->getUseCount(), 2);

    w.release();
    node->destroy();
    manager.cleanUnusedHandle();
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.badReleases(), 0);
}

TEST_F(HandSharingTest, ModelsTheWrapperLoadedCountAsLoadedInTheNode) {
    HandDetectAlgorithmBase w;
    w.setHandleManager(&manager);
    ASSERT_EQ(w.init(finder.get()), 0);
    ASSERT_EQ(w.enableAlgorithm(requirement(option(61))), 0);
    EXPECT_EQ(record()->getModelFlag(), 1 + 2 + 8);
    module.clearCalls();
    auto node = makeHand(8 + 4);
    node->init();
    ASSERT_TRUE(node->isInit());
    EXPECT_EQ(node->getModuleHandle(), w.detector());
    EXPECT_EQ(module.count("HS_CreateHandler"), 0);
    EXPECT_EQ(module.count("HS_SetModelFromBuf"), 1);
    EXPECT_EQ(module.count("HS_SetModelFromBuf(handle=h1, kind=4"), 1);

    // The wrapper's next check sees the gesture model the node added.
    module.clearCalls();
    ASSERT_EQ(w.enableAlgorithm(requirement(option(60))), 0);
    EXPECT_EQ(module.count("HS_SetModelFromBuf"), 0);
    node->destroy();
    w.release();
    manager.cleanUnusedHandle();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(HandSharingTest, SharedRingMemoryIsFreedWithItsHandleBeforeTheReferenceGoes) {
    auto w = std::make_unique<HandDetectAlgorithmBase>();
    w->setHandleManager(&manager);
    ASSERT_EQ(w->init(finder.get()), 0);
    ASSERT_EQ(w->enableAlgorithm(requirement(option(54))), 0);
    module.hands = {hand(1)};
    run(*w);
    EXPECT_EQ(module.liveRingMemory(), 1);
    w->release();
    EXPECT_EQ(module.liveRingMemory(), 0);
    EXPECT_EQ(module.liveHandles(), 1);  // the module waits for the frame's clean-up
    w.reset();
    manager.cleanUnusedHandle();
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.misplacedRingFrees(), 0);
    EXPECT_EQ(module.ringMemoryOrphaned(), 0);
    EXPECT_EQ(module.badReleases(), 0);
}

TEST_F(HandSharingTest, APrivateModuleNeverReplacesTheSharedOne) {
    // The wrapper made its module before it had a manager; the node then
    // registered its own.
    HandDetectAlgorithmBase w;
    ASSERT_EQ(w.init(finder.get()), 0);
    auto node = makeHand(8);
    node->init();
    ASSERT_TRUE(node->isInit());
    ASSERT_NE(w.detector(), node->getModuleHandle());
    w.setHandleManager(&manager);
    EXPECT_EQ(w.enableAlgorithm(requirement(option(61))), 0);
    EXPECT_EQ(manager.getHandle(Zask::HAND)->getHandle(), node->getModuleHandle());
    EXPECT_TRUE(module.isLive(node->getModuleHandle()));
    EXPECT_EQ(record()->getModelFlag(), 1 + 2 + 8);

    // Each frees its own.
    w.release();
    node->destroy();
    manager.cleanUnusedHandle();
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.badReleases(), 0);
}

TEST_F(HandWrapperTest, AsynchronousRunsFillTheWriteSlotAndReleaseFreesTheRingFirst) {
    VRC::SingleThreadWorker worker;
    ASSERT_TRUE(worker.start(131072));
    auto w = ready(option(54));
    w->setSync(false);
    w->attachWorker(&worker);
    module.hands = {hand(5)};
    run(*w);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (w->inFlight() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(w->inFlight());
    // The next frame publishes what the worker wrote.
    algorithm_result_hand_st* record = run(*w);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->hand_count, 1);
    EXPECT_EQ(record->hands[0].info.id, 5);
    w->allRelease();
    worker.stop();
    EXPECT_EQ(module.liveRingMemory(), 0);
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.misplacedRingFrees(), 0);
    EXPECT_EQ(module.ringMemoryOrphaned(), 0);
}

TEST_F(HandWrapperTest, ExtraParametersSetLowPowerOnlyWhenTheyAreMeantForHands) {
    struct Case {
        const char* name;
        int extBit;
        int lowPower;
        std::vector<std::string> six, seven;
    } const cases[] = {
        {"low power for hands", 10, 1, {"1"}, {"0"}},
        {"normal power for hands", 10, 0, {"0"}, {"1"}},
        {"meant for faces", 0, 1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandDetectAlgorithmBase w;
        ASSERT_EQ(w.init(finder.get()), 0);
        VqeAlgorithmArrayExtParam ext;
        ext.requirement.setAlgorithm(c.extBit);
        ext.handDetectExtParam.handLowPowerMode = c.lowPower;
        w.setAlgorithmExtParam(&ext);
        module.clearCalls();
        ASSERT_EQ(w.enableAlgorithm(requirement(0)), 0);
        EXPECT_EQ(sent(6), c.six);
        EXPECT_EQ(sent(7), c.seven);
    }
}
