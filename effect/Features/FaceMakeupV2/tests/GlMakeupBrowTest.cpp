// The brow parts through the makeup filter on the astronaut's face over soft
// stripes, against a CPU reference of the same mesh and formulas: the frame
// read at the thinning-displaced position, the material blended over it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/FaceBrowV2Filter.h"
#include "effect/Features/FaceMakeupV2/param/FaceParamV2ST106.h"
#include "effect/Features/FaceMakeupV2/param/tests/ParamTestSupport.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupPartTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderState.h"

namespace {

using makeup_test::PackageImage;

constexpr int kSize = 512;
constexpr int kTolerance = 2;

struct BrowSetup {
    float thin = 1.f;
    std::array<unsigned char, 4> material{200, 40, 60, 160};  // straight; loading premultiplies it
    std::array<unsigned char, 4> mask{255, 255, 255, 255};
    float intensity = 0.8f;
};

// What the reference needs besides the models.
struct Expect {
    float thin = 1.f;
    float mask = 1.f;
    float intensity = 0.8f;
    std::vector<float> opacity;      // per face, 1 when absent
    std::vector<float> thinOpacity;  // per face, 1 when absent
    std::array<unsigned char, 4> material{};
};

class GlMakeupBrowTest : public makeup_test::GlMakeupPartTest {
protected:
    void loadBrow(const std::string& name, const BrowSetup& s) {
        setup = s;
        frameRgba = makeup_test::stripes(kSize, kSize, 14.0);
        makeup_test::PackageSpec spec = makeup_test::standardSpec();
        spec.faceID = "[0, 1]";
        spec.parts = {R"({"filterType": "brow", "zPosition": 6, "intensity": )" + std::to_string(s.intensity) +
                      R"(, "blendMode": 0, "rect": {"x": 0, "y": 0, "width": 512, "height": 512}, )" +
                      makeup_test::imageEntry("blend_resources", "brow/", "brow") + ", " +
                      makeup_test::imageEntry("mask_resources", "brow/", "mask") +
                      R"(, "browV2Param": {"thinIntensity": )" + std::to_string(s.thin) + "}}"};
        loadWithImages(name, spec,
                       {PackageImage{"brow/brow000.png", 8, 8, makeup_test::solid(8, 8, s.material)},
                        PackageImage{"brow/mask000.png", 8, 8, makeup_test::solid(8, 8, s.mask)}},
                       kSize, kSize, frameRgba);
    }

    Expect expectOf() const {
        Expect e;
        e.thin = setup.thin;
        e.mask = setup.mask[0] / 255.f;
        e.intensity = setup.intensity;
        e.material = setup.material;
        return e;
    }

    // The frame with the brow pass of `faces` faces drawn over it.
    std::vector<unsigned char> reference(int faces, const Expect& e, std::vector<unsigned char>& actual,
                                         long* moved = nullptr) {
        makeup_test::Raster r;
        r.width = r.height = kSize;
        r.rgba = frameRgba;
        const auto* triangles = filter->getStandardFace()->getFaceTriangle(3);
        for (int f = 0; f < faces; ++f) {
            VQE::FaceBaseV2Param* face = filter->getFaceParams().at(static_cast<size_t>(f)).get();
            const std::vector<VRC::Vec2> p = *face->getFaceVertex(3);
            const std::vector<VRC::Vec2> d = *face->getBrowThinVertex();
            const float op = f < static_cast<int>(e.opacity.size()) ? e.opacity[static_cast<size_t>(f)] : 1.f;
            const float opThin =
                f < static_cast<int>(e.thinOpacity.size()) ? e.thinOpacity[static_cast<size_t>(f)] : 1.f;
            const double W = face->getDetectWidth(), H = face->getDetectHeight();
            makeup_test::rasterise(r, p, *triangles,
                                   [&](uint16_t a, uint16_t b, uint16_t c, double wa, double wb, double wc,
                                       unsigned char* out) {
                                       const double x = wa * p[a].x + wb * p[b].x + wc * p[c].x;
                                       const double y = wa * p[a].y + wb * p[b].y + wc * p[c].y;
                                       const double dx = wa * d[a].x + wb * d[b].x + wc * d[c].x;
                                       const double dy = wa * d[a].y + wb * d[b].y + wc * d[c].y;
                                       const double k = e.mask * e.thin * opThin;
                                       const double s = (x + (dx - x) * k) / W, t = (y + (dy - y) * k) / H;
                                       std::array<double, 4> src{};
                                       for (int ch = 0; ch < 4; ++ch)
                                           src[ch] = mesh_probe::bilinear(frameRgba, kSize, kSize, s, t, ch);
                                       const double scale = std::clamp(double(e.intensity) * op, 0.0, 1.0);
                                       std::array<double, 4> m{};
                                       const double ma = e.material[3] / 255.0;
                                       for (int ch = 0; ch < 4; ++ch)
                                           m[ch] = e.material[ch] / 255.0 * (ch < 3 ? ma : 1.0) * scale;
                                       makeup_test::store(makeup_test::blendNormal(src, m), out);
                                       if (moved && (std::fabs(dx - x) > 0.5 || std::fabs(dy - y) > 0.5)) ++*moved;
                                   });
        }
        makeup_test::takeUndecided(r, actual, r.rgba);
        EXPECT_GT(r.covered, 10000);
        return r.rgba;
    }

    std::vector<unsigned char> drawFrame(int faces) {
        frame(faces);
        return read(filter->getOutputTexture());
    }

    BrowSetup setup;
    std::vector<unsigned char> frameRgba;
};

// The thinning moves pixels on stripes exactly as the CPU warp does, and
// with a transparent material the output is the displaced frame itself.
TEST_F(GlMakeupBrowTest, ThinningMatchesTheCpuWarp) {
    for (const unsigned char alpha : {160, 0}) {
        BrowSetup s;
        s.material = {200, 0, 0, alpha};
        loadBrow("warp" + std::to_string(alpha), s);
        std::vector<unsigned char> out = drawFrame(1);
        long moved = 0;
        const std::vector<unsigned char> want = reference(1, expectOf(), out, &moved);
        EXPECT_GT(moved, 50) << "the thinning points must move some brow pixels";
        expectImage(out, want, kSize, kSize, kTolerance, "brow_warp_" + std::to_string(alpha));
        // The reference without displacement must differ, or the test shows nothing.
        Expect still = expectOf();
        still.thin = 0.f;
        const std::vector<unsigned char> unmoved = reference(1, still, out);
        long differ = 0;
        for (size_t i = 0; i < out.size(); ++i) differ += std::abs(int(unmoved[i]) - int(out[i])) > 8;
        EXPECT_GT(differ, 20) << alpha;
    }
    CALV_EXPECT_NO_GL_ERROR();
}

// thinIntensity 0, a thinning opacity of 0 and a black mask each read the
// frame at the pixel itself; only the material is blended.
TEST_F(GlMakeupBrowTest, EachThinningWeightAtZeroMovesNothing) {
    enum Case { THIN_ZERO, THIN_OPACITY_ZERO, BLACK_MASK };
    for (Case c : {THIN_ZERO, THIN_OPACITY_ZERO, BLACK_MASK}) {
        BrowSetup s;
        if (c == THIN_ZERO) s.thin = 0.f;
        if (c == BLACK_MASK) s.mask = {0, 0, 0, 255};
        const std::string name = "still" + std::to_string(c);
        loadBrow(name, s);
        if (c == THIN_OPACITY_ZERO) filter->setIntensityOpacity("brow+thinIntensity+6", {0.f});
        std::vector<unsigned char> out = drawFrame(1);
        Expect e = expectOf();
        e.thin = 0.f;
        expectImage(out, reference(1, e, out), kSize, kSize, kTolerance, "brow_" + name);
    }
    CALV_EXPECT_NO_GL_ERROR();
}

// Colour key at 0: the makeup filter skips the part, thinning included.  The
// thinning key alone at 0 never skips it: the material is still drawn.
TEST_F(GlMakeupBrowTest, ColourKeyAtZeroSkipsThePartThinningKeyDoesNot) {
    loadBrow("skip", BrowSetup());
    filter->setActiveIntensity("brow+6", 0.f, false);
    EXPECT_EQ(drawFrame(1), frameRgba);

    loadBrow("thin_key", BrowSetup());
    filter->setActiveIntensity("brow+thinIntensity+6", 0.f, false);
    std::vector<unsigned char> out = drawFrame(1);
    Expect e = expectOf();
    e.thin = 0.f;
    expectImage(out, reference(1, e, out), kSize, kSize, kTolerance, "brow_thin_key");

    // An active colour value replaces the package intensity from then on.
    loadBrow("colour_key", BrowSetup());
    filter->setActiveIntensity("brow+6", 0.3f, false);
    out = drawFrame(1);
    e = expectOf();
    e.intensity = 0.3f;
    expectImage(out, reference(1, e, out), kSize, kSize, kTolerance, "brow_colour_key");
    CALV_EXPECT_NO_GL_ERROR();
}

// Opacities [0.5] with two faces: the first face at half, the second in full,
// both in the one command.
TEST_F(GlMakeupBrowTest, PerFaceOpacityOnTwoFaces) {
    loadBrow("two_faces", BrowSetup());
    filter->setIntensityOpacity("brow+6", {0.5f});
    std::vector<unsigned char> out = drawFrame(2);
    Expect e = expectOf();
    e.opacity = {0.5f, 1.f};
    expectImage(out, reference(2, e, out), kSize, kSize, kTolerance, "brow_two_faces");
    CALV_EXPECT_NO_GL_ERROR();
}

// A face model whose brow-thinning points are its face points.
class BrowsInPlace : public VQE::FaceParamV2ST106 {
public:
    const Points* getBrowThinVertex() override { return getFaceVertex(3); }
};

// Where the thinning points equal the face points the frame under the
// material is unchanged, whatever thinIntensity says.
TEST_F(GlMakeupBrowTest, ThinningPointsOnTheFacePointsMoveNothing) {
    loadBrow("in_place", BrowSetup());
    frame(1);
    auto* part = dynamic_cast<VQE::FaceBrowV2Filter*>(filter->getParts().at(0).get());
    ASSERT_TRUE(part);
    VQE::MakeupBaseV2Filter::FaceList faces;
    faces.emplace_back(new BrowsInPlace());
    faces[0]->enablePart("brow");
    const AIFaceInfoBase record = param_test::faceRecord(makeup_test::astronautLandmarks());
    VQE::MakeupV2::face_extra_info info;
    ASSERT_EQ(faces[0]->update(&record, kSize, kSize, kSize, kSize, &info), 1);
    std::vector<std::vector<unsigned char>> outs;
    for (const float thin : {1.f, 0.f}) {
        part->setActiveIntensity("thinIntensity6", thin);
        VRC::SharePtr<VRC::Texture> in = upload(frameRgba, kSize, kSize, "brow_in");
        VRC::SharePtr<VRC::Texture> out = upload(frameRgba, kSize, kSize, "brow_out");
        VQE::BufferedTextureV2 buffer(in.get(), out.get());
        VRC::CBundle bundle;
        ASSERT_TRUE(part->draw(bundle, &partRecord(0), faces, 1, &buffer));
        outs.push_back(read(out.get()));
    }
    EXPECT_EQ(outs[0], outs[1]);
    EXPECT_NE(outs[0], frameRgba) << "the material is drawn";
    CALV_EXPECT_NO_GL_ERROR();
}

// The Pomel brow's matrix, programs and blend factors, as built on a real engine.
class GlMakeupBrowPomelTest : public chain_test::GlEngineTest {
protected:
    void TearDown() override {
        part.reset();
        chain_test::GlEngineTest::TearDown();
    }
    VQE::FaceBrowPomelFilter& build(const VQE::MakeupV2::makeup_base_param& p) {
        part.reset(new VQE::FaceBrowPomelFilter());
        part->attachMakeupSharedObject(m_engine.get(), nullptr, "/nonexistent/", nullptr);
        VRC::CBundle bundle;
        EXPECT_TRUE(part->initialize(bundle, &p, &face));
        return *part;
    }
    static void expectRows(const VRC::Mat4& m, const std::vector<float>& rows, const std::string& name) {
        for (unsigned r = 0; r < 4; ++r)
            for (unsigned c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(m.get(r, c), rows[r * 4 + c]) << name << " " << r << c;
    }
    std::unique_ptr<VQE::FaceBrowPomelFilter> part;
    VQE::FaceParamV2ST106 face;
};

// An empty "stMatrix" and one of other than 16 numbers give the default
// (u' = 2u - 0.5, v' = 4v - 1.75); 16 numbers are taken row by row.
TEST_F(GlMakeupBrowPomelTest, StMatrixFromThePackageOrTheDefault) {
    const std::vector<float> fallback = {2, 0, 0, -0.5f, 0, 4, 0, -1.75f, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<float> sixteen(16);
    for (size_t i = 0; i < 16; ++i) sixteen[i] = 0.25f * static_cast<float>(i) - 1.f;
    const struct {
        const char* name;
        std::vector<float> given;
        std::vector<float> want;
    } cases[] = {{"empty", {}, fallback}, {"five", {1, 2, 3, 4, 5}, fallback}, {"sixteen", sixteen, sixteen}};
    for (const auto& c : cases) {
        VQE::MakeupV2::makeup_base_param p;
        p.filterType = "brow_pomel";
        p.stMatrix = c.given;
        expectRows(build(p).getSTMatrix(), c.want, c.name);
    }
    CALV_EXPECT_NO_GL_ERROR();
}

// Package programs take the factor switch and the separate factors only when
// all four factors are set.
TEST_F(GlMakeupBrowPomelTest, PackageProgramsAndBlendFactors) {
    const char* vertex = "attribute vec2 attPosition;\nvoid main() { gl_Position = vec4(attPosition, 0.0, 1.0); }\n";
    const char* fragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    for (const bool allFour : {false, true}) {
        VQE::MakeupV2::makeup_base_param p;
        p.filterType = "brow_pomel";
        p.vertexShader = vertex;
        p.fragmentShader = fragment;
        p.SrcBlendFunc = VRC::BF_ONE, p.DstBlendFunc = VRC::BF_ONE_MINUS_SRC_ALPHA, p.AlphaSrcBlendFunc = VRC::BF_ONE;
        p.AlphaDstBlendFunc = allFour ? VRC::BF_ONE_MINUS_SRC_ALPHA : -1;
        VQE::FaceBrowPomelFilter& f = build(p);
        const std::string prefix = "\n#define BLENDFUN_USEABLE 1 \n";
        EXPECT_EQ(f.getVertexSource(), (allFour ? prefix : "") + vertex);
        EXPECT_EQ(f.getFragmentSource(), (allFour ? prefix : "") + fragment);
        const VRC::GraphicsState& g = f.getRenderState()->m_graphicsState;
        ASSERT_TRUE(f.getRenderState()->m_program) << "the package texts compile";
        EXPECT_EQ(g.m_blend, allFour);
        EXPECT_EQ(g.m_separateAlpha, allFour);
        if (allFour) {
            EXPECT_EQ(g.m_srcBlend, VRC::BF_ONE);
            EXPECT_EQ(g.m_dstBlend, VRC::BF_ONE_MINUS_SRC_ALPHA);
            EXPECT_EQ(g.m_srcAlphaBlend, VRC::BF_ONE);
            EXPECT_EQ(g.m_dstAlphaBlend, VRC::BF_ONE_MINUS_SRC_ALPHA);
        }
    }
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
