#pragma once
// Scene-core test classes (a recording system, a recording behaviour, a
// component that may occur several times, a renderer system, a script-system
// stand-in that records its hooks) and a fixture owning one scene.

#include <string>
#include <vector>

#include "scene_engine/Runtime/Engine/LustrinFramework/BehaviorComponent.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Event.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Transform.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {

// Everything the test classes saw, in order, as short lines.
std::vector<std::string>& sceneLog();

class RecordSystem : public System {
    LTG_DECLARE_RTTI(RecordSystem)
public:
    void onNotifyComponentAdded(Component* c) override;
    void onNotifyComponentRemoved(Component* c) override;
    void onStart() override { sceneLog().push_back("RecordSystem.start"); }
    void onUpdate(double dt) override;
    void onEvent(Event* e) override;
    void onDisabled() override { sceneLog().push_back("RecordSystem.disabled"); }
    std::vector<Component*> added;
    std::vector<Component*> removed;
    std::vector<int> events;
    int updates = 0;
    // When set, the first update adds this system to the scene.
    std::string addOnUpdate;
};

// A second recording system class, to test ordering and exact-class lookups.
class OtherSystem : public RecordSystem {
    LTG_DECLARE_RTTI(OtherSystem)
public:
    void onUpdate(double dt) override;
};

class TestRendererSystem : public RendererSystem {
    LTG_DECLARE_RTTI(TestRendererSystem)
public:
    void onRender() override { sceneLog().push_back("TestRendererSystem.render"); }
};

class TestRenderSystem : public RenderSystem {
    LTG_DECLARE_RTTI(TestRenderSystem)
};

// A component that may occur several times on one entity.
class MultiComponent : public Component {
    LTG_DECLARE_RTTI(MultiComponent)
public:
    bool isUniqueInEntity() const override { return false; }
    int getNumber() const { return m_number; }
    void setNumber(int n) { m_number = n; }
    int m_number = 0;
};

// A component subclass, for derivation lookups.
class SpecialComponent : public MultiComponent {
    LTG_DECLARE_RTTI(SpecialComponent)
};

class RecordBehavior : public BehaviorComponent {
    LTG_DECLARE_RTTI(RecordBehavior)
public:
    void onStarted(const SharePtr<FrameContext>&) override;
    void onUpdate(const SharePtr<FrameContext>& c) override;
    bool onEvent(Event* e, const SharePtr<FrameContext>& c) override;
    std::string label;
    bool consume = false;
    int started = 0;
    int updates = 0;
    double lastFrameTime = -1.0;
    std::vector<int> events;
    // When set, an event makes the behaviour post this event type to its scene.
    int postOnEvent = -1;
};

void registerSceneTestRttis();

class SceneTest : public EngineTest {
protected:
    RTTIManager::RegistrationList extraRegistrations() const override { return &registerSceneTestRttis; }
    void SetUp() override;
    void TearDown() override;

    Scene* makeScene(const std::vector<std::string>& extra = {});
    // An entity with a Transform, optionally under a parent.
    Entity* node(const std::string& name, Entity* parent = nullptr);
    template <class T>
    T* addComp(Entity* e) {
        return static_cast<T*>(e->addComponentBy(T::getRTTIStatic()->getName()));
    }

    SharePtr<Scene> m_scene;
    std::vector<SharePtr<Scene>> m_scenes;
};

}  // namespace calv_testing
