#pragma once
// Systems process a scene's components, once per layer and frame.
//
// Design rules: a system is created by name through the registry and held by
// its scene, which sets m_scene.  It keeps its own list of the components it
// cares about from the scene's notifications, and touches only components on
// the layer it is called for and enabled through their whole entity chain.
// Lists follow WalkList's rule: callbacks may add or remove components during
// a walk.  Render systems (base class name "RenderSystem") also take part in
// each view's three render phases.

#include "second_engine/QuorClass.h"

namespace QuorEngine {

class Scene;
class Component;
struct RenderContext;

class System : public QuorObject<System> {
    QUOR_CLASS_NAMES("System", "System")

public:
    virtual void onPreUpdate(double deltaTime) { (void)deltaTime; }
    virtual void onUpdate(unsigned int layer, double deltaTime) = 0;
    virtual void onPostUpdate(double deltaTime) { (void)deltaTime; }
    virtual void onNotifyComponentAdded(Component* component) { (void)component; }
    virtual void onNotifyComponentRemoved(Component* component) { (void)component; }

    Scene* getScene() const { return m_scene; }

    Scene* m_scene = nullptr;
};

class RenderSystem : public System {
    QUOR_CLASS_NAMES("RenderSystem", "System")

public:
    virtual void onBeforeRender(unsigned int layer, const RenderContext& context) {
        (void)layer;
        (void)context;
    }
    virtual void onRender(unsigned int layer, const RenderContext& context) = 0;
    virtual void onAfterRender(unsigned int layer, const RenderContext& context) {
        (void)layer;
        (void)context;
    }
};

}  // namespace QuorEngine
