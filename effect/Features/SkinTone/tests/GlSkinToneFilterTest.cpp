// The skin-tone filter on a real context: the demo photo with its face
// fixture and a synthetic frame with two faces, each against a CPU reference
// that maps every pixel inside a drawn triangle barycentrically into the
// mask and overlays the mask colour in float.  Pixels outside every face
// mesh must be the input exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/SkinTone/SkinToneFilter.h"
#include "effect/Features/SkinTone/parser/SkinToneParser.h"
#include "effect/Features/SkinTone/tests/SkinToneTestSupport.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"

namespace {

using calv_test::FloatImage;
using calv_test::Rgba;
using VQE::FixedFace;
using VQE::FixedFaceSource;
using VQE::SkinToneFilter;
using VRC::Vec2;

constexpr int kTolerance = 3;

struct Expected {
    std::vector<unsigned char> rgba;
    std::vector<char> state;  // 0 outside every mesh, 1 inside a triangle, 2 on an edge (not compared)
};

float overlay(float bg, float blend) { return bg < 0.5f ? 2.f * bg * blend : 1.f - 2.f * (1.f - bg) * (1.f - blend); }

// What the filter draws: the face meshes in pixels, triangles in list order,
// faces in order (a later triangle over an earlier one wins, as in GL).
Expected reference(const std::vector<unsigned char>& frame, int w, int h, const FloatImage& mask,
                   const std::vector<Vec2>& uv, const std::vector<std::vector<Vec2>>& meshes, float intensity) {
    Expected e{frame, std::vector<char>(static_cast<size_t>(w * h), 0)};
    for (const auto& mesh : meshes) {
        for (int t = 0; t < SkinToneFilter::kTriangleCount; ++t) {
            const int ia = SkinToneFilter::kTriangles[3 * t], ib = SkinToneFilter::kTriangles[3 * t + 1],
                      ic = SkinToneFilter::kTriangles[3 * t + 2];
            const Vec2 a = mesh[static_cast<size_t>(ia)], b = mesh[static_cast<size_t>(ib)],
                       c = mesh[static_cast<size_t>(ic)];
            const double area = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
            if (std::fabs(area) < 1e-9) continue;
            const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
            const int x1 = std::min(w - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
            const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
            const int y1 = std::min(h - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const double px = x + 0.5, py = y + 0.5;
                    const auto edge = [&](const Vec2& p, const Vec2& q) {
                        return ((double(q.x) - p.x) * (py - p.y) - (double(q.y) - p.y) * (px - p.x)) / area;
                    };
                    const double wa = edge(b, c), wb = edge(c, a), wc = edge(a, b);
                    const double m = std::min({wa, wb, wc});
                    const size_t i = static_cast<size_t>(y * w + x);
                    // Within a hundredth of a pixel of an edge GL's fill rule decides.
                    const double len = std::sqrt(std::fabs(area));
                    if (m < -0.01 / len) continue;
                    if (m < 0.01 / len) {
                        e.state[i] = 2;
                        continue;
                    }
                    const float u = float(wa * uv[ia].x + wb * uv[ib].x + wc * uv[ic].x);
                    const float v = float(wa * uv[ia].y + wb * uv[ib].y + wc * uv[ic].y);
                    const Rgba fg = mask.sample(u, v);
                    const unsigned char* in = &frame[i * 4];
                    unsigned char* out = &e.rgba[i * 4];
                    const float fgc[3] = {fg.r, fg.g, fg.b};
                    for (int k = 0; k < 3; ++k) {
                        const float bg = in[k] / 255.f;
                        const float blend = fg.a > 0.f ? std::clamp(fgc[k] / fg.a, 0.f, 1.f) : 0.f;
                        float col = bg + (overlay(bg, blend) - bg) * fg.a;
                        col = bg + (col - bg) * intensity;
                        out[k] = static_cast<unsigned char>(std::lround(std::clamp(col, 0.f, 1.f) * 255.f));
                    }
                    out[3] = 255;
                    if (e.state[i] != 2) e.state[i] = 1;
                }
        }
    }
    return e;
}

// Checker frame of the synthetic faces.
std::vector<unsigned char> checker(int w, int h) {
    std::vector<unsigned char> p(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* px = &p[static_cast<size_t>((y * w + x) * 4)];
            const bool dark = ((x / 40) + (y / 40)) & 1;
            px[0] = static_cast<unsigned char>(dark ? 60 : 210);
            px[1] = static_cast<unsigned char>(40 + (x * 150) / w);
            px[2] = static_cast<unsigned char>(40 + (y * 150) / h);
            px[3] = 255;
        }
    return p;
}

class GlSkinToneFilter : public chain_test::GlEngineTest {
protected:
    struct Run {
        std::vector<unsigned char> out;
        std::unique_ptr<SkinToneFilter> filter;
    };

    Run run(const std::string& folder, const std::vector<unsigned char>& frame, int w, int h,
            const std::vector<FixedFace>& faces, float intensity) {
        Run r;
        VQE::SkinToneParser parser(folder + "/");
        auto record = parser.parseSkinTone(folder + "/content.json");
        EXPECT_TRUE(record);
        if (!record) return r;
        record->needblend = false;  // the filter keeps the input outside the faces anyway
        r.filter = std::make_unique<SkinToneFilter>();
        prepare(*r.filter, "skin", static_cast<unsigned>(w), static_cast<unsigned>(h));
        r.filter->setParam(record.release());
        r.filter->setIntensity(intensity);
        auto input = upload(frame, static_cast<unsigned>(w), static_cast<unsigned>(h), "skin_input");
        r.filter->setInputTexture(input.get(), 0);
        FixedFaceSource source(faces);
        VqeRequirement face;
        face.setAlgorithm(0);
        source.refreshAlgorithm(face);
        VRC::CBundle bundle;
        source.processWithBuffer(nullptr, w, h, 0, 0, bundle, 1.f, 1.f);
        r.filter->processNewFrame(bundle, 0);
        EXPECT_NE(r.filter->getOutputTexture(), nullptr);
        if (r.filter->getOutputTexture()) r.out = read(r.filter->getOutputTexture());
        CALV_EXPECT_NO_GL_ERROR();
        return r;
    }

    // The filter's meshes back in pixels.
    static std::vector<std::vector<Vec2>> pixelMeshes(const SkinToneFilter& f, int w, int h) {
        std::vector<std::vector<Vec2>> out;
        for (const auto& mesh : f.getFaceMeshes()) {
            std::vector<Vec2> px;
            for (const Vec2& p : mesh) px.emplace_back((p.x + 1.f) * 0.5f * w, (p.y + 1.f) * 0.5f * h);
            out.push_back(std::move(px));
        }
        return out;
    }

    void expectMatches(const Run& r, const std::vector<unsigned char>& frame, int w, int h, const std::string& folder,
                       float intensity, const std::string& name) {
        ASSERT_EQ(r.out.size(), frame.size());
        const FloatImage mask = FloatImage::load(folder + "/mask.png");
        const Expected e =
            reference(frame, w, h, mask, r.filter->getStandardMesh(), pixelMeshes(*r.filter, w, h), intensity);
        long inside = 0, outsideDiff = 0, insideOver = 0;
        std::vector<unsigned char> expected = e.rgba;
        for (size_t i = 0; i < e.state.size(); ++i) {
            if (e.state[i] == 2) {
                std::copy(&r.out[i * 4], &r.out[i * 4 + 4], &expected[i * 4]);
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                const int d = std::abs(int(r.out[i * 4 + k]) - int(e.rgba[i * 4 + k]));
                if (e.state[i] == 0 && d != 0) ++outsideDiff;
                if (e.state[i] == 1 && d > kTolerance) ++insideOver;
            }
            inside += e.state[i] == 1;
        }
        EXPECT_GT(inside, 1000) << name;
        EXPECT_EQ(outsideDiff, 0) << name << ": pixels outside the meshes changed";
        EXPECT_EQ(insideOver, 0) << name;
        if (outsideDiff || insideOver) expectImage(r.out, expected, w, h, kTolerance, name);
    }
};

TEST_F(GlSkinToneFilter, OneColourMaskOverlaysThePhotoFaceAndNothingElse) {
    FixedFace face;
    ASSERT_TRUE(FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", face));
    const std::vector<unsigned char> frame = beauty_test::demoFrame(512, 512);
    skintone_test::PackageSpec spec;  // one colour, alpha 1
    const std::string folder = skintone_test::writePackage(platform::testing::scratchDir("skintone_gl", "photo"), spec);
    const Run r = run(folder, frame, 512, 512, {face}, 1.f);
    ASSERT_TRUE(r.filter);
    EXPECT_EQ(r.filter->getLastFaceDraws(), 1);
    expectMatches(r, frame, 512, 512, folder, 1.f, "skintone_photo");
    EXPECT_GT(beauty_test::countOver(r.out, frame, 10), 1000);
}

TEST_F(GlSkinToneFilter, TwoFacesOnTheSyntheticFrameMapTheMaskBarycentrically) {
    const int w = 720, h = 1280;
    const std::vector<unsigned char> frame = checker(w, h);
    const std::vector<FixedFace> faces = {FixedFaceSource::syntheticFace(w, h, 200.f, Vec2(360.f, 420.f)),
                                          FixedFaceSource::syntheticFace(w, h, 120.f, Vec2(300.f, 950.f), 20.f)};
    skintone_test::PackageSpec spec;
    spec.gradientMask = true;
    spec.rgba[3] = 180;  // a partly transparent mask (loaded premultiplied)
    spec.maskWidth = 128;
    spec.maskHeight = 96;
    const std::string folder = skintone_test::writePackage(platform::testing::scratchDir("skintone_gl", "two"), spec);
    const Run r = run(folder, frame, w, h, faces, 0.7f);
    ASSERT_TRUE(r.filter);
    EXPECT_EQ(r.filter->getLastFaceDraws(), 2);
    ASSERT_EQ(r.filter->getFaceMeshes().size(), 2u);
    expectMatches(r, frame, w, h, folder, 0.7f, "skintone_two_faces");
}

TEST_F(GlSkinToneFilter, TransparentMaskOrZeroIntensityLeavesTheFrame) {
    FixedFace face;
    ASSERT_TRUE(FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", face));
    const std::vector<unsigned char> frame = beauty_test::demoFrame(512, 512);
    struct Case {
        const char* name;
        unsigned char alpha;
        float intensity;
    } cases[] = {{"alpha0", 0, 1.f}, {"intensity0", 255, 0.f}};
    for (const Case& c : cases) {
        skintone_test::PackageSpec spec;
        spec.rgba[3] = c.alpha;
        const std::string folder = skintone_test::writePackage(platform::testing::scratchDir("skintone_gl", c.name), spec);
        const Run r = run(folder, frame, 512, 512, {face}, c.intensity);
        ASSERT_TRUE(r.filter);
        EXPECT_EQ(r.filter->getLastFaceDraws(), 1) << c.name;
        EXPECT_EQ(beauty_test::countOver(r.out, frame, 0), 0) << c.name;
    }
}

TEST_F(GlSkinToneFilter, MissingMaskOrNoFaceLeavesTheFrame) {
    FixedFace face;
    ASSERT_TRUE(FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", face));
    const std::vector<unsigned char> frame = beauty_test::demoFrame(512, 512);
    skintone_test::PackageSpec spec;
    const std::string folder = skintone_test::writePackage(platform::testing::scratchDir("skintone_gl", "nomask"), spec);
    std::remove((folder + "/mask.png").c_str());
    {
        calv_test::LogCapture log;
        const Run r = run(folder, frame, 512, 512, {face}, 1.f);
        ASSERT_TRUE(r.filter);
        EXPECT_EQ(r.filter->getLastFaceDraws(), 0);
        EXPECT_EQ(beauty_test::countOver(r.out, frame, 0), 0);
        EXPECT_TRUE(log.contains("cannot be loaded"));
    }
    skintone_test::writePackage(folder, spec);
    const Run r = run(folder, frame, 512, 512, {}, 1.f);
    ASSERT_TRUE(r.filter);
    EXPECT_EQ(r.filter->getLastFaceDraws(), 0);
    EXPECT_EQ(beauty_test::countOver(r.out, frame, 0), 0);
}

TEST_F(GlSkinToneFilter, ANewRecordRedrawsWithItsOwnMask) {
    FixedFace face;
    ASSERT_TRUE(FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", face));
    const std::vector<unsigned char> frame = beauty_test::demoFrame(512, 512);
    skintone_test::PackageSpec red, blue;
    red.rgba[0] = 250, red.rgba[1] = 20, red.rgba[2] = 20;
    blue.rgba[0] = 20, blue.rgba[1] = 20, blue.rgba[2] = 250;
    const std::string first = skintone_test::writePackage(platform::testing::scratchDir("skintone_gl", "red"), red);
    const std::string second = skintone_test::writePackage(platform::testing::scratchDir("skintone_gl", "blue"), blue);
    Run r = run(first, frame, 512, 512, {face}, 1.f);
    ASSERT_TRUE(r.filter);
    expectMatches(r, frame, 512, 512, first, 1.f, "skintone_first_record");
    // The second folder's record replaces the first; the same filter draws it.
    VQE::SkinToneParser parser(second + "/");
    r.filter->setParam(parser.parseSkinTone(second + "/content.json").release());
    auto input = upload(frame, 512, 512, "skin_input_2");
    r.filter->setInputTexture(input.get(), 0);
    FixedFaceSource source({face});
    VqeRequirement need;
    need.setAlgorithm(0);
    source.refreshAlgorithm(need);
    VRC::CBundle bundle;
    source.processWithBuffer(nullptr, 512, 512, 0, 0, bundle, 1.f, 1.f);
    r.filter->processNewFrame(bundle, 0);
    r.out = read(r.filter->getOutputTexture());
    expectMatches(r, frame, 512, 512, second, 1.f, "skintone_second_record");
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
