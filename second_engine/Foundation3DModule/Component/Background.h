#pragma once
// Backgrounds drawn behind a layer's content: a solid colour, a full-screen
// texture or a cube-map sky that turns with the camera but does not move
// with it.  Each builds its material and geometry on its first draw; a
// setter makes the next draw update that same material.  Frame thread only.

#include "render_core/core/Color.h"
#include "render_core/core/Material.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Texture.h"
#include "render_core/core/VertexIndexSource.h"
#include "second_engine/Component.h"
#include "second_engine/System.h"
#include "second_engine/WalkList.h"

namespace QuorEngine {

class Pass;

class Background : public Component {
    QUOR_CLASS_NAMES("Background", "Component")

public:
    ~Background() override;
    virtual void onRender(const RenderContext& context);
    // Builds (or updates) the material and geometry; false when it cannot.
    virtual bool init(const RenderContext& context) = 0;

    VRC::Material* getMaterial() const { return m_material.get(); }
    VRC::VertexIndexSource* getGeometry() const { return m_geometry.get(); }
    bool isInitialised() const { return m_initialised; }
    // Pass 0 of the material's current technique, or null.
    Pass* getPass() const;

protected:
    // The material with one technique of one pass using `program`.
    Pass* createMaterial(const RenderContext& context, const char* programName, const char* vertex,
                         const char* fragment);
    void draw(const RenderContext& context);

    VRC::SharePtr<VRC::Material> m_material;
    VRC::SharePtr<VRC::VertexIndexSource> m_geometry;
    bool m_initialised = false;
};

class ColorBackground : public Background {
    QUOR_CLASS_NAMES("ColorBackground", "Background")

public:
    void setColor(const VRC::Color& color) {
        m_color = color;
        m_initialised = false;
    }
    const VRC::Color& getColor() const { return m_color; }
    bool init(const RenderContext& context) override;
    Component* clone() override;

private:
    VRC::Color m_color;
};

class TextureBackground : public Background {
    QUOR_CLASS_NAMES("TextureBackground", "Background")

public:
    void setTexture(VRC::Texture* texture) {
        m_texture = texture;
        m_initialised = false;
    }
    VRC::Texture* getTexture() const { return m_texture.get(); }
    void setYAxisFlip(bool flip) {
        m_yAxisFlip = flip;
        m_initialised = false;
    }
    bool init(const RenderContext& context) override;
    Component* clone() override;

private:
    VRC::SharePtr<VRC::Texture> m_texture;
    bool m_yAxisFlip = false;
};

class SkyboxBackground : public Background {
    QUOR_CLASS_NAMES("SkyboxBackground", "Background")

public:
    void setCubeTexture(VRC::Texture* texture) {
        m_cubeTexture = texture;
        m_initialised = false;
    }
    VRC::Texture* getCubeTexture() const { return m_cubeTexture.get(); }
    bool init(const RenderContext& context) override;
    void onRender(const RenderContext& context) override;
    Component* clone() override;

private:
    VRC::SharePtr<VRC::Texture> m_cubeTexture;
};

class BackgroundSystem : public RenderSystem {
    QUOR_CLASS_NAMES("BackgroundSystem", "RenderSystem")

public:
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void onUpdate(unsigned int layer, double deltaTime) override {
        (void)layer;
        (void)deltaTime;
    }
    void onRender(unsigned int layer, const RenderContext& context) override;

private:
    WalkList<Background> m_backgrounds;
};

}  // namespace QuorEngine
