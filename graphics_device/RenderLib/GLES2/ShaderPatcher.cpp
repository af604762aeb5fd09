#include "graphics_device/RenderLib/GLES2/ShaderPatcher.h"

#include "graphics_device/RenderLib/GLES2/ShaderPatcherV2.h"

namespace LustrinEngine {

bool ShaderPatcher::s_useOldPatcher = true;

std::string ShaderPatcher::patch(LTGShaderType stage, std::string source,
                                 std::unordered_map<std::string, uint64_t>& samplers, int maxVertexUniformVectors) {
    if (s_useOldPatcher) return ShaderPatcher().FlipPatcherBase::patch(stage, std::move(source), samplers,
                                                                       maxVertexUniformVectors);
    return ShaderPatcherV2().patch(stage, source, samplers, maxVertexUniformVectors);
}

void ShaderPatcher::prepareTables() {
    m_tables = m_version == 100 ? getTexFuncInfos_100es() : getTexFuncInfos_300es();
}

const TexFuncInfo* ShaderPatcher::entryFor(const std::string& name, bool byFlipName) const {
    for (const TexFuncInfo& info : m_tables)
        if ((byFlipName ? info.flipName : info.name) == name) return &info;
    return nullptr;
}

bool ShaderPatcher::isLookup(const std::string& name) const { return entryFor(name, false) != nullptr; }

size_t ShaderPatcher::rewriteLookup(std::string& text, size_t pos, size_t samplerLen, const std::string& callName,
                                    size_t nameStart, const std::string& flag) {
    const TexFuncInfo* info = entryFor(callName, false);
    text.insert(pos, flag + ", ");
    text.replace(nameStart, callName.size(), info->flipName);
    m_used.insert(info->flipName);
    return pos + flag.size() + 2 + info->flipName.size() - callName.size() + samplerLen;
}

void ShaderPatcher::addDefaultPrecisionQualifier(std::string& text, LTGShaderType stage) {
    std::vector<std::string> types;
    if (stage == LTGShaderType::FRAGMENT) types.push_back("float");
    if (m_version == 300 || m_version == 310)
        types.insert(types.end(), {"sampler2DShadow", "sampler2DArray", "sampler2DArrayShadow", "isampler2D",
                                   "isampler2DArray", "usampler2D", "usampler2DArray"});
    addPrecisionStatements(text, types, "lowp");
}

std::string ShaderPatcher::joinTexts(const std::string& flipName, bool defs, LTGShaderType stage) const {
    // The inline offset rewriting uses the coordinate helpers.
    if (!flipVFuncDecl(flipName).empty()) return defs ? flipVFuncDef(flipName) : flipVFuncDecl(flipName);
    const TexFuncInfo* info = entryFor(flipName, true);
    std::string joined;
    if (!info) return joined;
    for (const std::string& text : defs ? info->defs : info->decls) {
        // Vertex shaders have no implicit level of detail: no bias overloads.
        if (stage == LTGShaderType::VERTEX && text.find("bias") != std::string::npos) continue;
        joined += text;
    }
    return joined;
}

std::string ShaderPatcher::declText(const std::string& name, LTGShaderType stage) const {
    return joinTexts(name, false, stage);
}

std::string ShaderPatcher::defText(const std::string& name, LTGShaderType stage) const {
    return joinTexts(name, true, stage);
}

}  // namespace LustrinEngine
