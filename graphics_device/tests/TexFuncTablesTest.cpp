// The wrapper tables of the first y-flip patcher.
#include <gtest/gtest.h>

#include "graphics_device/RenderLib/GLES2/TexFuncTables.h"

using namespace LustrinEngine;

namespace {

const TexFuncInfo& entry(const std::vector<TexFuncInfo>& infos, const std::string& name) {
    for (const TexFuncInfo& info : infos)
        if (info.name == name) return info;
    static TexFuncInfo none;
    ADD_FAILURE() << name;
    return none;
}

TEST(TexFuncTablesTest, OverloadCountsAndOrder) {
    const auto es100 = getTexFuncInfos_100es();
    ASSERT_EQ(es100.size(), 4u);
    const std::pair<const char*, size_t> counts100[] = {
        {"texture2D", 2}, {"texture2DProj", 4}, {"texture2DLod", 1}, {"texture2DProjLod", 2}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(es100[i].name, counts100[i].first);
        EXPECT_EQ(es100[i].flipName, std::string(counts100[i].first) + "_yFlip");
        EXPECT_EQ(es100[i].decls.size(), counts100[i].second) << counts100[i].first;
        EXPECT_EQ(es100[i].defs.size(), counts100[i].second);
    }
    const auto es300 = getTexFuncInfos_300es();
    ASSERT_EQ(es300.size(), 14u);
    EXPECT_EQ(es300.front().name, "texture");
    EXPECT_EQ(es300.back().name, "textureProjGradOffset");
    const TexFuncInfo& texture = entry(es300, "texture");
    ASSERT_EQ(texture.decls.size(), 15u);
    for (const std::string& decl : texture.decls) {
        const bool shadow = decl.find("Shadow") != std::string::npos;
        EXPECT_EQ(decl.rfind(shadow ? "float " : "", 0), 0u) << decl;
        if (shadow) {
            EXPECT_EQ(decl.find("isampler"), std::string::npos);
            EXPECT_EQ(decl.find("usampler"), std::string::npos);
        }
    }
    EXPECT_EQ(texture.decls[2], "ivec4 texture_yFlip(float flip, isampler2D sampler, vec2 uv);\n");
    EXPECT_EQ(texture.decls[14], "float texture_yFlip(float flip, sampler2DArrayShadow sampler, vec4 uv);\n");
}

TEST(TexFuncTablesTest, DefinitionTextsVerbatim) {
    const auto es100 = getTexFuncInfos_100es();
    EXPECT_EQ(es100[0].decls[1], "vec4 texture2D_yFlip(float flip, sampler2D sampler, vec2 uv, float bias);\n");
    EXPECT_EQ(es100[0].defs[0],
              "vec4 texture2D_yFlip(float flip, sampler2D sampler, vec2 uv)\n{\n    if (flip > 0.5)\n    {\n"
              "        uv.y = 1.0 - uv.y;\n    }\n    return texture2D(sampler, uv);\n}\n");
    const auto es300 = getTexFuncInfos_300es();
    const TexFuncInfo& fetch = entry(es300, "texelFetch");
    EXPECT_EQ(fetch.defs[0],
              "vec4 texelFetch_yFlip(float flip, sampler2D sampler, ivec2 uv, int lod)\n{\n    if (flip > 0.5)\n"
              "    {\n        int height = textureSize(sampler, lod).y;\n        uv.y = height - 1 - uv.y;\n    }\n"
              "    return texelFetch(sampler, uv, lod);\n}\n");
    const TexFuncInfo& proj = es100[1];
    EXPECT_NE(proj.defs[0].find("vec3 uv)"), std::string::npos);
    EXPECT_NE(proj.defs[0].find("uv.y = uv.z - uv.y;"), std::string::npos);
    EXPECT_NE(proj.defs[2].find("vec4 uv)"), std::string::npos);
    EXPECT_NE(proj.defs[2].find("uv.y = uv.w - uv.y;"), std::string::npos);
}

}  // namespace
