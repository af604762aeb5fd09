// Lips V4 with small package shaders: the gloss pass keeps its own ping-pong
// pair across faces and frames, the colour pass gets per-vertex opacities only
// when its vertex text names them, and broken shaders disable the part.

#include <gtest/gtest.h>

#include "effect/Features/FaceMakeupV2/filter/FaceLipsV4Filter.h"
#include "effect/Features/FaceMakeupV2/tests/LipTestSupport.h"
#include "render_core/core/Texture.h"

namespace {

// The gloss adds 1/255 to its previous value wherever the mouth is drawn.
const char* const kGlossVert =
    "attribute vec2 attPosition;\n"
    "uniform mat4 uMVPMatrix;\n"
    "uniform vec4 samplePoints[11];\n"
    "varying vec2 coord;\n"
    "void main() {\n"
    "    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);\n"
    "    coord = 0.5 * gl_Position.xy + 0.5 + samplePoints[0].xy * 0.0;\n"
    "}\n";
const char* const kGlossFrag =
    "precision highp float;\n"
    "varying vec2 coord;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform sampler2D prevGlossTexture;\n"
    "void main() { gl_FragColor = texture2D(prevGlossTexture, coord) + vec4(1.0 / 255.0); }\n";
// The colour pass paints the lips in the mouth colour under the lip mask.
const char* const kVertWithOpacity =
    "attribute vec2 attPosition;\n"
    "attribute vec2 attUV;\n"
    "attribute float attOpacity;\n"
    "uniform mat4 uMVPMatrix;\n"
    "uniform mat4 uSegMatrix;\n"
    "varying vec2 texCoord;\n"
    "varying vec2 segCoord;\n"
    "varying float opacity;\n"
    "void main() {\n"
    "    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);\n"
    "    texCoord = 0.5 * gl_Position.xy + 0.5;\n"
    "    segCoord = (uSegMatrix * vec4(attPosition, 0.0, 1.0)).xy;\n"
    "    opacity = attOpacity;\n"
    "}\n";
const char* const kFrag =
    "precision highp float;\n"
    "varying vec2 texCoord;\n"
    "varying vec2 segCoord;\n"
    "varying float opacity;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform sampler2D segMaskTexture;\n"
    "uniform vec4 uMouthColor;\n"
    "uniform float intensity;\n"
    "void main() {\n"
    "    vec4 src = texture2D(inputImageTexture, texCoord);\n"
    "    float m = texture2D(segMaskTexture, segCoord).r;\n"
    "    gl_FragColor = vec4(mix(src.rgb, uMouthColor.rgb, m * intensity * opacity), src.a);\n"
    "}\n";

class GlMakeupLipsV4Test : public makeup_test::GlLipPartBase {
protected:
    void SetUp() override {
        makeup_test::GlLipPartBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        VQE::MakeupV2::registerMakeupPart(VQE::MAKEUP_PART_LIPS_V4, [] { return new VQE::FaceLipsV4Filter(); });
    }
    void loadV4(const std::string& name, const std::string& vert, const std::string& frag = kFrag,
                const std::string& glossFrag = kGlossFrag) {
        loadLips(name,
                 {R"({"filterType": "lips_v4", "zPosition": 3, "intensity": 1.0,
                      "rect": {"x": 0, "y": 0, "width": 512, "height": 512},
                      "lipV4Param": {"uMouthColor": [0.9, 0.1, 0.2, 1.0]}})"},
                 3, {},
                 {{"gloss_vert.glsl", kGlossVert}, {"gloss_frag.glsl", glossFrag}, {"vert.glsl", vert},
                  {"frag.glsl", frag}});
    }
    VQE::FaceLipsV4Filter* v4() const { return dynamic_cast<VQE::FaceLipsV4Filter*>(firstPart()); }
    // The largest red value of the current gloss.
    int glossPeak() {
        const std::vector<unsigned char> g = read(v4()->getGlossPair().getInputTexture().get());
        int peak = 0;
        for (size_t i = 0; i < g.size(); i += 4) peak = std::max(peak, int(g[i]));
        return peak;
    }
};

TEST_F(GlMakeupLipsV4Test, SamplePointsAreInTheUnitSquareAlongTheLips) {
    loadV4("samples", kVertWithOpacity);
    const std::vector<unsigned char> out = drawFace(makeup_test::lipRing(256), 256);
    ASSERT_TRUE(v4());
    ASSERT_TRUE(v4()->isInit());
    EXPECT_GT(changedPixels(out, photo), 200) << "the colour pass paints the lips";
    const auto* points = filter->getFaceParams().at(0)->getFaceVertex(3);
    ASSERT_GE(points->size(), 176u);
    for (int i = 0; i < VQE::FaceLipsV4Filter::kSamples; ++i) {
        const VRC::Vec4& s = v4()->getSamplePoints()[static_cast<size_t>(i)];
        for (float v : {s.x, s.y, s.z, s.w}) {
            EXPECT_GE(v, 0.f);
            EXPECT_LE(v, 1.f);
        }
        const VRC::Vec2& p = (*points)[static_cast<size_t>(148 + i)];
        const VRC::Vec2& q = (*points)[static_cast<size_t>(163 + i)];
        EXPECT_NEAR(s.x * kSize, p.x + 0.3f * (q.x - p.x), 1e-3f);
        EXPECT_NEAR(s.w * kSize, p.y + 0.7f * (q.y - p.y), 1e-3f);
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupLipsV4Test, OpacityArraysOnlyWhenTheVertexTextNamesThem) {
    std::string plain = kVertWithOpacity;
    // The same shader without the per-vertex opacity.
    plain.replace(plain.find("attribute float attOpacity;\n"), 28, "");
    plain.replace(plain.find("opacity = attOpacity;"), 21, "opacity = 1.0;");
    loadV4("noopacity", plain);
    drawFace(makeup_test::lipRing(256), 256);
    ASSERT_TRUE(v4());
    EXPECT_FALSE(v4()->usesOpacity());
    EXPECT_FALSE(v4()->hasAttribute("attOpacity"));
    loadV4("opacity", kVertWithOpacity);
    drawFace(makeup_test::lipRing(256), 256);
    EXPECT_TRUE(v4()->usesOpacity());
    EXPECT_FALSE(v4()->usesSmoothOpacity());
    EXPECT_TRUE(v4()->hasAttribute("attOpacity"));
    EXPECT_FALSE(v4()->hasAttribute("attOpacitySmooth"));
}

TEST_F(GlMakeupLipsV4Test, GlossAccumulatesAcrossFacesAndFrames) {
    loadV4("gloss", kVertWithOpacity);
    drawFace(makeup_test::lipRing(256), 256);
    EXPECT_EQ(glossPeak(), 1);
    drawFace(makeup_test::lipRing(256), 256);
    drawFace(makeup_test::lipRing(256), 256);
    EXPECT_EQ(glossPeak(), 3) << "each frame reads the last frame's gloss";
    // Two faces 8 pixels apart: where their mouths overlap the second pass
    // adds to what the first wrote this frame.
    faceCount = 2;
    drawFace(makeup_test::lipRing(256), 256);
    EXPECT_EQ(glossPeak(), 5);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupLipsV4Test, AFaceWithoutAMaskIsSkipped) {
    loadV4("nomask", kVertWithOpacity);
    const std::vector<unsigned char> out = drawFace();
    EXPECT_EQ(changedPixels(out, photo, 0), 0);
    EXPECT_EQ(filter->getOutputTexture(), input.get());
}

TEST_F(GlMakeupLipsV4Test, BrokenShadersDrawNothing) {
    const struct {
        const char* name;
        std::string frag, glossFrag;
    } cases[] = {{"colour", "this is not glsl", kGlossFrag}, {"gloss", kFrag, ""}};
    for (const auto& c : cases) {
        loadV4(c.name, kVertWithOpacity, c.frag, c.glossFrag);
        const std::vector<unsigned char> out = drawFace(makeup_test::lipRing(256), 256);
        EXPECT_FALSE(firstPart()->isInit()) << c.name;
        EXPECT_EQ(filter->getOutputTexture(), input.get()) << c.name;
        EXPECT_EQ(changedPixels(out, photo, 0), 0) << c.name;
        drawFace(makeup_test::lipRing(256), 256);
        EXPECT_FALSE(firstPart()->isInit()) << c.name << ": not tried again";
    }
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
