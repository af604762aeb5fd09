// Events and behaviours: who receives an event, layers, restarts, queues past
// the ring's capacity, lists changed during a walk, and followers of removed
// entities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render_core/testing/LogCapture.h"
#include "second_engine/BehaviorSystem.h"
#include "second_engine/Entity.h"
#include "second_engine/Event.h"
#include "second_engine/RenderContext.h"
#include "second_engine/EventComponent.h"
#include "second_engine/EventSystem.h"
#include "second_engine/Scene.h"
#include "second_engine/tests/EngineTestSupport.h"

using namespace QuorEngine;
using se_test::OtherBehavior;
using se_test::ScriptedBehavior;

namespace {

const VRC::Name kPing("TEST_PING");
const VRC::Name kIndex("INDEX");

class EventTest : public ::testing::Test {
protected:
    void SetUp() override {
        se_test::registerTestClasses();
        m_scene = Scene::create({"BehaviorSystem", "EventSystem"}, 0);
        m_events = m_scene->getSystem<EventSystem>();
        ASSERT_NE(m_events, nullptr);
    }

    ScriptedBehavior* behavior(const char* entity, unsigned layer = 0) {
        Entity* e = m_scene->createEntity(entity);
        e->m_layer = layer;
        return e->addComponent<ScriptedBehavior>();
    }

    Event ping(int index = 0) {
        Event e(kPing);
        e.setParam(kIndex, VRC::Variant(index));
        return e;
    }

    VRC::SharePtr<Scene> m_scene;
    EventSystem* m_events = nullptr;
};

TEST_F(EventTest, OnlyTheFirstAcceptingBehaviourReceivesAnEvent) {
    ScriptedBehavior* first = behavior("a");
    ScriptedBehavior* second = behavior("b");
    first->event = second->event = [](const Event&, const FrameContext&) { return true; };
    m_events->sendEvent(0, ping());
    m_scene->onUpdate(0.0);
    EXPECT_EQ(first->events, 1);
    EXPECT_EQ(second->events, 0);
}

TEST_F(EventTest, AnEventComponentReceivesWhatEveryBehaviourDeclined) {
    ScriptedBehavior* declining = behavior("a");
    std::vector<std::string> order;
    declining->event = [&](const Event&, const FrameContext&) {
        order.push_back("behaviour");
        return false;
    };
    auto* handler = m_scene->createEntity("h")->addComponent<EventComponent>();
    handler->setEventHandler([&](const Event& e, const FrameContext& c) {
        order.push_back("component");
        EXPECT_EQ(e.getName(), kPing);
        EXPECT_EQ(c.scene, m_scene.get());
        return true;
    });
    m_events->sendEvent(0, ping());
    m_scene->onUpdate(0.0);
    EXPECT_EQ(order, (std::vector<std::string>{"behaviour", "component"}));
}

TEST_F(EventTest, AnEventOnALayerTheSceneDoesNotListReachesNobody) {
    ScriptedBehavior* b = behavior("a");
    b->event = [](const Event&, const FrameContext&) { return true; };
    m_scene->addLayer(3);
    m_events->sendEvent(2, ping());
    m_events->sendEvent(3, ping());  // layer 3 is listed but holds nobody
    m_scene->onUpdate(0.0);
    EXPECT_EQ(b->events, 0);
    EXPECT_EQ(m_events->pendingEvents(2), 1u);
}

TEST_F(EventTest, AReattachedBehaviourIsStartedAgain) {
    ScriptedBehavior* b = behavior("a");
    m_scene->onUpdate(0.0);
    m_scene->onUpdate(0.0);
    EXPECT_EQ(b->started, 1);
    EXPECT_EQ(b->updates, 2);
    Entity* e = b->getEntity();
    b->onDetachToEntity(e);
    EXPECT_TRUE(b->onAttachToEntity(e));
    EXPECT_FALSE(b->onAttachToEntity(e));
    m_scene->onUpdate(0.0);
    EXPECT_EQ(b->started, 2);
    EXPECT_EQ(b->updates, 3);
}

TEST_F(EventTest, EventsPastTheRingCapacityAllArriveInOrder) {
    ScriptedBehavior* b = behavior("a");
    std::vector<int> seen;
    b->event = [&](const Event& e, const FrameContext&) {
        seen.push_back(e.getParam(kIndex)->asInt());
        // Queued during delivery: delivered in the same call, after the rest.
        if (e.getParam(kIndex)->asInt() == 10) m_events->sendEvent(0, ping(2500));
        return true;
    };
    for (int i = 0; i < 2500; ++i) EXPECT_TRUE(m_events->sendEvent(0, ping(i)));
    EXPECT_EQ(m_events->pendingEvents(0), 2500u);
    m_scene->onUpdate(0.0);
    ASSERT_EQ(seen.size(), 2501u);
    for (int i = 0; i <= 2500; ++i) ASSERT_EQ(seen[i], i);
    // The ring is usable again afterwards.
    seen.clear();
    m_events->sendEvent(0, ping(7));
    m_scene->onUpdate(0.0);
    EXPECT_EQ(seen, (std::vector<int>{7}));
}

// A behaviour that removes itself and another behaviour inside onEvent: the
// walk goes on without touching either, and the removed one is not called.
TEST_F(EventTest, RemovingComponentsInsideOnEventIsSafe) {
    Entity* self = m_scene->createEntity("self");
    auto* remover = self->addComponent<ScriptedBehavior>();
    Entity* victimEntity = m_scene->createEntity("victim");
    auto* victim = victimEntity->addComponent<ScriptedBehavior>();
    Entity* doomedEntity = m_scene->createEntity("doomed");
    auto* doomed = doomedEntity->addComponent<OtherBehavior>();
    int victimCalls = 0;
    victim->event = [&](const Event&, const FrameContext&) {
        ++victimCalls;
        return true;
    };
    doomed->event = [&](const Event&, const FrameContext&) {
        ADD_FAILURE() << "a removed entity's behaviour was called";
        return true;
    };
    remover->event = [&](const Event&, const FrameContext&) {
        victimEntity->removeComponent(ScriptedBehavior::classTypeStatic());
        m_scene->removeEntity(doomedEntity);
        self->removeComponent(ScriptedBehavior::classTypeStatic());
        // Its own state is still there until the call returns.
        EXPECT_GE(remover->events, 1);
        EXPECT_EQ(remover->getEntity(), nullptr);
        return false;
    };
    auto* fallback = m_scene->createEntity("fallback")->addComponent<EventComponent>();
    int fallbackCalls = 0;
    fallback->setEventHandler([&](const Event&, const FrameContext&) {
        ++fallbackCalls;
        return true;
    });
    m_events->sendEvent(0, ping(0));
    m_events->sendEvent(0, ping(1));
    m_scene->onUpdate(0.0);
    EXPECT_EQ(victimCalls, 0);
    EXPECT_EQ(fallbackCalls, 2);
    EXPECT_EQ(self->getComponents().size(), 0u);
}

// An event handler that adds a behaviour: the new one waits for the next walk.
TEST_F(EventTest, AComponentAddedDuringAWalkWaitsForTheNextOne) {
    ScriptedBehavior* adder = behavior("a");
    Entity* late = m_scene->createEntity("late");
    ScriptedBehavior* added = nullptr;
    adder->event = [&](const Event&, const FrameContext&) {
        if (!added) added = late->addComponent<ScriptedBehavior>();
        return false;
    };
    m_events->sendEvent(0, ping(0));
    m_scene->onUpdate(0.0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->events, 0);
    EXPECT_EQ(added->updates, 0);  // the behaviour walk ran before the event walk
    m_events->sendEvent(0, ping(1));
    m_scene->onUpdate(0.0);
    EXPECT_EQ(added->events, 1);
    EXPECT_EQ(added->updates, 1);
}

TEST_F(EventTest, BehavioursRenderOnTheirLayerWhenEnabled) {
    m_scene->addLayer(2);
    ScriptedBehavior* onZero = behavior("a", 0);
    ScriptedBehavior* onTwo = behavior("b", 2);
    ScriptedBehavior* hidden = behavior("c", 0);
    hidden->getEntity()->setVisible(false);
    auto* system = m_scene->getSystem<BehaviorSystem>();
    RenderContext context;
    for (uint32_t layer : m_scene->getLayers()) {
        system->onBeforeRender(layer, context);
        system->onRender(layer, context);
        system->onAfterRender(layer, context);
    }
    EXPECT_EQ(onZero->phases, "bra");
    EXPECT_EQ(onTwo->phases, "bra");
    EXPECT_EQ(hidden->phases, "");
    m_scene->onUpdate(0.0);
    EXPECT_EQ(hidden->updates, 0);
    EXPECT_EQ(onTwo->updates, 1);
}

TEST_F(EventTest, TheEngineEventNamesAreRegistered) {
    for (const VRC::Name& name : {LE_TOUCH_EVENT, LE_VIEWER_EVENT, LE_CLICK_EVENT, LE_PAN_EVENT,
                                  LE_ROTATION_EVENT, LE_SCALE_EVENT, LE_KEYBOARD_EVENT,
                                  LE_MOUSE_EVENT, LE_SENSOR_EVENT})
        EXPECT_TRUE(EventRegistrar::checkHasEventName(name)) << name.getName();
    EXPECT_FALSE(EventRegistrar::checkHasEventName("LE_HOST_EVENT"));
    const size_t before = EventRegistrar::getEventNameList().size();
    EventRegistrar::registerEventName("LE_HOST_EVENT");
    EventRegistrar::registerEventName(VRC::Name("LE_HOST_EVENT"));
    EXPECT_EQ(EventRegistrar::getEventNameList().size(), before + 2);
    EXPECT_TRUE(EventRegistrar::checkHasEventName("LE_HOST_EVENT"));
    EXPECT_EQ(PanEvent::VIEW, ClickEvent::VIEW);
}

// A follower of another entity, which a behaviour removes during the frame.
class Follower : public ScriptedBehavior {
    QUOR_CLASS_NAMES("TestFollower", "BehaviorComponent")

public:
    void onUpdate(const FrameContext&) override {
        if (Entity* target = m_target.follow("TestFollower")) {
            lastSeen = target->getTransform().getWorldPosition();
            ++follows;
        }
    }
    EntityRef m_target;
    VRC::Vec3 lastSeen;
    int follows = 0;
};

TEST_F(EventTest, AFollowerOfARemovedEntityDropsItAndLogsOnce) {
    QuorRegAgent<Follower> agent(&createQuorObject<Follower>);
    Entity* target = m_scene->createEntity("target");
    target->getTransform().setPosition(VRC::Vec3(1, 2, 3));
    ScriptedBehavior* remover = behavior("remover");
    auto* follower = m_scene->createEntity("follower")->addComponent<Follower>();
    ASSERT_NE(follower, nullptr);
    follower->m_target.reset(target);
    int frame = 0;
    remover->update = [&](const FrameContext&) {
        if (frame == 1) m_scene->removeEntity(target);
    };
    calv_test::LogCapture log;
    for (frame = 0; frame < 4; ++frame) m_scene->onUpdate(0.016);
    EXPECT_EQ(follower->follows, 1);
    EXPECT_EQ(follower->lastSeen, VRC::Vec3(1, 2, 3));
    EXPECT_EQ(log.count("TestFollower"), 1) << log.text();
    EXPECT_EQ(follower->m_target.get(), nullptr);
}

}  // namespace
