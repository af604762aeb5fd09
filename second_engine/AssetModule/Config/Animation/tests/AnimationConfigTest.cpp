// Animation store readers over archive value trees: required keys and their
// messages, keyword conversions, sprite-sheet names and bounds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "render_core/testing/LogCapture.h"
#include "second_engine/AssetModule/Config/Animation/AnimationConfig.h"
#include "second_engine/AssetModule/Module/AExJson.h"
#include "second_engine/AssetModule/Module/AssetModule.h"
#include "second_engine/AssetModule/Module/tests/ArchiveTestSupport.h"

using namespace QuorEngine;
using YM::AValue;

namespace {

AValue S(const char* s) { return AValue(std::string(s)); }
AValue N(double d) {
    AValue v;
    v.SetDouble(d);
    return v;
}
AValue I(int32_t i) {
    AValue v;
    v.SetInt32(i);
    return v;
}
AValue Arr(std::vector<AValue> items) {
    AValue v;
    v.ChangeType(AValue::Array);
    for (AValue& i : items) v.Push(std::move(i));
    return v;
}
// An object without the given key (so each table row can drop one).
AValue Obj(std::vector<std::pair<const char*, AValue>> members, const char* without = nullptr) {
    AValue v;
    v.ChangeType(AValue::Object);
    for (auto& m : members)
        if (!without || std::string(m.first) != without) v.SetMember(m.first, std::move(m.second));
    return v;
}

AValue Field(const char* type = "DT_FLOAT", const char* without = nullptr) {
    return Obj({{"paramName", S("u_alpha")}, {"paramType", S(type)}, {"paramValue", Arr({N(0.25), S("x")})}},
               without);
}
AValue UV(const char* without = nullptr, AValue format = S("frame_%02d.png"), AValue textures = I(3),
          AValue rows = I(2)) {
    return Obj({{"arrayType", S("UV")},
                {"paramName", S("u_tex")},
                {"rowNum", rows},
                {"colNum", I(2)},
                {"frameCount", I(4)},
                {"textureCount", textures},
                {"texturePathFormat", format}},
               without);
}
AValue Controller(const char* without = nullptr, AValue array = UV()) {
    return Obj({{"name", S("c")},
                {"duration", N(2.9)},
                {"srcRatio", I(0)},
                {"dstRatio", I(1)},
                {"lineType", S("CLT_SPLINE")},
                {"wrapType", S("cwt_loop")},
                {"paramField", Arr({Field(), Field("DT_FLOAT4V"), Field("DT_NOPE")})},
                {"paramArray", array}},
               without);
}
AValue Info(const char* without = nullptr, AValue controller = Controller()) {
    return Obj({{"beginTime", N(1.7)}, {"materialController", controller}}, without);
}
AValue Animation(const char* without = nullptr) {
    return Obj({{"name", S("blink")}, {"duration", N(3.5)}, {"animationInfo", Arr({Info(), Info("beginTime")})}},
               without);
}
AValue Store(const char* without = nullptr) {
    return Obj({{"name", S("store")}, {"animations", Arr({Animation(), Animation("duration")})}}, without);
}

TEST(AnimationConfig, FullStoreReadsEveryField) {
    std::unique_ptr<AnimationStoreConfig> store(AnimationStoreConfigParser::parse(&static_cast<const AValue&>(Store())));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->m_name, "store");
    ASSERT_EQ(store->m_animations.size(), 1u);  // the one without duration is dropped
    const AnimationConfig& a = *store->m_animations[0];
    EXPECT_EQ(a.m_name, "blink");
    EXPECT_FLOAT_EQ(a.m_duration, 3.5f);
    ASSERT_EQ(a.m_infos.size(), 1u);
    EXPECT_EQ(a.m_infos[0]->m_beginTime, 1);  // 1.7 gives 1
    const MaterialControllerConfig& c = *a.m_infos[0]->m_materialController;
    EXPECT_EQ(c.m_duration, 2);
    EXPECT_EQ(c.m_lineType, MaterialController::CLT_SPLINE);
    EXPECT_EQ(c.m_wrapType, MaterialController::CWT_ONCE);  // "cwt_loop" is not "CWT_LOOP"
    ASSERT_EQ(c.m_paramFields.size(), 2u);                   // the invalid type is dropped
    EXPECT_EQ(c.m_paramFields[0]->m_values, (std::vector<float>{0.25f, 0.0f}));
    EXPECT_EQ(c.m_paramFields[1]->m_dataType, 17);  // DT_FLOAT4V accepted
    auto* uv = dynamic_cast<UVParamArrayConfig*>(c.m_paramArray.get());
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(uv->m_paramName, "u_tex");
    EXPECT_EQ(uv->m_arrayType, 1);
    EXPECT_EQ(uv->m_textureNames, (std::vector<std::string>{"frame_00.png", "frame_01.png", "frame_02.png"}));
}

TEST(AnimationConfig, DefaultsWhenOptionalKeysAreAbsent) {
    AValue bare = Obj({{"name", S("c")}, {"duration", I(1)}, {"srcRatio", I(0)}, {"dstRatio", I(1)}});
    std::unique_ptr<MaterialControllerConfig> c(AnimationStoreConfigParser::parseMaterialControllerConfig(&bare));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_lineType, MaterialController::CLT_LINEAR);
    EXPECT_EQ(c->m_wrapType, MaterialController::CWT_ONCE);
    EXPECT_EQ(c->m_paramArray, nullptr);
    AValue noList = Obj({{"name", S("s")}});
    std::unique_ptr<AnimationStoreConfig> s(AnimationStoreConfigParser::parse(&noList));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->m_animations.empty());
    AValue noInfo = Animation("animationInfo");
    std::unique_ptr<AnimationConfig> a(AnimationStoreConfigParser::parseAnimationConfig(&noInfo));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->m_infos.empty());
    EXPECT_EQ(AnimationStoreConfigParser::parse(std::string("{}")), nullptr);
    EXPECT_EQ(AnimationStoreConfigParser::parse(static_cast<const AValue*>(nullptr)), nullptr);
}

TEST(AnimationConfig, EachFailureHasItsMessage) {
    using Reader = std::function<bool(const AValue&)>;
    const Reader store = [](const AValue& v) { return std::unique_ptr<AnimationStoreConfig>(AnimationStoreConfigParser::parse(&v)) != nullptr; };
    const Reader animation = [](const AValue& v) { return std::unique_ptr<AnimationConfig>(AnimationStoreConfigParser::parseAnimationConfig(&v)) != nullptr; };
    const Reader info = [](const AValue& v) { return std::unique_ptr<AnimationInfoConfig>(AnimationStoreConfigParser::parseAnimationInfoConfig(&v)) != nullptr; };
    const Reader controller = [](const AValue& v) { return std::unique_ptr<MaterialControllerConfig>(AnimationStoreConfigParser::parseMaterialControllerConfig(&v)) != nullptr; };
    const Reader array = [](const AValue& v) { return std::unique_ptr<ParamArrayConfig>(AnimationParamArrayParser::parseParamArray(&v)) != nullptr; };
    const Reader field = [](const AValue& v) { return std::unique_ptr<ParamFieldConfig>(AnimationParamFieldParser::parseParamField(&v)) != nullptr; };
    struct Case {
        const char* name;
        Reader reader;
        AValue node;
        const char* message;
    };
    const Case cases[] = {
        {"store name", store, Store("name"), "AnimationStoreConfigParser: animation store no name !!!"},
        {"store list kind", store, Obj({{"name", S("s")}, {"animations", S("x")}}), "AnimationStoreConfigParser: animation list is not valid!!!"},
        {"animation name", animation, Animation("name"), "AnimationStoreConfigParser: animation no name !!!"},
        {"animation duration", animation, Animation("duration"), "AnimationStoreConfigParser: animation no duration !!!"},
        {"info list kind", animation, Obj({{"name", S("a")}, {"duration", I(1)}, {"animationInfo", I(1)}}), "AnimationStoreConfigParser: animation info list is not valid!!!"},
        {"begin time", info, Info("beginTime"), "AnimationStoreConfigParser: animation no begin time !!!"},
        {"controller missing", info, Info("materialController"), "AnimationStoreConfigParser: material controller not found!!!"},
        {"controller invalid", info, Info(nullptr, Controller("srcRatio")), "AnimationStoreConfigParser: material controller is not valid!!!"},
        {"controller name", controller, Controller("name"), "AnimationStoreConfigParser: animation no name !!!"},
        {"controller duration", controller, Controller("duration"), "AnimationStoreConfigParser: animation no duration !!!"},
        {"src ratio", controller, Controller("srcRatio"), "AnimationStoreConfigParser: animation no src ratio !!!"},
        {"dst ratio", controller, Controller("dstRatio"), "AnimationStoreConfigParser: animation no dst ratio !!!"},
        {"bad array", controller, Controller(nullptr, UV("rowNum")), "AnimationStoreConfigParser: animation param array parse error !!!"},
        {"array type", array, UV("arrayType"), "AnimationParamArrayParser: Error !!! no type !!!"},
        {"array type text", array, Obj({{"arrayType", S("XY")}}), "AnimationParamArrayParser: Error !!! invalid type XY !!!"},
        {"array name", array, UV("paramName"), "AnimationParamArrayParser: Error !!! no param name !!!"},
        {"rows", array, UV("rowNum"), "AnimationParamArrayParser: Error !!! no row num !!!"},
        {"columns", array, UV("colNum"), "AnimationParamArrayParser: Error !!! no column num !!!"},
        {"frames", array, UV("frameCount"), "AnimationParamArrayParser: Error !!! no frame count !!!"},
        {"textures", array, UV("textureCount"), "AnimationParamArrayParser: Error !!! no texture count !!!"},
        {"format", array, UV("texturePathFormat"), "AnimationParamArrayParser: Error !!! no texture path format !!!"},
        {"string conversion", array, UV(nullptr, S("frame_%s.png")), "invalid texture path format frame_%s.png"},
        {"two conversions", array, UV(nullptr, S("%d_%d.png")), "invalid texture path format %d_%d.png"},
        {"zero rows", array, UV(nullptr, S("f%d"), I(3), I(0)), "AnimationParamArrayParser: Error !!! no row num !!!"},
        {"huge rows", array, UV(nullptr, S("f%d"), I(3), I(65536)), "AnimationParamArrayParser: Error !!! no row num !!!"},
        {"huge textures", array, UV(nullptr, S("f%d"), I(2000000000)), "AnimationParamArrayParser: Error !!! no texture count !!!"},
        {"negative textures", array, UV(nullptr, S("f%d"), I(-1)), "AnimationParamArrayParser: Error !!! no texture count !!!"},
        {"field name", field, Field("DT_FLOAT", "paramName"), "AnimationParamFieldParser: param field no name !!!"},
        {"field type", field, Field("DT_FLOAT", "paramType"), "AnimationParamFieldParser: param field no type !!!"},
        {"field type text", field, Field("dt_float"), "AnimationParamFieldParser: param field invalid type !!!"},
        {"field value", field, Field("DT_FLOAT", "paramValue"), "AnimationParamFieldParser: param field no value !!!"},
        // Nodes of another kind count as missing.
        {"name as number", store, Obj({{"name", I(3)}}), "AnimationStoreConfigParser: animation store no name !!!"},
        {"duration as string", animation, Obj({{"name", S("a")}, {"duration", S("1")}}), "AnimationStoreConfigParser: animation no duration !!!"},
        {"controller as array", info, Obj({{"beginTime", I(0)}, {"materialController", Arr({})}}), "AnimationStoreConfigParser: material controller not found!!!"},
        {"values as object", field, Obj({{"paramName", S("u")}, {"paramType", S("DT_FLOAT")}, {"paramValue", Obj({})}}), "AnimationParamFieldParser: param field no value !!!"},
    };
    for (const Case& c : cases) {
        calv_test::LogCapture log;
        EXPECT_FALSE(c.reader(c.node)) << c.name;
        EXPECT_TRUE(log.contains(c.message)) << c.name << "\n" << log.text();
    }
}

TEST(AnimationConfig, TexturePathFormats) {
    const std::pair<const char*, bool> cases[] = {
        {"frame_%02d.png", true}, {"%i", true},      {"%-5u", true},  {"100%%_%d", true}, {"%+.3d", true},
        {"plain.png", false},     {"%s", false},     {"%d%d", false}, {"%ld", false},     {"%*d", false},
        {"%n", false},            {"%d%", false},    {"%%", false}};
    for (const auto& c : cases) EXPECT_EQ(AnimationParamArrayParser::isTexturePathFormat(c.first), c.second) << c.first;
    // Names are cut at 199 characters.
    std::string longFormat(300, 'a');
    longFormat += "%d";
    AValue node = UV(nullptr, AValue(longFormat), I(1));
    std::unique_ptr<ParamArrayConfig> array(AnimationParamArrayParser::parseParamArray(&node));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(static_cast<UVParamArrayConfig*>(array.get())->m_textureNames[0].size(), 199u);
}

TEST(AnimationConfig, ConversionTables) {
    EXPECT_EQ(AnimationConversionHelper::toDataType("DT_UBYTE"), 1);
    EXPECT_EQ(AnimationConversionHelper::toDataType("DT_FLOAT3"), 12);
    EXPECT_EQ(AnimationConversionHelper::toDataType("DT_FLOATNV"), 18);
    EXPECT_EQ(AnimationConversionHelper::toDataType("DT_FLOAT4"), 0);
    EXPECT_EQ(AnimationConversionHelper::toLineType("CLT_IMMEDIATE_ARRAY"), MaterialController::CLT_IMMEDIATE_ARRAY);
    EXPECT_EQ(AnimationConversionHelper::toLineType("spline"), MaterialController::CLT_LINEAR);
    EXPECT_EQ(AnimationConversionHelper::toWrapType("CWT_PING_PONG"), MaterialController::CWT_PING_PONG);
    EXPECT_EQ(AnimationConversionHelper::toParamArrayType("UV"), 1);
    EXPECT_EQ(AnimationConversionHelper::toParamArrayType("uv"), 0);
}

TEST(AnimationConfig, LoadAnimationCfgFromAnExJsonArchive) {
    YM::AExJson json;
    json.root = Store();
    const std::string path = ymtest::TestPath("anim");
    ASSERT_TRUE(json.Save(path.c_str()));
    AssetModule module;
    std::unique_ptr<AnimationStoreConfig> store(module.loadAnimationCfg(path.c_str()));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->m_animations.size(), 1u);
    EXPECT_EQ(module.loadAnimationCfg(ymtest::TestPath("missing").c_str()), nullptr);
    json.root = Store("name");
    ASSERT_TRUE(json.Save(path.c_str()));
    EXPECT_EQ(module.loadAnimationCfg(path.c_str()), nullptr);
}

}  // namespace
