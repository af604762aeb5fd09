// The whole-body slimming filter with the example package's shader on a real
// context: the stick figure and the demo photo's upper body against a CPU
// copy of that shader fed the same uniforms; frames without a body or a face
// and filters without a package shader pass the input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/BodyDistortion/AllSlimFilter.h"
#include "effect/Features/BodyDistortion/BodyDistortionFeature.h"
#include "effect/Features/BodyDistortion/tests/AllSlimTestSupport.h"
#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"

namespace {

using calv_test::FloatImage;
using VQE::AllSlimFilter;

// GL filters texels with fixed-point weights.
constexpr int kTolerance = 3;

VQE::vqe_filter_body_distortion_st* exampleRecord(const std::string& shader) {
    auto* record = new VQE::vqe_filter_body_distortion_st();
    record->filterType = "AllSlimCommon";
    VQE::vqe_body_distortion_item_st item;
    item.scale = 1.0f;
    item.fragmentShader = shader;
    record->items.push_back(item);
    return record;
}

void setAll(VQE::beautify_of_body_st& b) {
    for (const char* name : {"SLIM_LEG", "SLIM_WAIST", "SLIM_HIP", "SLIM_ARM", "SLIM_SHO"})
        VQE::applyBodyIntensity(b, name, 0.25f);
    VQE::applyBodyIntensity(b, "SLIM_BREAST", 0.2f);
    VQE::applyBodyIntensity(b, "SMALL_HEAD", 0.15f);
    VQE::applyBodyIntensity(b, "All_SLIM_BODY", 0.1f);
    VQE::applyBodyIntensity(b, "STRETCH_LEG", 0.1f);
}

long changedPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    long n = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
        if (std::abs(a[i] - b[i]) > 8 || std::abs(a[i + 1] - b[i + 1]) > 8 || std::abs(a[i + 2] - b[i + 2]) > 8) ++n;
    }
    return n;
}

class GlAllSlimFilter : public chain_test::GlEngineTest {
protected:
    void useFrame(std::vector<unsigned char> rgba, int w, int h) {
        m_frame = std::move(rgba);
        m_w = w;
        m_h = h;
        m_input = upload(m_frame, w, h, "slim_input");
    }
    void TearDown() override {
        m_input.reset();
        chain_test::GlEngineTest::TearDown();
    }
    std::vector<unsigned char> run(AllSlimFilter& filter, algorithm_result_skeleton_st* skeleton,
                                   algorithm_result_face_st* face) {
        filter.setInputTexture(m_input.get(), 0);
        VRC::CBundle bundle;
        if (skeleton) bundle.SetHandle("skeletondetect", skeleton);
        if (face) bundle.SetHandle("facedetect", face);
        bundle.SetBool("device_rotation_forward", true);
        bundle.SetInt("display_width", m_w);
        bundle.SetInt("display_height", m_h);
        filter.processNewFrame(bundle, 0);
        EXPECT_NE(filter.getOutputTexture(), nullptr);
        if (!filter.getOutputTexture()) return {};
        return read(filter.getOutputTexture());
    }
    std::vector<unsigned char> reference(const AllSlimFilter& filter) {
        return slim_test::exampleReference(FloatImage::fromRgba8(m_frame.data(), m_w, m_h), filter.uniforms());
    }

    std::vector<unsigned char> m_frame;
    int m_w = 0, m_h = 0;
    VRC::SharePtr<VRC::Texture> m_input;
};

TEST_F(GlAllSlimFilter, ExampleShaderSlimsTheStickFigureAsItsReferenceDoes) {
    useFrame(body_test::softened(body_test::stickFigureImage(), 720, 1280), 720, 1280);
    // Upright, and lying in a turned frame (the shader turns its positions back).
    for (int orientation : {0, 1}) {
        AllSlimFilter filter;
        filter.setParam(exampleRecord(slim_test::exampleShader()));
        prepare(filter, "slim", 720, 1280);
        setAll(*filter.getBeatifyBodyParam());
        algorithm_result_skeleton_st sk = orientation == 0 ? slim_test::frontalFigure() : slim_test::lyingFigure();
        algorithm_result_face_st face =
            slim_test::faceRecord({slim_test::faceAt(slim_test::headPoint(sk), orientation == 0 ? 30.0f : 15.0f)});
        std::vector<unsigned char> out;
        for (int i = 0; i < 12; ++i) out = run(filter, &sk, orientation == 0 ? &face : nullptr);
        ASSERT_TRUE(filter.usesPackageShader());
        EXPECT_EQ(filter.orientation(), orientation);
        EXPECT_GT(filter.region(AllSlimFilter::WAIST).scale, 1.2f);
        if (orientation == 0) {
            EXPECT_EQ(filter.region(AllSlimFilter::SHOULDERS).detected, 1.0f);
        }
        const std::string name = "allslim_figure_" + std::to_string(orientation);
        expectImage(out, reference(filter), 720, 1280, kTolerance, name);
        EXPECT_GT(changedPixels(out, m_frame), 2000) << name;
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlAllSlimFilter, ExampleShaderSlimsThePhotosUpperBody) {
    useFrame(body_test::softened(beauty_test::demoFrame(512, 512), 512, 512, 2), 512, 512);
    VQE::FixedFace photoFace;
    ASSERT_TRUE(VQE::FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", photoFace));
    algorithm_result_face_st face = slim_test::faceRecord({photoFace});
    algorithm_result_skeleton_st sk = slim_test::photoUpperBody();
    AllSlimFilter filter;
    filter.setParam(exampleRecord(slim_test::exampleShader()));
    prepare(filter, "slim", 512, 512);
    setAll(*filter.getBeatifyBodyParam());
    std::vector<unsigned char> out;
    for (int i = 0; i < 12; ++i) out = run(filter, &sk, &face);
    EXPECT_EQ(filter.faceTracked(), 1);
    EXPECT_EQ(filter.region(AllSlimFilter::HEAD).detected, 1.0f);
    EXPECT_GT(filter.region(AllSlimFilter::HEAD).scale, 1.0f);
    expectImage(out, reference(filter), 512, 512, kTolerance, "allslim_photo");
    EXPECT_GT(changedPixels(out, m_frame), 2000);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlAllSlimFilter, NoBodyAndNoFacePassTheInput) {
    useFrame(body_test::softened(body_test::stickFigureImage(), 720, 1280), 720, 1280);
    AllSlimFilter filter;
    filter.setParam(exampleRecord(slim_test::exampleShader()));
    prepare(filter, "slim", 720, 1280);
    setAll(*filter.getBeatifyBodyParam());
    expectImage(run(filter, nullptr, nullptr), m_frame, 720, 1280, 1, "allslim_empty");
    algorithm_result_face_st none;
    expectImage(run(filter, nullptr, &none), m_frame, 720, 1280, 1, "allslim_empty_face");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlAllSlimFilter, WithoutAUsablePackageShaderTheFrameIsCopied) {
    useFrame(body_test::softened(body_test::stickFigureImage(), 720, 1280), 720, 1280);
    const std::string dir = platform::testing::scratchDir("allslim_gl", "shaders");
    std::ofstream(dir + "/broken.frag") << "this is not a shader";
    for (const std::string& shader : {std::string("default"), dir + "/broken.frag", dir + "/missing.frag"}) {
        calv_test::LogCapture log;
        AllSlimFilter filter;
        filter.setParam(exampleRecord(shader));
        prepare(filter, "slim", 720, 1280);
        setAll(*filter.getBeatifyBodyParam());
        algorithm_result_skeleton_st sk = slim_test::frontalFigure();
        std::vector<unsigned char> out;
        for (int i = 0; i < 5; ++i) out = run(filter, &sk, nullptr);
        EXPECT_FALSE(filter.usesPackageShader()) << shader;
        EXPECT_EQ(filter.fragmentSource(), "\n    \n");
        expectImage(out, m_frame, 720, 1280, 1, "allslim_copy");
        EXPECT_TRUE(log.contains("AllSlimFilter")) << shader;
    }
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
