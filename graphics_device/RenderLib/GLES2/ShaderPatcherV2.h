#pragma once
// Second y-flip patcher: leaves each lookup and its sampler as written and
// wraps the coordinate argument in a flip helper ('texture(u_tex, uv)' becomes
// 'texture(u_tex, Flip_v(u_is_texture_0_flip_[0], uv))').  One object patches
// one source.

#include "graphics_device/RenderLib/GLES2/internal/FlipPatcherBase.h"

namespace LustrinEngine {

class ShaderPatcherV2 : public FlipPatcherBase {
public:
    ShaderPatcherV2() : FlipPatcherBase("ShaderPatcherV2") {}

    static TexFlipUniformInfo getFlipTexUniformInfo(uint64_t index) { return flipTexUniformInfo(index); }
    static bool isTextureCall(const std::string& name, int version);
    static std::string getFlipVFuncDecl(const std::string& name) { return flipVFuncDecl(name); }
    static std::string getFlipVFuncDef(const std::string& name) { return flipVFuncDef(name); }

    // Rewrites the call whose sampler argument starts at pos: a lookup gets the
    // flip helper around its coordinate, one of the shader's own functions with
    // a flag parameter gets the flag; returns the number of characters inserted.
    size_t patchTextureCall(std::string& text, size_t pos, const std::string& flag);

protected:
    // Wraps the coordinate of the lookup whose sampler argument starts at pos.
    size_t wrapCoordinate(std::string& text, size_t pos, const std::string& flag);
    size_t rewriteLookup(std::string& text, size_t pos, size_t samplerLen, const std::string& callName,
                         size_t nameStart, const std::string& flag) override;
    bool isLookup(const std::string& name) const override { return isTextureCall(name, m_version); }
    void addDefaultPrecisionQualifier(std::string& text, LTGShaderType stage) override;
    std::string declText(const std::string& name, LTGShaderType) const override { return flipVFuncDecl(name); }
    std::string defText(const std::string& name, LTGShaderType) const override { return flipVFuncDef(name); }
};

}  // namespace LustrinEngine
