#pragma once
// Draws the blurred alpha of a texture as (0, 0, 0, alpha) with a fixed
// eight-sample blur; radius 0 gives the unblurred alpha.  Users set the
// public members before drawing.

#include "effect/effect_framework/res/BaseDrawer.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec2.h"

namespace VRC {
class Mat4;
}

namespace VQE {

class BlurPartsTextureDrawer : public BaseDrawer {
public:
    using BaseDrawer::BaseDrawer;
    void init() override;
    void draw() override;
    void configureRenderState() override;
    void setTexture(VRC::Texture* texture) { m_texture = texture; }
    // The program's sources (for yardsticks that run the same blur).
    static const char* vertexShader();
    static const char* fragmentShader();

    void setInteger(int value, const std::string& name);
    void setFloat(float value, const std::string& name);
    void setFloatVec2(const VRC::Vec2& value, const std::string& name);
    void setMatrix4f(const VRC::Mat4& value, const std::string& name);

    bool m_oneChannel = false;
    VRC::Vec2 m_resolution{1.f / 720.f, 1.f / 1280.f};
    float m_blurRadius = 12.f;
    VRC::Mat4 m_projection = VRC::Mat4::IDENTITY;
    VRC::Mat4 m_model = VRC::Mat4::IDENTITY;

protected:
    template <class T>
    void setUniform(const std::string& name, const T& value);
    VRC::Texture* m_texture = nullptr;
};

}  // namespace VQE
