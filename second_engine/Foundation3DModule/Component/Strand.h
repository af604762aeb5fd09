#pragma once
// A smooth camera-facing band through the world positions of an entity's
// transform and all its descendants: the component, its renderer (a lit
// triangle strip with normals, tangents and bitangents) and its system.
//
// Design rules: the transforms are collected once, when the strand starts;
// each is followed through its entity, and a removed entity's transform is
// dropped (the spline is rebuilt from the rest).  The renderer recomputes its
// geometry on every draw; normals and tangents accumulate across draws as the
// band's shading expects.  Sample and vertex arrays only grow.  Frame thread only.

#include <vector>

#include "render_core/core/Array.h"
#include "render_core/framework/spatial/BoundingBox.h"
#include "render_core/framework/spatial/Spline.h"
#include "second_engine/Component.h"
#include "second_engine/Entity.h"
#include "second_engine/Foundation3DModule/Component/DynamicGeometry.h"
#include "second_engine/Renderer.h"
#include "second_engine/System.h"
#include "second_engine/WalkList.h"

namespace QuorEngine {

class Strand;
class Transform;

class StrandRenderer : public Renderer {
public:
    struct StrandVertex {
        VRC::Vec3 position;
        VRC::Vec3 normal;
        VRC::Vec3 tangent;
        VRC::Vec3 bitangent;
        VRC::Vec2 uv;
    };

    explicit StrandRenderer(Strand* owner = nullptr) : m_owner(owner) {}
    Renderer* clone() override { return new StrandRenderer(); }
    void render(const RenderContext& context, Pass* pass) override;

    // Samples the spline into the vertex pairs, facing across `axis` (the
    // camera's third basis vector).  Nothing while the spline has fewer than
    // two points.
    void computeGeometry(const VRC::Vec3& axis, float width);
    // Refused (false, logged) unless finite and above 0.
    bool setSamplingFactor(float factor);
    float getSamplingFactor() const { return m_samplingFactor; }
    VRC::Spline& getSpline() { return m_spline; }
    // The vertices of the last computation (two per sample).
    const StrandVertex* vertices() const { return m_vertices.data(); }
    size_t vertexCount() const { return m_vertexCount; }
    size_t sampleCount() const { return m_sampleCount; }

    Strand* m_owner;

private:
    DynamicGeometry m_geometry;
    float m_samplingFactor = 1.0f;
    VRC::Spline m_spline;
    VRC::Array<VRC::Vec3> m_samples;
    VRC::Array<StrandVertex> m_vertices;
    size_t m_sampleCount = 0;
    size_t m_vertexCount = 0;
};

// The band shared by strands and procedural meshes.  Pair i from p towards q:
// side = normalise(q - p) x axis x w (not normalised, so the band narrows
// where it runs along the axis); vertex 2i = p - side with uv (1, 1 - i / last),
// vertex 2i + 1 = p + side with uv (0, the same v).
void writeBandPair(StrandRenderer::StrandVertex* vertices, size_t i, const VRC::Vec3& p, const VRC::Vec3& q,
                   const VRC::Vec3& axis, float w, size_t last);
// Adds each group of four vertices' normal and tangent to the sums kept in
// the vertices (never reset), then normalises and sets the bitangents.
void finishBandFrames(StrandRenderer::StrandVertex* vertices, size_t count);
// The camera's third basis vector (0, 0, 1 without a camera).
VRC::Vec3 cameraAxis(const RenderContext& context);
// The band's five interleaved attributes.
const std::vector<DynamicAttribute>& bandAttributes();

static_assert(sizeof(StrandRenderer::StrandVertex) == 56, "the vertex layout is uploaded as it stands");

class Strand : public Component {
    QUOR_CLASS_NAMES("Strand", "Component")

public:
    Strand() : m_renderer(this) {}
    static Strand* cast(Component* component) { return static_cast<Strand*>(component); }

    void setWidth(float width) { m_width = width; }
    float getWidth() const { return m_width; }

    void onStarted(const FrameContext& context);
    void onUpdate(const FrameContext& context);
    bool isStarted() const { return m_started; }
    void markStarted() { m_started = true; }

    const VRC::BoundingBox& getBoundingBox() const { return m_box; }
    StrandRenderer* getRenderer() { return &m_renderer; }
    size_t transformCount() const { return m_transforms.size(); }

    Component* clone() override;

private:
    void collect(Transform* transform);

    float m_width = 1.0f;
    std::vector<Transform*> m_transforms;
    std::vector<EntityRef> m_followed;
    StrandRenderer m_renderer;
    VRC::BoundingBox m_box;
    bool m_started = false;
};

class StrandSystem : public RenderSystem {
    QUOR_CLASS_NAMES("StrandSystem", "RenderSystem")

public:
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void onUpdate(unsigned int layer, double deltaTime) override;
    void onRender(unsigned int layer, const RenderContext& context) override;

    size_t strandCount() const { return m_strands.size(); }

private:
    WalkList<Strand> m_strands;
};

}  // namespace QuorEngine
