#include "effect/base/PerformanceMonitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "render_core/util/message/MessageCenter.h"

using VQE::MonitorFacts;
using VQE::PerformanceMonitor;

namespace {

class FakeSource : public VQE::MonitorSource {
public:
    MonitorFacts facts;
    void collectMonitorFacts(MonitorFacts& out) override { out = facts; }
    void recordExtraMonitor(VRC::CBundle& record) override { record.SetBool("extra_entry", true); }
};

// Collects the monitor callback's calls and the posted messages.
struct Sink {
    static std::vector<std::pair<std::string, std::string>>& calls() {
        static std::vector<std::pair<std::string, std::string>> c;
        return c;
    }
    static void callback(const char* name, const char* text) { calls().emplace_back(name, text); }
};

class RecordingSender : public VRC::MessageSender {
public:
    struct Posted {
        int id;
        long first, second;
        std::string text;
    };
    static std::vector<Posted>& posted() {
        static std::vector<Posted> p;
        return p;
    }
    bool send(int, long, long, const char*) override { return true; }
    bool postMsg(int id, long first, long second, const char* text) override {
        posted().push_back({id, first, second, text ? text : ""});
        return true;
    }
};

class PerformanceMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sink::calls().clear();
        RecordingSender::posted().clear();
        VRC::MessageCenter::setSender(new RecordingSender);
        source.facts.hasRenderManager = true;
    }
    void TearDown() override {
        VQE::g_logMonitorFileFunc.store(nullptr);
        VRC::MessageCenter::releaseSender();
    }

    // One frame as the frame sequence runs it: monitor step, timing, render cost.
    void frame(int64_t start, int64_t end, int64_t renderCost = 0) {
        monitor.excuteMonitor();
        monitor.beginFrame(start);
        monitor.addChainCost(0, renderCost);
        monitor.endFrame(end);
    }
    void algorithmPass(int64_t cost) {
        monitor.onAlgorithmPassStart();
        monitor.onAlgorithmPassEnd(cost);
    }

    FakeSource source;
    PerformanceMonitor monitor{&source};
};

}  // namespace

TEST_F(PerformanceMonitorTest, StateMachine) {
    EXPECT_EQ(PerformanceMonitor::kIdle, monitor.state());
    EXPECT_EQ("", monitor.getMonitorContent()) << "nothing before any monitoring";

    monitor.startMonitor();
    EXPECT_EQ(PerformanceMonitor::kStarted, monitor.state());
    frame(100, 110);
    EXPECT_EQ(PerformanceMonitor::kStarted, monitor.state()) << "recording starts with an algorithm pass";
    algorithmPass(5);
    EXPECT_EQ(PerformanceMonitor::kRecording, monitor.state());
    monitor.startMonitor();
    EXPECT_EQ(PerformanceMonitor::kRecording, monitor.state()) << "start while recording changes nothing";

    frame(120, 130);
    monitor.stopMonitor();
    EXPECT_EQ(PerformanceMonitor::kStopRequested, monitor.state());
    frame(140, 150);  // the record is made at the start of this frame
    EXPECT_EQ(PerformanceMonitor::kFinished, monitor.state());
    monitor.startMonitor();
    EXPECT_EQ(PerformanceMonitor::kFinished, monitor.state()) << "a finished record waits to be fetched";
    frame(160, 170);

    const std::string text = monitor.getMonitorContent();
    EXPECT_NE(std::string::npos, text.find("vqe_frame_cost"));
    EXPECT_EQ(PerformanceMonitor::kIdle, monitor.state());
    EXPECT_EQ(text, monitor.getMonitorContent()) << "the same text keeps coming back";
    ASSERT_EQ(1u, RecordingSender::posted().size()) << "one record, one message";
    EXPECT_EQ(25, RecordingSender::posted()[0].id);
    EXPECT_EQ(1, RecordingSender::posted()[0].first);
    EXPECT_EQ(0, RecordingSender::posted()[0].second);
    EXPECT_EQ(text, RecordingSender::posted()[0].text);
    EXPECT_TRUE(Sink::calls().empty()) << "no callback set";
}

TEST_F(PerformanceMonitorTest, CallbackReceivesTheRecordOnce) {
    VQE::g_logMonitorFileFunc.store(&Sink::callback);
    monitor.startMonitor();
    algorithmPass(4);
    frame(100, 116);
    monitor.stopMonitor();
    frame(120, 130);
    frame(140, 150);
    ASSERT_EQ(1u, Sink::calls().size());
    EXPECT_EQ("te_effect_perf", Sink::calls()[0].first);
    EXPECT_NE(std::string::npos, Sink::calls()[0].second.find("\"vqe_frame_cost\""));
    EXPECT_EQ(PerformanceMonitor::kIdle, monitor.state()) << "the callback took the record";
    EXPECT_EQ(Sink::calls()[0].second, monitor.getMonitorContent());
}

TEST_F(PerformanceMonitorTest, WithoutStartNothingIsRecordedButChainCostAccumulates) {
    VQE::g_logMonitorFileFunc.store(&Sink::callback);
    for (int i = 0; i < 5; ++i) frame(100 + 10 * i, 105 + 10 * i, 3);
    EXPECT_TRUE(Sink::calls().empty());
    EXPECT_TRUE(RecordingSender::posted().empty());
    EXPECT_EQ(15, monitor.chainCost(0));
    EXPECT_EQ(0u, monitor.record().Size());
}

TEST_F(PerformanceMonitorTest, RecordKeys) {
    MonitorFacts& f = source.facts;
    f.hasEffect = true;
    f.effectName = "sticker_a";
    f.featureGroupTypes = {"Sticker2D", "Filter"};
    f.algorithmCosts = {{"face", 7.5f}, {"hand", 2.0f}};
    f.requirementBits = (1ull << 0) | (1ull << 10);
    f.externalRequirementBits = 1ull << 63;
    f.builtinFeatureStates = "beauty:1";
    f.memoryReportMode = 1;
    f.generalRtReuse = true;
    f.featureRtReuse = true;
    f.featurePool = true;
    f.gpuTexturePeak = 64.0f;
    f.usesSceneEngine = true;
    f.sceneEngineFeatureType = "Lustrin3DV3Filter+x";
    f.effectFeatureTypes = {"Sticker2D"};
    f.algorithmManagerActivated = true;
    monitor.setEffectLoadStart(1000);
    monitor.setEffectLoadEnd(1250);
    monitor.setStickerId(42);

    monitor.startMonitor();
    algorithmPass(10);
    algorithmPass(20);
    // Three frames in a window starting at 100: elapsed 100 at the end.
    frame(100, 120, 9);
    frame(150, 160, 9);
    frame(190, 200, 9);
    monitor.addReadPixelCost(6);
    monitor.addChainCost(3, 30);
    monitor.stopMonitor();
    monitor.excuteMonitor();
    const VRC::CBundle r = monitor.record();

    EXPECT_EQ("sticker_a", *r.GetString("vqe_cur_effect_name"));
    EXPECT_EQ(250.0f, r.GetFloat("vqe_effect_load_time"));
    EXPECT_EQ(33.0f, r.GetFloat("vqe_frame_cost")) << "100 ms / 3 frames, integer division";
    EXPECT_EQ(15.0f, r.GetFloat("vqe_algorithm_cost"));
    EXPECT_EQ(2.0f, r.GetFloat("vqe_readpixel_cost"));
    EXPECT_EQ(9.0f, r.GetFloat("vqe_chain_cost_0"));
    EXPECT_EQ(10.0f, r.GetFloat("vqe_chain_cost_3"));
    EXPECT_EQ(0.0f, r.GetFloat("vqe_chain_cost_9"));
    EXPECT_TRUE(r.ContainsKey("vqe_chain_cost_9"));
    EXPECT_FALSE(r.ContainsKey("vqe_chain_cost_10"));
    EXPECT_EQ(7.5f, r.GetFloat("vqe_algorithm_cost_face"));
    EXPECT_EQ(2.0f, r.GetFloat("vqe_algorithm_cost_hand"));
    EXPECT_EQ("Sticker2DFilter", *r.GetString("vqe_feature_type"));
    EXPECT_EQ("42", *r.GetString("vqe_sticker_id"));
    EXPECT_EQ("1025", *r.GetString("vqe_algorithm_type"));
    EXPECT_EQ("9223372036854775808", *r.GetString("vqe_extern_algorithm_type"));
    EXPECT_EQ("beauty:1", *r.GetString("vqe_buildin_feature_state"));
    EXPECT_EQ(64.0f, r.GetFloat("vqe_mem_reuse_grp_7"));
    EXPECT_EQ(64.0f, r.GetFloat("vqe_mem_rt_size"));
    EXPECT_TRUE(r.GetBool("lustrin_using_status"));
    EXPECT_EQ("Lustrin3DV3Filter+x", *r.GetString("lustrin_feature_type"));
    ASSERT_EQ(VRC::CBundleValue::kBool, r.GetType("quor_3d_using_status"));
    EXPECT_FALSE(r.GetBool("quor_3d_using_status")) << "only the text matched";
    EXPECT_TRUE(r.GetBool("lustrin_algorithm_using_status"));
    EXPECT_TRUE(r.GetBool("extra_entry"));

    // After the record the window and costs start over.
    EXPECT_EQ(0, monitor.frameCount());
    EXPECT_EQ(0, monitor.chainCost(0));
    EXPECT_EQ(0, monitor.algorithmFrameCount());
}

TEST_F(PerformanceMonitorTest, OptionalKeysStayOut) {
    monitor.startMonitor();
    algorithmPass(10);
    monitor.stopMonitor();  // no frame ended: frame count 0
    monitor.excuteMonitor();
    const VRC::CBundle r = monitor.record();
    for (const char* absent : {"vqe_frame_cost", "vqe_algorithm_cost", "vqe_readpixel_cost", "vqe_chain_cost_0",
                               "vqe_cur_effect_name", "vqe_feature_type", "vqe_sticker_id", "vqe_mem_rt_size",
                               "lustrin_feature_type", "quor_3d_using_status"})
        EXPECT_FALSE(r.ContainsKey(absent)) << absent;
    for (const char* present : {"vqe_algorithm_type", "vqe_extern_algorithm_type", "vqe_buildin_feature_state",
                                "lustrin_using_status", "lustrin_algorithm_using_status"})
        EXPECT_TRUE(r.ContainsKey(present)) << present;
}

TEST_F(PerformanceMonitorTest, NoRenderManagerNoRecordButTheStateMoves) {
    source.facts.hasRenderManager = false;
    monitor.startMonitor();
    algorithmPass(1);
    frame(10, 20);
    monitor.stopMonitor();
    monitor.excuteMonitor();
    EXPECT_EQ(0u, monitor.record().Size());
    EXPECT_EQ(PerformanceMonitor::kFinished, monitor.state());
}

TEST_F(PerformanceMonitorTest, SceneEngine3DStatus) {
    struct Case {
        std::vector<std::string> features;
        std::string typeText;
        int expected;  // -1 absent, 0 false, 1 true
    };
    const Case cases[] = {
        {{"3DStickerV3"}, "", 1},  {{"Skybox"}, "Lustrin3DV3Filter", 1}, {{"ParticleJoint"}, "", 1},
        {{"Sticker2D"}, "", -1},   {{}, "xLustrin3DV3Filter", 0},        {{"3DStickerV3x"}, "", -1},
    };
    for (const Case& c : cases) {
        FakeSource src;
        src.facts.hasRenderManager = true;
        src.facts.hasEffect = true;
        src.facts.effectFeatureTypes = c.features;
        src.facts.sceneEngineFeatureType = c.typeText;
        PerformanceMonitor m(&src);
        m.stopMonitor();
        m.excuteMonitor();
        const VRC::CBundle r = m.record();
        if (c.expected < 0) {
            EXPECT_FALSE(r.ContainsKey("quor_3d_using_status")) << c.typeText;
        } else {
            ASSERT_TRUE(r.ContainsKey("quor_3d_using_status")) << c.typeText;
            EXPECT_EQ(c.expected == 1, r.GetBool("quor_3d_using_status")) << c.typeText;
        }
    }
}

TEST_F(PerformanceMonitorTest, ChainCostIndicesOutsideTheRangeAreIgnored) {
    for (int bad : {-1, 10, 11, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        monitor.addChainCost(bad, 5);
    for (int i = 0; i < PerformanceMonitor::kChainCostCount; ++i) EXPECT_EQ(0, monitor.chainCost(i)) << i;
    monitor.addChainCost(9, 5);
    EXPECT_EQ(5, monitor.chainCost(9));
    monitor.initChainCost();
    EXPECT_EQ(0, monitor.chainCost(9));
}

TEST_F(PerformanceMonitorTest, FrameRate) {
    EXPECT_EQ(0.0f, monitor.getFramePerSecond()) << "no frame yet";
    frame(1000, 1000);
    EXPECT_EQ(0.0f, monitor.getFramePerSecond()) << "no time elapsed";
    EXPECT_FALSE(std::isnan(monitor.getFramePerSecond()));
    // 30 frames, 20 ms apart: the window started at 1000.
    for (int i = 1; i < 30; ++i) frame(1000 + 20 * i, 1000 + 20 * i);
    EXPECT_EQ(30, monitor.frameCount());
    EXPECT_FLOAT_EQ(30.0f / 580.0f * 1000.0f, monitor.getFramePerSecond());
}

TEST_F(PerformanceMonitorTest, TheFrameWindowCoversSixtyFrames) {
    for (int i = 0; i < 59; ++i) frame(100 + 10 * i, 100 + 10 * i + 5);
    EXPECT_EQ(59, monitor.frameCount());
    monitor.addReadPixelCost(7);
    frame(700, 705);  // the 60th frame closes the window
    EXPECT_EQ(0, monitor.frameCount());
    EXPECT_EQ(705, monitor.frameWindowStart());
    EXPECT_EQ(605, monitor.frameElapsed());
    EXPECT_FLOAT_EQ(60.0f / 605.0f * 1000.0f, monitor.getFramePerSecond())
        << "right after a window closes the rate of the closed window is known";
    frame(710, 715);
    EXPECT_EQ(1, monitor.frameCount());
    EXPECT_EQ(10, monitor.frameElapsed());
}

TEST_F(PerformanceMonitorTest, TheAlgorithmWindowCoversSixtyPasses) {
    algorithmPass(100);
    EXPECT_EQ(0, monitor.algorithmFrameCount()) << "counted only while recording";
    monitor.startMonitor();
    for (int i = 0; i < 60; ++i) algorithmPass(2);
    EXPECT_EQ(60, monitor.algorithmFrameCount());
    EXPECT_EQ(120, monitor.algorithmCost());
    algorithmPass(5);
    EXPECT_EQ(1, monitor.algorithmFrameCount());
    EXPECT_EQ(5, monitor.algorithmCost());
}

TEST_F(PerformanceMonitorTest, FrameRateResumesAfterARecording) {
    monitor.startMonitor();
    algorithmPass(1);
    frame(100, 110);
    monitor.stopMonitor();
    frame(120, 130);  // record made, timing reset
    EXPECT_EQ(1, monitor.frameCount()) << "the window restarted with this frame";
    frame(140, 150);
    EXPECT_EQ(2, monitor.frameCount());
    EXPECT_GT(monitor.getFramePerSecond(), 0.0f);
}

TEST_F(PerformanceMonitorTest, LoadRecordsGoToTheCallbackOnceAtTheNextFrame) {
    monitor.addLoadRecord("te_effect_load_sticker", "{\"a\":1}");
    monitor.addLoadRecord("te_effect_load_model", "{\"m\":2}");
    monitor.addLoadRecord("te_effect_load_model", "{\"m\":3}");
    VQE::g_logMonitorFileFunc.store(&Sink::callback);
    EXPECT_TRUE(Sink::calls().empty());
    monitor.excuteMonitor();
    ASSERT_EQ(3u, Sink::calls().size());
    EXPECT_EQ("te_effect_load_model", Sink::calls()[0].first);
    EXPECT_EQ("{\"m\":2}", Sink::calls()[0].second);
    EXPECT_EQ("{\"m\":3}", Sink::calls()[1].second);
    EXPECT_EQ("te_effect_load_sticker", Sink::calls()[2].first);
    monitor.excuteMonitor();
    EXPECT_EQ(3u, Sink::calls().size());

    VQE::g_logMonitorFileFunc.store(nullptr);
    monitor.addLoadRecord("te_effect_load_model", "dropped");
    monitor.excuteMonitor();
    VQE::g_logMonitorFileFunc.store(&Sink::callback);
    monitor.excuteMonitor();
    EXPECT_EQ(3u, Sink::calls().size()) << "records without a callback are dropped";
}
