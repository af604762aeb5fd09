#include "graphics_device/RenderLib/GLES2/ShaderPatcherV2.h"

#include <set>

#include "graphics_device/RenderLib/GLES2/PatcherUtils.h"

namespace LustrinEngine {

using namespace PatcherUtils;

bool ShaderPatcherV2::isTextureCall(const std::string& name, int version) {
    static const std::set<std::string> es100 = {"texture2D", "texture2DProj", "texture2DLod", "texture2DProjLod"};
    static const std::set<std::string> es300 = {
        "texture",          "textureProj",       "textureLod",           "textureOffset",
        "texelFetch",       "texelFetchOffset",  "textureProjOffset",    "textureLodOffset",
        "textureProjLod",   "textureProjLodOffset", "textureGrad",       "textureGradOffset",
        "textureProjGrad",  "textureProjGradOffset"};
    return (version == 100 ? es100 : es300).count(name) > 0;
}

size_t ShaderPatcherV2::patchTextureCall(std::string& text, size_t pos, const std::string& flag) {
    const size_t before = text.size();
    rewriteCall(text, pos, 0, flag);
    return text.size() - before;
}

size_t ShaderPatcherV2::wrapCoordinate(std::string& text, size_t pos, const std::string& flag) {
    const size_t samplerEnd = getArgument(text, pos);
    if (samplerEnd == npos || text[samplerEnd] != ',') return 0;
    const std::string sampler = text.substr(pos, backward_if(text, samplerEnd, isWhitespace) - pos);
    const size_t coordStart = forward_if(text, samplerEnd + 1, isWhitespace);
    const size_t coordEnd = getArgument(text, coordStart);
    if (coordEnd == npos) return 0;
    std::string name;
    getTokenBeforeParam(text, pos, name);
    std::string opening;
    if (name.find("texelFetch") != npos) {
        if (text[coordEnd] != ',') return 0;
        const size_t lodStart = forward_if(text, coordEnd + 1, isWhitespace);
        const size_t lodEnd = getArgument(text, lodStart);
        if (lodEnd == npos) return 0;
        const std::string lod = text.substr(lodStart, backward_if(text, lodEnd, isWhitespace) - lodStart);
        opening = "Fetch_Flip_v(" + flag + ", textureSize(" + sampler + ", " + lod + ").y, ";
        m_used.insert("Fetch_Flip_v");
    } else if (name.find("Proj") != npos) {
        opening = "Proj_Flip_v(" + flag + ", ";
        m_used.insert("Proj_Flip_v");
    } else {
        opening = "Flip_v(" + flag + ", ";
        m_used.insert("Flip_v");
    }
    text.insert(coordEnd, ")");
    text.insert(coordStart, opening);
    return opening.size() + 1;
}

size_t ShaderPatcherV2::rewriteLookup(std::string& text, size_t pos, size_t samplerLen, const std::string&, size_t,
                                      const std::string& flag) {
    // Everything is inserted after the sampler: go on right after its name so a
    // sampler used again inside the coordinate is still seen.
    wrapCoordinate(text, pos, flag);
    return pos + samplerLen;
}

void ShaderPatcherV2::addDefaultPrecisionQualifier(std::string& text, LTGShaderType stage) {
    std::vector<std::string> types;
    if (stage == LTGShaderType::FRAGMENT) types.push_back("float");
    addPrecisionStatements(text, types, "mediump");
}

}  // namespace LustrinEngine
