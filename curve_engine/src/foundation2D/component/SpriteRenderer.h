#pragma once
// Draws an entity's Sprite: one draw command per queued render, with the
// entity's world matrix (or its RectTransform's) times the renderer's extra
// transform, premultiplied-alpha blending and a program chosen by what the
// sprite holds (atlas frame, plain texture or none).

#include "curve_engine/src/foundation2D/CurveListener.h"
#include "curve_engine/src/foundation2D/component/Renderer2D.h"
#include "render_core/core/Color.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class Material;
}

namespace CurveEngine {

class Sprite;
class Transform2D;

class SpriteRenderer : public Renderer2D, public CurveListener {
    CURVE_CLASS_NAMES("SpriteRenderer", "Renderer2D")

public:
    SpriteRenderer();
    ~SpriteRenderer() override;

    void onRender(const RenderContext2D& context) override;
    // The material, creating the default sprite material first when there is none.
    virtual VRC::Material* getDefaultSpriteMaterial();
    void onNotify() override {}
    virtual void onUpdate(const FrameContext2D& context);

    int getZOrder() const;
    float getAnimAlpha() const;
    Transform2D* getExtraTransform() const;
    void setAtlasFrame(unsigned short frame);
    void setSprite(Sprite*) {}
    Sprite* getSprite() const { return m_sprite.get(); }
    void setupMaterialProperties() {}
    const VRC::Color& getColor() const { return m_color; }
    void setColor(const VRC::Color& color) { m_color = color; }
    void setOrderOffset(int offset) { m_orderOffset = offset; }
    int getOrderOffset() const { return m_orderOffset; }
    void setAlpha(float alpha) { m_alpha = alpha; }
    float getAlpha() const { return m_alpha; }
    VRC::Material* getMaterial() const { return m_material.get(); }
    void setMaterial(VRC::Material* material);

protected:
    // Material, technique and pass with the "mvpMatrix" binding and
    // premultiplied blending; the caller adds its own uniforms.
    VRC::Material* createBaseMaterial();

    VRC::SharePtr<VRC::Material> m_material;
    VRC::SharePtr<Sprite> m_sprite;
    VRC::Color m_color{1.0f, 1.0f, 1.0f, 1.0f};
    int m_orderOffset = 0;
    float m_alpha = 1.0f;
    mutable VRC::SharePtr<Transform2D> m_extraTransform;
};

}  // namespace CurveEngine
