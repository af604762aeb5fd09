// Key-point lips: the colour lookup of a 64 x 64 table against its CPU twin,
// and both key-point parts through the makeup filter on the demo photo.

#include <gtest/gtest.h>

#include <random>

#include "effect/Features/FaceMakeupV2/filter/FaceLipKeypointPomelFilter.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupLipSupport.h"
#include "effect/Features/FaceMakeupV2/param/FaceParamPomelCV248.h"
#include "effect/Features/FaceMakeupV2/tests/LipTestSupport.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"

namespace {

using makeup_test::lookupTable;
using makeup_test::makeImage;
using VRC::Vec4;

std::vector<unsigned char> identityTable() {
    return lookupTable([](float*) {});
}
std::vector<unsigned char> invertingTable() {
    return lookupTable([](float* c) {
        for (int k = 0; k < 3; ++k) c[k] = 1.f - c[k];
    });
}
// Red and green full: the lip area of closed and of open mouths everywhere.
std::vector<unsigned char> fullMask() {
    return makeImage(64, 64, [](int, int, unsigned char* o) { o[0] = o[1] = 255, o[2] = 0, o[3] = 255; });
}

TEST(MakeupLipColorTest, IdentityTableKeepsColoursWithinOneTileStep) {
    const std::vector<unsigned char> table = identityTable();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.f, 1.f);
    for (int i = 0; i < 500; ++i) {
        const Vec4 c(u(rng), u(rng), u(rng), 1.f);
        const Vec4 out = VQE::MakeupV2::addLipColor(table.data(), c);
        EXPECT_NEAR(out.x, c.x, 1.f / 15.f);
        EXPECT_NEAR(out.y, c.y, 1.f / 15.f);
        EXPECT_NEAR(out.z, c.z, 1.f / 15.f);
    }
}

TEST(MakeupLipColorTest, FullBlueTakesTheLastTile) {
    // Tile 15 (row 3, column 3) magenta, the others black.
    const std::vector<unsigned char> table = makeImage(64, 64, [](int x, int y, unsigned char* o) {
        const bool last = x >= 48 && y >= 48;
        o[0] = o[2] = last ? 255 : 0, o[1] = 0, o[3] = 255;
    });
    for (float r : {0.f, 0.3f, 1.f})
        for (float g : {0.f, 0.7f, 1.f}) {
            const Vec4 out = VQE::MakeupV2::addLipColor(table.data(), Vec4(r, g, 1.f, 1.f));
            EXPECT_FLOAT_EQ(out.x, 1.f) << r << " " << g;
            EXPECT_FLOAT_EQ(out.y, 0.f);
            EXPECT_FLOAT_EQ(out.z, 1.f);
        }
}

class GlMakeupLipKeypointTest : public makeup_test::GlLipPartBase {
protected:
    // Every pixel is either the photo's or the table's colour of the photo's
    // (±2/255); returns how many took the table's.
    long expectLookupOrPhoto(const std::vector<unsigned char>& out, const std::vector<unsigned char>& table) {
        long coloured = 0, wrong = 0;
        for (size_t i = 0; i < out.size(); i += 4) {
            const Vec4 src(photo[i] / 255.f, photo[i + 1] / 255.f, photo[i + 2] / 255.f, 1.f);
            const Vec4 want = VQE::MakeupV2::addLipColor(table.data(), src);
            const float w[3] = {want.x, want.y, want.z};
            bool isPhoto = true, isLut = true;
            for (int k = 0; k < 3; ++k) {
                isPhoto = isPhoto && std::abs(int(out[i + k]) - int(photo[i + k])) <= 2;
                isLut = isLut && std::abs(int(out[i + k]) - int(std::lround(w[k] * 255.f))) <= 2;
            }
            coloured += isLut && !isPhoto;
            wrong += !isLut && !isPhoto;
        }
        // Edge pixels of the mesh are partly covered only in the rasteriser's
        // own way; none is allowed elsewhere.
        EXPECT_EQ(wrong, 0);
        return coloured;
    }

    std::string pomel(const char* type, const std::string& extra = "") {
        return std::string("{\"filterType\": \"") + type + "\", \"zPosition\": 4, \"intensity\": 1.0, " + extra +
               "\"mask_resources\": " + res("mask") + ", \"lookup_resources\": " + res("lut") + "}";
    }
    std::vector<std::pair<std::string, std::vector<unsigned char>>> lutImages() {
        return {{"mask000.png", fullMask()}, {"lut000.png", invertingTable()}};
    }
};

TEST_F(GlMakeupLipKeypointTest, KnownTableMatchesTheCpuLookupOverTheFaceMesh) {
    loadLips("plain", {R"({"filterType": "lips_keypoint", "zPosition": 4, "intensity": 1.0,
                         "rect": {"x": 0, "y": 0, "width": 512, "height": 512},
                         "mask_resources": )" + res("mask") + ", \"lookup_resources\": " + res("lut") + "}"},
             0, lutImages());
    const std::vector<unsigned char> out = drawFace();
    EXPECT_GT(expectLookupOrPhoto(out, invertingTable()), 5000);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupLipKeypointTest, ActiveKeyWinsOverTheBuiltinKey) {
    loadLips("builtin", {R"({"filterType": "lips_keypoint", "zPosition": 4, "intensity": 1.0,
                           "rect": {"x": 0, "y": 0, "width": 512, "height": 512},
                           "mask_resources": )" + res("mask") + ", \"lookup_resources\": " + res("lut") + "}"},
             0, lutImages());
    firstPart()->setIntensityMap({{"LipKeypointIntensity4", 0.f}});
    EXPECT_EQ(changedPixels(drawFace(), photo), 0) << "the built-in zero alone leaves the photo";
    firstPart()->setActiveIntensity("LipsKeypointIntensity4", 1.f);
    EXPECT_GT(changedPixels(drawFace(), photo), 5000) << "the app's value wins";
    EXPECT_FLOAT_EQ(firstPart()->getFloat("intensity"), 1.f);
}

TEST_F(GlMakeupLipKeypointTest, PomelNeverUsesTheMouthMask) {
    loadLips("pomel", {pomel("lips_keypoint_pomel")}, 3, lutImages());
    const std::vector<unsigned char> plain = drawFace();
    const std::vector<unsigned char> withMask = drawFace(makeup_test::lipRing(256), 256);
    EXPECT_GT(changedPixels(plain, photo), 500);
    EXPECT_EQ(changedPixels(plain, withMask, 0), 0);
    EXPECT_FLOAT_EQ(firstPart()->getFloat("uHasMask"), 0.f);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupLipKeypointTest, SegmentedTypeConfinesOnlyWithA256Mask) {
    loadLips("seg", {pomel("lips_keypoint_pomel_seg")}, 3, lutImages());
    const std::vector<unsigned char> unconfined = drawFace();
    const long all = changedPixels(unconfined, photo);
    EXPECT_GT(all, 500);

    const std::vector<unsigned char> small = drawFace(makeup_test::lipRing(192), 192);
    EXPECT_FLOAT_EQ(firstPart()->getFloat("uHasMask"), 0.f);
    EXPECT_EQ(changedPixels(small, unconfined, 0), 0) << "a 192 mask counts as no mask";

    const std::vector<unsigned char> ring = drawFace(makeup_test::lipRing(256), 256);
    EXPECT_FLOAT_EQ(firstPart()->getFloat("uHasMask"), 1.f);
    const long confined = changedPixels(ring, photo);
    EXPECT_GT(confined, 100);
    EXPECT_LT(confined, all);
    auto* part = dynamic_cast<VQE::FaceLipKeypointPomelFilter*>(firstPart());
    ASSERT_TRUE(part);
    EXPECT_EQ(part->getMaskWindow().cols, 128);
    EXPECT_EQ(part->getMaskWindow().rows, 256);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupLipKeypointTest, MaskCoordinatesOutsideTheWindowGiveNoColour) {
    loadLips("window", {pomel("lips_keypoint_pomel_seg")}, 3, lutImages());
    const std::vector<uint8_t> full(256 * 256, 255);
    EXPECT_GT(changedPixels(drawFace(full, 256), photo), 500) << "inside the window the full mask colours";
    // Shifted right by 1000 mask pixels the lips land beyond the window's x 201.
    EXPECT_EQ(changedPixels(drawFace(full, 256, 1000.f), photo), 0);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupLipKeypointTest, OffsetsOfOneChangeNothing) {
    loadLips("offsets0", {pomel("lips_keypoint_pomel")}, 3, lutImages());
    const std::vector<unsigned char> plain = drawFace();
    loadLips("offsets1", {pomel("lips_keypoint_pomel", "\"posXOffset\": 1.0, \"posYOffset\": 1.0, ")}, 3,
             lutImages());
    EXPECT_EQ(changedPixels(drawFace(), plain, 0), 0);
    loadLips("offsets2", {pomel("lips_keypoint_pomel", "\"posXOffset\": 1.05, \"posYOffset\": 1.0, ")}, 3,
             lutImages());
    EXPECT_GT(changedPixels(drawFace(), plain, 0), 0) << "another scale moves the lips";
}

// A face whose mouth state the test decides.
class ScriptedMouth : public VQE::FaceParamPomelCV248 {
public:
    bool isMouthOpen() override {
        ++reads;
        return open;
    }
    bool open = false;
    int reads = 0;
};

TEST_F(GlMakeupLipKeypointTest, MaterialFollowsTheMouthOnlyOnAChange) {
    const auto solid = [](unsigned char r) {
        return makeImage(16, 16, [r](int, int, unsigned char* o) { o[0] = r, o[1] = o[2] = 0, o[3] = 255; });
    };
    loadLips("material",
             {R"({"filterType": "lips_keypoint_pomel", "zPosition": 4, "intensity": 1.0,
                  "2d_sequence_resources": )" + res("lip", 2) + "}"},
             3, {{"lip000.png", solid(200)}, {"lip001.png", solid(100)}});
    drawFace();  // builds the part
    auto* part = firstPart();
    ASSERT_TRUE(part->isInit());
    const auto material = [&] { return VQE::MakeupV2::boundTexture(*part->getRenderState(), "sucaiImageTexture"); };
    VRC::CBundle bundle;
    ScriptedMouth face;
    const auto step = [&](bool open) {
        face.open = open;
        EXPECT_TRUE(part->updateTexture(bundle, nullptr, &face));
        return material();
    };
    VRC::Texture* closed = step(false);
    ASSERT_TRUE(closed);
    EXPECT_NE(closed->getName().find("lip001.png"), std::string::npos) << closed->getName();
    EXPECT_EQ(step(false), closed) << "no change, no new binding";
    VRC::Texture* opened = step(true);
    ASSERT_TRUE(opened);
    EXPECT_NE(opened->getName().find("lip000.png"), std::string::npos) << opened->getName();
    EXPECT_EQ(step(true), opened);
    EXPECT_EQ(step(false), closed) << "the closed material is loaded once and kept";
    EXPECT_EQ(face.reads, 5);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
