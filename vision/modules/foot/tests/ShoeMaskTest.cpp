#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "vision/modules/foot/src/ShoeMask.h"

namespace vorpa {
namespace {

using module::foot::ShoeMask;

// A foot 200 units in front of the camera, unturned, with a segment box in
// the middle of a 540 x 960 frame; its leg mask is full.
struct Fixture {
    FootInfo info{};
    std::vector<uint8_t> leg = std::vector<uint8_t>(160 * 160, 255);
    std::vector<uint8_t> second = std::vector<uint8_t>(160 * 160, 0);
    std::vector<ZVKeyPoint3D> shoe;
    Fixture() {
        const float t[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 200};
        std::memcpy(info.transMat, t, sizeof(t));
        info.segment = leg.data();
        info.mask2 = second.data();
        const int box[4] = {170, 380, 370, 580};
        std::memcpy(info.segment_box, box, sizeof(box));
        for (auto& k : info.key_points) k = {270, 480, true};
        for (int i = 0; i < 40; ++i) {
            const float a = float(i) / 40 * 6.2832f;
            shoe.push_back({3 * std::cos(a), 6 * std::sin(a), 0, true});
        }
    }
};

TEST(ShoeMaskTest, WritesOnlyInsideTheClippedSegmentBox) {
    Fixture f;
    std::vector<uint8_t> out(540 * 960, 7);
    ShoeMask mask;
    ASSERT_EQ(mask.getMask(f.info, f.shoe.data(), int(f.shoe.size()), false, false, 540, 960, out.data()), 0);
    for (int y = 0; y < 960; y += 7) {
        for (int x = 0; x < 540; x += 7) {
            const bool inside = x >= 170 && x < 370 && y >= 380 && y < 580;
            if (!inside) {
                ASSERT_EQ(out[size_t(y) * 540 + x], 7) << x << "," << y;
            }
        }
    }
    // The outline around the frame centre is drawn.
    EXPECT_EQ(out[480 * 540 + 270], 255);

    // A box partly outside the frame is clipped, never written past.
    f.info.segment_box[0] = -100;
    f.info.segment_box[2] = 100;
    std::vector<uint8_t> edge(540 * 960, 7);
    ASSERT_EQ(mask.getMask(f.info, f.shoe.data(), int(f.shoe.size()), false, false, 540, 960, edge.data()), 0);
    EXPECT_EQ(edge[480 * 540 + 300], 7);
}

TEST(ShoeMaskTest, ShankModeOnlyAddsTheHullAndNeverReadsTheMasks) {
    Fixture f;
    f.info.segment = nullptr;
    f.info.mask2 = nullptr;
    f.info.u_model[0] = 0;
    f.info.u_model[1] = 0;
    f.info.u_model[2] = 1;  // along the view: the raised copy stays near
    std::vector<uint8_t> out(540 * 960, 7);
    ShoeMask mask;
    ASSERT_EQ(mask.getMask(f.info, f.shoe.data(), int(f.shoe.size()), true, false, 540, 960, out.data()), 0);
    EXPECT_EQ(out[480 * 540 + 270], 255);
    EXPECT_EQ(out[10 * 540 + 10], 7);
    size_t drawn = 0;
    for (uint8_t v : out) {
        ASSERT_TRUE(v == 7 || v == 255);
        drawn += v == 255;
    }
    EXPECT_GT(drawn, 100u);
}

}  // namespace
}  // namespace vorpa
