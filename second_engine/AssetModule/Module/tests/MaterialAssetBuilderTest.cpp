// Archive material to material configuration: uniforms, render-state options,
// the render queue and the two shaders; refusals release everything.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "render_core/testing/LogCapture.h"
#include "second_engine/AssetModule/Config/Material/MaterialConfig.h"
#include "second_engine/AssetModule/Module/AMaterial.h"
#include "second_engine/AssetModule/Module/AssetModule.h"
#include "second_engine/AssetModule/Module/MaterialAssetBuilder.h"
#include "second_engine/AssetModule/Module/tests/ArchiveTestSupport.h"

using namespace YM;
using namespace QuorEngine;

namespace {

AValue Str(const char* s) { return AValue(std::string(s)); }
AValue Bool(bool b) {
    AValue v;
    v.SetBool(b);
    return v;
}
AValue Num(double d) {
    AValue v;
    v.SetDouble(d);
    return v;
}

AShader Shader(const char* source, const char* type) {
    AShader s;
    s.description.SetMember("source", Str(source));
    s.description.SetMember("type", Str(type));
    AValue defs;
    defs.Push(Str("USE_A"));
    s.description.SetMember("defination", defs);
    return s;
}

APasses Pass(std::vector<AOption> options = {}, std::vector<AUniform> uniforms = {}) {
    APasses p;
    p.name = "p";
    p.options = std::move(options);
    p.uniforms = std::move(uniforms);
    p.shaders = {Shader("a.vert", "VERTEX_SHADER"), Shader("a.frag", "FRAGMENT_SHADER")};
    return p;
}

AMaterial Material(std::vector<APasses> passes) {
    AMaterial m;
    m.name = "store";
    m.materials.resize(1);
    m.materials[0].name = "mat";
    m.materials[0].techniques.resize(1);
    m.materials[0].techniques[0].name = "tech";
    m.materials[0].techniques[0].passes = std::move(passes);
    return m;
}

std::unique_ptr<MaterialStoreConfig> Convert(const AMaterial& m) {
    return std::unique_ptr<MaterialStoreConfig>(MaterialAssetBuilder::convert(&m));
}

const PassConfig& FirstPass(const MaterialStoreConfig& c) {
    return *c.getMaterials()[0]->getTechniques()[0]->getRenderStatees()[0];
}

TEST(MaterialAssetBuilder, RenderQueueFromRenderType) {
    struct Case {
        AValue value;
        int queue;
    };
    const Case cases[] = {{Str("Transparent+10"), 3010}, {Str("Opaque-5"), 1995}, {Str("Background"), 1000},
                          {Str("Overlay"), 4000},        {Str("Geometry"), 2000}, {Num(3000), 2000}};
    for (const Case& c : cases) {
        calv_test::LogCapture log;
        auto config = Convert(Material({Pass({AOption("renderType", c.value)})}));
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(FirstPass(*config).m_renderQueue, c.queue) << c.value.GetString();
        if (c.value.GetType() != AValue::String) {
            EXPECT_TRUE(log.contains("[renderType] type error, expected is string !"));
        }
    }
}

TEST(MaterialAssetBuilder, DefaultsAndOptions) {
    auto config = Convert(Material({Pass({AOption("depthTest", Bool(true)), AOption("depthFunc", Str("DF_LESS")),
                                          AOption("renderFaceMode", Str("RFM_BACK")),
                                          AOption("renderToTexture", Str("rt0"))})}));
    ASSERT_NE(config, nullptr);
    const PassConfig& p = FirstPass(*config);
    EXPECT_TRUE(p.m_renderState.m_depthTest);
    EXPECT_FALSE(p.m_renderState.m_depthWrite);
    EXPECT_EQ(p.m_renderState.m_depthFunc, VRC::DF_LESS);
    EXPECT_EQ(p.m_renderState.m_faceMode, VRC::RFM_BACK);
    EXPECT_TRUE(p.m_renderState.m_separateAlpha);
    EXPECT_EQ(p.m_renderState.m_dstAlphaBlend, VRC::BlendFactor(7));
    EXPECT_EQ(p.m_renderQueue, 2000);
    EXPECT_EQ(p.m_renderToTexture, "rt0");
    EXPECT_EQ(config->getName(), "store");
    EXPECT_EQ(p.getVertexShader()->getSourcePath(), "a.vert");
    EXPECT_EQ(p.getFragmentShader()->getDefinations(), std::vector<std::string>{"USE_A"});
}

TEST(MaterialAssetBuilder, BlendTypeLocksTheFactorsBothWays) {
    auto after = Convert(Material({Pass({AOption("blend_type", Str("BT_ADDTIVE")),
                                         AOption("blend_src_factor", Str("BF_SRC_ALPHA"))})}));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(FirstPass(*after).m_renderState.m_srcBlend, VRC::BF_ONE);
    EXPECT_TRUE(FirstPass(*after).m_renderState.m_blend);
    auto before = Convert(Material({Pass({AOption("blend_src_factor", Str("BF_SRC_ALPHA")),
                                          AOption("blend_type", Str("BT_ADDTIVE"))})}));
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(FirstPass(*before).m_renderState.m_srcBlend, VRC::BF_ONE);
    auto plain = Convert(Material({Pass({AOption("blend_src_factor", Str("BF_SRC_ALPHA"))})}));
    EXPECT_EQ(FirstPass(*plain).m_renderState.m_srcBlend, VRC::BF_SRC_ALPHA);
}

TEST(MaterialAssetBuilder, StencilFaceFollowsTheSelections) {
    const AOption back("face", Str("SF_FACE_BACK"));
    const AOption funcSel("stencilFuncSeperate", AValue());
    const AOption opSel("stencilOpSeperate", AValue());
    auto none = Convert(Material({Pass({back})}));
    EXPECT_EQ(FirstPass(*none).m_renderState.m_stencilFunc.face, VRC::SF_FACE_FRONT);
    EXPECT_EQ(FirstPass(*none).m_renderState.m_stencilOp.face, VRC::SF_FACE_FRONT);
    auto opOnly = Convert(Material({Pass({opSel, back})}));
    EXPECT_EQ(FirstPass(*opOnly).m_renderState.m_stencilOp.face, VRC::SF_FACE_BACK);
    EXPECT_EQ(FirstPass(*opOnly).m_renderState.m_stencilFunc.face, VRC::SF_FACE_FRONT);
    auto both = Convert(Material({Pass({funcSel, opSel, back, AOption("ref", Num(2.7))})}));
    EXPECT_EQ(FirstPass(*both).m_renderState.m_stencilFunc.face, VRC::SF_FACE_BACK);
    EXPECT_EQ(FirstPass(*both).m_renderState.m_stencilOp.face, VRC::SF_FACE_FRONT);
    EXPECT_EQ(FirstPass(*both).m_renderState.m_stencilFunc.ref, 2);
}

TEST(MaterialAssetBuilder, UniformKinds) {
    AValue four, texture, sources;
    for (int i = 0; i < 4; ++i) four.Push(Num(i));
    sources.Push(Str("tex/a.png"));
    texture.SetMember("source", sources);
    texture.SetMember("wrap", Str("WM_REPEAT"));
    texture.SetMember("filter", Str("FM_NEAREST"));
    texture.SetMember("type", Str("2d_texture"));
    texture.SetMember("premult", Bool(false));
    auto config = Convert(Material({Pass({}, {AUniform("u_f", Num(0.5)), AUniform("u_v4", four),
                                              AUniform("u_mvp", Str("BT_MODEL_VIEW_PROJECTION_MATRIX")),
                                              AUniform("u_tex", texture)})}));
    ASSERT_NE(config, nullptr);
    const PassConfig& p = FirstPass(*config);
    ASSERT_EQ(p.getValueUniforms().size(), 2u);
    EXPECT_EQ(p.getValueUniforms()[0]->getValueType(), VRC::DT_FLOAT);
    EXPECT_EQ(p.getValueUniforms()[0]->getValue(), std::vector<float>{0.5f});
    EXPECT_EQ(p.getValueUniforms()[1]->getValueType(), VRC::DataType(13));
    ASSERT_EQ(p.getAutoLinkUniforms().size(), 1u);
    EXPECT_EQ(p.getAutoLinkUniforms()[0]->getAutoLinkType(), BindingType(9));
    ASSERT_EQ(p.getSamplerUniforms().size(), 1u);
    const SamplerUniformConfig& s = *p.getSamplerUniforms()[0];
    EXPECT_EQ(s.getSourcePath(), std::vector<std::string>{"tex/a.png"});
    EXPECT_EQ(s.getWrapMode(), VRC::WM_REPEAT);
    EXPECT_EQ(s.getFilterMode(), VRC::FM_NEAREST);
    EXPECT_EQ(s.getPremultAlpha(), 0);
}

TEST(MaterialAssetBuilder, RefusalsLogAndReturnNull) {
    AValue five, badTexture, emptySource;
    for (int i = 0; i < 5; ++i) five.Push(Num(i));
    badTexture.SetMember("wrap", Str("WM_CLAMP"));
    AValue emptyArray;
    emptyArray.ChangeType(AValue::Array);
    emptySource.SetMember("source", emptyArray);
    emptySource.SetMember("wrap", Str("WM_CLAMP"));
    emptySource.SetMember("filter", Str("FM_LINEAR"));
    emptySource.SetMember("type", Str("2d_texture"));
    APasses three = Pass();
    three.shaders.push_back(Shader("b.frag", "FRAGMENT_SHADER"));
    APasses twoVertex = Pass();
    twoVertex.shaders[1] = Shader("b.vert", "VERTEX_SHADER");
    APasses noType = Pass();
    noType.shaders[0].description = AValue();
    noType.shaders[0].description.SetMember("source", Str("a.vert"));
    struct Case {
        const char* name;
        APasses pass;
        const char* message;
    };
    const Case cases[] = {
        {"bool uniform", Pass({}, {AUniform("u_b", Bool(true))}), "Invalid AValue Type: 7 for uniform:[u_b] !"},
        {"null uniform", Pass({}, {AUniform("u_n", AValue())}), "Invalid AValue Type: 0 for uniform:[u_n] !"},
        {"array of five", Pass({}, {AUniform("u_5", five)}), "Invalid AValue Array Size: 5 for uniform:[u_5] !"},
        {"texture without source", Pass({}, {AUniform("u_t", badTexture)}), "Texture [source] non-existent for uniform:[u_t] !"},
        {"empty source", Pass({}, {AUniform("u_e", emptySource)}), "Texture [source] holds no path for uniform:[u_e] !"},
        {"bool option", Pass({AOption("depthTest", Str("yes"))}), "[depthTest] type error, expected is bool !"},
        {"string option", Pass({AOption("depthFunc", Bool(true))}), "[depthFunc] type error, expected is string !"},
        {"integer option", Pass({AOption("stencilFuncSeperate", AValue()), AOption("ref", Str("1"))}),
         "[ref] type error, expected is integer !"},
        {"three shaders", three, "Shader quantity error !"},
        {"two vertex shaders", twoVertex, "Shader miss match !"},
        {"shader without type", noType, "Shader [type] non-existent !"},
    };
    for (const Case& c : cases) {
        calv_test::LogCapture log;
        EXPECT_EQ(Convert(Material({c.pass})), nullptr) << c.name;
        EXPECT_TRUE(log.contains(c.message)) << c.name << "\n" << log.text();
    }
}

TEST(MaterialAssetBuilder, NoPassesGiveEmptyTechniques) {
    auto config = Convert(Material({}));
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->getMaterials()[0]->getTechniques()[0]->getRenderStatees().empty());
}

TEST(MaterialAssetBuilder, BlendFactorNames) {
    EXPECT_STREQ(convertBlendFactorToString(0), "BF_ZERO");
    EXPECT_STREQ(convertBlendFactorToString(7), "BF_ONE_MINUS_SRC_ALPHA");
    EXPECT_STREQ(convertBlendFactorToString(9), "BF_ONE_MINUS_DST_ALPHA");
    EXPECT_STREQ(convertBlendFactorToString(10), "BF_ZERO");
    EXPECT_STREQ(convertBlendFactorToString(-1), "BF_ZERO");
}

TEST(MaterialAssetBuilder, LoadMaterialCfgReleasesTheArchiveEitherWay) {
    AssetModule module;
    const std::string good = ymtest::TestPath("good");
    AMaterial ok = Material({Pass()});
    ASSERT_TRUE(ok.Save(good.c_str()));
    std::unique_ptr<MaterialStoreConfig> config(module.loadMaterialCfg(good.c_str()));
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(FirstPass(*config).getFragmentShader()->getSourcePath(), "a.frag");

    APasses one = Pass();
    one.shaders.pop_back();
    const std::string bad = ymtest::TestPath("bad");
    ASSERT_TRUE(Material({one}).Save(bad.c_str()));
    calv_test::LogCapture log;
    EXPECT_EQ(module.loadMaterialCfg(bad.c_str()), nullptr);
    EXPECT_TRUE(log.contains("Shader quantity error !"));
    EXPECT_EQ(module.loadMaterialCfg(ymtest::TestPath("missing").c_str()), nullptr);
}

}  // namespace
