#include "graphics_device/RenderLib/GLES2/TexFuncTables.h"

namespace LustrinEngine {

static std::string head(const char* returnType, const char* name, const char* samplerType, const char* uvType,
                        const std::vector<Param>& params) {
    std::string text = std::string(returnType) + " " + name + "_yFlip(float flip, " + samplerType + " sampler, " +
                       uvType + " uv";
    for (const Param& p : params) text += std::string(", ") + p.type + " " + p.name;
    return text;
}

std::string getDecl(const char* returnType, const char* name, const char* samplerType, const char* uvType,
                    const std::vector<Param>& params) {
    return head(returnType, name, samplerType, uvType, params) + ");\n";
}

std::string getDef(const char* returnType, const char* name, const char* samplerType, const char* uvType,
                   const std::vector<Param>& params) {
    const std::string fn = name;
    std::string text = head(returnType, name, samplerType, uvType, params) + ")\n{\n    if (flip > 0.5)\n    {\n";
    if (fn.find("Proj") != std::string::npos) {
        // Projective coordinates are divided by their last component: flip against it.
        text += std::string("        uv.y = ") + (std::string(uvType) == "vec4" ? "uv.w" : "uv.z") + " - uv.y;\n";
    } else if (fn.compare(0, 10, "texelFetch") == 0) {
        // Texel rows are integers: mirror within 0 .. height - 1.
        text += "        int height = textureSize(sampler, lod).y;\n        uv.y = height - 1 - uv.y;\n";
    } else {
        text += "        uv.y = 1.0 - uv.y;\n";
    }
    text += "    }\n    return " + fn + "(sampler, uv";
    for (const Param& p : params) text += std::string(", ") + p.name;
    return text + ");\n}\n";
}

std::vector<std::string> genTextureFunc(const std::string& name, const std::vector<Rule>& rules,
                                        TexFuncTextGenerator generator, int version) {
    std::vector<std::string> texts;
    for (const Rule& rule : rules) {
        const std::string suffix = rule.samplerSuffix;
        const bool shadow = suffix.find("Shadow") != std::string::npos;
        std::vector<std::string> prefixes = {""};
        if (version != 100 && !shadow) prefixes = {"", "i", "u"};
        for (const std::string& prefix : prefixes) {
            const std::string returnType = shadow ? "float" : prefix + "vec4";
            const std::string samplerType = prefix + "sampler2D" + suffix;
            for (const char* uv : rule.uvTypes)
                for (const auto& params : rule.paramLists)
                    texts.push_back(generator(returnType.c_str(), name.c_str(), samplerType.c_str(), uv, params));
        }
    }
    return texts;
}

TexFuncInfo genTexFuncInfoVecDef(const std::string& name, const std::vector<Rule>& rules, int version) {
    return {name + "_yFlip", name, genTextureFunc(name, rules, getDecl, version),
            genTextureFunc(name, rules, getDef, version)};
}

namespace {
using Lists = std::vector<std::vector<Param>>;
const Param BIAS{"float", "bias"};
const Param LOD{"float", "lod"};
const Param ILOD{"int", "lod"};
const Param OFFSET{"ivec2", "offset"};
const Param DPDX{"vec2", "dPdx"};
const Param DPDY{"vec2", "dPdy"};

// The three rule shapes most 3.00 rows share.
std::vector<Rule> plainShadowArray(const Lists& lists) {
    return {{"", {"vec2"}, lists}, {"Shadow", {"vec3"}, lists}, {"Array", {"vec3"}, lists}};
}
std::vector<Rule> projective(const Lists& lists) {
    return {{"", {"vec3", "vec4"}, lists}, {"Shadow", {"vec4"}, lists}};
}
std::vector<Rule> withArrayShadow(const Lists& lists) {
    std::vector<Rule> rules = plainShadowArray(lists);
    rules.push_back({"ArrayShadow", {"vec4"}, lists});
    return rules;
}
}  // namespace

std::vector<TexFuncInfo> getTexFuncInfos_100es() {
    return {
        genTexFuncInfoVecDef("texture2D", {{"", {"vec2"}, {{}, {BIAS}}}}, 100),
        genTexFuncInfoVecDef("texture2DProj", {{"", {"vec3", "vec4"}, {{}, {BIAS}}}}, 100),
        genTexFuncInfoVecDef("texture2DLod", {{"", {"vec2"}, {{LOD}}}}, 100),
        genTexFuncInfoVecDef("texture2DProjLod", {{"", {"vec3", "vec4"}, {{LOD}}}}, 100),
    };
}

std::vector<TexFuncInfo> getTexFuncInfos_300es() {
    std::vector<Rule> texture = plainShadowArray({{}, {BIAS}});
    texture.push_back({"ArrayShadow", {"vec4"}, {{}}});
    const Lists offset = {{OFFSET}, {OFFSET, BIAS}};
    return {
        genTexFuncInfoVecDef("texture", texture, 300),
        genTexFuncInfoVecDef("textureProj", projective({{}, {BIAS}}), 300),
        genTexFuncInfoVecDef("textureLod", plainShadowArray({{LOD}}), 300),
        genTexFuncInfoVecDef("textureOffset", plainShadowArray(offset), 300),
        genTexFuncInfoVecDef("texelFetch", {{"", {"ivec2"}, {{ILOD}}}, {"Array", {"ivec3"}, {{ILOD}}}}, 300),
        genTexFuncInfoVecDef("texelFetchOffset",
                             {{"", {"ivec2"}, {{ILOD, OFFSET}}}, {"Array", {"ivec3"}, {{ILOD, OFFSET}}}}, 300),
        genTexFuncInfoVecDef("textureProjOffset", projective(offset), 300),
        genTexFuncInfoVecDef("textureLodOffset", plainShadowArray({{LOD, OFFSET}}), 300),
        genTexFuncInfoVecDef("textureProjLod", projective({{LOD}}), 300),
        genTexFuncInfoVecDef("textureProjLodOffset", projective({{LOD, OFFSET}}), 300),
        genTexFuncInfoVecDef("textureGrad", withArrayShadow({{DPDX, DPDY}}), 300),
        genTexFuncInfoVecDef("textureGradOffset", withArrayShadow({{DPDX, DPDY, OFFSET}}), 300),
        genTexFuncInfoVecDef("textureProjGrad", projective({{DPDX, DPDY}}), 300),
        genTexFuncInfoVecDef("textureProjGradOffset", projective({{DPDX, DPDY, OFFSET}}), 300),
    };
}

}  // namespace LustrinEngine
