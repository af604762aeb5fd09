#pragma once
// A behaviour that keeps its entity facing the same way as a camera.  The
// camera is followed through its entity: once that entity is removed the
// billboard drops the camera and reads nothing more of it.

#include "second_engine/Component.h"
#include "second_engine/Entity.h"

namespace QuorEngine {

class Camera;

class Billboard : public BehaviorComponent {
    QUOR_CLASS_NAMES("Billboard", "BehaviorComponent")

public:
    void setCamera(Camera* camera);
    // The camera, or null when none is set or its entity was removed.
    Camera* getCamera();
    void onBeforeRender(const RenderContext& context) override;
    Component* clone() override;

private:
    Camera* m_camera = nullptr;
    EntityRef m_cameraEntity;
};

}  // namespace QuorEngine
