// The user-event system's process-wide listener and the table component.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "scene_engine/Runtime/Engine/LustrinFramework/TweenSystem.h"
#include "scene_engine/tests/SceneFixture.h"

namespace calv_testing {
namespace {

std::vector<std::string>& tips() {
    static std::vector<std::string> seen;
    return seen;
}
void recordTips(const char* a, const char* b) { tips().push_back(std::string(a) + "|" + b); }
std::atomic<int> g_quietCalls{0};
void countTips(const char*, const char*) { ++g_quietCalls; }

class UserEventTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        makeScene();
        tips().clear();
    }
    void TearDown() override {
        UserEventHandleSystem::setTipsCommandListener(0, nullptr);
        SceneTest::TearDown();
    }
    static SharePtr<Event> tipsEvent(int type) {
        SharePtr<Event> e(Event::create(type));
        e->setArgs(Vector{Variant("title"), Variant("body")});
        return e;
    }
};

TEST_F(UserEventTest, TipsEventReachesTheCallbackAsTexts) {
    UserEventHandleSystem* system = m_scene->getSystem<UserEventHandleSystem>();
    ASSERT_NE(system, nullptr);
    system->onEvent(tipsEvent(10009).get());
    EXPECT_TRUE(tips().empty());  // no callback yet
    UserEventHandleSystem::setTipsCommandListener(10009, &recordTips);
    system->onEvent(tipsEvent(10009).get());
    system->onEvent(tipsEvent(10010).get());
    SharePtr<Event> numbers(Event::create(10009));
    numbers->setArgs(Vector{Variant(3), Variant(true)});
    system->onEvent(numbers.get());
    SharePtr<Event> bare(Event::create(10009));
    system->onEvent(bare.get());
    EXPECT_EQ(tips(), (std::vector<std::string>{"title|body", "3|true", "|"}));
}

TEST_F(UserEventTest, ListenerSetWhileFramesRun) {
    UserEventHandleSystem* system = m_scene->getSystem<UserEventHandleSystem>();
    ASSERT_NE(system, nullptr);
    std::atomic<bool> stop{false};
    std::thread app([&] {
        for (int i = 0; i < 2000; ++i) UserEventHandleSystem::setTipsCommandListener(10009, i % 2 ? &countTips : nullptr);
        UserEventHandleSystem::setTipsCommandListener(10009, &countTips);
        stop = true;
    });
    SharePtr<Event> e = tipsEvent(10009);
    while (!stop) system->onEvent(e.get());
    app.join();
    const int before = g_quietCalls;
    system->onEvent(e.get());
    EXPECT_EQ(g_quietCalls, before + 1);
}

TEST_F(UserEventTest, TableIsReplacedBySetAndEditedInPlace) {
    Entity* e = m_scene->createEntity();
    auto* table = static_cast<TableComponent*>(e->addComponentBy(Name("TableComponent")));
    ASSERT_NE(table, nullptr);
    Map& held = table->getTable();
    held.set(Variant("a"), Variant(1));
    EXPECT_EQ(int(table->getTable().find(Variant("a"))), 1);
    Map replacement;
    replacement.set(Variant("b"), Variant(2));
    table->setTable(replacement);
    EXPECT_FALSE(table->getTable().has(Variant("a")));
    EXPECT_EQ(int(held.find(Variant("b"))), 2);  // earlier holders see the new content
    replacement.set(Variant("c"), Variant(3));
    EXPECT_FALSE(table->getTable().has(Variant("c")));  // a copy, not shared
    table->setType("info");
    EXPECT_EQ(table->getType(), "info");
}

}  // namespace
}  // namespace calv_testing
