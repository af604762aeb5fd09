// Lock order between the frame path and the life-cycle calls of a directly
// used effect manager.  A frame that builds its chain holds the render
// manager's chain lock while it reports the switch back to the effect manager
// (which takes the process mutex); release and cleanCache must never take the
// two the other way round, or a release on one thread can deadlock against a
// frame on another.
//
// The frame and the control calls run on two threads that take turns (the GL
// context moves with the turn), so the test itself has no data race; under
// ThreadSanitizer an inverted order shows as a lock-order-inversion report
// even though the turns never overlap.

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "platform/gl/testing/ImageCompare.h"

namespace {

using em_test::noFinder;

std::string pkg(const std::string& name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/base/tests/data/render_pkg/" + name;
}

// Hands one turn at a time to one of two threads.
class Turns {
public:
    void waitFor(int who) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return m_turn == who; });
    }
    void pass(int to) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_turn = to;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_turn = -1;
};

class GlEffectManagerLockOrder : public em_test::GlEffectManagerFixture {
protected:
    GlEffectManagerLockOrder() { withSide = true; }
};

TEST_F(GlEffectManagerLockOrder, ReleaseReinitAndCleanCacheBetweenFramesOnAnotherThread) {
    constexpr int kFrame = 0;
    constexpr int kControl = 1;
    constexpr int kDone = 2;
    constexpr int kRounds = 6;
    platform::GLContext* context = m_context.get();
    ASSERT_TRUE(platform::GLContext::setCurrent(nullptr));

    // What the control thread does between two frames, in turn.
    const std::vector<std::function<int()>> controls = {
        [&] { return manager->release(); },
        [&] { return manager->init(nullptr, &noFinder, "gl", nullptr); },
        [&] { return manager->cleanCache(); },
    };

    Turns turns;
    std::vector<int> frameResults;
    std::vector<int> controlResults;
    std::thread frames([&] {
        for (int round = 0; round < kRounds; ++round) {
            turns.waitFor(kFrame);
            platform::GLContext::setCurrent(context);
            // A new effect every round: the next frame rebuilds the chain and
            // reports the switch from inside the chain lock.
            if (VQE::RenderManager* render = manager->renderManager())
                render->setEffect(pkg(round % 2 ? "filter_effect" : "two_tints"), 0, round + 1, false, "", nullptr);
            frameResults.push_back(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, round * 0.04));
            frameResults.push_back(
                manager->processTexture(src.texture, nullptr, dst.texture, nullptr, round * 0.04 + 0.02));
            platform::GLContext::setCurrent(nullptr);
            turns.pass(kControl);
        }
    });
    std::thread control([&] {
        for (int round = 0; round < kRounds; ++round) {
            turns.waitFor(kControl);
            platform::GLContext::setCurrent(context);
            controlResults.push_back(controls[static_cast<size_t>(round) % controls.size()]());
            platform::GLContext::setCurrent(nullptr);
            turns.pass(round + 1 < kRounds ? kFrame : kDone);
        }
    });
    turns.pass(kFrame);
    frames.join();
    control.join();
    ASSERT_TRUE(platform::GLContext::setCurrent(context));

    EXPECT_EQ(frameResults, std::vector<int>(2 * kRounds, 0));
    EXPECT_EQ(controlResults, std::vector<int>(kRounds, 0));
    // The instance still draws after the last re-init and cache clean.
    ASSERT_EQ(manager->renderManager()->setEffect(pkg("two_tints"), 0, 99, false, "", nullptr), 1);
    ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 1.0), 0);
    ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 1.04), 0);
    auto r = platform::testing::compareRgba(output(), chain_test::tinted(input, VRC::Vec4(0.5f, 0.5f, 1.f, 1.f)), W,
                                            H, 2, "em_lock_order_after");
    EXPECT_TRUE(r.match) << "max diff " << r.maxDiff << "; " << r.actualPath;
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
