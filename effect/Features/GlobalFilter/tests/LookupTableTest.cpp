// The shipped lookup tables and the CPU reference of the 3D lookup.

#include <gtest/gtest.h>

#include <cmath>

#include "effect/Features/GlobalFilter/LookupTableLayout.h"
#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"
#include "effect/Features/GlobalFilter/tests/TestFrames.h"

using namespace calv_test;
using VQE::LookupTableLayout::latticeAt;

namespace {

int byteOf(float v) { return static_cast<int>(std::lround(v * 255.f)); }

TEST(ColourLookupTable, IdentityTableHoldsTheLattice) {
    const FloatImage table = FloatImage::load(colourFilterResources() + "identity/identity/identity.png");
    ASSERT_EQ(table.width, 512);
    ASSERT_EQ(table.height, 512);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            const auto l = latticeAt(x, y);
            const Rgba t = table.texel(x, y);
            ASSERT_EQ(byteOf(t.r), std::lround(l.r * 255.0 / 63)) << x << "," << y;
            ASSERT_EQ(byteOf(t.g), std::lround(l.g * 255.0 / 63)) << x << "," << y;
            ASSERT_EQ(byteOf(t.b), std::lround(l.b * 255.0 / 63)) << x << "," << y;
        }
    }
}

TEST(ColourLookupTable, IdentityLookupReturnsTheColour) {
    const FloatImage table = FloatImage::load(colourFilterResources() + "identity/identity/identity.png");
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 17) {
            for (int b = 0; b < 256; b += 5) {
                const Rgba out = lookup(table, r / 255.f, g / 255.f, b / 255.f);
                EXPECT_NEAR(byteOf(out.r), r, 1);
                EXPECT_NEAR(byteOf(out.g), g, 1);
                EXPECT_NEAR(byteOf(out.b), b, 1);
            }
        }
    }
}

// Known colours through the shipped tables, against the colours worked out
// by hand from the transforms the tables were generated from.
struct KnownColour {
    const char* table;
    int in[3];
    int out[3];
};

TEST(ColourLookupTable, KnownTablesMapKnownColours) {
    const KnownColour cases[] = {
        // warm: r + 0.15 r (1 - r) + 0.03, g + 0.04 g (1 - g), 0.82 b + 0.02
        {"warm", {0, 0, 0}, {8, 0, 5}},
        {"warm", {255, 255, 255}, {255, 255, 214}},
        {"warm", {255, 0, 0}, {255, 0, 5}},
        {"warm", {0, 0, 255}, {8, 0, 214}},
        {"warm", {128, 128, 128}, {145, 130, 110}},
        // mono: 0.299 r + 0.587 g + 0.114 b
        {"mono", {255, 0, 0}, {76, 76, 76}},
        {"mono", {0, 255, 0}, {150, 150, 150}},
        {"mono", {0, 0, 255}, {29, 29, 29}},
        {"mono", {200, 100, 50}, {124, 124, 124}},
    };
    for (const KnownColour& c : cases) {
        const std::string name = c.table;
        const FloatImage table = FloatImage::load(colourFilterResources() + name + "/" + name + "/" + name + ".png");
        ASSERT_EQ(table.width, 512);
        const Rgba out = lookup(table, c.in[0] / 255.f, c.in[1] / 255.f, c.in[2] / 255.f);
        EXPECT_NEAR(byteOf(out.r), c.out[0], 2) << name << " " << c.in[0] << "," << c.in[1] << "," << c.in[2];
        EXPECT_NEAR(byteOf(out.g), c.out[1], 2) << name << " " << c.in[0] << "," << c.in[1] << "," << c.in[2];
        EXPECT_NEAR(byteOf(out.b), c.out[2], 2) << name << " " << c.in[0] << "," << c.in[1] << "," << c.in[2];
    }
}

// Blue 1.0 uses tile 63 for both ends of the blend.
TEST(ColourLookupTable, FullBlueUsesTheLastTile) {
    const FloatImage table = FloatImage::load(colourFilterResources() + "identity/identity/identity.png");
    const Rgba out = lookup(table, 0.f, 0.f, 1.f);
    EXPECT_EQ(byteOf(out.b), 255);
    EXPECT_EQ(byteOf(out.r), 0);
}

}  // namespace
