#pragma once
// One scene shown through one camera into one render pipeline.

#include "render_core/core/RenderPipeline.h"
#include "render_core/core/SharePtr.h"
#include "second_engine/Camera.h"
#include "second_engine/Scene.h"

namespace QuorEngine {

class View {
public:
    View(Scene* scene, VRC::RenderPipeline* pipeline);
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // A null camera is ignored.
    void setCamera(Camera* camera);
    // The set camera or, when none is set (or it has left its entity), the
    // first camera among the scene's entities; null when there is none.
    Camera* getCamera();
    Scene* getScene() const { return m_scene.get(); }
    void setRenderPipeline(VRC::RenderPipeline* pipeline) { m_pipeline = pipeline; }
    VRC::RenderPipeline* getRenderPipeline() const { return m_pipeline.get(); }

    VRC::SharePtr<Scene> m_scene;
    VRC::SharePtr<Camera> m_camera;
    VRC::SharePtr<VRC::RenderPipeline> m_pipeline;
};

}  // namespace QuorEngine
