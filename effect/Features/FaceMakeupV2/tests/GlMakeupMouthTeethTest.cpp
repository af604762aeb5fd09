// The mouth part and the teeth through the makeup filter on the demo
// photo's face with the lips together and apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/FaceMouthPartFilter.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupMeshReference.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupMeshTestSupport.h"

namespace {

using makeup_test::MeshPackageImage;
using makeup_test::solidImage;

// The photo's face with the lower lip lowered by 20 pixels: the inner lips
// part by more than either lip is thick.
std::vector<VRC::Vec2> openLandmarks() {
    std::vector<VRC::Vec2> p = makeup_test::astronautLandmarks();
    for (int i : {91, 92, 93, 94, 95, 101, 102, 103}) p[static_cast<size_t>(i)].y += 20.f;
    return p;
}

// The photo's face with the inner lips laid on each other.
std::vector<VRC::Vec2> closedLandmarks() {
    std::vector<VRC::Vec2> p = makeup_test::astronautLandmarks();
    p[101] = p[99], p[102] = p[98], p[103] = p[97];
    return p;
}

// A 64 x 64 colour cube of 4 x 4 tiles: tile k holds blue level k, cells red and green.
MeshPackageImage lookupTable() {
    MeshPackageImage lut{"lut/l000.png", std::vector<unsigned char>(64 * 64 * 4), 64, 64};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = &lut.rgba[static_cast<size_t>((y * 64 + x) * 4)];
            const int tile = (y / 16) * 4 + x / 16;
            // Brighter and shifted, so the looked-up colour differs from the frame.
            p[0] = static_cast<unsigned char>(std::min(255, (x % 16) * 17 + 40));
            p[1] = static_cast<unsigned char>(std::min(255, (y % 16) * 17 + 30));
            p[2] = static_cast<unsigned char>(255 - tile * 17);
            p[3] = 255;
        }
    return lut;
}

const char* const kTeeth =
    R"({"filterType": "teeth", "zPosition": 4, "intensity": 1, "rect": {"x": 0, "y": 0, "width": 512, "height": 512}, )"
    R"("lookup_resources": {"imageCount": 1, "path": "lut/", "name": "l", "imageInterval": 0}, )"
    R"("mask_resources": {"imageCount": 1, "path": "teeth/", "name": "t", "imageInterval": 0}})";

class GlMakeupMouthTeethTest : public makeup_test::GlMakeupMeshTest {
protected:
    // Faces with the lips apart (open) or together.
    void useFace(bool open, int count = 1) {
        detections.reset(new makeup_test::Detections(open ? openLandmarks() : closedLandmarks(), count,
                                                     kSize, kSize));
    }
    // Index of a pixel inside the upper lip of face f, which the face mesh covers.
    size_t mouthPixel(int f = 0) {
        const auto& p = *filter->getFaceParams().at(static_cast<size_t>(f))->getFaceVertex(106);
        const VRC::Vec2 m((p[98].x + p[87].x) / 2.f, (p[98].y + p[87].y) / 2.f);
        return (static_cast<size_t>(m.y) * kSize + static_cast<size_t>(m.x)) * 4;
    }
};

// The looked-up colour of c (0..1) as the cube and GL's linear filter give it.
std::array<double, 4> lookUp(const MeshPackageImage& lut, const std::array<double, 4>& c) {
    const double b = c[2] * 15.0;
    const auto at = [&](double level) {
        const double row = std::floor(level * 0.25);
        const double tx = std::clamp(level - 4.0 * row, 0.0, 4.0), ty = std::clamp(row, 0.0, 4.0);
        return std::array<double, 2>{tx * 0.25 + 0.0078125 + 0.234375 * c[0], ty * 0.25 + 0.0078125 + 0.234375 * c[1]};
    };
    const auto lo = at(std::floor(b)), hi = at(std::ceil(b));
    std::array<double, 4> out{};
    for (int k = 0; k < 4; ++k) {
        const double a = mesh_probe::bilinear(lut.rgba, 64, 64, lo[0], lo[1], k);
        const double z = mesh_probe::bilinear(lut.rgba, 64, 64, hi[0], hi[1], k);
        out[static_cast<size_t>(k)] = a + (z - a) * (b - std::floor(b));
    }
    return out;
}

TEST_F(GlMakeupMouthTeethTest, TeethFollowTheMouthAndTheMask) {
    struct Case {
        const char* name;
        bool open;
        unsigned char frame[3];
    };
    const Case cases[] = {
        {"closed", false, {120, 90, 60}},
        {"open", true, {120, 90, 60}},
        {"open_blue_one", true, {100, 150, 255}},  // blue 1.0: tile 15, (3, 3), for both lookups
    };
    const MeshPackageImage lut = lookupTable();
    for (const Case& c : cases) {
        photo = solidImage("", kSize, kSize, c.frame[0], c.frame[1], c.frame[2]).rgba;
        useFace(c.open);
        loadWith(c.name, {kTeeth}, {lut, solidImage("teeth/t000.png", 8, 8, 0, 0, 128)});
        const std::vector<unsigned char> out = drawPhoto();
        const size_t i = mouthPixel();
        if (!c.open) {
            EXPECT_EQ(out, photo) << c.name;
            continue;
        }
        const std::array<double, 4> src = {c.frame[0] / 255.0, c.frame[1] / 255.0, c.frame[2] / 255.0, 1.0};
        const std::array<double, 4> t = lookUp(lut, src);
        const double a = 128 / 255.0;
        for (int k = 0; k < 4; ++k) {
            const double want = src[static_cast<size_t>(k)] + (t[static_cast<size_t>(k)] - src[static_cast<size_t>(k)]) * a;
            EXPECT_NEAR(out[i + static_cast<size_t>(k)], want * 255.0, 2.0) << c.name << " channel " << k;
        }
    }
}

// The teeth over the whole face mesh against the CPU reference: every pixel
// the mesh covers is the frame brightened through the cube by the mask's
// blue and weighed by the intensity; the rest of the frame is the input.
TEST_F(GlMakeupMouthTeethTest, TeethOverTheWholeMeshFollowTheReference) {
    constexpr int kMask = 32;
    constexpr double kIntensity = 0.7;
    const MeshPackageImage lut = lookupTable();
    // Blue from 90 to 150 across the mask, so the mesh's material positions matter.
    const std::vector<unsigned char> mask = makeup_test::gradientMaterial(kMask, kMask);
    std::string teeth = kTeeth;
    teeth.replace(teeth.find(R"("intensity": 1)"), 14, R"("intensity": 0.7)");
    useFace(true);
    loadWith("teeth_reference", {teeth}, {lut, MeshPackageImage{"teeth/t000.png", mask, kMask, kMask}});
    const std::vector<unsigned char> out = drawPhoto();

    VQE::FaceBaseV2Param& face = *filter->getFaceParams().at(0);
    VQE::FaceBaseV2Param& standard = *filter->getStandardFace();
    ASSERT_TRUE(face.isMouthOpen());
    makeup_test::MeshLayer layer;
    layer.add(*face.getFaceVertex(3), *standard.getFaceVertex(3), *standard.getFaceTriangle(3), 1.0, 0, 0, 512, 512);
    const mesh_probe::Coverage cover = mesh_probe::rasterise(layer.vertices, layer.indices, kSize, kSize);
    const std::vector<unsigned char> loadedMask = makeup_test::premultiplied(mask);
    std::vector<unsigned char> want = photo;
    long covered = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const mesh_probe::Probe& p = cover.at(x, y);
            if (p.triangle < 0) continue;
            const size_t i = (static_cast<size_t>(y) * kSize + x) * 4;
            if (p.onEdge) {
                std::copy(&out[i], &out[i + 4], &want[i]);
                continue;
            }
            ++covered;
            std::array<double, 4> src{};
            for (size_t k = 0; k < 4; ++k) src[k] = photo[i + k] / 255.0;
            const std::array<double, 4> t = lookUp(lut, src);
            const double a = mesh_probe::sample(loadedMask, kMask, kMask, p.u, p.v, 2, mesh_probe::Sampling::Bilinear);
            const double weight = kIntensity * mesh_probe::interpolate(p, layer.indices, layer.opacity);
            for (size_t k = 0; k < 4; ++k) {
                const double d = src[k] + (t[k] - src[k]) * a;
                const double o = src[k] + (d - src[k]) * weight;
                want[i + k] = static_cast<unsigned char>(std::lround(std::clamp(o, 0.0, 1.0) * 255.0));
            }
        }
    EXPECT_GT(covered, 5000) << "the face mesh covers the face";
    EXPECT_NE(want, photo);
    expectImage(out, want, kSize, kSize, 2, "teeth_reference");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupMouthTeethTest, FaceOpacityZeroLeavesTheInput) {
    useFace(true);
    loadWith("teeth_opacity", {kTeeth}, {lookupTable(), solidImage("teeth/t000.png", 8, 8, 0, 0, 255)});
    filter->setIntensityOpacity("teeth+4", {0.0f});
    // The filter skips a part whose every face is at zero; the part itself draws the input.
    EXPECT_EQ(drawPhoto(), photo);
}

std::string mouthPart(const std::string& blend) {
    return R"({"filterType": "mouth_part", "zPosition": 5, "intensity": 1, "blendMode": 0, )"
           R"("rect": {"x": 0, "y": 0, "width": 512, "height": 512}, )"
           R"("2d_sequence_resources": {"imageCount": 1, "path": "seq/", "name": "s", "imageInterval": 0}, )"
           R"("blend_resources": {"imageCount": )" + blend + R"(, "path": "blend/", "name": "b", "imageInterval": 0}})";
}

TEST_F(GlMakeupMouthTeethTest, MouthMaterialsFollowVersionAndMouth) {
    const MeshPackageImage seq = solidImage("seq/s000.png", 8, 8, 10, 200, 10);
    const MeshPackageImage b0 = solidImage("blend/b000.png", 8, 8, 200, 10, 10);
    const MeshPackageImage b1 = solidImage("blend/b001.png", 8, 8, 10, 10, 200);
    struct Case {
        const char* name;
        const char* version;
        std::string imageCount;
        std::vector<MeshPackageImage> images;
        bool open;
        int wantChannel;  // the channel of the colour that shows
    };
    const std::vector<Case> cases = {
        {"v1_open", "1.0", "2", {seq, b0, b1}, true, 0},
        {"v1_closed", "1.0", "2", {seq, b0, b1}, false, 2},
        {"v1_closed_no_001", "1.0", "1", {seq, b0}, false, 0},
        // A package without a "version" key is a version 1 package.
        {"unversioned_open", "", "2", {seq, b0, b1}, true, 0},
        {"unversioned_closed", "", "2", {seq, b0, b1}, false, 2},
        {"unversioned_closed_no_001", "", "1", {seq, b0}, false, 0},
        // No closed images: both states show the sequence.
        {"v2_open_no_blend", "2.0", "0", {seq}, true, 1},
        {"v2_closed_no_blend", "2.0", "0", {seq}, false, 1},
    };
    for (const Case& c : cases) {
        useFace(c.open);
        loadWith(c.name, {mouthPart(c.imageCount)}, c.images, {}, c.version);
        const std::vector<unsigned char> out = drawPhoto();
        // At the mouth the material is opaque: its colour replaces the photo.
        const size_t i = mouthPixel();
        EXPECT_GT(out[i + static_cast<size_t>(c.wantChannel)], 180) << c.name;
    }
}

}  // namespace
