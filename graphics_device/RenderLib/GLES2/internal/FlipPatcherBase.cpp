#include "graphics_device/RenderLib/GLES2/internal/FlipPatcherBase.h"

#include <algorithm>

#include "graphics_device/RenderLib/GLES2/PatcherUtils.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {

using namespace PatcherUtils;

TexFlipUniformInfo flipTexUniformInfo(uint64_t index) {
    return {25, "u_is_texture_" + std::to_string(index / 4) + "_flip_", static_cast<int>(index % 4)};
}

std::string flipTextureSwitchUniformName(uint64_t index) {
    const TexFlipUniformInfo info = flipTexUniformInfo(index);
    return info.name + "[" + std::to_string(info.component) + "]";
}

std::string flipTextureSwitchVariableName(const std::string& paramName) { return paramName + "_fLiP"; }

std::string flipVFuncDecl(const std::string& name) {
    if (name == "Flip_v")
        return "vec2 Flip_v(float flip, vec2 uv);\nvec3 Flip_v(float flip, vec3 uv);\nvec4 Flip_v(float flip, vec4 uv);\n";
    if (name == "Proj_Flip_v") return "vec3 Proj_Flip_v(float flip, vec3 uv);\nvec4 Proj_Flip_v(float flip, vec4 uv);\n";
    if (name == "Fetch_Flip_v")
        return "ivec2 Fetch_Flip_v(float flip, int height, ivec2 uv);\n"
               "ivec3 Fetch_Flip_v(float flip, int height, ivec3 uv);\n";
    return std::string();
}

std::string flipVFuncDef(const std::string& name) {
    if (name == "Flip_v")
        return "vec2 Flip_v(float flip, vec2 uv) { if(flip > 0.5) uv.y = 1.0 - uv.y; return uv; }\n"
               "vec3 Flip_v(float flip, vec3 uv) { if(flip > 0.5) uv.y = 1.0 - uv.y; return uv; }\n"
               "vec4 Flip_v(float flip, vec4 uv) { if(flip > 0.5) uv.y = 1.0 - uv.y; return uv; }\n";
    if (name == "Proj_Flip_v")
        return "vec3 Proj_Flip_v(float flip, vec3 uv) { if(flip > 0.5) uv.y = uv.z - uv.y; return uv; }\n"
               "vec4 Proj_Flip_v(float flip, vec4 uv) { if(flip > 0.5) uv.y = uv.w - uv.y; return uv; }\n";
    if (name == "Fetch_Flip_v")
        return "ivec2 Fetch_Flip_v(float flip, int height, ivec2 uv) { if(flip > 0.5) uv.y = height - 1 - uv.y; "
               "return uv; }\n"
               "ivec3 Fetch_Flip_v(float flip, int height, ivec3 uv) { if(flip > 0.5) uv.y = height - 1 - uv.y; "
               "return uv; }\n";
    LGFX_LOGE("RendererDevice: [yFlipPatch] getFlipVFuncDef() - not able to find function %s", name.c_str());
    return std::string();
}

namespace {

bool isPrecisionQualifier(const std::string& word) {
    return word == "lowp" || word == "mediump" || word == "highp";
}

// The word before pos, skipping one precision qualifier.
std::string storageWordBefore(const std::string& text, size_t pos) {
    std::string word;
    const size_t start = wordBefore(text, pos, word);
    if (isPrecisionQualifier(word) && start != npos) wordBefore(text, start, word);
    return word;
}

// Index of the offset argument of the offset lookups (the sampler is argument 0).
int offsetArgIndex(const std::string& name) {
    if (name == "textureOffset" || name == "textureProjOffset") return 2;
    if (name == "texelFetchOffset" || name == "textureLodOffset" || name == "textureProjLodOffset") return 3;
    if (name == "textureGradOffset" || name == "textureProjGradOffset") return 4;
    return -1;
}

// Whole-word "void" that starts last before pos, or npos.
size_t lastVoidBefore(const std::string& text, size_t pos) {
    size_t found = npos;
    for (size_t p = findToken("void", text, 0); p != npos && p < pos; p = findToken("void", text, p + 4)) found = p;
    return found;
}

}  // namespace

std::string FlipPatcherBase::patch(LTGShaderType stage, std::string text, SamplerIndexMap& samplers,
                                   int maxVertexUniformVectors) {
    if (text.find("// DO_NOT_PATCH_ME") != npos) return text;
    removeComment(text);
    if (maxVertexUniformVectors <= 256) patchLargeMat4Array(text);
    m_version = getVersion(text);
    if (stage == LTGShaderType::VERTEX) patchOutputRt(text);
    patchInputTextures(stage, text, samplers);
    return text;
}

void FlipPatcherBase::patchLargeMat4Array(std::string& text) {
    for (size_t p = findToken("mat4", text, 0); p != npos; p = findToken("mat4", text, p + 4)) {
        if (storageWordBefore(text, p) != "uniform") continue;
        std::string name, size;
        const size_t nameEnd = wordAfter(text, p + 4, name);
        const size_t bracket = forward_if(text, nameEnd, isWhitespace);
        if (name.empty() || bracket >= text.size() || text[bracket] != '[') continue;
        const size_t sizeStart = forward_if(text, bracket + 1, isWhitespace);
        nextToken(text, sizeStart, size);
        if (size.empty() || size.size() > 9 || !std::all_of(size.begin(), size.end(), ::isdigit)) continue;
        const int count = std::stoi(size);
        if (count <= 50) continue;
        text.replace(sizeStart, size.size(), "50");
        LGFX_LOG(LE_LOG_WARNING, "RendererDevice: [%s] reduce uniform mat4 %s [%d] size to 50!", m_logName,
                 name.c_str(), count);
        return;
    }
}

int FlipPatcherBase::getVersion(const std::string& text) {
    const size_t at = text.find("#version");
    if (at == npos) return 100;
    std::string word;
    wordAfter(text, at + 8, word);
    if (word.empty() || word.size() > 9 || !std::all_of(word.begin(), word.end(), ::isdigit)) {
        // A directive without a number: patch as the default language version.
        LGFX_LOGE("RendererDevice: [yFlipPatch] unsupported glsl version!");
        return 100;
    }
    const int version = std::stoi(word);
    if (version != 100 && version != 300 && version != 310)
        LGFX_LOGE("RendererDevice: [yFlipPatch] unsupported glsl version!");
    return version;
}

size_t FlipPatcherBase::findPosForUniformDef(const std::string& text) const {
    const size_t marker = text.find("#define le_insert_flip_uniform");
    if (marker != npos) return marker;
    size_t pos = 0;
    const size_t version = text.find("#version");
    if (version != npos) {
        const size_t lf = text.find('\n', version);
        pos = lf == npos ? 0 : lf + 1;
    }
    const size_t extension = text.rfind("#extension");
    if (extension != npos) {
        const size_t lf = text.find('\n', extension);
        pos = lf == npos ? 0 : lf + 1;
    }
    return pos;
}

void FlipPatcherBase::insertAtUniformPos(std::string& text, const std::string& block) const {
    text.insert(findPosForUniformDef(text), block);
}

void FlipPatcherBase::patchOutputRt(std::string& text) {
    insertAtUniformPos(text, "uniform lowp float u_Is_Y_up;\n");
    static const std::string scale = "gl_Position.y *= u_Is_Y_up;\n";
    for (size_t m = findToken("main", text, 0); m != npos; m = findToken("main", text, m + 4)) {
        const size_t open = text.find('{', m);
        if (open == npos) return;
        size_t close = findClosingBrace(text, open);
        if (close >= text.size()) return;
        // Wrap each return so that an early exit scales too, and a return that
        // is the body of an "if" stays conditional.
        for (size_t r = findToken("return", text, open); r != npos && r < close; r = findToken("return", text, r)) {
            const size_t semi = text.find(';', r);
            if (semi == npos || semi > close) break;
            const std::string wrapped = "{ gl_Position.y *= u_Is_Y_up; " + text.substr(r, semi + 1 - r) + " }";
            text.replace(r, semi + 1 - r, wrapped);
            close += wrapped.size() - (semi + 1 - r);
            r += wrapped.size();
        }
        text.insert(close, scale);
        m = close + scale.size();
    }
}

void FlipPatcherBase::patchInputTextures(LTGShaderType stage, std::string& text, SamplerIndexMap& samplers) {
    m_samplerTypes = {"sampler2D"};
    if (m_version == 300 || m_version == 310)
        m_samplerTypes.insert(m_samplerTypes.end(), {"isampler2D", "usampler2D", "sampler2DArray", "isampler2DArray",
                                                     "usampler2DArray", "sampler2DShadow", "sampler2DArrayShadow"});
    prepareTables();
    updateSamplerNames(text, samplers);
    buildSamplerAliasMap(text, samplers);
    const bool fragCoord = patchFragCoord(text);
    if (fragCoord) addScreenHeightUniform(text);
    addFlipUniformDef(text, samplers);
    patchSampler2DParam(text);
    patchUsageOfSamplers(text);
    addDefaultPrecisionQualifier(text, stage);
    addTexture2DFlipFuncDecl(text, stage);
    if (fragCoord) {
        addFragCoordFuncDecl(text);
        addFragCoordFuncDef(text);
    }
    addTexture2DFlipFuncDef(text, stage);
}

void FlipPatcherBase::updateSamplerNames(const std::string& text, SamplerIndexMap& samplers) {
    for (const std::string& type : m_samplerTypes) {
        for (size_t p = findToken(type, text, 0); p != npos; p = findToken(type, text, p + type.size())) {
            if (storageWordBefore(text, p) != "uniform") continue;
            // Every name of a declaration list counts ('uniform sampler2D a, b;').
            size_t q = p + type.size();
            while (true) {
                std::string name;
                q = wordAfter(text, q, name);
                if (name.empty()) break;
                if (!samplers.count(name)) samplers.emplace(name, samplers.size());
                q = forward_if(text, q, isWhitespace);
                if (q < text.size() && text[q] == '[') {
                    const size_t close = findClosingBracket(text, q);
                    if (close == npos) break;
                    q = forward_if(text, close + 1, isWhitespace);
                }
                if (q >= text.size() || text[q] != ',') break;
                ++q;
            }
        }
    }
}

void FlipPatcherBase::buildSamplerAliasMap(const std::string& text, const SamplerIndexMap& samplers) {
    m_alias = samplers;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (size_t p = findToken("#define", text, 0); p != npos; p = findToken("#define", text, p + 7)) {
        std::string alias, target;
        const size_t aliasEnd = nextToken(text, forward_if(text, p + 7, blank), alias);
        nextToken(text, forward_if(text, aliasEnd, blank), target);
        auto it = samplers.find(target);
        if (!alias.empty() && it != samplers.end() && !m_alias.count(alias)) m_alias.emplace(alias, it->second);
    }
}

bool FlipPatcherBase::patchFragCoord(std::string& text) {
    bool replaced = false;
    static const std::string call = "fragCoord_yFlip()";
    for (size_t p = findToken("gl_FragCoord", text, 0); p != npos; p = findToken("gl_FragCoord", text, p)) {
        text.replace(p, 12, call);
        p += call.size();
        replaced = true;
    }
    return replaced;
}

void FlipPatcherBase::addScreenHeightUniform(std::string& text) {
    insertAtUniformPos(text, "uniform lowp float u_Is_Y_up;\n");
    insertAtUniformPos(text, "uniform mediump float u_FlipPatch_Rt_height_;\n");
}

void FlipPatcherBase::addFlipUniformDef(std::string& text, const SamplerIndexMap& samplers) {
    // Emitted in index order so the same source always gives the same text.
    std::vector<uint64_t> indices;
    for (const auto& entry : samplers) indices.push_back(entry.second);
    std::sort(indices.begin(), indices.end());
    std::set<std::string> seen;
    std::string block;
    for (uint64_t index : indices) {
        const TexFlipUniformInfo info = flipTexUniformInfo(index);
        if (!seen.insert(info.name).second) continue;
        block += (info.type == 25 ? "uniform lowp vec4 " : "uniform lowp float ") + info.name + ";\n";
    }
    if (!block.empty()) insertAtUniformPos(text, block);
}

void FlipPatcherBase::patchSampler2DParam(std::string& text) {
    // Calls of the shader's own functions may come before their definitions:
    // know every function that gets a flag parameter first.
    for (const std::string& type : m_samplerTypes)
        for (size_t q = findToken(type, text, 0); q != npos; q = findToken(type, text, q + type.size()))
            if (isFunctionDef(text, q)) m_ownFlagged.insert(getTokenBeforeParam(text, q));

    for (const std::string& type : m_samplerTypes) {
        for (size_t q = findToken(type, text, 0); q != npos; q = findToken(type, text, q + type.size())) {
            if (!isFunctionDef(text, q)) continue;
            std::string param;
            const size_t paramEnd = wordAfter(text, q + type.size(), param);
            if (param.empty()) continue;
            size_t open = text.find('{', paramEnd);
            if (open == npos) continue;
            if (m_alias.count(param)) {
                // A parameter named like a uniform sampler would take that uniform's flag.
                const std::string renamed = param + "_p";
                const size_t close = findClosingBrace(text, open);
                find_token_and_process(
                    text, param,
                    [&](std::string& t, size_t& c) -> long {
                        t.replace(c, param.size(), renamed);
                        c += renamed.size();
                        return 2;
                    },
                    open, close);
                text.replace(paramEnd - param.size(), param.size(), renamed);
                param = renamed;
            }
            const std::string flag = flipTextureSwitchVariableName(param);
            const std::string inserted = "float " + flag + ", ";
            text.insert(q, inserted);
            open = text.find('{', q + inserted.size());
            const size_t close = findClosingBrace(text, open);
            find_token_and_process(
                text, param,
                [&](std::string& t, size_t& c) -> long {
                    const size_t before = t.size();
                    c = rewriteCall(t, c, param.size(), flag);
                    return static_cast<long>(t.size()) - static_cast<long>(before);
                },
                open, close);
            q += inserted.size();
        }
    }
}

void FlipPatcherBase::patchUsageOfSamplers(std::string& text) {
    std::vector<std::pair<std::string, uint64_t>> entries(m_alias.begin(), m_alias.end());
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        const std::string flag = flipTextureSwitchUniformName(entry.second);
        const size_t len = entry.first.size();
        find_token_and_process(text, entry.first, [&](std::string& t, size_t& c) -> long {
            const size_t before = t.size();
            c = rewriteCall(t, c, len, flag);
            return static_cast<long>(t.size()) - static_cast<long>(before);
        });
    }
}

size_t FlipPatcherBase::rewriteCall(std::string& text, size_t pos, size_t samplerLen, const std::string& flag) {
    std::string name;
    const size_t nameStart = getTokenBeforeParam(text, pos, name);
    if (!isFunctionCall(text, pos) || name == "textureSize") return pos + samplerLen;
    if (m_ownFlagged.count(name)) {
        text.insert(pos, flag + ", ");
        return pos + flag.size() + 2 + samplerLen;
    }
    if (isLookup(name)) {
        if (offsetArgIndex(name) >= 0) return rewriteOffsetCall(text, pos, name, nameStart, flag);
        return rewriteLookup(text, pos, samplerLen, name, nameStart, flag);
    }
    // Another function (textureGather, an extension's lookup) has no flag
    // parameter: an added argument would not compile.
    if (m_loggedUnknown.insert(name).second)
        LGFX_LOGE("RendererDevice: [yFlipPatch] %s takes a flipped sampler and is left unpatched", name.c_str());
    return pos + samplerLen;
}

size_t FlipPatcherBase::rewriteOffsetCall(std::string& text, size_t pos, const std::string& name, size_t nameStart,
                                          const std::string& flag) {
    // An offset must be a constant expression, so it cannot pass through a
    // wrapper; choose between two direct calls instead, the flipped one with
    // the offset's y negated.
    const size_t open = text.find('(', nameStart + name.size());
    std::vector<std::string> args;
    size_t start = open + 1, close = npos;
    while (true) {
        const size_t s = forward_if(text, start, isWhitespace);
        const size_t e = getArgument(text, s);
        if (e == npos) return pos + 1;
        args.push_back(text.substr(s, backward_if(text, e, isWhitespace) - s));
        if (text[e] == ')') {
            close = e;
            break;
        }
        start = e + 1;
    }
    const int offsetIndex = offsetArgIndex(name);
    if (forward_if(text, open + 1, isWhitespace) != pos || static_cast<int>(args.size()) <= offsetIndex ||
        (name == "texelFetchOffset" && args.size() < 3))
        return pos + 1;

    std::vector<std::string> flipped = args;
    const std::string& c = args[1];
    if (name.find("texelFetch") != npos) {
        flipped[1] = "Fetch_Flip_v(" + flag + ", textureSize(" + args[0] + ", " + args[2] + ").y, " + c + ")";
        m_used.insert("Fetch_Flip_v");
    } else if (name.find("Proj") != npos) {
        flipped[1] = "Proj_Flip_v(" + flag + ", " + c + ")";
        m_used.insert("Proj_Flip_v");
    } else {
        flipped[1] = "Flip_v(" + flag + ", " + c + ")";
        m_used.insert("Flip_v");
    }
    const std::string& o = args[offsetIndex];
    flipped[offsetIndex] = "ivec2((" + o + ").x, -(" + o + ").y)";
    auto join = [](const std::vector<std::string>& list) {
        std::string s;
        for (size_t i = 0; i < list.size(); ++i) s += (i ? ", " : "") + list[i];
        return s;
    };
    const std::string replacement =
        "(" + flag + " > 0.5 ? " + name + "(" + join(flipped) + ") : " + name + "(" + join(args) + "))";
    text.replace(nameStart, close + 1 - nameStart, replacement);
    return nameStart + replacement.size();
}

void FlipPatcherBase::addPrecisionStatements(std::string& text, std::vector<std::string> types,
                                             const char* qualifier) {
    for (size_t p = findToken("precision", text, 0); p != npos; p = findToken("precision", text, p + 9)) {
        std::string word, type;
        const size_t qualEnd = wordAfter(text, p + 9, word);
        wordAfter(text, qualEnd, type);
        types.erase(std::remove(types.begin(), types.end(), type), types.end());
    }
    for (const std::string& type : types) insertAtUniformPos(text, "precision " + std::string(qualifier) + " " + type + ";\n");
}

void FlipPatcherBase::addTexture2DFlipFuncDecl(std::string& text, LTGShaderType stage) {
    if (m_used.empty()) return;
    if (m_version == 300 || m_version == 310) {
        for (const std::string& name : m_used) {
            const std::string decl = declText(name, stage);
            find_token_and_process(text, name, [&](std::string& t, size_t& c) -> long {
                size_t at = functionBegin(t, c);
                // A call outside any function: declare at the uniform position.
                if (at == npos || at > c) at = findPosForUniformDef(t);
                t.insert(at, decl);
                c += decl.size() + name.size();
                return static_cast<long>(decl.size());
            });
        }
        return;
    }
    std::string block;
    for (const std::string& name : m_used) block += declText(name, stage);
    size_t lineEnd = npos;
    size_t last = npos;
    for (size_t p = findToken("precision", text, 0); p != npos; p = findToken("precision", text, p + 9)) last = p;
    lineEnd = text.find('\n', last == npos ? 0 : last + 9);
    const size_t afterLine = lineEnd == npos ? 0 : lineEnd + 1;
    text.insert(std::max(afterLine, findPosForUniformDef(text)), block);
}

void FlipPatcherBase::addFragCoordFuncDecl(std::string& text) {
    insertAtUniformPos(text, "mediump vec4 fragCoord_yFlip();\n");
}

void FlipPatcherBase::addFragCoordFuncDef(std::string& text) {
    insertBeforeMain(text,
                     "\n    mediump vec4 fragCoord_yFlip()\n    {\n        if(u_Is_Y_up > 0.0)\n            return "
                     "gl_FragCoord;\n        return vec4(gl_FragCoord.x, u_FlipPatch_Rt_height_ - gl_FragCoord.y, "
                     "gl_FragCoord.zw);\n    }\n    ");
}

void FlipPatcherBase::addTexture2DFlipFuncDef(std::string& text, LTGShaderType stage) {
    std::string block;
    for (const std::string& name : m_used) block += defText(name, stage);
    if (!block.empty()) insertBeforeMain(text, block);
}

void FlipPatcherBase::insertBeforeMain(std::string& text, const std::string& block) {
    for (size_t m = findToken("main", text, 0); m != npos; m = findToken("main", text, m + 4)) {
        const size_t v = lastVoidBefore(text, m);
        if (v == npos) continue;
        text.insert(v, block);
        m += block.size();
    }
}

}  // namespace LustrinEngine
