// The eyelash parts: the bending of the lash template, the openness factor
// and V2's mirrored material window; then the parts through the makeup
// filter on the astronaut's eyes, against a CPU reference of the same meshes.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceMakeupV2/algorithm/MakeupAlgorithm.h"
#include "effect/Features/FaceMakeupV2/filter/FaceJieMaoFilter.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupPartTestSupport.h"

namespace {

using makeup_test::PackageImage;
using VQE::FaceJieMaoV1Filter;
using VQE::FaceJieMaoV2Filter;

// The bending in double precision.
VRC::Vec2 bend(double px, double py, double w, double h, double k) {
    const double x = px / w, y = py / h;
    const double t = (x + x * k * 0.010133996212749519 - 0.5) * 2 * (3.14159 / 31);
    const double nx = std::clamp((1 - std::sin(t) * k) * x, 0.0, 1.0);
    const double ny = 1 - std::clamp((1 - y) * std::cos(t) * k, 0.0, 1.0);
    return VRC::Vec2(static_cast<float>(nx * w), static_cast<float>(ny * h));
}

TEST(MakeupLashGeometryTest, BendingOnCornersAndMidpoints) {
    const float w = 330.f, h = 200.f;
    for (const float k : {0.8f, 1.0f}) {
        for (const float px : {0.f, w / 2, w})
            for (const float py : {0.f, h / 2, h}) {
                const VRC::Vec2 got = FaceJieMaoV2Filter::jieMaoAffine(VRC::Vec2(px, py), w, h, k);
                const VRC::Vec2 want = bend(px, py, w, h, k);
                EXPECT_NEAR(got.x, want.x, 2e-3) << k << " " << px << "," << py;
                EXPECT_NEAR(got.y, want.y, 2e-3) << k << " " << px << "," << py;
                EXPECT_EQ(VQE::FaceJieMaoPomelFilter::jieMaoAffinePomel(VRC::Vec2(px, py), w, h, k).x, got.x);
            }
        // The root line stays; a closing eye shortens the lashes towards it.
        EXPECT_NEAR(FaceJieMaoV2Filter::jieMaoAffine(VRC::Vec2(w / 2, h), w, h, k).y, h, 1e-3);
    }
    const float tipOpen = FaceJieMaoV2Filter::jieMaoAffine(VRC::Vec2(w / 2, 0), w, h, 1.f).y;
    const float tipClosing = FaceJieMaoV2Filter::jieMaoAffine(VRC::Vec2(w / 2, 0), w, h, 0.8f).y;
    EXPECT_NEAR(tipOpen, 0.f, 0.5f);
    EXPECT_NEAR(tipClosing, 0.2f * h, 1.f);
}

TEST(MakeupLashGeometryTest, OpennessFactorStaysWithinItsRange) {
    const struct {
        float degree, k;
    } cases[] = {{0.25f, 1.f}, {0.6f, 1.f}, {0.2f, 0.9f}, {0.15f, 0.8f}, {0.f, 0.8f}, {-1.f, 0.8f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(FaceJieMaoV1Filter::eyeOpenFactor(c.degree), c.k) << c.degree;
}

TEST(MakeupLashGeometryTest, MirroredWindowStartsAt1280MinusXMinusW) {
    const double x = 700, y = 470, w = 128, h = 100;
    const VRC::Mat4 m = FaceJieMaoV1Filter::mirroredRectMatrix(x, y, w, h);
    const VRC::Vec4 start = m * VRC::Vec4(static_cast<float>(1280 - x - w), static_cast<float>(y), 0, 1);
    const VRC::Vec4 end = m * VRC::Vec4(static_cast<float>(1280 - x), static_cast<float>(y + h), 0, 1);
    EXPECT_NEAR(start.x, 0.f, 1e-5);
    EXPECT_NEAR(start.y, 0.f, 1e-5);
    EXPECT_NEAR(end.x, 1.f, 1e-5);
    EXPECT_NEAR(end.y, 1.f, 1e-5);
}

constexpr int kSize = 512;
constexpr int kTolerance = 2;
const std::array<unsigned char, 4> kLash000{30, 10, 10, 220};
const std::array<unsigned char, 4> kLash001{10, 10, 200, 200};

class GlMakeupLashTest : public makeup_test::GlMakeupPartTest {
protected:
    void loadLash(const std::string& name, const char* type) {
        photo = beauty_test::demoFrame(kSize, kSize);
        makeup_test::PackageSpec spec = makeup_test::standardSpec();
        // The standard face in the 1280-wide frame the lash rects are given in.
        std::istringstream in(spec.keyPoints);
        int count = 0;
        in >> count;
        spec.keyPoints = std::to_string(count) + "\n";
        for (float x, y; in >> x >> y;) spec.keyPoints += std::to_string(x * 1280.f) + " " + std::to_string(y * 1280.f) + "\n";
        spec.faceID = "[0, 1]";
        spec.parts = {std::string(R"({"filterType": ")") + type +
                      R"(", "zPosition": 3, "intensity": 0.9, "blendMode": 0, )"
                      R"("rect": {"x": 700, "y": 470, "width": 128, "height": 100}, )" +
                      makeup_test::imageEntry("2d_sequence_resources", "lash/", "lash") + "}"};
        loadWithImages(name, spec,
                       {PackageImage{"lash/lash000.png", 8, 8, makeup_test::solid(8, 8, kLash000)},
                        PackageImage{"lash/lash001.png", 8, 8, makeup_test::solid(8, 8, kLash001)}},
                       kSize, kSize, photo);
    }

    // Draws a mesh over `image`, reading `source`, with one solid material.
    static void drawMesh(std::vector<unsigned char>& image, std::vector<char>& undecided,
                         const std::vector<unsigned char>& source, const std::vector<VRC::Vec2>& positions,
                         const std::vector<uint16_t>& indices, const std::array<unsigned char, 4>& material,
                         double scale) {
        makeup_test::Raster r;
        r.width = r.height = kSize;
        r.rgba = image;
        r.undecided = undecided;
        makeup_test::rasterise(r, positions, indices,
                               [&](uint16_t, uint16_t, uint16_t, double, double, double, unsigned char* out) {
                                   const size_t at = static_cast<size_t>(out - r.rgba.data());
                                   std::array<double, 4> src{}, m{};
                                   for (int c = 0; c < 4; ++c) src[c] = source[at + static_cast<size_t>(c)] / 255.0;
                                   const double a = material[3] / 255.0;
                                   for (int c = 0; c < 4; ++c) m[c] = material[c] / 255.0 * (c < 3 ? a : 1.0) * scale;
                                   makeup_test::store(makeup_test::blendNormal(src, m), out);
                               });
        image = r.rgba;
        undecided = r.undecided;
    }

    VQE::FaceBaseV2Param* face(int i) const { return filter->getFaceParams().at(static_cast<size_t>(i)).get(); }

    std::vector<unsigned char> photo;
};

// V1: the face's eye-part mesh with the material, copied back in place; a
// face whose opacity is 0 keeps its eyes untouched.
TEST_F(GlMakeupLashTest, V1MapsTheEyeMeshOneToOne) {
    for (const bool hideSecond : {false, true}) {
        loadLash(hideSecond ? "v1_hidden" : "v1", "jiemao_v1");
        if (hideSecond) filter->setIntensityOpacity("jiemao_v1+3", {1.f, 0.f});
        frame(hideSecond ? 2 : 1);
        const std::vector<unsigned char> out = read(filter->getOutputTexture());
        std::vector<unsigned char> want = photo;
        std::vector<char> undecided(static_cast<size_t>(kSize * kSize), 0);
        drawMesh(want, undecided, photo, *face(0)->getEyePartVertex(), *face(0)->getEyePartTriangle(), kLash000, 0.9);
        makeup_test::Raster r;
        r.width = r.height = kSize;
        r.undecided = undecided;
        makeup_test::takeUndecided(r, out, want);
        expectImage(out, want, kSize, kSize, kTolerance, hideSecond ? "lash_v1_hidden" : "lash_v1");
        EXPECT_NE(want, photo);
    }
    CALV_EXPECT_NO_GL_ERROR();
}

// V2: eye 0 with material 001 and eye 1 with 000, each bent by its openness
// and fitted to the eye.
TEST_F(GlMakeupLashTest, V2BendsAndFitsEachEye) {
    loadLash("v2", "jiemao_v2");
    frame(1);
    const std::vector<unsigned char> out = read(filter->getOutputTexture());
    const auto* templ = filter->getStandardFace()->getEyePartVertex();
    const auto* eyes = face(0)->getEyePartVertex();
    const auto* triangles = face(0)->getEyePartTriangle();
    ASSERT_EQ(templ->size(), eyes->size());
    const size_t n = eyes->size() / 2, half = triangles->size() / 2;
    std::vector<unsigned char> want = photo;
    std::vector<char> undecided(static_cast<size_t>(kSize * kSize), 0);
    for (int eye = 0; eye < 2; ++eye) {
        const float ox = eye == 0 ? 1280.f - 828.f : 700.f;
        std::vector<VRC::Vec2> f, q;
        for (size_t i = 0; i < n; ++i) {
            const VRC::Vec2 t = (*templ)[eye * n + i];
            f.emplace_back(t.x - ox, t.y - 470.f);
            q.push_back((*eyes)[eye * n + i]);
        }
        const float k = FaceJieMaoV1Filter::eyeOpenFactor(face(0)->getEyeOpenDegree(eye));
        std::vector<VRC::Vec2> fitted;
        for (const VRC::Vec2& p : f)
            fitted.push_back(VQE::MakeupAlgorithm::runMLSAffineOne(f, q, FaceJieMaoV2Filter::jieMaoAffine(p, 128, 100, k)));
        std::vector<uint16_t> indices;
        for (size_t i = eye == 0 ? 0 : half; i < (eye == 0 ? half : triangles->size()); ++i)
            indices.push_back(static_cast<uint16_t>((*triangles)[i] - eye * n));
        drawMesh(want, undecided, photo, fitted, indices, eye == 0 ? kLash001 : kLash000, 0.9);
    }
    makeup_test::Raster r;
    r.width = r.height = kSize;
    r.undecided = undecided;
    makeup_test::takeUndecided(r, out, want);
    EXPECT_NE(want, photo);
    expectImage(out, want, kSize, kSize, kTolerance, "lash_v2");
    CALV_EXPECT_NO_GL_ERROR();
}

// Pomel on a model without the lash layout skips the face; its matrix is the
// default when the package gives none.
TEST_F(GlMakeupLashTest, PomelWithoutLashLayoutSkipsTheFace) {
    loadLash("pomel", "jiemao_pomel");
    frame(1);
    EXPECT_EQ(read(filter->getOutputTexture()), photo);
    const auto* part = dynamic_cast<VQE::FaceJieMaoPomelFilter*>(filter->getParts().at(0).get());
    ASSERT_TRUE(part);
    const float want[16] = {2, 0, 0, -0.5f, 0, 4, 0, -1.75f, 0, 0, 1, 0, 0, 0, 0, 1};
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(part->getSTMatrix().get(r, c), want[r * 4 + c]);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
