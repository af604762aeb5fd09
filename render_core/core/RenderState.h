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
    Uniform* getUniform(const std::string& name) const;
    ShaderUniform* getShaderUniform(const std::string& name) const;
    TextureState* getTextureState(const std::string& name) const;
    void clearUniforms();

    const std::map<std::string, SharePtr<ShaderUniform>>& shaderUniforms() const {
        return m_shaderUniforms;
    }
    const std::vector<SharePtr<TextureState>>& textureStates() const { return m_textureStates; }

    GraphicsState m_graphicsState;
    SharePtr<Program> m_program;

private:
    std::map<std::string, SharePtr<ShaderUniform>> m_shaderUniforms;
    std::vector<SharePtr<TextureState>> m_textureStates;
};

}  // namespace VRC
