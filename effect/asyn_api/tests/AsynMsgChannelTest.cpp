#include "effect/asyn_api/AsynMsgChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "effect/asyn_api/AsynApi.pb.h"
#include "effect/asyn_api/ProtoBufCodec.h"
#include "effect/asyn_api/tests/RecordingTarget.h"
#include "render_core/testing/LogCapture.h"

using asyntest::RecordingTarget;
using VQE::AsynMsgChannel;

namespace {

IAsynProto::vqe_effect_set_intensity intensity(int type, float value) {
    IAsynProto::vqe_effect_set_intensity m;
    m.set_intensitytype(type);
    m.set_fintensity(value);
    return m;
}

IAsynProto::vqe_effect_set_color_filter_v2 colorFilter(const std::string& path) {
    IAsynProto::vqe_effect_set_color_filter_v2 m;
    m.set_filter_path(path);
    return m;
}

int frameSize(const google::protobuf::MessageLite& m) {
    std::string f;
    VQE::ProtoBufCodec::Encode(m, f);
    return static_cast<int>(f.size());
}

size_t countLines(const calv_test::LogCapture& log, const std::string& part) {
    size_t n = 0;
    for (const auto& l : log.all())
        if (l.find(part) != std::string::npos) ++n;
    return n;
}

class AsynMsgChannelTest : public ::testing::Test {
protected:
    void SetUp() override { target.makeBuiltins(); }
    RecordingTarget target;
};

}  // namespace

TEST_F(AsynMsgChannelTest, RequestsRunAtTheNextDrainInSendOrder) {
    AsynMsgChannel channel(&target);
    channel.send(colorFilter("/a/"));
    channel.send(intensity(12, 0.5f));
    EXPECT_TRUE(target.log.empty()) << "nothing runs on the sending side";
    EXPECT_EQ(2, channel.drain());
    const uint64_t filter = target.builtinFeatureHandle(VQE::AsynMsgTarget::kFilter);
    ASSERT_EQ(2u, target.log.size());
    EXPECT_EQ("oneFilter " + std::to_string(filter) + " /a/ 0", target.log[0]);
    EXPECT_EQ("intensity " + std::to_string(filter) + "  0.5", target.log[1]);
    EXPECT_EQ(0, channel.drain());
}

TEST_F(AsynMsgChannelTest, ARepeatedRequestIsQueuedOncePerFrame) {
    AsynMsgChannel channel(&target);
    channel.send(colorFilter("/a/"));
    channel.send(colorFilter("/a/"));
    EXPECT_EQ(1, channel.drain());
    channel.send(colorFilter("/a/"));
    EXPECT_EQ(1, channel.drain()) << "after the drain the same request is queued again";
}

TEST_F(AsynMsgChannelTest, TheLastRequestOfASetterWins) {
    AsynMsgChannel channel(&target);
    channel.send(colorFilter("/a/"));
    channel.send(colorFilter("/b/"));
    channel.send(colorFilter("/a/"));
    EXPECT_EQ(3, channel.drain());
    ASSERT_EQ(3u, target.log.size());
    EXPECT_NE(std::string::npos, target.log.back().find("/a/")) << "the filter ends on /a/, as sent last";
}

TEST_F(AsynMsgChannelTest, TenThousandPerDrainAndTheRestNextFrame) {
    // A ring large enough to hold 10,001 requests at once.
    AsynMsgChannel channel(&target, 1 << 20);
    for (int i = 0; i < 10001; ++i) ASSERT_TRUE(channel.send(intensity(12, static_cast<float>(i))));
    calv_test::LogCapture log;
    EXPECT_EQ(10000, channel.drain());
    EXPECT_EQ(10000u, target.log.size());
    EXPECT_EQ(1u, countLines(log, "ProcessAsynMsg too many !"));
    EXPECT_NE(std::string::npos, target.log.back().find(" 9999"));
    EXPECT_TRUE(channel.hasPending());

    log.clear();
    EXPECT_EQ(1, channel.drain());
    EXPECT_EQ(10001u, target.log.size());
    EXPECT_NE(std::string::npos, target.log.back().find(" 10000"));
    EXPECT_EQ(0u, countLines(log, "too many"));
}

TEST_F(AsynMsgChannelTest, ExactlyTheLimitIsNotTooMany) {
    AsynMsgChannel channel(&target, 1 << 20);
    for (int i = 0; i < 10000; ++i) channel.send(intensity(12, static_cast<float>(i)));
    calv_test::LogCapture log;
    EXPECT_EQ(10000, channel.drain());
    EXPECT_FALSE(log.contains("too many"));
}

TEST_F(AsynMsgChannelTest, AFullRingRefusesWithALineAndKeepsWhatItHas) {
    AsynMsgChannel channel(&target);
    channel.setSendWait(std::chrono::milliseconds(0));  // no frame thread drains here
    calv_test::LogCapture log;
    const int size = frameSize(intensity(12, 0.0f)) + 4;
    const int fit = AsynMsgChannel::kQueueCapacity / size;
    int sent = 0;
    for (int i = 0; i < fit + 20; ++i) sent += channel.send(intensity(12, static_cast<float>(i))) ? 1 : 0;
    EXPECT_EQ(fit, sent);
    EXPECT_EQ(20u, countLines(log, "asynMsgQueue push fail"));
    EXPECT_TRUE(log.contains("msgCount = ")) << "the byte counter passed 8192";
    EXPECT_EQ(fit, channel.drain());
    EXPECT_EQ(0, VQE::msgCount.load()) << "a drain resets the counter";
}

// An app thread that outpaces the frames waits for the next drain instead of
// losing its requests; without any drain it is refused after the wait.
TEST_F(AsynMsgChannelTest, ASenderWaitsForTheNextDrainWhenTheRingIsFull) {
    AsynMsgChannel channel(&target);
    channel.setSendWait(std::chrono::milliseconds(5000));
    const int size = frameSize(intensity(12, 0.0f)) + 4;
    const int fit = AsynMsgChannel::kQueueCapacity / size;
    for (int i = 0; i < fit; ++i) ASSERT_TRUE(channel.send(intensity(12, static_cast<float>(i))));
    std::atomic<bool> sent{false};
    std::thread app([&] { sent = channel.send(intensity(12, 777.0f)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(sent.load()) << "the request waits while the ring is full";
    int drained = channel.drain();
    app.join();
    EXPECT_TRUE(sent.load());
    drained += channel.drain();
    EXPECT_EQ(fit + 1, drained);
    EXPECT_NE(std::string::npos, target.log.back().find("777"));

    for (int i = 0; i < fit; ++i) ASSERT_TRUE(channel.send(intensity(12, static_cast<float>(i))));
    channel.setSendWait(std::chrono::milliseconds(20));
    calv_test::LogCapture log;
    EXPECT_FALSE(channel.send(intensity(12, 778.0f))) << "no drain came within the wait";
    EXPECT_TRUE(log.contains("asynMsgQueue push fail"));
}

TEST_F(AsynMsgChannelTest, LongFramesArePoppedWholeAndTooLargeOnesRefusedAtSend) {
    AsynMsgChannel channel(&target);
    const std::string longPath = "/" + std::string(3000, 'p') + "/";
    const std::string hugePath = "/" + std::string(9000, 'h') + "/";
    calv_test::LogCapture log;
    EXPECT_TRUE(channel.send(colorFilter(longPath)));
    EXPECT_FALSE(channel.send(colorFilter(hugePath)));
    EXPECT_TRUE(log.contains("asynMsgQueue push fail"));
    EXPECT_TRUE(channel.send(intensity(12, 0.25f)));
    EXPECT_EQ(2, channel.drain());
    ASSERT_EQ(2u, target.log.size());
    EXPECT_NE(std::string::npos, target.log[0].find(longPath));
    EXPECT_NE(std::string::npos, target.log[1].find("0.25"));
}

TEST_F(AsynMsgChannelTest, SendersOnManyThreadsLoseNothing) {
    AsynMsgChannel channel(&target, 1 << 20);
    VQE::msgCount.store(0);
    constexpr int kThreads = 4, kEach = 500;
    std::atomic<int> bytes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                auto m = intensity(12, static_cast<float>(t * 100000 + i));
                bytes += frameSize(m);
                channel.send(m);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(bytes.load(), VQE::msgCount.load());
    EXPECT_EQ(kThreads * kEach, channel.drain());
    // Each thread's requests run in its own order.
    std::vector<int> last(kThreads, -1);
    for (const auto& line : target.log) {
        const long v = std::stol(line.substr(line.rfind(' ') + 1));
        const int t = static_cast<int>(v / 100000), i = static_cast<int>(v % 100000);
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(last[t] + 1, i);
        last[t] = i;
    }
}

TEST_F(AsynMsgChannelTest, HandlersMaySendDuringADrain) {
    // A request sent from a handler runs later in the same drain.
    struct Resender : RecordingTarget {
        AsynMsgChannel* channel = nullptr;
        int extra = 3;
        int setFeatureIntensity(uint64_t h, float v) override {
            if (extra-- > 0) channel->send(intensity(12, v + 1));
            return RecordingTarget::setFeatureIntensity(h, v);
        }
        using RecordingTarget::setFeatureIntensity;
    } resender;
    resender.makeBuiltins();
    AsynMsgChannel channel(&resender);
    resender.channel = &channel;
    channel.send(intensity(12, 0.0f));
    int frames = 0, handled = 0;
    while (channel.hasPending() && frames < 10) handled += channel.drain(), ++frames;
    EXPECT_EQ(4, handled);
    EXPECT_EQ(1, frames);
}

TEST_F(AsynMsgChannelTest, SendingWhileTheFrameThreadDrains) {
    AsynMsgChannel channel(&target);
    constexpr int kCount = 3000;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (int i = 0; i < kCount; ++i)
            while (!channel.send(intensity(12, static_cast<float>(i)))) std::this_thread::yield();
        done = true;
    });
    while (!done || channel.hasPending()) {
        channel.drain();
        std::this_thread::yield();
    }
    sender.join();
    channel.drain();
    ASSERT_EQ(static_cast<size_t>(kCount), target.log.size());
    for (int i = 0; i < kCount; ++i) {
        const std::string& line = target.log[static_cast<size_t>(i)];
        EXPECT_EQ(std::to_string(i), line.substr(line.rfind(' ') + 1));
    }
}

TEST_F(AsynMsgChannelTest, AnUndecodableFrameIsSkippedAndTheRestRun) {
    AsynMsgChannel channel(&target);
    IAsynProto::MsgHead notARequest;  // a valid frame of a type nobody registered
    notARequest.set_msgtypename("x");
    IAsynProto::vqe_effect_set_intensity partial;  // misses a required field
    partial.set_intensitytype(12);
    calv_test::LogCapture log;
    channel.send(notARequest);
    channel.send(partial);
    channel.send(intensity(12, 0.5f));
    EXPECT_EQ(3, channel.drain());
    EXPECT_TRUE(log.contains("createMessage NULL typeName=IAsynProto.MsgHead"));
    EXPECT_TRUE(log.contains("ParseFromArray typeName=IAsynProto.vqe_effect_set_intensity error"));
    ASSERT_EQ(1u, target.log.size());
    EXPECT_NE(std::string::npos, target.log[0].find("0.5"));
}
