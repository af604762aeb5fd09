#pragma once
// Y-flip patching of GLSL sources for render targets and textures stored
// upside down.  The patched source scales the vertex output by "u_Is_Y_up",
// reads gl_FragCoord through a function that mirrors it against
// "u_FlipPatch_Rt_height_", and flips the coordinate of every lookup on a
// uniform 2D sampler whose flag (a component of "u_is_texture_<n>_flip_") is
// set.  Patching never fails as a whole: what cannot be matched stays as it is.
//
// The first patcher renames each lookup to a "_yFlip" wrapper that takes the
// flag; the second (ShaderPatcherV2) wraps the coordinate instead.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "graphics_device/RenderLib/GLES2/PatcherUtils.h"
#include "graphics_device/RenderLib/GLES2/TexFuncTables.h"
#include "graphics_device/RenderLib/GLES2/internal/FlipPatcherBase.h"

namespace LustrinEngine {

class ShaderPatcher : public FlipPatcherBase {
public:
    using TexFlipUniformInfo = LustrinEngine::TexFlipUniformInfo;

    // True selects this patcher, false the second one.  Read at every patch.
    static bool s_useOldPatcher;
    static void useOldPatcher(bool useOld) { s_useOldPatcher = useOld; }

    // Patches one stage's source; fills samplers with each uniform sampler's
    // index (the flag the renderer sets for it).
    static std::string patch(LTGShaderType stage, std::string source,
                             std::unordered_map<std::string, uint64_t>& samplers, int maxVertexUniformVectors);

    static TexFlipUniformInfo getFlipTexUniformInfo(uint64_t index) { return flipTexUniformInfo(index); }
    static std::string getFlipTextureSwitchUniformName(uint64_t index) { return flipTextureSwitchUniformName(index); }
    static std::string getFlipTextureSwitchVariableName(const std::string& name) {
        return flipTextureSwitchVariableName(name);
    }
    static int find_token_and_process_new(std::string& text, const std::string& token,
                                          const PatcherUtils::TokenCallback& callback, size_t start = 0,
                                          size_t end = PatcherUtils::npos) {
        return PatcherUtils::find_token_and_process(text, token, callback, start, end);
    }

    ShaderPatcher() : FlipPatcherBase("ShaderPatcher") {}

protected:
    size_t rewriteLookup(std::string& text, size_t pos, size_t samplerLen, const std::string& callName,
                         size_t nameStart, const std::string& flag) override;
    bool isLookup(const std::string& name) const override;
    void addDefaultPrecisionQualifier(std::string& text, LTGShaderType stage) override;
    std::string declText(const std::string& name, LTGShaderType stage) const override;
    std::string defText(const std::string& name, LTGShaderType stage) const override;
    void prepareTables() override;

private:
    const TexFuncInfo* entryFor(const std::string& name, bool byFlipName) const;
    std::string joinTexts(const std::string& flipName, bool defs, LTGShaderType stage) const;

    std::vector<TexFuncInfo> m_tables;
};

}  // namespace LustrinEngine
