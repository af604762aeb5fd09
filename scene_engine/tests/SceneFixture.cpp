#include "scene_engine/tests/SceneFixture.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/InitRTTIOnStart.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"

namespace calv_testing {

std::vector<std::string>& sceneLog() {
    static std::vector<std::string> log;
    return log;
}

#define SCENE_TEST_RTTI(NAME, BASE, REGISTERED, ...)                                                 \
    class NAME##RTTI : public RTTIType<NAME, BASE, NAME##RTTI> {                                      \
    public:                                                                                           \
        NAME##RTTI() : RTTIType(Name(REGISTERED), Name("calv_testing::" #NAME)) { m_kind = RTTI_KIND_CLASS; } \
        void bind() override {                                                                        \
            registerPool(int(sizeof(NAME)), 32);                                                      \
            __VA_ARGS__                                                                               \
        }                                                                                             \
        Variant createInstance() override { return createPooledInstance<NAME>(this); }                \
    };                                                                                                \
    LTG_IMPLEMENT_RTTI(NAME, NAME##RTTI, REGISTERED)
SCENE_TEST_RTTI(RecordSystem, System, "RecordSystem")
SCENE_TEST_RTTI(OtherSystem, RecordSystem, "OtherSystem")
SCENE_TEST_RTTI(TestRendererSystem, RendererSystem, "TestRendererSystem")
SCENE_TEST_RTTI(TestRenderSystem, RenderSystem, "TestRenderSystem")
SCENE_TEST_RTTI(MultiComponent, Component, "MultiComponent",
                Property::bind("number", &MultiComponent::getNumber, &MultiComponent::setNumber, 7);)
SCENE_TEST_RTTI(SpecialComponent, MultiComponent, "SpecialComponent")
SCENE_TEST_RTTI(RecordBehavior, BehaviorComponent, "RecordBehavior")
#undef SCENE_TEST_RTTI

void registerSceneTestRttis() {
    InitRTTIOnStart<RecordSystem, System>();
    InitRTTIOnStart<OtherSystem, RecordSystem>();
    InitRTTIOnStart<TestRendererSystem, RendererSystem>();
    InitRTTIOnStart<TestRenderSystem, RenderSystem>();
    InitRTTIOnStart<MultiComponent, Component>();
    InitRTTIOnStart<SpecialComponent, MultiComponent>();
    InitRTTIOnStart<RecordBehavior, BehaviorComponent>();
}

void RecordSystem::onNotifyComponentAdded(Component* c) { added.push_back(c); }
void RecordSystem::onNotifyComponentRemoved(Component* c) { removed.push_back(c); }

void RecordSystem::onUpdate(double) {
    ++updates;
    sceneLog().push_back(std::string(getRTTI()->getName().c_str()) + ".update");
    if (!addOnUpdate.empty() && getScene()) {
        std::string name = addOnUpdate;
        addOnUpdate.clear();
        getScene()->addSystem(Name(name.c_str()));
    }
}

void OtherSystem::onUpdate(double dt) { RecordSystem::onUpdate(dt); }

void RecordSystem::onEvent(Event* e) { events.push_back(e->getType()); }

void RecordBehavior::onStarted(const SharePtr<FrameContext>&) { ++started; }

void RecordBehavior::onUpdate(const SharePtr<FrameContext>& c) {
    ++updates;
    lastFrameTime = c->frameTime;
}

bool RecordBehavior::onEvent(Event* e, const SharePtr<FrameContext>& c) {
    events.push_back(e->getType());
    sceneLog().push_back(label + ".event " + std::to_string(e->getType()));
    if (postOnEvent >= 0 && c->scene) {
        SharePtr<Event> again(Event::create(postOnEvent));
        c->scene->postEvent(again.get());
    }
    return consume;
}

void SceneTest::SetUp() {
    EngineTest::SetUp();
    sceneLog().clear();
}

void SceneTest::TearDown() {
    m_scene = nullptr;
    m_scenes.clear();
    EngineTest::TearDown();
}

Scene* SceneTest::makeScene(const std::vector<std::string>& extra) {
    (void)extra;
    Scene* s = create<Scene>();
    m_scenes.push_back(s);
    if (!m_scene.get()) m_scene = s;
    return s;
}

Entity* SceneTest::node(const std::string& name, Entity* parent) {
    Entity* e = m_scene->createEntityBy(name);
    Transform* t = addComp<Transform>(e);
    if (parent) parent->getTransform()->addTransform(t);
    return e;
}

}  // namespace calv_testing
