#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "effect/Features/GeneralEffect/GeneralEffectParser.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/testing/LogCapture.h"

using namespace VQE;

namespace {

const std::string kPackage = std::string(CALV_SOURCE_DIR) + "/effect/Features/GeneralEffect/tests/data/ge_pkg/";

struct Parsed {
    bool ok = false;
    std::unique_ptr<vqe_general_effect_st> record;
    const vqe_general_effect_info_st* pass(const std::string& name) const {
        for (const auto& p : record->passes) {
            if (p->name == name) return p.get();
        }
        return nullptr;
    }
};

Parsed parseContent(const std::string& contentJson) {
    GeneralEffectParser parser;
    parser.setResourceDir(kPackage);
    Parsed out;
    out.record.reset(static_cast<vqe_general_effect_st*>(parser.createProtocol()));
    cJSON* content = cJSON_Parse(contentJson.c_str());
    EXPECT_NE(content, nullptr) << contentJson;
    out.ok = parser.parseContent(content, out.record.get());
    cJSON_Delete(content);
    return out;
}

Parsed parseConfig(const std::string& config) {
    return parseContent(R"({"path": "fx", "config": ")" + config + R"("})");
}

template <class T>
const T* uniform(const vqe_general_effect_info_st* pass, const std::string& name) {
    for (const auto& u : pass->uniforms) {
        if (u->name == name) return dynamic_cast<const T*>(u.get());
    }
    return nullptr;
}

TEST(GeneralEffectParser, ContentLevelOutcomes) {
    struct Case {
        const char* content;
        bool ok;
        size_t passes;
        const char* log;
    } cases[] = {
        {R"({"type": "PixLoop"})", true, 0, nullptr},
        {R"({"type": "GrabFrame", "path": "../../nowhere"})", true, 0, nullptr},
        {R"({"config": "full.json"})", false, 0, "GeneralEffectParser: getStringObject directory failed"},
        {R"({"path": "fx"})", false, 0, "GeneralEffectParser: get config path failed"},
        {R"({"path": "fx", "config": "missing.json"})", false, 0, "general config file"},
        {R"({"path": "fx", "config": "pass.vs"})", false, 0, "parse fail....."},
        {R"({"path": "fx", "config": "v12.json"})", false, 1, nullptr},
        {R"({"path": "fx", "config": "full.json"})", true, 4, nullptr},
        {R"({"path": "fx", "config": "noversion.json"})", true, 1, nullptr},
        {R"({"path": "fx", "config": "novuniforms.json"})", false, 0, "GeneralEffectParser: parser effectJson failed"},
        {R"({"path": "fx", "config": "laterfail.json"})", true, 1, "GeneralEffectParser: parser effectJson failed"},
        {R"({"path": "", "config": "../x.json"})", false, 0, "PackagePath: refused"},
        {R"({"path": "../", "config": "x.json"})", false, 0, "PackagePath: refused"},
        {R"({"path": "fx", "config": "../../x.json"})", false, 0, "PackagePath: refused"},
    };
    for (const Case& c : cases) {
        calv_test::LogCapture log;
        Parsed p = parseContent(c.content);
        EXPECT_EQ(p.ok, c.ok) << c.content;
        EXPECT_EQ(p.record->passes.size(), c.passes) << c.content;
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log)) << c.content;
        }
    }
}

TEST(GeneralEffectParser, RecordFields) {
    Parsed p = parseConfig("full.json");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.record->filterType, "GeneralEffect");
    EXPECT_DOUBLE_EQ(p.record->version, 1.105);
    EXPECT_TRUE(p.record->rtReuseFlag);
    EXPECT_FALSE(p.record->rtReuseSinglePipe);
    EXPECT_EQ(p.record->rtReuseMode, 2);
    EXPECT_EQ(p.record->resourceDir, kPackage + "fx/");
    ASSERT_EQ(p.record->processors.count("seq"), 1u);
    EXPECT_EQ(p.record->processors["seq"].textures, std::vector<std::string>{kPackage + "fx/a.png"});

    const vqe_general_effect_info_st* main = p.pass("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->directory, kPackage + "fx/");
    EXPECT_EQ(main->inputEffect, std::vector<std::string>{"src"});
    EXPECT_EQ(main->vertexShader, "pass.vs");
    EXPECT_EQ(main->targetFormat, 5);
    EXPECT_EQ(main->blendmode, 2);
    EXPECT_EQ(main->clearColor, std::vector<float>(4, 0.f));
    EXPECT_TRUE(main->vertexUniforms.empty());
    EXPECT_EQ(p.record->passes.back()->filterType, GE_PASS_GRAB_FRAME);
    EXPECT_EQ(p.pass("vptrue")->clearColor, (std::vector<float>{1, 0, 0, 1}));
}

TEST(GeneralEffectParser, Viewports) {
    Parsed p = parseConfig("full.json");
    ASSERT_TRUE(p.ok);
    struct Case {
        const char* pass;
        bool has;
        VRC::Viewport viewport;
        int mode;
    } cases[] = {
        {"main", true, VRC::Viewport(10, 20, 300, 400), 4},
        {"vp3", false, VRC::Viewport(), 0},
        {"vptrue", true, VRC::Viewport(0, 0, 64, 32), 1},
    };
    for (const Case& c : cases) {
        const vqe_general_effect_info_st* pass = p.pass(c.pass);
        ASSERT_NE(pass, nullptr) << c.pass;
        EXPECT_EQ(pass->hasViewport, c.has) << c.pass;
        EXPECT_EQ(pass->viewport, c.viewport) << c.pass;
        EXPECT_EQ(pass->viewportMode, c.mode) << c.pass;
    }
    const VRC::Vec4& rect = p.pass("main")->viewportRect;
    EXPECT_FLOAT_EQ(rect.z, 300.7f);
    EXPECT_FLOAT_EQ(rect.w, 400.f);
    EXPECT_FLOAT_EQ(p.pass("vptrue")->viewportRect.z, 1.f);  // only mode 4 keeps the floats
}

TEST(GeneralEffectParser, ValueAndArrayUniforms) {
    Parsed p = parseConfig("full.json");
    ASSERT_TRUE(p.ok);
    const vqe_general_effect_info_st* main = p.pass("main");
    ASSERT_NE(main, nullptr);
    // vUniforms first, the unknown type skipped, then fUniforms in file order.
    EXPECT_EQ(main->uniforms.front()->name, "uSeven");
    EXPECT_EQ(uniform<vqe_general_effect_base_st>(main, "skipped"), nullptr);

    auto seven = uniform<vqe_general_effect_Vec3_st>(main, "uSeven");
    ASSERT_NE(seven, nullptr);
    EXPECT_TRUE(seven->valid);
    ASSERT_EQ(seven->data.size(), 2u);
    EXPECT_FLOAT_EQ(seven->data[1].x, 4.f);
    EXPECT_FLOAT_EQ(seven->data[1].z, 6.f);
    EXPECT_FALSE(uniform<vqe_general_effect_Vec3_st>(main, "uTwo")->valid);

    auto arr = uniform<vqe_general_effect_FloatArray_st>(main, "uArr");
    ASSERT_NE(arr, nullptr);
    EXPECT_TRUE(arr->valid);
    EXPECT_EQ(arr->arrayCount, 2);
    EXPECT_EQ(arr->data, (std::vector<std::vector<float>>{{1, 2}, {3, 4}}));
    EXPECT_FALSE(uniform<vqe_general_effect_FloatArray_st>(main, "uZero")->valid);
    EXPECT_FALSE(uniform<vqe_general_effect_VecNArray_st>(main, "uVecNZero")->valid);
    EXPECT_FALSE(uniform<vqe_general_effect_IntegerArray_st>(main, "uHuge")->valid);
    auto vecN = uniform<vqe_general_effect_VecNArray_st>(main, "uVecN");
    ASSERT_NE(vecN, nullptr);
    EXPECT_EQ(vecN->data, (std::vector<std::vector<float>>{{1, 2, 3, 4, 5, 6}}));
    EXPECT_EQ(vecN->arraySize, 3);

    auto fromFile = uniform<vqe_general_effect_float_st>(main, "uFromFile");
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->data, (std::vector<float>{0.25f, 0.5f}));
    EXPECT_DOUBLE_EQ(fromFile->dataRefreshFrequency, 15.0);

    auto mat = uniform<vqe_general_effect_Matrix3f_st>(main, "uMat");
    ASSERT_NE(mat, nullptr);
    ASSERT_EQ(mat->data.size(), 1u);
    EXPECT_EQ(mat->data[0].m[1], 4.f);  // row by row into a column-major store

    auto prev = uniform<vqe_general_effect_base_st>(main, "uPrev");
    ASSERT_NE(prev, nullptr);
    EXPECT_EQ(prev->inputIndex, 0);
    auto indexed = uniform<vqe_general_effect_base_st>(main, "uIndexed");
    EXPECT_EQ(indexed->inputIndex, 2);
    EXPECT_EQ(indexed->inputEffectIndex, 0);
    auto algo = uniform<vqe_general_effect_algorithm_result_buffer>(main, "uAlgo");
    ASSERT_NE(algo, nullptr);
    EXPECT_TRUE(algo->resultKey.empty());
    EXPECT_EQ(uniform<vqe_general_effect_render_cache_texture_st>(main, "uCache")->renderCacheKey, "grab0");
    // The texture slot keeps the texture type and has no name.
    auto slot = uniform<vqe_general_effect_texture_st>(main, "");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->type, GENERAL_UNIFORM_TEXTURE);
}

TEST(GeneralEffectParser, TextureUniforms) {
    Parsed p = parseConfig("full.json");
    ASSERT_TRUE(p.ok);
    const vqe_general_effect_info_st* main = p.pass("main");
    auto tex3 = uniform<vqe_general_effect_texture_st>(main, "uTex3");
    ASSERT_NE(tex3, nullptr);
    EXPECT_DOUBLE_EQ(tex3->dataRefreshFrequency, 10.0);
    EXPECT_EQ(tex3->paths, (std::vector<std::string>{kPackage + "fx/a.png", kPackage + "fx/b.png"}));
    EXPECT_EQ(tex3->textures.size(), 2u);
    EXPECT_EQ(tex3->loadFlags, (std::vector<bool>{true, true}));
    EXPECT_EQ(tex3->wrapMode, 1);
    EXPECT_DOUBLE_EQ(uniform<vqe_general_effect_texture_st>(main, "uTex0")->dataRefreshFrequency, 30.0);
    // The resource form lists paths (confined like every other name) without slots.
    auto res = uniform<vqe_general_effect_texture_st>(main, "uTexRes");
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->paths, (std::vector<std::string>{kPackage + "fx/c.png", kPackage + "fx/d.png"}));
    EXPECT_TRUE(res->textures.empty());
}

TEST(GeneralEffectParser, KeyframesStopAtTheFirstBrokenElement) {
    Parsed p = parseConfig("full.json");
    ASSERT_TRUE(p.ok);
    auto key = uniform<vqe_general_effect_keyframes_param_st>(p.pass("main"), "uKey");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->timeType, 1);
    ASSERT_EQ(key->animation.keyframes().size(), 2u);
    EXPECT_EQ(key->animation.keyframes()[1].curve, 2);
    EXPECT_FLOAT_EQ(key->animation.valuesAtTime(0.5f)[0], 5.f);
}

TEST(GeneralEffectParser, DrawParameters) {
    Parsed p = parseConfig("full.json");
    ASSERT_TRUE(p.ok);
    const vqe_general_effect_vrcdraw_param_st& d = p.pass("main")->drawParam;
    EXPECT_TRUE(d.valid);
    EXPECT_EQ(d.drawMode, 4);
    EXPECT_EQ(d.drawCount, 25);  // 100 asked, 50 floats of step 2
    EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_TRUE(d.hasAttributes);
    ASSERT_EQ(d.attributes.count("aWeight"), 1u);
    EXPECT_EQ(d.attributes.at("aWeight").step, 1);  // the first of a name stays
    EXPECT_FALSE(p.pass("vp3")->drawParam.valid);
}

TEST(GeneralEffectParser, BinaryAndGeneratedGeometry) {
    calv_test::LogCapture log;
    Parsed p = parseConfig("binary.json");
    ASSERT_TRUE(p.ok);
    const auto& bin = p.pass("bin")->drawParam;
    ASSERT_TRUE(bin.valid);
    EXPECT_EQ(bin.vertices, (std::vector<float>{0.5f, -1.25f, 3.0f, 0.001f, 7.0f, -2.5e-8f}));
    EXPECT_EQ(bin.drawCount, 2);
    EXPECT_TRUE(bin.hasAttributes);
    ASSERT_EQ(bin.attributes.count("aBinary"), 1u);
    EXPECT_EQ(bin.attributes.at("aBinary").data, bin.vertices);
    EXPECT_EQ(bin.attributes.at("aJson").data, (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));
    EXPECT_EQ(bin.attributes.at("aJson").step, 2);
    EXPECT_EQ(bin.attributes.count("aOutside"), 0u);  // refused, later ones still read
    EXPECT_TRUE(log.contains("GENERAL_VRCDRAW_ATTRIBUTE_RESOURCE_BINARY: Error !!!"));
    const auto& dyn = p.pass("dyn")->drawParam;
    EXPECT_FALSE(dyn.hasAttributes);  // a failing first attribute: none are read
    EXPECT_TRUE(dyn.attributes.empty());
    ASSERT_TRUE(dyn.valid);
    EXPECT_EQ(dyn.vertices.size(), 18u);
    EXPECT_EQ(dyn.uvs.size(), 12u);
    EXPECT_EQ(dyn.indices, (std::vector<uint16_t>{0, 1, 3, 1, 3, 4, 1, 2, 4, 2, 4, 5}));
    // Refused and impossible geometry fails only the block; the pass stays.
    for (const char* name : {"narrow", "zeroStep", "escapedBinary"}) {
        ASSERT_NE(p.pass(name), nullptr) << name;
        EXPECT_FALSE(p.pass(name)->drawParam.valid) << name;
    }
    EXPECT_TRUE(log.contains("GeneralEffectParser:  parser vrcDrawJson failed"));
    EXPECT_TRUE(log.contains("GENERAL_VRCDRAW_VERTEX_RESOURCE_BINARY: Error !!!"));
}

TEST(GeneralEffectParser, BrushKeepsOnlyTexturesItHas) {
    Parsed p = parseConfig("brush.json");
    ASSERT_TRUE(p.ok);
    const vqe_general_effect_info_st* paint = p.pass("paint");
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->filterType, GE_PASS_BRUSH);
    EXPECT_EQ(paint->brush.brushType, 2);
    EXPECT_FLOAT_EQ(paint->brush.lineWidth, 12.5f);
    EXPECT_FLOAT_EQ(paint->brush.featherWidth, 3.f);
    EXPECT_FLOAT_EQ(paint->brush.color.w, 0.5f);
    EXPECT_FALSE(uniform<vqe_general_effect_texture_st>(paint, "sampler")->valid);
}

TEST(GeneralEffectParser, NamesLeavingThePackageAreRefused) {
    calv_test::LogCapture log;
    Parsed p = parseConfig("escape.json");
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.record->passes.size(), 1u);  // the pass with an outside shader ends the list
    auto out = uniform<vqe_general_effect_float_st>(p.pass("p"), "uOut");
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(out->valid);
    EXPECT_TRUE(out->data.empty());  // y.json exists outside and is never read
    EXPECT_TRUE(uniform<vqe_general_effect_float_st>(p.pass("p"), "uIn")->valid);
    EXPECT_TRUE(log.contains("PackagePath: refused"));
}

TEST(GeneralEffectParser, MalformedValuesFailOnlyTheirItems) {
    calv_test::LogCapture log;
    Parsed p = parseConfig("malformed.json");
    // "version" of the wrong type is taken as absent; the element 7 ends the list.
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.record->passes.size(), 1u);
    EXPECT_FALSE(p.record->rtReuseFlag);
    EXPECT_TRUE(p.record->processors.empty());
    const vqe_general_effect_info_st* odd = p.pass("odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_TRUE(odd->inputEffect.empty());
    EXPECT_FALSE(odd->hasViewport);
    EXPECT_EQ(odd->targetFormat, 3);
    // Drawing reads four clear components; missing ones are zero.
    EXPECT_EQ(odd->clearColor, (std::vector<float>{1, 2, 0, 0}));
    EXPECT_FALSE(odd->drawParam.valid);
    for (const char* name : {"u1", "u2", "u7"}) {
        ASSERT_NE(uniform<vqe_general_effect_base_st>(odd, name), nullptr) << name;
        EXPECT_FALSE(uniform<vqe_general_effect_base_st>(odd, name)->valid) << name;
    }
    EXPECT_FALSE(uniform<vqe_general_effect_keyframes_param_st>(odd, "u3")->animation.hasKeyframes());
    EXPECT_FALSE(uniform<vqe_general_effect_keyframes_param_st>(odd, "u4")->animation.hasKeyframes());
    EXPECT_TRUE(uniform<vqe_general_effect_texture_st>(odd, "u5")->paths.empty());
    EXPECT_TRUE(uniform<vqe_general_effect_texture_st>(odd, "u6")->paths.empty());
    EXPECT_TRUE(log.contains("GeneralEffectParser:  parser subJson failed"));
}

// A pass count past the budget refuses the effect before any pass is made:
// 10,000 passes (each a program and a target) are refused at once.
TEST(GeneralEffectParser, PassesPastTheBudgetRefuseTheEffect) {
    const std::string folder = platform::testing::scratchDir("general_effect_parser", "many_passes") + "/";
    std::filesystem::create_directories(folder + "fx");
    for (const char* shader : {"pass.vs", "pass.fs"})
        std::filesystem::copy_file(kPackage + "fx/" + shader, folder + "fx/" + shader,
                                   std::filesystem::copy_options::overwrite_existing);
    const std::string pass =
        R"({"name": "p", "vertexShader": "pass.vs", "fragmentShader": "pass.fs", "vUniforms": [], "fUniforms": []})";
    const auto write = [&](const char* name, int passes) {
        std::string text = R"({"effect": [)";
        for (int i = 0; i < passes; ++i) text += (i ? "," : "") + pass;
        std::ofstream(folder + "fx/" + name) << text << "]}";
    };
    write("many.json", 10000);
    write("budget.json", 64);
    const auto parse = [&](const char* config) {
        GeneralEffectParser parser;
        parser.setResourceDir(folder);
        std::unique_ptr<vqe_general_effect_st> record(static_cast<vqe_general_effect_st*>(parser.createProtocol()));
        cJSON* content = cJSON_Parse((R"({"path": "fx", "config": ")" + std::string(config) + R"("})").c_str());
        const bool ok = parser.parseContent(content, record.get());
        cJSON_Delete(content);
        return std::make_pair(ok, record->passes.size());
    };
    calv_test::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    const auto many = parse("many.json");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    EXPECT_FALSE(many.first);
    EXPECT_EQ(many.second, 0u);
    EXPECT_TRUE(log.contains("10000 passes (at most 64)")) << log.text();
    const auto budget = parse("budget.json");
    EXPECT_TRUE(budget.first);
    EXPECT_EQ(budget.second, 64u);
}

TEST(GeneralEffectParser, RegisteredUnderItsFeatureType) {
    GeneralEffectParser::registerParser();
    std::unique_ptr<BaseParser> parser(ParserFactory::getParser("GeneralEffect"));
    ASSERT_NE(dynamic_cast<GeneralEffectParser*>(parser.get()), nullptr);
    std::unique_ptr<vqe_protocol_param_st> record(parser->createProtocol());
    EXPECT_NE(dynamic_cast<vqe_general_effect_st*>(record.get()), nullptr);
}

}  // namespace
