#pragma once
// An animated lit band through a few control points the owner moves: the
// points pass through a noise spline that jitters the interior ones a fixed
// number of times per second, and the renderer builds the band (as a
// strand's, directly on the points) on every draw.
//
// Design rules: nothing is recomputed while the spline has fewer than two
// output points; the box is the band's output points (a real transparent sort
// key) but no frustum test is made.  GPU buffers are re-made when the band
// grows.  Frame thread only.

#include <vector>

#include "render_core/framework/spatial/BoundingBox.h"
#include "second_engine/Component.h"
#include "second_engine/Foundation3DModule/Component/DynamicGeometry.h"
#include "second_engine/Foundation3DModule/Component/PerlinNoise.h"
#include "second_engine/Foundation3DModule/Component/Strand.h"
#include "second_engine/Renderer.h"
#include "second_engine/System.h"
#include "second_engine/WalkList.h"

namespace QuorEngine {

class ProceduralMesh;

class ProceduralMeshRenderer : public Renderer {
public:
    using ProducalMeshVertex = StrandRenderer::StrandVertex;

    explicit ProceduralMeshRenderer(ProceduralMesh* owner = nullptr) : m_owner(owner) {}
    Renderer* clone() override { return new ProceduralMeshRenderer(); }
    void render(const RenderContext& context, Pass* pass) override;
    // Rebuilds the band across `axis` from the spline's output points.
    void updateMeshData(const VRC::Vec3& axis);

    const std::vector<ProducalMeshVertex>& getVertices() const { return m_vertices; }

    ProceduralMesh* m_owner;

private:
    DynamicGeometry m_geometry;
    std::vector<ProducalMeshVertex> m_vertices;
};

class ProceduralMesh : public Component {
    QUOR_CLASS_NAMES("ProceduralMesh", "Component")

public:
    ProceduralMesh() : m_renderer(this), m_spline(PerlinNoiseSpline::SplineInfo{1, 1.0f}) {}
    static ProceduralMesh* cast(Component* component) { return static_cast<ProceduralMesh*>(component); }

    void setWidth(float width) { m_width = width; }
    float getWidth() const { return m_width; }
    // Also the spline's updates per second.
    void setFps(float fps) {
        m_fps = fps;
        m_spline.m_fps = fps;
    }
    float getFps() const { return m_fps; }

    void onStarted(const FrameContext& context) { (void)context; }
    void onUpdate(const FrameContext& context);
    bool isStarted() const { return m_started; }
    void markStarted() { m_started = true; }

    PerlinNoiseSpline& getSpline() { return m_spline; }
    VRC::BoundingBox& getBoundingBox() { return m_box; }
    ProceduralMeshRenderer* getRenderer() { return &m_renderer; }

    Component* clone() override;

private:
    bool m_started = false;
    float m_width = 1.0f;
    float m_fps = 10.0f;
    ProceduralMeshRenderer m_renderer;
    PerlinNoiseSpline m_spline;
    VRC::BoundingBox m_box;
};

class ProceduralMeshSystem : public RenderSystem {
    QUOR_CLASS_NAMES("ProceduralMeshSystem", "RenderSystem")

public:
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void onUpdate(unsigned int layer, double deltaTime) override;
    void onRender(unsigned int layer, const RenderContext& context) override;

    size_t meshCount() const { return m_meshes.size(); }

private:
    WalkList<ProceduralMesh> m_meshes;
};

}  // namespace QuorEngine
