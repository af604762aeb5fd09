#pragma once
// Draws a face-part polygon into the picker's texture: either the sampled
// texture or, for an alpha pick, opaque black (only the alpha is used as a
// mask). The model matrix enlarges the polygon about the part centre.

#include <string>

#include "effect/effect_framework/res/BaseDrawer.h"
#include "render_core/core/Mat4.h"

namespace VQE {

class PartsTextureDrawer : public BaseDrawer {
public:
    PartsTextureDrawer(const std::string& name, VRC::RenderEngine* engine) : BaseDrawer(name, engine) {}
    ~PartsTextureDrawer() override = default;

    void draw() override;
    void init() override;
    void configureRenderState() override;

    void setTexture(VRC::Texture* texture) { m_texture = texture; }
    // The program's sources (for yardsticks that draw the same polygon).
    static const char* vertexShader();
    static const char* fragmentShader();
    void setFloat(float value, const std::string& name);
    void setInteger(int value, const std::string& name);
    void setMatrix4f(const VRC::Mat4& value, const std::string& name);

    bool m_isAlphaPick = true;
    VRC::Mat4 m_projection = VRC::Mat4::IDENTITY;
    VRC::Mat4 m_model = VRC::Mat4::IDENTITY;

private:
    template <class T>
    void setUniform(const std::string& name, const T& value);

    VRC::Texture* m_texture = nullptr;
    bool m_warnedNoTexture = false;
};

}  // namespace VQE
