// The mask parts through the makeup filter on the demo photo: the material
// laid over every face's mesh and blended as the CPU reference of the mesh
// draw says, within 2/255.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceMakeupV2/filter/FaceMaskPomelV2Filter.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupFilterSupport.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupMeshTestSupport.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupMeshReference.h"
#include "render_core/core/RenderState.h"
#include "render_core/testing/LogCapture.h"

namespace {

constexpr int kMat = 64;

const char* const kSequence =
    R"("2d_sequence_resources": {"imageCount": 1, "path": "mask/", "name": "mat", "imageInterval": 0})";

std::string maskPart(const std::string& type, const std::string& extra = "") {
    return R"({"filterType": ")" + type + R"(", "zPosition": 3, "intensity": 0.8, "blendMode": 0, )" +
           R"("rect": {"x": 0, "y": 0, "width": 512, "height": 512}, )" + extra + kSequence + "}";
}

class GlMakeupMaskTest : public makeup_test::GlMakeupMeshTest {
protected:
    void SetUp() override {
        makeup_test::GlMakeupMeshTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        material = makeup_test::gradientMaterial(kMat, kMat);
    }

    // load() with the material and any extra files in the package.
    // `afterParse` changes the package between parsing and building.
    void loadMask(const std::string& name, const std::vector<std::string>& parts,
                  const std::vector<std::pair<std::string, std::string>>& files = {},
                  const std::function<void(const std::string& folder)>& afterParse = nullptr) {
        makeup_test::PackageSpec s;
        s.keyPoints = makeup_test::builtinKeyPoints();
        s.parts = parts;
        s.faceID = "[0, 1]";
        const std::string folder =
            makeup_test::writePackage(platform::testing::scratchDir("makeup_mask", name), s);
        std::filesystem::create_directories(folder + "mask");
        ASSERT_TRUE(platform::testing::writePng(folder + "mask/mat000.png", material.data(), kMat, kMat));
        for (const auto& f : files) makeup_test::writeText(folder + f.first, f.second);
        VQE::FaceMakeupV2Parser parser;
        parser.setResourceDir(folder);
        std::unique_ptr<VQE::vqe_protocol_param_st> record = parser.parse(folder + "content.json");
        ASSERT_TRUE(record) << name;
        if (afterParse) afterParse(folder);
        filter.reset(new VQE::FaceMakeupV2Filter());
        filter->setEffectInterface(&imageEffect);
        prepare(*filter, "makeup", kSize, kSize);
        filter->setParam(record.release());
        filter->buildParam();
        width = kSize;
        height = kSize;
        setFrame(photo);
    }

    // The mesh of the first `faces` face models with the given opacities.
    makeup_test::MeshLayer layer(int faces, const std::vector<double>& opacities, bool pomel, double sx = 1) {
        makeup_test::MeshLayer l;
        VQE::FaceBaseV2Param* standard = filter->getStandardFace();
        for (int f = 0; f < faces; ++f) {
            VQE::FaceBaseV2Param* face = filter->getFaceParams().at(static_cast<size_t>(f)).get();
            const double o = f < static_cast<int>(opacities.size()) ? opacities[static_cast<size_t>(f)] : 1.0;
            if (pomel)
                l.add(*face->getFaceVertex(3), *standard->getFaceVertex(295), *standard->getFaceTriangle(3), o, 0, 0,
                      1, 1, true, sx, 1);
            else
                l.add(*face->getFaceVertex(3), *standard->getFaceVertex(3), *standard->getFaceTriangle(3), o, 0, 0,
                      512, 512);
        }
        return l;
    }

    void expectLayer(const std::vector<unsigned char>& frameIn, const makeup_test::MeshLayer& l, double intensity,
                     makeup_test::FrameRule rule, const std::string& name) {
        const std::vector<unsigned char> out = read(filter->getOutputTexture());
        long covered = 0;
        const std::vector<unsigned char> want =
            makeup_test::drawLayer(frameIn, kSize, kSize, makeup_test::premultiplied(material), kMat, kMat, l,
                                   intensity, rule, out, &covered);
        EXPECT_GT(covered, 5000) << name << ": the face mesh covers the face";
        expectImage(out, want, kSize, kSize, 2, name);
    }

    std::vector<unsigned char> material;
};

TEST_F(GlMakeupMaskTest, MaterialIsLaidOverTheFaceMesh) {
    for (const char* type : {"mask", "mask240"}) {
        loadMask(type, {maskPart(type)});
        frame(1);
        expectLayer(photo, layer(1, {}, false), 0.8, makeup_test::FrameRule::OpaqueOnly, type);
    }
    CALV_EXPECT_NO_GL_ERROR();
}

// A material swapped for a link out of the package after parsing is refused
// when it is opened: the part draws nothing and the frame is unchanged.
TEST_F(GlMakeupMaskTest, AMaterialLinkedOutOfThePackageLeavesTheFrame) {
    const std::string outside = platform::testing::scratchDir("makeup_mask", "material_outside") + "/mat000.png";
    ASSERT_TRUE(platform::testing::writePng(outside, material.data(), kMat, kMat));
    calv_test::LogCapture log;
    loadMask("material_linked", {maskPart("mask")}, {}, [&](const std::string& folder) {
        std::filesystem::remove(folder + "mask/mat000.png");
        std::filesystem::create_symlink(outside, folder + "mask/mat000.png");
    });
    frame(1);
    EXPECT_EQ(read(filter->getOutputTexture()), photo);
    EXPECT_EQ(log.levelOf("the opened file leads out of the package root"), VQEBasic::VQELog::callbackLevel(6))
        << log.text();
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupMaskTest, PomelMaterialUsesItsMatrixAndFlippedRows) {
    // Standard-face pixels to material coordinates, rows bottom-up.
    loadMask("pomel", {R"({"filterType": "mask_pomelv2", "zPosition": 3, "intensity": 0.8, "blendMode": 0, )"
                       R"("stMatrix": [0.001953125, 0, 0, 0, 0, 0.001953125, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1], )" +
                       std::string(kSequence) + "}"});
    frame(1);
    makeup_test::MeshLayer l = layer(1, {}, true);
    for (auto& v : l.vertices) v.u /= 512.f, v.v = 1.f - (1.f - v.v) / 512.f;
    expectLayer(photo, l, 0.8, makeup_test::FrameRule::Everywhere, "pomel");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupMaskTest, PomelPositionOffsetsScaleTheMesh) {
    loadMask("pomel_offset", {R"({"filterType": "mask_pomelv2", "zPosition": 3, "intensity": 1, "posXOffset": 2, )"
                              R"("posYOffset": 1, )" + std::string(kSequence) + "}"});
    frame(1);
    expectLayer(photo, layer(1, {}, true, 2.0), 1.0, makeup_test::FrameRule::Everywhere, "pomel_offset");
}

TEST_F(GlMakeupMaskTest, FaceOpacitiesWeighEachFaceInOneDraw) {
    loadMask("two_faces", {maskPart("mask")});
    filter->setIntensityOpacity("mask+3", {1.0f, 0.0f});
    frame(2);
    expectLayer(photo, layer(2, {1.0, 0.0}, false), 0.8, makeup_test::FrameRule::OpaqueOnly, "two_faces");
}

TEST_F(GlMakeupMaskTest, ActiveIntensitySkipsOrScalesThePart) {
    loadMask("active", {maskPart("mask")});
    frame(1);
    struct Case {
        float active;
        double weight;
    };
    for (const Case c : {Case{0.f, 0.0}, Case{0.5f, 0.5}}) {
        filter->setActiveIntensity("mask+3", c.active, false);
        setFrame(photo);
        frame(1);
        if (c.active == 0.f) {
            EXPECT_EQ(read(filter->getOutputTexture()), photo) << "intensity 0 skips the part";
            continue;
        }
        expectLayer(photo, layer(1, {}, false), c.weight, makeup_test::FrameRule::OpaqueOnly, "active_half");
    }
}

TEST_F(GlMakeupMaskTest, TranslucentFrameKeptByV2AndBlendedByPomel) {
    std::vector<unsigned char> half(static_cast<size_t>(kSize * kSize * 4));
    for (size_t i = 0; i < half.size(); i += 4) half[i] = 60, half[i + 1] = 90, half[i + 2] = 30, half[i + 3] = 128;
    struct Case {
        std::string part;
        bool pomel;
        makeup_test::FrameRule rule;
    };
    const std::vector<Case> cases = {
        {maskPart("mask"), false, makeup_test::FrameRule::OpaqueOnly},
        {R"({"filterType": "mask_pomelv2", "zPosition": 3, "intensity": 0.8, )" + std::string(kSequence) + "}", true,
         makeup_test::FrameRule::Everywhere},
    };
    for (const Case& c : cases) {
        photo = half;
        loadMask(c.pomel ? "half_pomel" : "half_v2", {c.part});
        frame(1);
        expectLayer(half, layer(1, {}, c.pomel), 0.8, c.rule, c.pomel ? "half_pomel" : "half_v2");
        if (!c.pomel) {
            EXPECT_EQ(read(filter->getOutputTexture()), half);
        }
    }
}

TEST_F(GlMakeupMaskTest, PackageShadersTakeTheDefineOnlyWithAllFactors) {
    const std::string vert =
        "attribute vec2 attPosition; attribute vec2 attUV; attribute float attOpacity; uniform mat4 uMVPMatrix;\n"
        "void main() { gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0); }\n";
    // Half-transparent green with the define, red without it.
    const std::string frag =
        "precision mediump float;\n"
        "void main() {\n"
        "#ifdef BLENDFUN_USEABLE\n"
        "    gl_FragColor = vec4(0.0, 0.5, 0.0, 0.5);\n"
        "#else\n"
        "    gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);\n"
        "#endif\n"
        "}\n";
    struct Case {
        const char* name;
        const char* factors;
        bool blend;
        int want[4];
    };
    // (ONE, ZERO) both ways writes the shader's colour as it is.
    const Case cases[] = {
        {"all_factors", R"("SrcBlendFunc": 1, "DstBlendFunc": 0, "AlphaSrcBlendFunc": 1, "AlphaDstBlendFunc": 0, )",
         true, {0, 128, 0, 128}},
        {"one_missing", R"("SrcBlendFunc": 1, "DstBlendFunc": -1, "AlphaSrcBlendFunc": 1, "AlphaDstBlendFunc": 0, )",
         false, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        loadMask(c.name,
                 {R"({"filterType": "mask_pomelv2", "zPosition": 3, "intensity": 1, "vertShaderPath": "p.vert", )"
                  R"("fragShaderPath": "p.frag", )" + std::string(c.factors) + kSequence + "}"},
                 {{"p.vert", vert}, {"p.frag", frag}});
        frame(1);
        const std::vector<unsigned char> out = read(filter->getOutputTexture());
        // The nose tip lies inside the mesh.
        const VRC::Vec2 nose = (*filter->getFaceParams().at(0)->getFaceVertex(106))[46];
        const size_t i = (static_cast<size_t>(nose.y) * kSize + static_cast<size_t>(nose.x)) * 4;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[i + k], c.want[k], 1) << c.name << " channel " << k;
        const VRC::GraphicsState& g = filter->getParts().at(0)->getRenderState()->m_graphicsState;
        EXPECT_EQ(g.m_blend, c.blend) << c.name;
        if (c.blend) {
            EXPECT_TRUE(g.m_separateAlpha);
            EXPECT_EQ(g.m_srcBlend, VRC::BF_ONE);
            EXPECT_EQ(g.m_dstAlphaBlend, VRC::BF_ZERO);
        }
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupMaskTest, HiddenScriptTriggeredPartLogsAndDrawsNothing) {
    loadMask("hidden", {R"({"filterType": "mask", "zPosition": 3, "intensity": 1, "triggerLua": 1, )" +
                        std::string(kSequence) + "}"});
    frame(1);
    VQE::MakeupBaseV2Filter& part = *filter->getParts().at(0);
    part.hide();
    auto* config = dynamic_cast<VQE::MakeupV2::face_makeup_config*>(filter->getParam());
    ASSERT_TRUE(config);
    VRC::SharePtr<VRC::Texture> out = upload(photo, kSize, kSize, "hidden_out");
    VRC::SharePtr<VRC::Texture> in = upload(photo, kSize, kSize, "hidden_in");
    VQE::BufferedTextureV2 buffer(in.get(), out.get());
    makeup_test::VqeLogCapture log;
    VRC::CBundle bundle;
    EXPECT_FALSE(part.draw(bundle, config->filters.at(0).get(), filter->getFaceParams(), 1, &buffer));
    EXPECT_EQ(log.count("getFrame() FAILED."), 1);
    EXPECT_EQ(read(out.get()), photo);
}

TEST(MakeupMaskMatrixTest, PackageMatrixNeedsSixteenNumbers) {
    struct Case {
        std::vector<float> values;
        float m03;
    };
    std::vector<float> sixteen = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const Case& c : {Case{{}, 0.f}, Case{{2, 0, 0, 9}, 0.f}, Case{sixteen, 5.f}}) {
        const VRC::Mat4 m = VQE::FaceMaskPomelV2Filter::packageMatrix(c.values, "test");
        VRC::Vec4 p = m * VRC::Vec4(1, 2, 0, 1);
        EXPECT_FLOAT_EQ(p.x, 1.f + c.m03) << c.values.size();
        EXPECT_FLOAT_EQ(p.y, 2.f) << c.values.size();
    }
}

}  // namespace
