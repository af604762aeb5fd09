// Events: priorities, subscriptions, behaviour delivery, handled flags, full
// rings, handlers that post, and the event centre across threads.

#include <atomic>
#include <set>
#include <thread>

#include "scene_engine/Runtime/Engine/LustrinFramework/EventCenter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/EventSystem.h"
#include "scene_engine/tests/SceneFixture.h"

namespace calv_testing {
namespace {

class EventTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        makeScene();
        m_scene->setSystemList({"EventSystem", "BehaviorSystem", "RecordSystem"});
        m_record = static_cast<RecordSystem*>(m_scene->getSystemBy(Name("RecordSystem")));
    }
    SharePtr<Event> event(int type, int priority = 1) { return SharePtr<Event>(Event::create(type, priority)); }
    RecordBehavior* behavior(const std::string& label, Entity* on = nullptr) {
        Entity* e = on ? on : m_scene->createEntityBy(label);
        auto* b = static_cast<RecordBehavior*>(e->addComponentBy(Name("RecordBehavior")));
        b->label = label;
        return b;
    }
    RecordSystem* m_record = nullptr;
};

TEST_F(EventTest, PriorityOrderThenPostingOrder) {
    m_scene->onUpdate(0.0);
    for (auto [type, prio] : {std::pair<int, int>{1, 0}, {2, 2}, {3, 1}, {4, 2}, {5, 0}}) {
        m_scene->postEvent(event(type, prio).get());
    }
    EXPECT_TRUE(m_record->events.empty());
    m_scene->onUpdate(0.0);
    EXPECT_EQ(m_record->events, (std::vector<int>{2, 4, 3, 1, 5}));
    // A priority outside 0 to 2 is dropped.
    m_record->events.clear();
    m_scene->postEvent(event(9, 3).get());
    m_scene->postEvent(event(9, -1).get());
    m_scene->onUpdate(0.0);
    EXPECT_TRUE(m_record->events.empty());
}

TEST_F(EventTest, Subscriptions) {
    struct Step { const char* what; int arg; std::vector<int> delivered; };
    const std::vector<Step> steps = {
        {"none", 0, {5, 6}},            // never subscribed: every type
        {"remove", 5, {5, 6}},          // removing without a set changes nothing
        {"add", 5, {5}},                // only type 5
        {"clear", 0, {}},               // none at all
        {"add", 6, {6}},
        {"all", 0, {5, 6}},             // every type again
    };
    m_scene->onUpdate(0.0);
    for (const Step& s : steps) {
        const std::string what = s.what;
        if (what == "remove") m_record->removeEventType(s.arg);
        if (what == "add") m_record->addEventType(s.arg);
        if (what == "clear") m_record->clearAllEventType();
        if (what == "all") m_record->addAllEventType();
        m_record->events.clear();
        m_scene->sendEvent(event(5).get());
        m_scene->sendEvent(event(6).get());
        EXPECT_EQ(m_record->events, s.delivered) << what << " " << s.arg;
    }
}

TEST_F(EventTest, ConsumingBehaviourStopsDeliveryInvisibleOneIsSkipped) {
    RecordBehavior* hidden = behavior("hidden");
    RecordBehavior* first = behavior("first");
    RecordBehavior* second = behavior("second");
    hidden->getEntity()->setVisible(false);
    first->consume = true;
    second->consume = true;
    m_scene->onUpdate(0.0);
    SharePtr<Event> e = event(7);
    m_scene->sendEvent(e.get());
    EXPECT_TRUE(hidden->events.empty());
    EXPECT_EQ(first->events, (std::vector<int>{7}));
    EXPECT_TRUE(second->events.empty());
    EXPECT_TRUE(e->isHandled());
    first->setEnable(false);
    m_scene->sendEvent(event(8).get());
    EXPECT_EQ(second->events, (std::vector<int>{8}));
}

TEST_F(EventTest, HandledFlag) {
    m_scene->onUpdate(0.0);
    SharePtr<Event> reached = event(1);
    m_scene->sendEvent(reached.get());
    EXPECT_TRUE(reached->isHandled());
    for (const char* name : {"RecordSystem", "BehaviorSystem"}) m_scene->getSystemBy(Name(name))->clearAllEventType();
    RecordBehavior* b = behavior("b");  // receives but does not consume
    SharePtr<Event> unclaimed = event(1);
    m_scene->sendEvent(unclaimed.get());
    EXPECT_EQ(b->events.size(), 1u);
    EXPECT_FALSE(unclaimed->isHandled());
}

TEST_F(EventTest, SentAtOncePostedNextUpdate) {
    m_scene->onUpdate(0.0);
    m_scene->sendEvent(event(1).get());
    EXPECT_EQ(m_record->events, (std::vector<int>{1}));
    m_scene->postEvent(event(2).get());
    EXPECT_EQ(m_record->events, (std::vector<int>{1}));
    m_scene->onUpdate(0.0);
    EXPECT_EQ(m_record->events, (std::vector<int>{1, 2}));
    // A scene without an event system delivers nothing and refuses posts.
    m_scene->setSystemList({"RecordSystem"});
    EXPECT_FALSE(m_scene->postEventAccepted(event(3).get()));
    m_scene->sendEvent(event(3).get());
    m_scene->sendEvent(nullptr);
}

TEST_F(EventTest, FullRingRefusesThe1000thPost) {
    m_scene->onUpdate(0.0);
    int accepted = 0;
    for (int i = 0; i < 1000; ++i) accepted += m_scene->postEventAccepted(event(i, 2).get()) ? 1 : 0;
    EXPECT_EQ(accepted, EventSystem::RING_CAPACITY);
    // Other priorities have rings of their own.
    EXPECT_TRUE(m_scene->postEventAccepted(event(5000, 0).get()));
    m_scene->onUpdate(0.0);
    ASSERT_EQ(m_record->events.size(), 1000u);
    for (int i = 0; i < 999; ++i) ASSERT_EQ(m_record->events[size_t(i)], i);
    EXPECT_EQ(m_record->events.back(), 5000);
    // Drained rings accept again.
    EXPECT_TRUE(m_scene->postEventAccepted(event(1, 2).get()));
}

TEST_F(EventTest, HandlerPostingDuringDrainGoesToNextUpdate) {
    RecordBehavior* b = behavior("b");
    b->postOnEvent = 42;
    m_scene->onUpdate(0.0);
    m_scene->postEvent(event(1).get());
    m_scene->onUpdate(0.0);
    EXPECT_EQ(b->events, (std::vector<int>{1}));
    b->postOnEvent = -1;
    m_scene->onUpdate(0.0);
    EXPECT_EQ(b->events, (std::vector<int>{1, 42}));
}

TEST_F(EventTest, CentreReachesRegisteredScenes) {
    EventCenter* centre = m_quorer->getEventCenter();
    ASSERT_NE(centre, nullptr);
    m_scene->setPath("a");
    Scene* other = makeScene();
    other->setPath("b");
    other->setSystemList({"EventSystem", "RecordSystem"});
    auto* otherRecord = static_cast<RecordSystem*>(other->getSystemBy(Name("RecordSystem")));
    centre->addScene(m_scene.get());
    centre->addScene(other);
    m_scene->onUpdate(0.0);
    other->onUpdate(0.0);
    int posted = 0;
    auto cb = [](void* user, void*, int) { ++*static_cast<int*>(user); };
    centre->addListener(EVENT_CENTER_POSTED, cb, &posted);
    EXPECT_EQ(m_quorer->postEvent(event(1).get()), 2);
    EXPECT_EQ(posted, 1);  // once per post, after the scenes took it
    centre->removeListener(EVENT_CENTER_POSTED, cb, &posted);
    m_quorer->sendEvent(event(2).get());
    EXPECT_EQ(m_record->events, (std::vector<int>{2}));
    EXPECT_EQ(otherRecord->events, (std::vector<int>{2}));
    centre->removeScene("never-entered");
    centre->removeScene("b");
    centre->sendEvent(event(3).get());
    m_scene->onUpdate(0.0);
    other->onUpdate(0.0);
    EXPECT_EQ(m_record->events, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(otherRecord->events, (std::vector<int>{2, 1}));
    centre->removeScene("a");
}

TEST_F(EventTest, ThreadsPostThroughCentreWhileFramesDrain) {
    EventCenter* centre = m_quorer->getEventCenter();
    m_scene->setPath("threads");
    centre->addScene(m_scene.get());
    m_scene->onUpdate(0.0);
    // Events are made on the frame thread (their pool belongs to it); the
    // posting threads only post.
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2500;
    std::vector<std::vector<SharePtr<Event>>> made(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) made[size_t(t)].push_back(event(t * kPerThread + i, i % 3));
    }
    std::atomic<int> accepted{0};
    std::atomic<int> refused{0};
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (auto& e : made[size_t(t)]) {
                if (centre->postEvent(e.get(), m_scene.get()) == 1) {
                    ++accepted;
                } else {
                    ++refused;
                }
            }
            --running;
        });
    }
    while (running.load() > 0) m_scene->onUpdate(0.001);
    for (auto& th : threads) th.join();
    m_scene->onUpdate(0.001);
    EXPECT_EQ(accepted.load() + refused.load(), kThreads * kPerThread);
    std::set<int> seen(m_record->events.begin(), m_record->events.end());
    EXPECT_EQ(seen.size(), m_record->events.size()) << "an event was delivered twice";
    EXPECT_EQ(int(m_record->events.size()), accepted.load());
    centre->removeScene("threads");
    // Delivery is over; the events go back to their pool on this thread.
    made.clear();
}

}  // namespace
}  // namespace calv_testing
