#pragma once
// A set of scenes that the engine instance updates and renders once a frame.
// Here only what the instance calls: onUpdate with the frame's step.

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

class Viewer : public Object {
    LTG_DECLARE_RTTI(Viewer)
public:
    Viewer();
    // Updates and then renders each scene of the viewer.
    virtual void onUpdate(double dt);

protected:
    ~Viewer() override;
};

}  // namespace LustrinEngine
