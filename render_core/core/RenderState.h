#pragma once
// What a feature fills for one draw: program, named shader uniforms, texture
// bindings (the list index is the texture unit) and fixed-function state.
// Reference counted; GL thread only.
#include <map>
#include <string>
#include <vector>

#include "render_core/core/GraphicsState.h"
#include "render_core/core/Program.h"
#include "render_core/core/Resource.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/TextureState.h"

namespace VRC {

class RenderState : public Resource, public ICloneObject<RenderState> {
public:
    static constexpr unsigned m_maxTextureUnits = 8;

    explicit RenderState(const std::string& name = std::string()) : Resource(name) {}
    RenderState* clone() override;

    // False (logged) for null, a taken name, or a ninth texture binding.
    virtual bool addUniform(Uniform* uniform);
    bool addUniform(const SharePtr<Uniform>& uniform) { return addUniform(uniform.get()); }
    virtual void removeUniform(const std::string& name);
    virtual void removeUniform(Uniform* uniform);
    // Look-ups by name; the const char* forms make no string (names are
    // looked up by literal on every draw).
    Uniform* getUniform(const std::string& name) const { return getUniform(name.c_str()); }
    Uniform* getUniform(const char* name) const;
    ShaderUniform* getShaderUniform(const std::string& name) const;
    ShaderUniform* getShaderUniform(const char* name) const;
    TextureState* getTextureState(const std::string& name) const { return getTextureState(name.c_str()); }
    TextureState* getTextureState(const char* name) const;
    void clearUniforms();

    using ShaderUniformMap = std::map<std::string, SharePtr<ShaderUniform>, std::less<>>;
    const ShaderUniformMap& shaderUniforms() const {
        return m_shaderUniforms;
    }
    const std::vector<SharePtr<TextureState>>& textureStates() const { return m_textureStates; }

    GraphicsState m_graphicsState;
    SharePtr<Program> m_program;

private:
    ShaderUniformMap m_shaderUniforms;
    std::vector<SharePtr<TextureState>> m_textureStates;
};

}  // namespace VRC
