#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/face/src/HeadPoseEstimate.h"
#include "vision/modules/face/src/MoveDetectHandler.h"

namespace vorpa {
namespace face {
namespace {

// A 68-point face: nose top 27 at (50, 40), chin 8 at (50, 140) (length
// 100), brows 21 and 22 `brow` above the nose top, outer lips 51/57 20
// apart, inner lips 62/66 `mouth` x 20 apart.
std::vector<cv::Point2f> Face68(float mouth = 0.1f, float brow = 20.0f) {
    std::vector<cv::Point2f> p(68, cv::Point2f(50, 80));
    p[27] = cv::Point2f(50, 40);
    p[8] = cv::Point2f(50, 140);
    p[21] = cv::Point2f(50, 40 - brow);
    p[22] = cv::Point2f(50, 40 - brow);
    p[51] = cv::Point2f(50, 110);
    p[57] = cv::Point2f(50, 130);
    p[62] = cv::Point2f(50, 120 - 10 * mouth);
    p[66] = cv::Point2f(50, 120 + 10 * mouth);
    return p;
}

struct Frame {
    float pitch = 0, yaw = 0, mouth = 0.1f, brow = 20.0f;
    bool eye1 = false, eye2 = false, pout = false;
    int orientation = 0;
};

std::vector<bool> Step(MoveDetectHandler& h, const Frame& f) {
    std::vector<bool> flags;
    bool e1 = f.eye1, e2 = f.eye2, pout = f.pout;
    h.MoveDetect(Face68(f.mouth, f.brow), cv::Vec3d(f.pitch, f.yaw, 0), e1, e2, pout, flags, f.orientation);
    EXPECT_EQ(flags.size(), 8u);
    return flags;
}

unsigned Bits(const std::vector<bool>& flags) {
    unsigned b = 0;
    for (size_t k = 0; k < flags.size(); ++k) b |= flags[k] ? 1u << k : 0u;
    return b;
}

TEST(FaceMoveDetectTest, TheTenthCallIsTheFirstToReport) {
    MoveDetectHandler h;
    Frame f;
    f.pout = true;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Bits(Step(h, f)), 0u) << i;
    EXPECT_EQ(Bits(Step(h, f)), 1u << 5);
    // A new orientation restarts the windows.
    f.orientation = 1;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Bits(Step(h, f)), 0u) << i;
    EXPECT_EQ(Bits(Step(h, f)), 1u << 5);
}

TEST(FaceMoveDetectTest, HeadTurnSetsBitZeroAndClearsBlinkAndBrows) {
    MoveDetectHandler h;
    Frame f;
    for (int i = 0; i < 9; ++i) Step(h, f);
    f.yaw = 18;  // range 18 over the window
    f.eye1 = true;
    const unsigned b = Bits(Step(h, f));
    EXPECT_TRUE(b & 1u);
    EXPECT_FALSE(b & (1u << 3));
    EXPECT_FALSE(b & (1u << 4));
    EXPECT_TRUE(b & (1u << 6));  // the eye flag itself stays
    MoveDetectHandler nod;
    Frame g;
    for (int i = 0; i < 9; ++i) Step(nod, g);
    g.pitch = 17.9f;
    EXPECT_EQ(Bits(Step(nod, g)) & 3u, 0u);
}

TEST(FaceMoveDetectTest, BlinkDebounce) {
    // Rows: eye-closed sequence and the blink bits expected on each frame
    // after the warm-up (head steady).
    struct Case {
        const char* name;
        std::vector<int> closed;
        std::vector<int> blink;
    } cases[] = {
        {"one frame", {0, 0, 0, 1, 0}, {0, 0, 0, 1, 0}},
        {"three frames", {0, 0, 0, 1, 1, 1, 0}, {0, 0, 0, 1, 1, 1, 0}},
        {"long closure", {0, 0, 0, 1, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1, 0, 0}},
        {"again right after", {0, 0, 0, 1, 0, 1, 0}, {0, 0, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveDetectHandler h;
        Frame f;
        for (int i = 0; i < 9; ++i) Step(h, f);
        for (size_t i = 0; i < c.closed.size(); ++i) {
            f.eye2 = c.closed[i] != 0;
            const std::vector<bool> flags = Step(h, f);
            EXPECT_EQ(flags[3], c.blink[i] != 0) << "frame " << i;
            EXPECT_EQ(flags[7], c.closed[i] != 0);
        }
    }
    // Once the history is full, a head that is not steady (yaw range 5)
    // reports no blink.
    MoveDetectHandler h;
    Frame f;
    for (int i = 0; i < 12; ++i) {
        f.yaw = (i % 2) * 5.0f;
        Step(h, f);
    }
    f.eye1 = true;
    const std::vector<bool> flags = Step(h, f);
    EXPECT_FALSE(flags[3]);
    EXPECT_FALSE(flags[0]);
}

TEST(FaceMoveDetectTest, MouthHysteresis) {
    // Fresh handler: threshold 0.44; after open 0.418; after closed 0.462.
    MoveDetectHandler h;
    Frame f;
    f.mouth = 0.4375f;
    for (int i = 0; i < 9; ++i) Step(h, f);
    EXPECT_FALSE(Step(h, f)[2]);  // below 0.44: closed from now on
    f.mouth = 0.45f;
    EXPECT_FALSE(Step(h, f)[2]);  // above 0.44 but below 0.462
    f.mouth = 0.47f;
    EXPECT_TRUE(Step(h, f)[2]);
    f.mouth = 0.425f;
    EXPECT_TRUE(Step(h, f)[2]);  // still above 0.418
    f.mouth = 0.41f;
    EXPECT_FALSE(Step(h, f)[2]);
}

TEST(FaceMoveDetectTest, CoincidingLandmarksGiveNoNaN) {
    // Lips of no height (an open inner mouth over them) and a face of no
    // length, each at the start: the flags that follow are those of a handler
    // that never saw them.
    auto run = [](bool degenerate) {
        MoveDetectHandler h;
        std::vector<bool> e;
        bool e1 = false, e2 = false, pout = false;
        if (degenerate) {
            std::vector<cv::Point2f> lips = Face68(0.5f);
            lips[57] = lips[51];
            h.MoveDetect(lips, cv::Vec3d(0, 0, 0), e1, e2, pout, e, 0);
            EXPECT_FALSE(e[2]);
            h.MoveDetect(std::vector<cv::Point2f>(68, cv::Point2f(5, 5)), cv::Vec3d(0, 0, 0), e1, e2, pout, e, 0);
            EXPECT_EQ(Bits(e), 0u);
        }
        std::vector<unsigned> bits;
        Frame f;
        for (int i = 0; i < 16; ++i) {
            f.mouth = i < 12 ? 0.1f : 0.6f;
            f.brow = 20.0f + (i >= 8 && i < 12 ? (i - 7) * 1.0f : 0.0f);
            bits.push_back(Bits(Step(h, f)));
        }
        return bits;
    };
    const std::vector<unsigned> plain = run(false), after = run(true);
    // The mouth opens on the last frames and the brows rise: both reported.
    EXPECT_TRUE(plain.back() & (1u << 2));
    bool rose = false;
    for (unsigned b : plain) rose = rose || (b & (1u << 4));
    EXPECT_TRUE(rose);
    EXPECT_EQ(after.back() & (1u << 2), plain.back() & (1u << 2));
    bool rose_after = false;
    for (unsigned b : after) rose_after = rose_after || (b & (1u << 4));
    EXPECT_TRUE(rose_after);
}

TEST(FaceMoveDetectTest, BrowsRiseOnlyWithAStillHead) {
    // Brow heights rising steadily by more than 0.017 over the newest values.
    for (float yaw_jitter : {0.0f, 5.0f}) {
        MoveDetectHandler h;
        Frame f;
        std::vector<bool> last;
        for (int i = 0; i < 10; ++i) {
            f.brow = 20.0f + (i >= 5 ? (i - 4) * 1.0f : 0.0f);
            f.yaw = (i == 9) ? yaw_jitter : 0.0f;
            last = Step(h, f);
        }
        EXPECT_EQ(last[4], yaw_jitter == 0.0f) << yaw_jitter;
    }
    std::deque<float> q = {0, 0, 0, 0, 0, 0.01f, 0.01f, 0.02f, 0.02f};
    EXPECT_TRUE(MoveDetectHandler::isSpeedUp(q, 4));
    q[6] = -1;  // a dip in the first span answers false at once
    EXPECT_FALSE(MoveDetectHandler::isSpeedUp(q, 4));
    EXPECT_FALSE(MoveDetectHandler::isSpeedUp({0, 1, 2, 3, 4}, 4));  // too short
}

TEST(FaceMoveDetectTest, ProjectGivesTheSubsetAndNoPose) {
    std::vector<cv::Point2f> pts(106, cv::Point2f(1, 2)), out(5);
    EXPECT_EQ(HeadPoseEstimate::projectFrom3dMean_pnp(pts, out, 0, 0), cv::Vec3f(0, 0, 0));
    EXPECT_EQ(out.size(), 68u);
    pts.resize(80);
    EXPECT_EQ(HeadPoseEstimate::projectFrom3dMean_pnp(pts, out, 0, 0), cv::Vec3f(0, 0, 0));
    EXPECT_TRUE(out.empty());
}


// The handlers' windows: oldest first, a full window drops its oldest value,
// and the speed-up test reads one as it reads a queue.
TEST(FaceSlidingWindowTest, OldestFirstAndAFullWindowDropsItsOldest) {
    SlidingWindow<float> w(3);
    EXPECT_TRUE(w.empty());
    w.pop_front();  // nothing to drop
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) w.push_back(v);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0], 2.0f);
    EXPECT_EQ(w[2], 4.0f);
    w.pop_front();
    w.push_back(5.0f);
    EXPECT_EQ(w[0], 3.0f);
    EXPECT_EQ(w[2], 5.0f);
    w.clear();
    EXPECT_EQ(w.size(), 0u);

    SlidingWindow<float> rising(9);
    for (float v : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.01f, 0.01f, 0.02f, 0.02f}) rising.push_back(v);
    EXPECT_TRUE(MoveDetectHandler::isSpeedUp(rising, 4));
    SlidingWindow<bool> flags(2);
    flags.push_back(true);
    flags.push_back(false);
    flags.push_back(true);
    EXPECT_FALSE(flags[0]);
    EXPECT_TRUE(flags[1]);
}

}  // namespace
}  // namespace face
}  // namespace vorpa
