#pragma once
// Binds one scene to the pipeline it is drawn into and the camera it is seen
// through.  Holds a reference to each.

#include "render_core/core/Referenced.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class RenderPipeline;
}

namespace CurveEngine {

class Scene2D;
class Camera2D;

class View2D : public VRC::Referenced {
public:
    View2D(Scene2D* scene, VRC::RenderPipeline* pipeline);
    ~View2D() override;
    void setCamera(Camera2D* camera);
    Camera2D* getCamera() const { return m_camera.get(); }
    Scene2D* getScene() const { return m_scene.get(); }
    VRC::RenderPipeline* getPipeline() const { return m_pipeline.get(); }

private:
    VRC::SharePtr<VRC::RenderPipeline> m_pipeline;
    VRC::SharePtr<Scene2D> m_scene;
    VRC::SharePtr<Camera2D> m_camera;
};

}  // namespace CurveEngine
