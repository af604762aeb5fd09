#pragma once
// A camera-facing strip that follows its entity's world position and fades
// behind it: one trail of one chain, its renderer and the system that ages
// the trails and queues their draws.
//
// Design rules: the trail is owned by the component; the material is shared
// (clones share it) and a trail without one is not drawn.  The renderer's GPU
// buffers are made on its first draw and re-made when the chain grows.
// Frame thread only.

#include "render_core/core/Material.h"
#include "render_core/core/SharePtr.h"
#include "render_core/framework/spatial/BoundingBox.h"
#include "second_engine/Component.h"
#include "second_engine/Foundation3DModule/Component/Chain.h"
#include "second_engine/Foundation3DModule/Component/DynamicGeometry.h"
#include "second_engine/Renderer.h"
#include "second_engine/System.h"
#include "second_engine/WalkList.h"

namespace QuorEngine {

class RibbonTrail;

class RibbonTrailRenderer : public Renderer {
public:
    explicit RibbonTrailRenderer(RibbonTrail* owner = nullptr) : m_owner(owner) {}
    Renderer* clone() override { return new RibbonTrailRenderer(); }
    void render(const RenderContext& context, Pass* pass) override;

    RibbonTrail* m_owner;
    DynamicGeometry m_geometry;
};

class RibbonTrail : public Component {
    QUOR_CLASS_NAMES("RibbonTrail", "Component")

public:
    RibbonTrail();

    static RibbonTrail* cast(Component* component) { return static_cast<RibbonTrail*>(component); }

    void setMaterial(VRC::Material* material) { m_material = material; }
    VRC::Material* getMaterial() const { return m_material.get(); }

    void setRibbonTrailWidth(float width) { m_trail.setWidth(0, width); }
    float getRibbonTrailWidth() const { return m_trail.getWidth(0); }
    void setRibbonTrailChangeWidth(float width) { m_trail.setDeltaWidth(0, width); }
    float getRibbonTrailChangeWidth() const { return m_trail.getDeltaWidth(0); }
    // Refused (false, logged, old value kept) for 0, negative or not-a-number.
    bool setRibbonTrailLength(float length) { return m_trail.setTrailLength(length); }
    float getRibbonTrailLength() const { return m_trail.getTrailLength(); }
    // Refused (false, logged, old value kept) for 0.
    bool setRibbonTrailSegments(size_t segments) { return m_trail.setMaxChainElements(segments); }
    size_t getRibbonTrailSegments() const { return m_trail.getMaxChainElements(); }
    void setRibbonTrailColor(const VRC::Vec4& colour) { m_trail.setColor(0, colour); }
    const VRC::Vec4& getRibbonTrailColor() const { return m_trail.getColor(0); }
    void setRibbonTrailChangeColor(const VRC::Vec4& colour) { m_trail.setDeltaColor(0, colour); }
    const VRC::Vec4& getRibbonTrailChangeColor() const { return m_trail.getDeltaColor(0); }

    Trail& getTrail() { return m_trail; }
    VRC::BoundingBox& getBoundingBox() { return m_box; }
    RibbonTrailRenderer* getRenderer() { return &m_renderer; }

    Component* clone() override;
    void onNotifyAttachedToEntity() override;
    void onNotifyDetachedToEntity() override;

private:
    VRC::SharePtr<VRC::Material> m_material;
    Trail m_trail;
    RibbonTrailRenderer m_renderer;
    VRC::BoundingBox m_box;
};

class RibbonTrailSystem : public RenderSystem {
    QUOR_CLASS_NAMES("RibbonTrailSystem", "RenderSystem")

public:
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void onUpdate(unsigned int layer, double deltaTime) override;
    void onRender(unsigned int layer, const RenderContext& context) override;

    size_t trailCount() const { return m_trails.size(); }

private:
    WalkList<RibbonTrail> m_trails;
};

}  // namespace QuorEngine
