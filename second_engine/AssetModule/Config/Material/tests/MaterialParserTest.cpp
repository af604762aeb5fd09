// Pass, uniform and material descriptions read from JSON: the edge cases of
// the reader as one table, the all-or-nothing document reader and its lines.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/log/VQELog.h"
#include "render_core/testing/LogCapture.h"
#include "render_core/util/json/WDJJson.h"
#include "second_engine/AssetModule/Config/Material/MaterialConfig.h"
#include "second_engine/AssetModule/Config/Material/MaterialParseHelper.h"
#include "second_engine/AssetModule/Config/Material/PassParser.h"

namespace {

using QuorEngine::PassConfig;
using QuorEngine::PassParser;

const std::string kShaders =
    R"("shaders": [{"type": "VERTEX_SHADER", "source": "a.vs", "defination": []},
                   {"type": "FRAGMENT_SHADER", "source": "a.fs", "defination": []}])";

// A pass object from extra members; "uniforms" and "shaders" unless replaced.
std::unique_ptr<PassConfig> pass(const std::string& members, bool withUniforms = true, bool withShaders = true) {
    std::string text = R"({"name": "p")";
    if (!members.empty()) text += ", " + members;
    if (withUniforms) text += R"(, "uniforms": {})";
    if (withShaders) text += ", " + kShaders;
    text += "}";
    auto root = VRC::WDJJson::parse(text.c_str());
    EXPECT_TRUE(root) << text;
    return std::unique_ptr<PassConfig>(root ? PassParser::parsePass(root.get()) : nullptr);
}

TEST(PassParser, RenderTypeTextsGiveTheirQueues) {
    const struct {
        const char* text;
        int queue;
    } cases[] = {{"Background+1", 1001},   {"Overlay-1000", 3000},        {"MyOpaqueThing", 2000},
                 {"TransparentBackground", 1000}, {"Overlay+x", 4000},    {"Transparent", 3000},
                 {"Transparent+10", 3010}, {"Background-5", 995},         {"Opaque", 2000}};
    for (const auto& c : cases) {
        auto p = pass(std::string(R"("renderType": ")") + c.text + "\"");
        ASSERT_TRUE(p) << c.text;
        EXPECT_EQ(p->m_renderQueue, c.queue) << c.text;
    }
    EXPECT_EQ(pass("")->m_renderQueue, 2000);
    EXPECT_EQ(PassParser::toRenderQueue("Overlay+99999999999999"), 2147483647) << "the offset stays within int";
}

TEST(PassParser, StateMembersAndTheirDefaults) {
    auto preset = pass(R"("blend": false, "blend_type": "BT_ADDTIVE", "blend_src_factor": "BF_ZERO")");
    ASSERT_TRUE(preset);
    EXPECT_TRUE(preset->m_renderState.m_blend);
    EXPECT_EQ(preset->m_renderState.m_srcBlend, VRC::BF_ONE);
    EXPECT_EQ(preset->m_renderState.m_dstBlend, VRC::BF_ONE);

    auto none = pass("");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->m_renderState.m_blend);
    EXPECT_EQ(none->m_renderState.m_srcBlend, VRC::BF_ONE);
    EXPECT_EQ(none->m_renderState.m_dstBlend, VRC::BF_ZERO);
    EXPECT_EQ(none->m_renderState.m_faceMode, VRC::RFM_FRONT_AND_BACK);
    EXPECT_TRUE(none->m_renderPassEnabled);
    EXPECT_EQ(none->m_renderToTexture, "");

    auto factors = pass(R"("blend": true, "blend_src_factor": "BF_SRC_ALPHA", "blend_dst_factor": "BF_ONE_MINUS_SRC_ALPHA")");
    EXPECT_TRUE(factors->m_renderState.m_blend);
    EXPECT_EQ(factors->m_renderState.m_srcBlend, VRC::BF_SRC_ALPHA);
    EXPECT_EQ(factors->m_renderState.m_dstBlend, VRC::BF_ONE_MINUS_SRC_ALPHA);

    auto depth = pass(R"("depthTest": true)");
    EXPECT_TRUE(depth->m_renderState.m_depthTest);
    EXPECT_EQ(depth->m_renderState.m_depthFunc, VRC::DF_NEVER);

    EXPECT_EQ(pass(R"("renderFaceMode": "RFM_NONE")")->m_renderState.m_faceMode, VRC::RFM_BACK);
    EXPECT_EQ(pass(R"("renderFaceMode": "RFM_FRONT")")->m_renderState.m_faceMode, VRC::RFM_FRONT);
    EXPECT_FALSE(pass(R"("renderPassEnabled": 1)")->m_renderPassEnabled);

    auto stencil = pass(R"("stencilTest": true, "stencilFuncSeperate": {"func": "DF_EQUAL", "ref": 3},
                           "stencilOpSeperate": {"face": "SF_FACE_BACK", "dppass": "SO_REPLACE"},
                           "renderToTexture": "blurTex")");
    EXPECT_TRUE(stencil->m_renderState.m_stencilTest);
    EXPECT_EQ(stencil->m_renderState.m_stencilFunc.func, VRC::DF_EQUAL);
    EXPECT_EQ(stencil->m_renderState.m_stencilFunc.ref, 3);
    EXPECT_EQ(stencil->m_renderState.m_stencilFunc.mask, 255u) << "an absent member keeps the state's value";
    EXPECT_EQ(stencil->m_renderState.m_stencilOp.face, VRC::SF_FACE_BACK);
    EXPECT_EQ(stencil->m_renderState.m_stencilOp.dppass, VRC::SO_REPLACE);
    EXPECT_EQ(stencil->m_renderState.m_stencilOp.sfail, VRC::SO_KEEP);
    EXPECT_EQ(stencil->m_renderToTexture, "blurTex");
}

TEST(PassParser, ShadersTakeTheirTypeAndDefinitions) {
    auto p = pass(R"("shaders": [{"type": "GEOMETRY_SHADER", "source": "g.vs", "defination": ["A", "B 2"]},
                                 {"type": "FRAGMENT_SHADER", "source": "f.fs", "defination": []}])",
                  true, false);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->getVertexShader());
    EXPECT_EQ(p->getVertexShader()->getName(), "g.vs");
    EXPECT_EQ(p->getVertexShader()->getDefinations().size(), 2u);
    p->getVertexShader()->setSource("void main() {}");
    EXPECT_EQ(p->getVertexShader()->getSource(), "#define A\n#define B 2\nvoid main() {}");
    EXPECT_EQ(p->getFragmentShader()->getSource(), "f.fs") << "the name stands as source until a loader reads it";

    calv_test::LogCapture log;
    EXPECT_FALSE(pass(R"("shaders": [{"type": "VERTEX_SHADER", "source": "a.vs"}])", true, false));
    EXPECT_EQ(log.count("PassParser: fail! parse pass shader array"), 1) << log.text();
    EXPECT_FALSE(pass("", true, false)) << "no shaders";
    EXPECT_FALSE(pass(R"("shaders": [{"type": "VERTEX_SHADER", "source": "a.vs", "defination": [1]}])", true, false));
}

TEST(PassParser, UniformKindsFollowTheValue) {
    auto p = pass(R"("uniforms": {"u_color": [1, 0, 0, 1], "u_many": [1, 2, 3, 4, 5], "u_x": 0.5,
                      "u_m": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1], "u_m3": [1,0,0, 0,1,0, 0,0,1], "u_v2": [1, 2],
                      "u_time": "BT_SIM_TIME", "u_odd": "NOT_A_BINDING",
                      "u_tex": {"type": "2d_texture", "source": ["a.png"], "wrap": "WM_REPEAT",
                                "filter": "FM_NEAREST_MIPMAP_NEAREST"}})",
                  false);
    ASSERT_TRUE(p);
    const auto& values = p->getValueUniforms();
    ASSERT_EQ(values.size(), 6u);
    const struct {
        const char* name;
        VRC::DataType type;
        int count;
    } expected[] = {{"u_color", VRC::DT_FLOAT4, 4}, {"u_many", VRC::DT_FLOATV, 5}, {"u_x", VRC::DT_FLOAT, 1},
                    {"u_m", VRC::DT_MAT4, 16},     {"u_m3", VRC::DT_MAT3, 9},     {"u_v2", VRC::DT_FLOAT2, 2}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(values[i]->getName(), expected[i].name);
        EXPECT_EQ(values[i]->getValueType(), expected[i].type) << expected[i].name;
        EXPECT_EQ(values[i]->getValueNum(), expected[i].count) << expected[i].name;
    }
    EXPECT_FLOAT_EQ(values[2]->getValue()[0], 0.5f);
    ASSERT_EQ(p->getAutoLinkUniforms().size(), 2u);
    EXPECT_EQ(p->getAutoLinkUniforms()[0]->getAutoLinkType(), QuorEngine::BT_SIM_TIME);
    EXPECT_EQ(p->getAutoLinkUniforms()[1]->getAutoLinkType(), QuorEngine::BT_NONE);
    ASSERT_EQ(p->getSamplerUniforms().size(), 1u);
    const auto& sampler = *p->getSamplerUniforms()[0];
    EXPECT_EQ(sampler.getTextureType(), VRC::TT_2D);
    EXPECT_EQ(sampler.getWrapMode(), VRC::WM_REPEAT);
    EXPECT_EQ(sampler.getFilterMode(), VRC::FM_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(sampler.getPremultAlpha(), 1);
    EXPECT_EQ(sampler.getSourcePath(), std::vector<std::string>{"a.png"});
}

TEST(PassParser, RejectedUniformsRejectThePass) {
    const char* rejected[] = {
        R"("uniforms": {"u": []})",
        R"("uniforms": {"u_flag": true})",
        R"("uniforms": {"u": null})",
        R"("uniforms": {"u": {"type": "2d_texture", "source": ["a.png"], "wrap": "WM_CLAMP"}})",
        R"("uniforms": {"u": {"type": "2d_texture", "source": [3], "wrap": "WM_CLAMP", "filter": "FM_LINEAR"}})",
        R"("uniforms": [])",
    };
    for (const char* members : rejected) {
        calv_test::LogCapture log;
        EXPECT_FALSE(pass(members, false)) << members;
        EXPECT_EQ(log.count("PassParser: fail! parse uniforms"), 1) << members << "\n" << log.text();
    }
    calv_test::LogCapture log;
    EXPECT_FALSE(pass(R"("uniforms": {"u": {"type": "cube_texture", "source": ["1","2","3","4","5","6"],
                                            "wrap": "WM_CLAMP", "filter": "FM_LINEAR"}})",
                      false));
    EXPECT_TRUE(log.contains("UniformParser: parse Sampler: type:cube_texture Error !!! has 6 images")) << log.text();
    EXPECT_EQ(log.levelOf("has 6 images"), VQEBasic::VQELog::callbackLevel(3));
    EXPECT_TRUE(pass(R"("uniforms": {"u": {"type": "any", "source": ["1","2"], "wrap": "x", "filter": "y"}})", false))
        << "a sampler of no known type takes any number of images";
    auto numberName = VRC::WDJJson::parse(R"({"name": 3, "uniforms": {}, "shaders": []})");
    EXPECT_FALSE(PassParser::parsePass(numberName.get())) << "the name must be a string";
    EXPECT_FALSE(PassParser::parsePass(nullptr));
}

TEST(MaterialParseHelper, NamesAndDefaults) {
    using H = QuorEngine::MaterialParseHelper;
    EXPECT_EQ(H::toWrapMode("WM_MIRROR"), VRC::WM_MIRROR);
    EXPECT_EQ(H::toWrapMode("wm_mirror"), VRC::WM_CLAMP) << "case counts";
    EXPECT_EQ(H::toFilterMode("FM_DISABLE_ANISOTROPIC_FILTER"), VRC::FM_DISABLE_ANISOTROPIC_FILTER);
    EXPECT_EQ(H::toFilterMode("?"), VRC::FM_LINEAR);
    EXPECT_EQ(H::toCompareFunc("DF_GEQUAL"), VRC::DF_GEQUAL);
    EXPECT_EQ(H::toBlendFactor("BF_ONE_MINUS_DST_ALPHA"), VRC::BF_ONE_MINUS_DST_ALPHA);
    EXPECT_EQ(H::toBlendEquation("BE_MAX"), VRC::BE_MAX);
    EXPECT_EQ(H::toBlendEquation("BE_FUNC_SUBTRACT"), VRC::BE_FUNC_SUBTRACT);
    EXPECT_EQ(H::toBlendType("BT_REPLACE"), VRC::BT_REPLACE);
    EXPECT_EQ(H::toStencilFace("SF_FACE_BACK"), VRC::SF_FACE_BACK);
    EXPECT_EQ(H::toStencilOperation("SO_DECR_WRAP"), VRC::SO_DECR_WRAP);
    EXPECT_EQ(H::toAutoLinkType("BT_DIRECTION_LIGHT_INTENSITY"), QuorEngine::BT_DIRECTION_LIGHT_INTENSITY);
    EXPECT_EQ(H::toAutoLinkType("BT_RENDER_WIDTH"), QuorEngine::BT_RENDER_WIDTH);
}

TEST(MaterialParser, DocumentsAreReadWholeOrNotAtAll) {
    std::unique_ptr<QuorEngine::MaterialStoreConfig> empty(
        QuorEngine::MaterialParser::parse(R"({"version": "1.0", "materials": []})"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getName(), "");
    EXPECT_EQ(empty->getVersion(), "1.0");
    EXPECT_TRUE(empty->getMaterials().empty());

    const std::string material =
        R"({"name": "m", "techniques": [{"name": "t", "passes": [{"name": "p1", "uniforms": {}, )" + kShaders +
        R"(}, {"name": "p2", "uniforms": {}, )" + kShaders + "}]}]}";
    std::unique_ptr<QuorEngine::MaterialStoreConfig> full(QuorEngine::MaterialParser::parse(
        (R"({"name": "store", "version": "2", "materials": [)" + material + "]}").c_str()));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->getName(), "store");
    ASSERT_EQ(full->getMaterials().size(), 1u);
    const auto& technique = *full->getMaterials()[0]->getTechniques()[0];
    EXPECT_EQ(technique.getName(), "t");
    ASSERT_EQ(technique.getRenderStatees().size(), 2u);
    EXPECT_EQ(technique.getRenderStatees()[1]->getName(), "p2");

    calv_test::LogCapture log;
    EXPECT_FALSE(QuorEngine::MaterialParser::parse(("{\"materials\": [" + material + "]}").c_str()));
    EXPECT_FALSE(QuorEngine::MaterialParser::parse(("{\"version\": 2, \"materials\": [" + material + "]}").c_str()));
    EXPECT_FALSE(QuorEngine::MaterialParser::parse(R"({"version": "1"})"));
    EXPECT_EQ(log.count(), 0u) << "missing members are refused silently:\n" << log.text();
    EXPECT_FALSE(QuorEngine::MaterialParser::parse("{not json"));
    EXPECT_TRUE(log.contains("MaterialParser: Json parse fail !!!!!")) << log.text();
    EXPECT_FALSE(QuorEngine::MaterialParser::parse(nullptr));
}

TEST(MaterialParser, APassWithoutUniformsLogsAllThreeLinesInOrder) {
    calv_test::LogCapture log;
    const std::string text = R"({"version": "1", "materials": [{"name": "skin", "techniques": [{"name": "t",
        "passes": [{"name": "p", )" + kShaders + "}]}]}]}";
    EXPECT_FALSE(QuorEngine::MaterialParser::parse(text.c_str()));
    const auto lines = log.all();
    ASSERT_EQ(lines.size(), 3u) << log.text();
    EXPECT_NE(lines[0].find("PassParser: fail! parse uniforms"), std::string::npos);
    EXPECT_NE(lines[1].find("MaterialParser: Material: skin, parse techniques fail !!!!!!!!!"), std::string::npos);
    EXPECT_NE(lines[2].find("MaterialParser: parse materials fail !!!!!!!!!"), std::string::npos);
    for (const auto& l : lines) EXPECT_EQ(l.rfind("Calvorine-960 [", 0), 0u) << l;
    EXPECT_EQ(log.levelOf("parse materials fail"), VQEBasic::VQELog::callbackLevel(3));
}

}  // namespace
