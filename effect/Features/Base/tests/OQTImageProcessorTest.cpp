// The looping player's loader thread and its frame arithmetic (no GL: the
// engine is null, so frames are decoded but not uploaded).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/Features/Base/OQTImageLoader.h"
#include "effect/Features/Base/OQTImageProcessor.h"
#include "effect/effect_framework/res/tests/AssetTestSupport.h"
#include "render_core/util/image/Image.h"

namespace VQE {
namespace {

using assettest::Latch;
using namespace std::chrono_literals;

constexpr auto kIdle = 10s;  // a watchdog only; every wait ends on a condition

std::vector<std::string> framePaths(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("seq/f" + std::to_string(i) + ".png");
    return out;
}

// Decodes every path from one small PNG, records the order, and can hold the
// decode of one path until the test lets it go.
class FakeDecoder {
public:
    FakeDecoder() {
        static const std::string fixture = [] {
            const std::string path = assettest::scratchDir("oqt") + "/frame.png";
            assettest::writePatternPng(path, 4, 2, 7);
            return path;
        }();
        m_fixture = fixture;
    }
    OQTImageLoader::Decoder function() {
        return [this](const std::string& path) -> std::unique_ptr<VRC::Image> {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_order.push_back(path);
            }
            if (path == heldPath) {
                entered.open();
                release.wait();
            }
            if (path.find("broken") != std::string::npos) return nullptr;
            return VRC::Image::loadFile(m_fixture, 1);
        };
    }
    std::vector<std::string> order() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_order;
    }
    size_t decodes() { return order().size(); }

    std::string heldPath;
    Latch entered, release;

private:
    std::string m_fixture;
    std::mutex m_mutex;
    std::vector<std::string> m_order;
};

// Runs f on another thread and tells whether it returned in time (a hang
// fails the test instead of blocking the run).
template <class F>
bool returnsInTime(F f) {
    auto done = std::async(std::launch::async, f);
    return done.wait_for(kIdle) == std::future_status::ready;
}

}  // namespace

TEST(OQTImageLoaderTest, DecodesQueuedPathsInOrderOnItsThread) {
    FakeDecoder decoder;
    OQTImageLoader loader(decoder.function());
    const auto paths = framePaths(5);
    for (const auto& p : paths) loader.add(p);
    loader.add(paths[2]);  // already queued: not decoded twice
    ASSERT_TRUE(loader.waitIdle(kIdle));
    EXPECT_EQ(decoder.order(), paths);
    for (const auto& p : paths) EXPECT_TRUE(loader.isLoaded(p)) << p;
    EXPECT_EQ(loader.heldCount(), 5u);
    // Decoded frames without an engine have no texture yet.
    EXPECT_EQ(loader.getFrameWithPath(paths[0], nullptr), nullptr);
    EXPECT_EQ(loader.getFrameWithPath("unknown", nullptr), nullptr);
}

TEST(OQTImageLoaderTest, UnreadableFileCountsAsLoadedWithoutTexture) {
    FakeDecoder decoder;
    OQTImageLoader loader(decoder.function());
    loader.add("seq/broken.png");
    ASSERT_TRUE(loader.waitIdle(kIdle));
    EXPECT_TRUE(loader.isLoaded("seq/broken.png"));
    EXPECT_EQ(loader.getFrameWithPath("seq/broken.png", nullptr), nullptr);
}

TEST(OQTImageLoaderTest, StopEndsAfterTheCurrentDecodeAndDropsTheQueue) {
    FakeDecoder decoder;
    const auto paths = framePaths(5);
    decoder.heldPath = paths[0];
    OQTImageLoader loader(decoder.function());
    for (const auto& p : paths) loader.add(p);
    decoder.entered.wait();
    loader.requestStop();
    decoder.release.open();
    EXPECT_TRUE(returnsInTime([&] { loader.stop(); }));
    EXPECT_EQ(loader.getState(), OQTImageLoader::STATE_STOPPED);
    EXPECT_EQ(decoder.decodes(), 1u);
    EXPECT_EQ(loader.queuedCount(), 0u);
    // A stopped loader refuses new work instead of queueing it forever.
    loader.add("seq/late.png");
    EXPECT_EQ(loader.queuedCount(), 0u);
    EXPECT_FALSE(loader.isLoaded("seq/late.png"));
    EXPECT_TRUE(returnsInTime([&] { loader.stop(); }));  // a second stop is harmless
}

TEST(OQTImageLoaderTest, DestructionJoinsIdleAndBusyLoaders) {
    FakeDecoder idle;
    EXPECT_TRUE(returnsInTime([&] { OQTImageLoader loader(idle.function()); }));

    FakeDecoder busy;
    const auto paths = framePaths(4);
    busy.heldPath = paths[0];
    auto loader = std::make_unique<OQTImageLoader>(busy.function());
    for (const auto& p : paths) loader->add(p);
    busy.entered.wait();
    auto destroyed = std::async(std::launch::async, [&] { loader.reset(); });
    // The destructor waits for the decode in progress, and only for that one.
    busy.release.open();
    EXPECT_EQ(destroyed.wait_for(kIdle), std::future_status::ready);
}

TEST(OQTImageLoaderTest, RemoveDropsQueuedPathsAndResultsOfRunningDecodes) {
    FakeDecoder decoder;
    const auto paths = framePaths(3);
    decoder.heldPath = paths[0];
    OQTImageLoader loader(decoder.function());
    for (const auto& p : paths) loader.add(p);
    decoder.entered.wait();
    loader.remove(paths[0]);  // decoding right now
    loader.remove(paths[1]);  // still queued
    decoder.release.open();
    ASSERT_TRUE(loader.waitIdle(kIdle));
    EXPECT_FALSE(loader.isLoaded(paths[0]));
    EXPECT_FALSE(loader.isLoaded(paths[1]));
    EXPECT_TRUE(loader.isLoaded(paths[2]));
    EXPECT_EQ(loader.heldCount(), 1u);
    EXPECT_EQ(decoder.order(), (std::vector<std::string>{paths[0], paths[2]}));
    // Added again after removal, a path is decoded again.
    loader.add(paths[1]);
    ASSERT_TRUE(loader.waitIdle(kIdle));
    EXPECT_TRUE(loader.isLoaded(paths[1]));
}

namespace {

// Drives a player: waits for the loader before every call so that each call
// sees the frames it queued decoded.
struct Player {
    FakeDecoder decoder;
    OQTImageProcessor processor{decoder.function()};
    explicit Player(int frames, uint64_t window = OQTImageProcessor::kDefaultPreloadWindow) {
        processor.setPreloadWindow(window);
        processor.init(framePaths(frames));
    }
    uint64_t frame(float fps, double time) {
        EXPECT_TRUE(processor.getLoader().waitIdle(kIdle));
        processor.getFrame(nullptr, fps, time);
        return processor.getCurFrameIndex();
    }
};

struct LoopCase {
    const char* name;
    int frames;
    float fps;
    int32_t refreshInterval;
    std::vector<double> times;
    std::vector<uint64_t> shown;  // frame index after each call
    bool frameEnd;
};

class OQTLoopTest : public ::testing::TestWithParam<LoopCase> {};

}  // namespace

TEST_P(OQTLoopTest, FrameSequence) {
    const LoopCase& c = GetParam();
    Player player(c.frames);
    if (c.refreshInterval > 1) player.processor.setRefreshInterval(c.refreshInterval);
    std::vector<uint64_t> shown;
    for (double t : c.times) shown.push_back(player.frame(c.fps, t));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(player.processor.isFrameEnd(), c.frameEnd);
}

INSTANTIATE_TEST_SUITE_P(
    OQTLoop, OQTLoopTest,
    ::testing::Values(
        // Rate 0: one frame per call, wrapping after the last.
        LoopCase{"NoRateOneFramePerCall", 4, 0.f, 1, {0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 0, 1}, true},
        // Rate 0 with refresh interval 3: the frame moves on every third call.
        LoopCase{"RefreshEveryThirdCall", 5, 0.f, 3, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1, 2}, false},
        // Calls at exactly the sequence's rate show every frame once (the
        // frame shown is the one reached by the previous call).
        LoopCase{"CallsAtTheSequenceRate", 10, 30.f, 1,
                 {0, 1 / 30.0, 2 / 30.0, 3 / 30.0, 4 / 30.0, 5 / 30.0}, {0, 0, 1, 2, 3, 4}, false},
        // Calls at half the rate skip every other frame.
        LoopCase{"CallsAtHalfTheRate", 10, 30.f, 1, {0, 2 / 30.0, 4 / 30.0, 6 / 30.0}, {0, 0, 2, 4}, false},
        // Time 0 with a rate restarts the loop at frame 0.
        LoopCase{"TimeZeroRestarts", 10, 10.f, 1, {0.1, 0.2, 0.3, 0.4, 0.0, 0.1, 0.2}, {0, 0, 1, 2, 0, 0, 1},
                 false},
        // A long stall jumps ahead and wraps.
        LoopCase{"StallWraps", 4, 10.f, 1, {0.1, 0.2, 0.7, 0.8}, {0, 0, 1, 2}, true}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

TEST(OQTImageProcessorTest, KeepsShowingTheLastFrameUntilTheNextIsDecoded) {
    FakeDecoder decoder;
    const auto paths = framePaths(3);
    decoder.heldPath = paths[1];
    OQTImageProcessor processor(decoder.function());
    processor.init(paths);
    // Frame 0 is decoded; frame 1 is held in the decoder.
    decoder.entered.wait();
    processor.getFrame(nullptr, 0.f, 0);
    EXPECT_EQ(processor.getCurFrameIndex(), 0u);
    processor.getFrame(nullptr, 0.f, 0);
    EXPECT_EQ(processor.getCurFrameIndex(), 1u);  // the position waits at frame 1
    EXPECT_EQ(processor.getNextFrameSeq(), 1u);
    decoder.release.open();
    ASSERT_TRUE(processor.getLoader().waitIdle(kIdle));
    processor.getFrame(nullptr, 0.f, 0);
    EXPECT_EQ(processor.getCurFrameIndex(), 1u);
    EXPECT_EQ(processor.getNextFrameSeq(), 2u);
}

TEST(OQTImageProcessorTest, DecodedFramesStayWithinThePreloadWindow) {
    constexpr int kFrames = 100;
    constexpr uint64_t kWindow = 10;
    Player player(kFrames, kWindow);
    size_t most = 0;
    for (int call = 0; call < 2 * kFrames + 17; ++call) {
        player.frame(0.f, 0);
        most = std::max(most, player.processor.getLoader().heldCount());
    }
    // The window plus the frame on screen, however long the sequence.
    EXPECT_LE(most, kWindow + 1);
    EXPECT_GE(most, kWindow);
    // Frames given back were decoded again when the loop came round.
    EXPECT_GT(player.decoder.decodes(), static_cast<size_t>(2 * kFrames));
}

TEST(OQTImageProcessorTest, ShortSequencesStayDecodedAcrossLoops) {
    Player player(4);
    EXPECT_EQ(player.processor.getPreloadWindow(), 4u);
    for (int call = 0; call < 12; ++call) player.frame(0.f, 0);
    EXPECT_EQ(player.processor.getLoader().heldCount(), 4u);
    EXPECT_EQ(player.decoder.decodes(), 4u);
}

TEST(OQTImageProcessorTest, NothingBeforeInitAndInitOnlyOnce) {
    FakeDecoder decoder;
    OQTImageProcessor processor(decoder.function());
    EXPECT_EQ(processor.getFrame(nullptr, 0.f, 0), nullptr);
    EXPECT_EQ(processor.getNextFrameSeq(), 0u);
    processor.init(framePaths(3), 30);
    processor.init(framePaths(8));
    EXPECT_EQ(processor.getTotalCount(), 30u);
    ASSERT_TRUE(processor.getLoader().waitIdle(kIdle));
    EXPECT_EQ(decoder.decodes(), 3u);
}

TEST(OQTImageProcessorTest, DestructionWhileDecodingDoesNotHang) {
    FakeDecoder decoder;
    const auto paths = framePaths(20);
    decoder.heldPath = paths[0];
    auto processor = std::make_unique<OQTImageProcessor>(decoder.function());
    processor->init(paths);
    decoder.entered.wait();
    auto destroyed = std::async(std::launch::async, [&] { processor.reset(); });
    decoder.release.open();
    EXPECT_EQ(destroyed.wait_for(kIdle), std::future_status::ready);
}

}  // namespace VQE
