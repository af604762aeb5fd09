// Quads of the sticker placements against rows computed by hand, the 108/109
// screen pair, the hand turn by frame orientation, and the guards that keep
// a part undrawn instead of dividing by zero or reading past the points.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/Features/Base/2DBase/StickerUtil/DetectPointAlgorithmUtil.h"
#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DRecords.h"

using namespace VQE;

namespace {

constexpr float W = 720.f, H = 1280.f;

vqe_detect_point_st pt(int index, float x, float y) {
    vqe_detect_point_st p;
    p.index = index;
    p.x = x;
    p.y = y;
    return p;
}

void expectQuad(const StickerQuad& q, const float (&e)[8], const char* what) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q[i].x, e[2 * i], 1e-4f) << what << " corner " << i;
        EXPECT_NEAR(q[i].y, e[2 * i + 1], 1e-4f) << what << " corner " << i;
    }
}

// A 64 x 32 face part whose left-middle pixel sits on landmark 43 and whose
// scale pair spans its width, over landmarks 43 and 46.
vqe_2dsticker_object_st facePart(int positionType = 0) {
    vqe_2dsticker_object_st p;
    p.name = "face";
    p.width = 64;
    p.height = 32;
    p.positionType = positionType;
    p.positionRelationType = 1;
    p.positionX = {pt(43, 0, 16)};
    p.xPointA = {pt(43, 0, 16)};
    p.xPointB = {pt(46, 64, 16)};
    return p;
}

std::vector<VRC::Vec2> faceLandmarks() {
    std::vector<VRC::Vec2> points(106, VRC::Vec2(360.f, 640.f));
    points[43] = VRC::Vec2(300.f, 400.f);
    points[46] = VRC::Vec2(400.f, 400.f);
    return points;
}

}  // namespace

TEST(StickerPlacement, ScreenRows) {
    struct Row {
        const char* what;
        vqe_detect_point_st a, b;
        bool special;
        float expected[8];
    } rows[] = {
        // pw = 720 part pixels across the screen; the part's pixel (-310, -640) is the top-left corner.
        {"across", pt(106, -310, -640), pt(107, 410, -640), true,
         {-0.138889f, 0.f, 0.138889f, 0.f, -0.138889f, 0.078125f, 0.138889f, 0.078125f}},
        // Same x: the height is the pair's vertical distance.
        {"vertical", pt(106, 0, 0), pt(107, 0, -1280), true, {-1.f, -1.f, -0.722222f, -1.f, -1.f, -0.921875f, -0.722222f, -0.921875f}},
        // 108/109 measure the vertical offset from the bottom: fy = -1 - fy (-0.25 becomes -0.75).
        {"bottom pair", pt(108, -310, 320), pt(109, 410, 320), true,
         {-0.138889f, -2.5f, 0.138889f, -2.5f, -0.138889f, -2.421875f, 0.138889f, -2.421875f}},
        {"bottom pair reversed", pt(109, -310, 320), pt(108, 410, 320), true,
         {-0.138889f, -2.5f, 0.138889f, -2.5f, -0.138889f, -2.421875f, 0.138889f, -2.421875f}},
        {"pair switch off", pt(108, -310, 320), pt(109, 410, 320), false,
         {-0.138889f, -1.5f, 0.138889f, -1.5f, -0.138889f, -1.421875f, 0.138889f, -1.421875f}},
        {"other pair", pt(106, -310, 320), pt(109, 410, 320), true,
         {-0.138889f, -1.5f, 0.138889f, -1.5f, -0.138889f, -1.421875f, 0.138889f, -1.421875f}},
    };
    for (const Row& r : rows) {
        StickerQuad q;
        ASSERT_TRUE(DetectPointAlgorithmUtil::calculateGroundSticker(r.a, r.b, 100.f, 50.f, H / W, q, r.special))
            << r.what;
        expectQuad(q, r.expected, r.what);
    }
    StickerQuad plain, special;
    ASSERT_TRUE(DetectPointAlgorithmUtil::calculateGroundSticker(pt(106, 0, -320), pt(107, 720, -320), 10, 10, H / W,
                                                                 plain, true));
    ASSERT_TRUE(DetectPointAlgorithmUtil::calculateGroundSticker(pt(108, 0, -320), pt(109, 720, -320), 10, 10, H / W,
                                                                 special, true));
    // fy = 0.25 for the plain pair, -1.25 for 108/109.
    EXPECT_NEAR(plain[0].y, -0.5f, 1e-5f);
    EXPECT_NEAR(special[0].y, -3.5f, 1e-5f);
}

TEST(StickerPlacement, FaceRows) {
    struct Row {
        const char* what;
        int positionType;
        float roll, yaw;
        float expected[8];
    } rows[] = {
        // s = 100 / 64: the part is 100 x 50 pixels with its left-middle on landmark 43.
        {"upright", 0, 0.f, 0.f,
         {-0.166667f, -0.414063f, 0.111111f, -0.414063f, -0.166667f, -0.335938f, 0.111111f, -0.335938f}},
        // A quarter turn: the width runs up the screen from the turned corner.
        {"roll 90", 0, 90.f, 0.f,
         {-0.236111f, -0.375f, -0.236111f, -0.53125f, -0.097222f, -0.375f, -0.097222f, -0.53125f}},
        // Yaw 30 lifts the right edge by sin(30) Eh / 2.
        {"yaw 30", 0, 0.f, 30.f,
         {-0.166667f, -0.414063f, 0.111111f, -0.433594f, -0.166667f, -0.335938f, 0.111111f, -0.355469f}},
        // Position types 1 and 2 ignore yaw; 4 ignores roll too.
        {"type 1 yaw", 1, 0.f, 30.f,
         {-0.166667f, -0.414063f, 0.111111f, -0.414063f, -0.166667f, -0.335938f, 0.111111f, -0.335938f}},
        {"type 4 roll", 4, 90.f, 30.f,
         {-0.166667f, -0.414063f, 0.111111f, -0.414063f, -0.166667f, -0.335938f, 0.111111f, -0.335938f}},
    };
    for (const Row& r : rows) {
        vqe_2dsticker_object_st part = facePart(r.positionType);
        DetectPointAlgorithmUtil util;
        util.setDetectInfo(faceLandmarks(), r.roll, r.yaw);
        util.setStickerInfo(part, W, H);
        StickerQuad q;
        ASSERT_TRUE(util.calculateFaceSticker(q)) << r.what;
        expectQuad(q, r.expected, r.what);
    }
}

TEST(StickerPlacement, LegacyHandCentresOnTheMeanKeyPoint) {
    vqe_2dsticker_object_st part;
    part.name = "hand";
    part.width = 100;
    part.height = 100;
    part.positionX = {pt(0, 50, 50)};
    part.xPointA = {pt(0, 0, 0)};
    part.xPointB = {pt(0, 30, 40)};  // length 50
    StickerRect rect{100.f, 200.f, 160.f, 280.f};  // diagonal 100: s = 2
    StickerQuad q;
    ASSERT_TRUE(DetectPointAlgorithmUtil::calculateLegacyHandSticker(
        part, rect, {VRC::Vec2(300.f, 600.f), VRC::Vec2(420.f, 680.f)}, W, H, q));
    // K = (360, 640) / (W, H) = (0.5, 0.5); L = K - (100, 100) / (W, H).
    const float x0 = 2.f * (0.5f - 100.f / W) - 1.f, y0 = 2.f * (0.5f - 100.f / H) - 1.f;
    const float e[8] = {x0, y0, x0 + 400.f / W, y0, x0, y0 + 400.f / H, x0 + 400.f / W, y0 + 400.f / H};
    expectQuad(q, e, "legacy hand");
    // No key points: an all-zero quad, nothing visible.
    ASSERT_TRUE(DetectPointAlgorithmUtil::calculateLegacyHandSticker(part, rect, {}, W, H, q));
    for (const auto& v : q) EXPECT_TRUE(v.x == 0.f && v.y == 0.f);
}

TEST(StickerPlacement, HandTurnsByFrameOrientation) {
    EXPECT_NEAR(DetectPointAlgorithmUtil::orientationAngle(0), 2.f * 3.1415927f, 1e-6f);
    EXPECT_NEAR(DetectPointAlgorithmUtil::orientationAngle(1), 1.5f * 3.1415927f, 1e-6f);
    EXPECT_NEAR(DetectPointAlgorithmUtil::orientationAngle(2), 3.1415927f, 1e-6f);

    vqe_2dsticker_object_st part;
    part.name = "hand";
    part.width = 60;
    part.height = 40;
    part.positionType = 6;
    part.positionRelationType = 1;
    part.positionX = {pt(0, 0, 0), pt(9, 0, 0)};
    part.xPointA = {pt(0, 0, 0)};
    part.xPointB = {pt(9, 50, 0)};
    StickerRect rect{300.f, 600.f, 330.f, 640.f};  // diagonal 50: s = 1
    std::vector<VRC::Vec2> keys(22, VRC::Vec2(0.f, 0.f));
    keys[0] = VRC::Vec2(340.f, 620.f);
    keys[9] = VRC::Vec2(380.f, 660.f);
    StickerQuad upright, half, quarter;
    ASSERT_TRUE(DetectPointAlgorithmUtil::calculateHandSticker(part, rect, keys, W, H, 0, true, upright));
    ASSERT_TRUE(DetectPointAlgorithmUtil::calculateHandSticker(part, rect, keys, W, H, 2, true, half));
    ASSERT_TRUE(DetectPointAlgorithmUtil::calculateHandSticker(part, rect, keys, W, H, 1, true, quarter));
    // C = mean key point / (W, H); the unturned quad is centred on it.
    const float cx = 2.f * (360.f / W) - 1.f, cy = 2.f * (640.f / H) - 1.f;
    const float e[8] = {cx - 60.f / W, cy - 40.f / H, cx + 60.f / W, cy - 40.f / H,
                        cx - 60.f / W, cy + 40.f / H, cx + 60.f / W, cy + 40.f / H};
    expectQuad(upright, e, "orientation 0");
    // A half turn about the key-point centre mirrors every corner through it.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(half[i].x, 2.f * cx - upright[i].x, 1e-4f);
        EXPECT_NEAR(half[i].y, 2.f * cy - upright[i].y, 1e-4f);
    }
    // 1.5 pi: (dx, dy) becomes (dy k, -dx / k) about the centre.
    const float k = H / W;
    for (int i = 0; i < 4; ++i) {
        const float dx = upright[i].x - cx, dy = upright[i].y - cy;
        EXPECT_NEAR(quarter[i].x, cx + dy * k, 1e-4f);
        EXPECT_NEAR(quarter[i].y, cy - dx / k, 1e-4f);
    }
    // The rectangle form centres on the rectangle, offset by the first anchor.
    StickerQuad byRect;
    part.positionX = {pt(0, 10, 0)};
    ASSERT_TRUE(DetectPointAlgorithmUtil::calculateHandSticker(part, rect, keys, W, H, 0, false, byRect));
    EXPECT_NEAR(byRect[0].x, 2.f * (315.f / W - 10.f / W - 30.f / W) - 1.f, 1e-5f);
    EXPECT_NEAR(byRect[0].y, 2.f * (620.f / H - 20.f / H) - 1.f, 1e-5f);
}

TEST(StickerPlacement, GuardsLeaveThePartUndrawn) {
    StickerQuad q;
    std::vector<VRC::Vec2> keys(22, VRC::Vec2(10.f, 10.f));
    StickerRect rect{0.f, 0.f, 30.f, 40.f};
    struct Case {
        const char* what;
        void (*edit)(vqe_2dsticker_object_st&);
    } cases[] = {
        {"zero-length scale pair", [](vqe_2dsticker_object_st& p) { p.xPointB[0] = p.xPointA[0]; }},
        {"no scale pair", [](vqe_2dsticker_object_st& p) { p.xPointB.clear(); }},
        {"no anchors", [](vqe_2dsticker_object_st& p) { p.positionX.clear(); }},
        {"anchor past the points", [](vqe_2dsticker_object_st& p) { p.positionX[0].index = 106; }},
        {"negative anchor", [](vqe_2dsticker_object_st& p) { p.positionX[0].index = -1; }},
        {"scale index past the points", [](vqe_2dsticker_object_st& p) { p.xPointB[0].index = 200; }},
    };
    for (const Case& c : cases) {
        vqe_2dsticker_object_st part = facePart();
        c.edit(part);
        DetectPointAlgorithmUtil util;
        util.setDetectInfo(faceLandmarks(), 0.f, 0.f);
        util.setStickerInfo(part, W, H);
        EXPECT_FALSE(util.calculateFaceSticker(q)) << c.what;
    }
    // Zero frame size.
    {
        vqe_2dsticker_object_st part = facePart();
        DetectPointAlgorithmUtil util;
        util.setDetectInfo(faceLandmarks(), 0.f, 0.f);
        util.setStickerInfo(part, 0.f, H);
        EXPECT_FALSE(util.calculateFaceSticker(q));
    }
    // Hands: key point indices past the hand's points, zero-length pair.
    vqe_2dsticker_object_st hand = facePart(6);
    hand.positionX = {pt(22, 0, 0)};
    hand.xPointA = {pt(0, 0, 0)};
    hand.xPointB = {pt(0, 5, 0)};
    EXPECT_FALSE(DetectPointAlgorithmUtil::calculateHandSticker(hand, rect, keys, W, H, 0, true, q));
    hand.positionX = {pt(3, 0, 0)};
    EXPECT_TRUE(DetectPointAlgorithmUtil::calculateHandSticker(hand, rect, keys, W, H, 0, true, q));
    hand.xPointB = hand.xPointA;
    EXPECT_FALSE(DetectPointAlgorithmUtil::calculateHandSticker(hand, rect, keys, W, H, 0, false, q));
    EXPECT_FALSE(DetectPointAlgorithmUtil::calculateLegacyHandSticker(hand, rect, keys, W, H, q));
    // Screen: fewer than two anchors, or two anchors on the same spot.
    vqe_2dsticker_object_st screen;
    screen.name = "screen";
    screen.width = screen.height = 10;
    screen.positionX = {pt(106, 0, 0)};
    EXPECT_FALSE(DetectPointAlgorithmUtil::calculateScreenSticker(screen, W, H, q, true));
    screen.positionX = {pt(106, 5, 5), pt(107, 5, 5)};
    EXPECT_FALSE(DetectPointAlgorithmUtil::calculateScreenSticker(screen, W, H, q, true));
    screen.positionX = {pt(106, 5, 5), pt(107, 15, 5)};
    EXPECT_TRUE(DetectPointAlgorithmUtil::calculateScreenSticker(screen, W, H, q, true));
    EXPECT_FALSE(DetectPointAlgorithmUtil::calculateScreenSticker(screen, 0.f, 0.f, q, true));
}
