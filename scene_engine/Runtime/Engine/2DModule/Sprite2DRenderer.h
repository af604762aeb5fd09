#pragma once
// One textured, tinted quad: four vertices of 9 floats (position, texture
// coordinate, colour) whose corners follow the frame's aspect and a stretch
// mode, whose texture window follows cropping, flip and mirror.  Changes set
// flags; the system rebuilds changed quads once per frame into a mesh that
// drops its CPU copy after each upload.

#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector4f.h"
#include "scene_engine/Runtime/Engine/2DModule/ImageAtlas.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Renderer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererSystem.h"

namespace LustrinEngine {

class Texture;
class Transform;

enum class LTGStretchMode : int {
    fit = 0,
    fill = 1,
    stretch = 2,
    fit_height = 3,
    fit_width = 4,
    fill_cut = 5,
    texture_size = 6,
};
RTTI* _RTTIOf(const LTGStretchMode*);

class Sprite2DRenderer : public Renderer {
    LTG_DECLARE_RTTI(Sprite2DRenderer)
public:
    Sprite2DRenderer();

    // The local box of the quad's corners (not transformed).
    const AABB& getBoundingBox() override { return m_localBox; }
    Matrix4x4f getWorldMatrix(Camera* camera) override;

    Texture* getBaseTexture() const { return m_baseTexture.get(); }
    // Sets the texture and the frame size from the outer rect's width and height.
    void setBaseTexture(Texture* texture, const Vector4f& outerRect = Vector4f(1, 1, 0, 0),
                        LTGRotateType rotate = LTGRotateType::ROTATE_0);
    // A device texture registered under the name, wrapped as an external texture.
    void setTexFromKey(const Name& key);
    const Vector2f& getTextureSize() const { return m_textureSize; }
    void setTextureSize(const Vector2f& size) { m_textureSize = size; }
    Transform* getExtraTransform();

    LTGStretchMode getStretchMode() const { return m_stretchMode; }
    void setStretchMode(LTGStretchMode mode);
    const Vector2f& getPivot() const { return m_pivot; }
    void setPivot(const Vector2f& pivot);
    bool getFlip() const { return m_flip; }
    void setFlip(bool flip);
    bool getMirror() const { return m_mirror; }
    void setMirror(bool mirror);
    const Vector4f& getColor() const { return m_color; }
    void setColor(const Vector4f& color);
    float getAspect() const { return m_aspect; }

    // Applies pending changes (called by the system).
    void onUpdateSprite2D();
    void buildGeometryMesh(const PrimitiveVector<Vector2f>& posArray, const PrimitiveVector<Vector2f>& uvArray);

protected:
    ~Sprite2DRenderer() override;

private:
    SharePtr<Texture> m_baseTexture;
    LTGStretchMode m_stretchMode = LTGStretchMode::fit;
    Vector2f m_pivot;
    bool m_flip = false;
    bool m_mirror = false;
    AABB m_localBox;
    bool m_geometryDirty = true;
    bool m_textureChanged = true;
    float m_aspect = 1.0f;
    Vector4f m_color{1, 1, 1, 1};
    bool m_boundsDirty = true;
    Vector2f m_textureSize;
    SharePtr<Transform> m_extraTransform;
};

class Sprite2DRendererSystem : public RendererSystem {
    LTG_DECLARE_RTTI(Sprite2DRendererSystem)
public:
    RTTI* getRendererRtti() const override;
    // Updates every collected sprite that is enabled in the hierarchy.
    void onUpdate(double dt) override;
};

}  // namespace LustrinEngine
