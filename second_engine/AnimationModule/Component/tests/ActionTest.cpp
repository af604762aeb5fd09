// Actions: start, update and finish order, layer-bound starts, a system that
// waits for start(), and removal of running actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "second_engine/AnimationModule/Component/Action.h"
#include "second_engine/Entity.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/Scene.h"

using namespace QuorEngine;

namespace {

struct RecordingAction : ActionEvent {
    RecordingAction(std::vector<std::string>* log, std::string name, int updates)
        : m_log(log), m_name(std::move(name)), m_updates(updates) {}
    void onStart(ActionEventContainer*) override { m_log->push_back(m_name + " start"); }
    void onFinish(ActionEventContainer*) override { m_log->push_back(m_name + " finish"); }
    bool onUpdate(ActionEventContainer* container, float) override {
        m_log->push_back(m_name + " update");
        if (m_removeOnUpdate) container->removeActionEvent(0);
        return --m_updates > 0;
    }
    std::vector<std::string>* m_log;
    std::string m_name;
    int m_updates;
    bool m_removeOnUpdate = false;
};

struct ActionScene {
    VRC::SharePtr<Scene> scene{Scene::create({"ActionSystem"}, 0)};
    ActionSystem* system = scene->getSystem<ActionSystem>();
    std::vector<std::string> log;

    ActionEventContainer* containerOn(const char* name, uint32_t layer) {
        Entity* entity = scene->createEntity(name);
        entity->m_layer = layer;
        return entity->addComponent<ActionEventContainer>();
    }
};

TEST(Actions, DoneOnFirstUpdateGivesStartUpdateFinish) {
    ActionScene s;
    ASSERT_NE(s.system, nullptr);
    ActionEventContainer* container = s.containerOn("e", 0);
    ASSERT_NE(container, nullptr);
    container->addActionEvent(new RecordingAction(&s.log, "a", 1));
    container->addActionEvent(new RecordingAction(&s.log, "b", 2));
    s.scene->onUpdate(0.016);
    EXPECT_TRUE(s.log.empty());  // a new system waits for start()
    EXPECT_EQ(s.system->getState(), ActionSystem::kStopped);
    s.system->start();
    s.scene->onUpdate(0.016);
    s.scene->onUpdate(0.016);
    s.scene->onUpdate(0.016);
    EXPECT_EQ(s.log, (std::vector<std::string>{"a start", "b start", "a update", "a finish",
                                               "b update", "b update", "b finish"}));
    EXPECT_TRUE(container->getRunning().empty());
    EXPECT_EQ(container->getActionEventCount(), 2u);  // kept for a later start
    s.system->stop();
    s.system->start();
    s.scene->onUpdate(0.016);
    EXPECT_EQ(s.log.size(), 7u + 6u);  // both start again and, their counts spent, finish at once
}

TEST(Actions, OnlyTheFirstUpdatedLayerStarts) {
    ActionScene s;
    s.scene->addLayer(1);
    ActionEventContainer* zero = s.containerOn("zero", 0);
    ActionEventContainer* one = s.containerOn("one", 1);
    zero->addActionEvent(new RecordingAction(&s.log, "zero", 5));
    one->addActionEvent(new RecordingAction(&s.log, "one", 5));
    s.system->start();
    s.scene->onUpdate(0.016);
    s.scene->onUpdate(0.016);
    for (const std::string& entry : s.log) EXPECT_EQ(entry.rfind("zero", 0), 0u) << entry;
    EXPECT_TRUE(one->getRunning().empty());
    EXPECT_EQ(zero->getRunning().size(), 1u);
}

TEST(Actions, ContainerListFollowsExactClassAndRemoval) {
    ActionScene s;
    ActionEventContainer* container = s.containerOn("e", 0);
    EXPECT_EQ(s.system->getContainers().size(), 1u);
    container->setEnable(false);
    container->addActionEvent(new RecordingAction(&s.log, "a", 1));
    s.system->start();
    s.scene->onUpdate(0.016);
    EXPECT_TRUE(s.log.empty());  // disabled: neither started nor updated
    s.scene->removeEntity(container->getEntity());
    EXPECT_TRUE(s.system->getContainers().empty());
    s.scene->onUpdate(0.016);
}

TEST(Actions, RemovingRunningActionsIsClean) {
    ActionScene s;
    ActionEventContainer* container = s.containerOn("e", 0);
    auto* self = new RecordingAction(&s.log, "self", 5);
    self->m_removeOnUpdate = true;  // drops the container's (last) reference to itself
    container->addActionEvent(self);
    container->addActionEvent(new RecordingAction(&s.log, "other", 5));
    s.system->start();
    s.scene->onUpdate(0.016);
    EXPECT_EQ(container->getActionEventCount(), 1u);
    EXPECT_EQ(container->getRunning().size(), 1u);
    container->removeActionEvent(0);
    container->removeActionEvent(7);  // outside the list: nothing
    EXPECT_TRUE(container->getRunning().empty());
    s.scene->onUpdate(0.016);
    EXPECT_EQ(s.log, (std::vector<std::string>{"self start", "other start", "self update",
                                               "other update"}));

    Component* copy = container->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<ActionEventContainer*>(copy)->getActionEventCount(), 0u);
    QuorRegistry::destroy(copy);
}

}  // namespace
