#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Base/ImageProcessor.h"
#include "effect/Features/Base/TextureProcessor.h"
#include "effect/base/ImageLoadingTask.h"
#include "effect/base/ImageManager.h"
#include "effect/effect_framework/res/tests/AssetTestSupport.h"
#include "render_core/core/SharePtr.h"

namespace VQE {
namespace {

std::vector<std::string> framePaths(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("/pkg/seq/f" + std::to_string(i) + ".png");
    return out;
}

// A player whose events are recorded by its callback.
struct Recorded {
    VRC::SharePtr<ImageProcessor> player{new ImageProcessor()};
    std::vector<int> events;
    explicit Recorded(int frames, float fps = 30.f) {
        player->setAnimEventCallback([this](const char*, const char*, const char*, VQS::VQE_ANIMATION_EVENT_CODE c) {
            events.push_back(c);
            return true;
        });
        player->initialize(framePaths(frames), fps, nullptr);
    }
};

TEST(ImageProcessorTest, PlayRangeArithmetic) {
    struct Case {
        int from, to;
        bool reverse;
        int start, end, length;
        std::vector<int> shown;  // real indices at positions 0, 1, 2, ...
    };
    const std::vector<Case> cases = {
        {0, 9, false, 0, 9, 10, {0, 1, 2, 9, 0}},       // positions 0,1,2,9,10
        {8, 2, false, 8, 2, 5, {8, 9, 0, 1, 2, 8}},      // wraps past the last frame
        {2, 8, true, 2, 8, 5, {2, 1, 0, 9, 8, 2}},       // backwards over the wrap
        {-3, 12, false, 0, 2, 3, {0, 1, 2, 0}},          // negatives clamp, large wraps
        {4, 4, false, 4, 4, 1, {4, 4}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        Recorded r(10);
        r.player->playFromTo(c.from, c.to, 1, c.reverse);
        EXPECT_EQ(r.player->getRangeStart(), c.start);
        EXPECT_EQ(r.player->getRangeEnd(), c.end);
        EXPECT_EQ(r.player->getRangeLength(), c.length);
        if (i == 0) {
            const double positions[] = {0, 1, 2, 9, 10};
            for (size_t k = 0; k < c.shown.size(); ++k) EXPECT_EQ(r.player->getRealIndex(positions[k]), c.shown[k]);
        } else {
            for (size_t k = 0; k < c.shown.size(); ++k)
                EXPECT_EQ(r.player->getRealIndex(static_cast<double>(k)), c.shown[k]) << k;
        }
    }
}

TEST(ImageProcessorTest, RealIndexOfFractionalPositions) {
    Recorded r(10);
    r.player->playFromTo(0, 9, 1, false);
    EXPECT_EQ(r.player->getRealIndex(9.7), 9);
    r.player->playFromTo(0, 9, 1, true);
    EXPECT_EQ(r.player->getRealIndex(1.2), 9);  // remainder -1 plus 10
}

TEST(ImageProcessorTest, FractionalLoopsEndOnTheLastFrameOfTheLastPass) {
    Recorded r(10, 0.f);  // one frame per step
    r.player->setPlay(2.5f);
    EXPECT_EQ(r.player->getLoopCount(), 2);
    EXPECT_DOUBLE_EQ(r.player->getLastLoopFraction(), 5.0);
    EXPECT_FALSE(r.player->isInfiniteLoop());
    double t = 0;
    int steps = 0;
    while (!r.player->animationEnd() && steps < 100) {
        t += 1;
        r.player->stepTo(t);
        ++steps;
    }
    ASSERT_TRUE(r.player->animationEnd());
    EXPECT_EQ(steps, 25);  // two passes of 10 and 5 frames of the third
    EXPECT_EQ(r.player->getRealIndex(r.player->getPosition()), 4);
    EXPECT_EQ(r.player->getLoopsDone(), 2);
    EXPECT_FALSE(r.player->isPlaying());
    EXPECT_FALSE(r.player->isAppear());  // hidden at the end by default
    EXPECT_EQ(r.events, (std::vector<int>{VQS::VQE_ANIMATION_START, VQS::VQE_ANIMATION_END}));
    // Further steps change nothing and emit nothing.
    r.player->stepTo(t + 1);
    EXPECT_EQ(r.events.size(), 2u);
}

TEST(ImageProcessorTest, EndlessPlayReportsEveryWrap) {
    Recorded r(4, 0.f);  // fps 0: one frame per step
    r.player->setPlay(0);
    EXPECT_TRUE(r.player->isInfiniteLoop());
    std::vector<int> shown;
    for (int i = 0; i < 9; ++i) {
        r.player->stepTo(i);
        shown.push_back(r.player->getRealIndex(r.player->getPosition()));
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 0, 1, 2, 3, 0, 1}));
    int loopEnds = 0;
    for (int e : r.events) loopEnds += e == VQS::VQE_ANIMATION_LOOP_END;
    EXPECT_EQ(loopEnds, 2);
    EXPECT_EQ(r.events.front(), VQS::VQE_ANIMATION_START);
}

TEST(ImageProcessorTest, SteppingGates) {
    struct Case {
        const char* name;
        bool tickByVisibility;
        bool fetch;
        uint32_t pause;
        double expectedPosition;
    };
    const Case cases[] = {
        {"plain", false, false, 0, 3},
        {"visibility_never_fetched", true, false, 0, 0},
        {"visibility_fetched", true, true, 0, 3},
        {"paused", false, false, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorded r(10, 0.f);
        r.player->setPlay(1);
        r.player->setTickByVisibility(c.tickByVisibility);
        if (c.pause) r.player->setPause(c.pause);
        for (int i = 1; i <= 3; ++i) {
            if (c.fetch) r.player->getFrame(false);  // no image cache: null, but counts as fetched
            r.player->stepTo(i);
        }
        EXPECT_DOUBLE_EQ(r.player->getPosition(), c.expectedPosition);
    }
}

TEST(ImageProcessorTest, PauseReasonsAreBits) {
    Recorded r(10, 0.f);
    r.player->setPlay(1);
    r.player->setPause(1 | 4);
    r.player->setResume(1);
    r.player->stepTo(1);
    EXPECT_DOUBLE_EQ(r.player->getPosition(), 0);
    r.player->setResume(4);
    r.player->stepTo(2);
    EXPECT_DOUBLE_EQ(r.player->getPosition(), 1);
}

TEST(ImageProcessorTest, DurationStretchesOnlyInStretchMode) {
    Recorded a(50, 30.f);
    a.player->setDuration(2);
    EXPECT_FLOAT_EQ(a.player->getFps(), 30.f);
    a.player->setStretchMode(PROCESSOR_STRETCH_DURATION);
    a.player->setDuration(2);
    EXPECT_FLOAT_EQ(a.player->getFps(), 25.f);
    EXPECT_EQ(a.player->getLoopCount(), 1);
    a.player->setDuration(0);
    EXPECT_FLOAT_EQ(a.player->getFps(), 25.f);
}

TEST(ImageProcessorTest, ErrorMarginFollowsFpsUntilFixed) {
    Recorded r(10, 60.f);
    EXPECT_FLOAT_EQ(r.player->getPreloadErrMargin(), 3.f);
    r.player->setFps(15.f);
    EXPECT_FLOAT_EQ(r.player->getPreloadErrMargin(), 0.75f);
    r.player->setPreloadErrMargin(2.f);
    r.player->setFps(60.f);
    EXPECT_FLOAT_EQ(r.player->getPreloadErrMargin(), 2.f);
    r.player->setPreloadErrMargin(-1.f);  // ignored
    EXPECT_FLOAT_EQ(r.player->getPreloadErrMargin(), 2.f);
}

TEST(ImageProcessorTest, PreloadErrorDistances) {
    Recorded r(10);
    r.player->playFromTo(0, 9, 1, false);
    EXPECT_DOUBLE_EQ(r.player->getPreloadIndexError(3, 3.0), 0);
    EXPECT_DOUBLE_EQ(r.player->getPreloadIndexError(4, 3.0), 1);
    EXPECT_DOUBLE_EQ(r.player->getPreloadIndexError(0, 9.5), 0.5);  // across the wrap
    EXPECT_DOUBLE_EQ(r.player->getPreloadIndexError(2, 13.0), 1);   // position of a later pass
    r.player->playFromTo(8, 2, 1, false);  // range 8, 9, 0, 1, 2
    EXPECT_DOUBLE_EQ(r.player->getPreloadIndexError(5, 0.0), 10000);  // outside the range
}

// Decodes are held so that the preload window can be seen with tasks in
// flight; every decode fails once released, which the player tolerates.
class PreloadTest : public ::testing::Test {
protected:
    PreloadTest()
        : manager([this](const std::string&, bool) {
              gate.wait();
              return VRC::SharePtr<VRC::Image>();
          }) {}
    ~PreloadTest() override {
        gate.open();
        manager.waitForIdle();
    }
    assettest::Latch gate;
    ImageManager manager;
};

TEST_F(PreloadTest, WindowMovesAndCancelsWhatFellOut) {
    VRC::SharePtr<ImageProcessor> player(new ImageProcessor());
    player->setPreloadCount(3);
    player->initialize(framePaths(10), 0.f, &manager);
    player->setPlay(0);
    EXPECT_EQ(player->getPreloadIndices(), (std::vector<int32_t>{0, 1, 2}));
    auto first = player->getPreloadTask(0);
    auto second = player->getPreloadTask(1);
    ASSERT_TRUE(first && second);

    player->stepTo(1);  // position 1, window 2..4 (step 1 ahead)
    EXPECT_EQ(player->getPreloadIndices(), (std::vector<int32_t>{1, 2, 3, 4}));  // 1 is shown now
    EXPECT_TRUE(first->isCancelled());
    EXPECT_FALSE(second->isCancelled());

    player->stepTo(2);
    EXPECT_TRUE(second->isCancelled());
    EXPECT_EQ(player->getPreloadIndices(), (std::vector<int32_t>{2, 3, 4, 5}));
}

TEST_F(PreloadTest, FinitePlayClampsTheWindowToTheLastFrame) {
    VRC::SharePtr<ImageProcessor> player(new ImageProcessor());
    player->setPreloadCount(4);
    player->initialize(framePaths(10), 0.f, &manager);
    player->setPlay(1.5f);  // one pass and frames 0..4 of the second
    for (int t = 1; t <= 10; ++t) player->stepTo(t);
    EXPECT_EQ(player->getLoopsDone(), 1);
    player->gotoFrame(3);
    // 3, 4, then 5 and 6 lie beyond the end of play: clamped to frame 4.
    EXPECT_EQ(player->getPreloadIndices(), (std::vector<int32_t>{3, 4}));
}

TEST_F(PreloadTest, NewPathsDropEveryOldTask) {
    VRC::SharePtr<ImageProcessor> player(new ImageProcessor());
    player->setPreloadCount(2);
    player->initialize(framePaths(10), 0.f, &manager);
    auto old = player->getPreloadTask(0);
    ASSERT_TRUE(old);
    player->updateImagePaths({"/pkg/other/a.png", "/pkg/other/b.png"});
    EXPECT_TRUE(old->isCancelled());
    ASSERT_TRUE(player->getPreloadTask(0));
    EXPECT_EQ(player->getPreloadTask(0)->getPaths().front(), "/pkg/other/a.png");
}

TEST(TextureProcessorTest, ShowsOnlyWhilePlaying) {
    VRC::SharePtr<TextureProcessor> player(new TextureProcessor());
    std::vector<int> events;
    player->setAnimEventCallback([&](const char*, const char*, const char*, VQS::VQE_ANIMATION_EVENT_CODE c) {
        events.push_back(c);
        return true;
    });
    EXPECT_EQ(player->getFrame(false), nullptr);  // not initialised
    player->initialize("key", nullptr);
    EXPECT_FALSE(player->isAppear());
    player->setPlay(1);
    EXPECT_TRUE(player->isAppear());
    EXPECT_EQ(events, std::vector<int>{VQS::VQE_ANIMATION_START});
    EXPECT_EQ(player->getFrame(false), nullptr);  // no effect manager, no cache
    player->setResultKey("other");
    EXPECT_EQ(player->getResultKey(), "other");
    player->setReset();
    EXPECT_FALSE(player->isAppear());
    EXPECT_FALSE(player->isPlaying());
}

}  // namespace
}  // namespace VQE
