#pragma once
// 3D brush strokes drawn by moving an entity: the stroke (`Brush`, a growing
// mesh fed through a position filter), the component that follows its
// entity's transform and owns the render object, its renderer and system.
//
// Design rules: the brush is owned by the component and made by
// createBrushWithType; until then (or for an unknown mesh type) every stroke
// operation does nothing.  The render object reads the stroke's interleaved
// 36-byte vertices; an empty stroke has no render object to draw.  The box
// only grows.  Frame thread only.

#include <cstdint>
#include <memory>

#include "render_core/core/BufferDescription.h"
#include "render_core/core/DataBuffer.h"
#include "render_core/core/Material.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/SharePtr.h"
#include "render_core/framework/spatial/BoundingBox.h"
#include "second_engine/Component.h"
#include "second_engine/Foundation3DModule/Component/GrowingChain.h"
#include "second_engine/Renderer.h"
#include "second_engine/System.h"
#include "second_engine/Transform.h"
#include "second_engine/WalkList.h"

namespace QuorEngine {

class Brush {
public:
    enum MeshType : int32_t { BILLBOARD = 0, RIBBON = 1 };

    // An unknown type makes no chain: the brush then does nothing.
    Brush(MeshType type, float radius);
    virtual ~Brush() = default;

    // The filtered point, or the rejection (also when the stroke is full).
    virtual VRC::Vec3 pushPosition(const VRC::Vec3& position);
    virtual void popPosition();
    virtual void clear();
    virtual void finish();
    virtual float getRadius() const { return m_radius; }
    virtual void setRadius(float radius) { m_radius = radius; }

    void generate(const VRC::Vec3& eye, const VRC::Quat& orientation);
    void addDataChangedListener(DataUpdateListener* listener);
    void removeDataChangedListener(DataUpdateListener* listener);
    void setStrokeHeadLength(float length);
    void setStrokeTailLength(float length);
    void setStrokeBodyTexStartRatio(float ratio);
    void setStrokeBodyTexEndRatio(float ratio);
    float getStrokeHeadLength() const { return m_headLength; }
    float getStrokeTailLength() const { return m_tailLength; }
    float getStrokeBodyTexStartRatio() const { return m_bodyTexStartRatio; }
    float getStrokeBodyTexEndRatio() const { return m_bodyTexEndRatio; }

    void setColor(const VRC::Vec4& colour) { m_colour = colour; }
    const VRC::Vec4& getColor() const { return m_colour; }
    MeshType getMeshType() const { return m_type; }
    GrowingChain* getChain() const { return m_chain.get(); }
    void setPositionFilter(std::unique_ptr<PositionFilter> filter) { m_filter = std::move(filter); }

private:
    std::unique_ptr<GrowingChain> m_chain;
    float m_radius;
    VRC::Vec4 m_colour{0.0f, 0.0f, 0.0f, 0.0f};
    MeshType m_type;
    float m_bodyTexStartRatio = 0.0f;
    float m_bodyTexEndRatio = 1.0f;
    float m_headLength = 0.0f;
    float m_tailLength = 0.0f;
    std::unique_ptr<PositionFilter> m_filter;
};

// True for the shape that must be rebuilt whenever the camera moves.
bool needsUpdateWithCameraPosition(Brush::MeshType type);

class Brush3D;

class Brush3DRenderer : public Renderer {
public:
    explicit Brush3DRenderer(Brush3D* owner = nullptr) : m_owner(owner) {}
    Renderer* clone() override { return new Brush3DRenderer(); }
    void render(const RenderContext& context, Pass* pass) override;

    Brush3D* m_owner;
};

class Brush3D : public RenderableComponent, public TransformListener, public DataUpdateListener {
    QUOR_CLASS_NAMES("Brush3D", "RenderableComponent")

public:
    Brush3D();
    ~Brush3D() override;
    static Brush3D* cast(Component* component) { return static_cast<Brush3D*>(component); }

    // False (logged, the old brush kept) for an unknown type.
    virtual bool createBrushWithType(Brush::MeshType type);
    virtual void begin();
    virtual void clear();
    virtual void finish();
    void onTransformChanged() override;
    void onDataChanged() override { m_dirty = true; }

    void setMaterial(VRC::Material* material) { m_material = material; }
    VRC::Material* getMaterial() const { return m_material.get(); }
    void setColor(const VRC::Vec4& colour);
    VRC::Vec4 getColor() const;
    void setBrush3DRadius(float radius);
    float getBrush3DRadius() const;
    void setStrokeBodyTexStartRatio(float ratio);
    void setStrokeBodyTexEndRatio(float ratio);
    void setStrokeHeadLength(float length);
    void setStrokeTailLength(float length);

    Brush* getBrush() const { return m_brush.get(); }
    // Null while the stroke has nothing to draw.
    VRC::RenderObject* getRenderObject() override;
    VRC::BoundingBox getBoundingBox() override { return m_box; }
    Brush3DRenderer* getRenderer() { return &m_renderer; }
    bool isDirty() const { return m_dirty; }

    Component* clone() override;
    void onNotifyAttachedToEntity() override {}
    void onNotifyDetachedToEntity() override;

private:
    void stopListening();

    VRC::SharePtr<VRC::Material> m_material;
    std::unique_ptr<Brush> m_brush;
    Brush3DRenderer m_renderer;
    VRC::SharePtr<VRC::RenderObject> m_renderObject;
    VRC::BoundingBox m_box;
    VRC::BufferLayoutDescription m_layout;
    VRC::SharePtr<VRC::DataBuffer> m_data;
    bool m_dirty = true;
    Transform* m_listenedTransform = nullptr;
};

class Brush3DSystem : public RenderSystem {
    QUOR_CLASS_NAMES("Brush3DSystem", "RenderSystem")

public:
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void onUpdate(unsigned int layer, double deltaTime) override {
        (void)layer;
        (void)deltaTime;
    }
    void onRender(unsigned int layer, const RenderContext& context) override;

    size_t brushCount() const { return m_brushes.size(); }

private:
    WalkList<Brush3D> m_brushes;
};

}  // namespace QuorEngine
