#include "foundation/Message/MessageCenter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Message/MessageCenterFactory.h"
#include "foundation/Message/MessageProxy.h"
#include "foundation/Message/tests/test_messages.pb.h"
#include "foundation/tests/EngineLogCapture.h"

namespace {

using namespace LustrinEngine;

// Waits for a condition another thread makes true; fails instead of hanging.
bool eventually(const std::function<bool()>& cond) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// What the handlers share with the test: an event log and a gate that holds
// the loop thread inside a handler until the test opens it.
struct Context {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
    int value = 0;
    bool gateEntered = false;
    bool gateOpen = false;
    MessageCenter* center = nullptr;

    void record(const std::string& event) {
        std::lock_guard<std::mutex> l(lock);
        events.push_back(event);
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
    }
    std::vector<std::string> snapshot() {
        std::lock_guard<std::mutex> l(lock);
        return events;
    }
    // Events of onHandle only (onUserData lines left out).
    std::vector<std::string> handled() {
        std::lock_guard<std::mutex> l(lock);
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.rfind("userdata", 0) != 0) out.push_back(e);
        return out;
    }
    void waitForEvent(const std::string& event) {
        std::unique_lock<std::mutex> l(lock);
        ASSERT_TRUE(changed.wait_for(l, std::chrono::seconds(10), [&] {
            for (const auto& e : events)
                if (e == event) return true;
            return false;
        })) << "no event " << event;
    }
    void waitForGate() {
        std::unique_lock<std::mutex> l(lock);
        ASSERT_TRUE(changed.wait_for(l, std::chrono::seconds(10), [&] { return gateEntered; }));
    }
    void openGate() {
        std::lock_guard<std::mutex> l(lock);
        gateOpen = true;
        changed.notify_all();
    }
};

class SetValueHandler : public MessageHandler {
public:
    using MessageHandler::MessageHandler;
    void onUserData(void* context) override {
        static_cast<Context*>(context)->record("userdata " + message<calv::test::SetValue>().label());
    }
    void onHandle() override {
        auto* ctx = static_cast<Context*>(m_context);
        {
            std::lock_guard<std::mutex> l(ctx->lock);
            ctx->value = message<calv::test::SetValue>().value();
        }
        ctx->record(message<calv::test::SetValue>().label());
    }
};

class PauseHandler : public MessageHandler {
public:
    using MessageHandler::MessageHandler;
    void onHandle() override {
        auto* ctx = static_cast<Context*>(m_context);
        ctx->center->onPause();
        ctx->record("paused");
    }
};

class DestroyHandler : public MessageHandler {
public:
    using MessageHandler::MessageHandler;
    void onHandle() override {
        auto* ctx = static_cast<Context*>(m_context);
        ctx->center->onDestroy();
        ctx->record("destroyed");
    }
};

class GateHandler : public MessageHandler {
public:
    using MessageHandler::MessageHandler;
    void onHandle() override {
        auto* ctx = static_cast<Context*>(m_context);
        std::unique_lock<std::mutex> l(ctx->lock);
        ctx->gateEntered = true;
        ctx->changed.notify_all();
        ctx->changed.wait(l, [ctx] { return ctx->gateOpen; });
    }
};

calv::test::SetValue setValue(int value, const std::string& label);

// Posts to its own centre from the loop thread: synchronously (refused, it
// would wait for itself) and asynchronously (queued behind it).
class ReentrantHandler : public MessageHandler {
public:
    using MessageHandler::MessageHandler;
    void onHandle() override {
        auto* ctx = static_cast<Context*>(m_context);
        SharePtr<MessageCenter> self(ctx->center);
        bool sync = MessageProxy(self, setValue(1, "nested-sync"), nullptr, [] {}, ctx).postMessage();
        bool async = MessageProxy(self, setValue(2, "nested-async"), nullptr, nullptr, ctx).postMessage();
        ctx->record(std::string("reentrant sync=") + (sync ? "1" : "0") + " async=" + (async ? "1" : "0"));
    }
};

class NoopHandler : public MessageHandler {
public:
    using MessageHandler::MessageHandler;
};

calv::test::SetValue setValue(int value, const std::string& label) {
    calv::test::SetValue m;
    m.set_value(value);
    m.set_label(label);
    return m;
}

class MessageCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        factory = new MessageCenterFactory();
        center = factory->CreateMessageCenter();
        ASSERT_TRUE(center);
        registerAll(*center);
        ctx.center = center.get();
    }
    void TearDown() override {
        for (auto& c : centers) c->onDestroy();
        if (center) center->onDestroy();
        ctx.openGate();
        center = nullptr;
        centers.clear();
        factory = nullptr;  // joins the workers once their loops have ended
    }
    static void registerAll(MessageCenter& c) {
        c.registerMessageHandler<SetValueHandler>("calv.test.SetValue");
        c.registerMessageHandler<PauseHandler>("calv.test.Pause");
        c.registerMessageHandler<DestroyHandler>("calv.test.Destroy");
        c.registerMessageHandler<GateHandler>("calv.test.Gate");
        c.registerMessageHandler<NoopHandler>("calv.test.Barrier");
        c.registerMessageHandler<ReentrantHandler>("calv.test.Reentrant");
    }
    bool postAsync(const google::protobuf::MessageLite& m) {
        return MessageProxy(center, m, nullptr, nullptr, &ctx).postMessage();
    }
    // A synchronous no-op post: returns once everything queued before it ran.
    bool barrier() { return MessageProxy(center, calv::test::Barrier(), nullptr, [] {}, &ctx).postMessage(); }
    void holdLoopInGate() {
        ASSERT_TRUE(postAsync(calv::test::Gate()));
        ctx.waitForGate();
    }

    SharePtr<MessageCenterFactory> factory;
    SharePtr<MessageCenter> center;
    std::vector<SharePtr<MessageCenter>> centers;
    Context ctx;
};

TEST_F(MessageCenterTest, AsynchronousPostsRunInOrderOnTheLoopThread) {
    holdLoopInGate();
    // The loop is blocked, so these returning proves the poster does not wait.
    for (const char* label : {"A", "B", "C"}) ASSERT_TRUE(postAsync(setValue(1, label)));
    EXPECT_EQ(center->getMessageCount(), 3);
    EXPECT_TRUE(ctx.snapshot().size() == 3u) << "only onUserData ran so far";
    ctx.openGate();
    ASSERT_TRUE(barrier());

    std::vector<std::string> handled;
    std::thread::id loopThread;
    {
        std::lock_guard<std::mutex> l(ctx.lock);
        for (size_t i = 0; i < ctx.events.size(); ++i) {
            if (ctx.events[i].rfind("userdata", 0) == 0) {
                EXPECT_EQ(ctx.threads[i], std::this_thread::get_id()) << "onUserData runs on the poster";
                continue;
            }
            handled.push_back(ctx.events[i]);
            if (loopThread == std::thread::id()) loopThread = ctx.threads[i];
            EXPECT_EQ(ctx.threads[i], loopThread);
        }
    }
    EXPECT_EQ(handled, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_NE(loopThread, std::this_thread::get_id());
}

TEST_F(MessageCenterTest, SynchronousPostSeesTheHandlersStateWithTheLoopHeld) {
    std::vector<std::string> order;
    int seen = -1;
    bool heldDuringPost = false;
    int queuedDuringPost = -1;
    MessageProxy proxy(
        center, setValue(42, "sync"), [&] { order.push_back("pre"); },
        [&] {
            {
                std::lock_guard<std::mutex> l(ctx.lock);
                seen = ctx.value;
            }
            order.push_back("post");
            heldDuringPost = center->isWaitingForPoster();
            // Queued now, it may not run before this function returns.
            postAsync(setValue(7, "later"));
            queuedDuringPost = center->getMessageCount();
        },
        &ctx);
    ASSERT_TRUE(proxy.getHandler());
    EXPECT_TRUE(proxy.getHandler()->isSynchronous());
    ASSERT_TRUE(proxy.postMessage());
    EXPECT_EQ(seen, 42) << "the post function observes what onHandle did";
    EXPECT_EQ(order, (std::vector<std::string>{"pre", "post"}));
    EXPECT_TRUE(heldDuringPost);
    EXPECT_EQ(queuedDuringPost, 1);
    ASSERT_TRUE(barrier());
    auto events = ctx.handled();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "later");
    EXPECT_FALSE(proxy.postMessage()) << "a proxy posts once";
}

TEST_F(MessageCenterTest, PauseInsideAHandlerHoldsTheLoopUntilResume) {
    ASSERT_TRUE(postAsync(calv::test::Pause()));
    ASSERT_TRUE(postAsync(setValue(5, "after-pause")));
    ctx.waitForEvent("paused");
    EXPECT_TRUE(center->isPaused());
    EXPECT_EQ(center->getMessageCount(), 1) << "the next handler waits for resume";
    center->onResume();
    ASSERT_TRUE(barrier());
    EXPECT_EQ(ctx.handled(), (std::vector<std::string>{"paused", "after-pause"}));
}

TEST_F(MessageCenterTest, HandlerCopiesTheMessageAndReturnsItsPoolBlock) {
    SharePtr<MessageHandlerPool> pool = center->getMessageHandlerPool("calv.test.SetValue");
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->getBlockSize() % 8, 0);
    EXPECT_GE(pool->getBlockSize(), int(sizeof(SetValueHandler)) + 8);

    calv::test::SetValue original = setValue(3, "copy");
    SharePtr<MessageHandler> kept;
    {
        holdLoopInGate();
        MessageProxy proxy(center, original, nullptr, nullptr, &ctx);
        kept = proxy.getHandler();
        original.set_value(99);  // changing the caller's message after the post changes nothing
        ASSERT_TRUE(proxy.postMessage());
        EXPECT_EQ(pool->getAllocationCount(), 1);
        ctx.openGate();
    }
    ASSERT_TRUE(barrier());
    {
        std::lock_guard<std::mutex> l(ctx.lock);
        EXPECT_EQ(ctx.value, 3);
    }
    EXPECT_EQ(kept->message<calv::test::SetValue>().value(), 3);
    EXPECT_EQ(pool->getAllocationCount(), 1) << "still held by the test";
    kept = nullptr;
    EXPECT_EQ(pool->getAllocationCount(), 0) << "the last release gives the block back";

    // A handler may outlive its centre: the pool lives as long as its handlers.
    MessageProxy late(center, setValue(1, "late"), nullptr, nullptr, nullptr);
    kept = late.getHandler();
    center->onDestroy();
    center = nullptr;
    pool = nullptr;
    kept = nullptr;
}

TEST_F(MessageCenterTest, SynchronousPostWithoutHandlerFailsAtOnceAndKeepsTheLoopHeld) {
    // One poster holds the loop in its post function...
    std::mutex m;
    std::condition_variable cv;
    bool inPost = false, release = false;
    std::thread holder([&] {
        MessageProxy p(center, setValue(1, "holder"), nullptr,
                       [&] {
                           std::unique_lock<std::mutex> l(m);
                           inPost = true;
                           cv.notify_all();
                           cv.wait(l, [&] { return release; });
                       },
                       &ctx);
        EXPECT_TRUE(p.postMessage());
    });
    {
        std::unique_lock<std::mutex> l(m);
        ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return inPost; }));
    }
    ASSERT_TRUE(center->isWaitingForPoster());

    // ...while a post of a type nobody handles fails without running anything.
    calv_testing::EngineLogCapture log;
    bool preRan = false, postRan = false;
    MessageProxy unknown(center, calv::test::Unhandled(), [&] { preRan = true; }, [&] { postRan = true; }, &ctx);
    EXPECT_FALSE(unknown.getHandler());
    EXPECT_FALSE(unknown.postMessage());
    EXPECT_FALSE(preRan);
    EXPECT_FALSE(postRan);
    EXPECT_TRUE(center->isWaitingForPoster()) << "the other poster's hold was not released";
    EXPECT_EQ(log.count("LEAssert_Return failed:false"), 1);

    // A factory without a pool is not enough either.
    center->registerMessageHandlerFactory("calv.test.Unhandled", &MessageHandler::create<SetValueHandler>);
    EXPECT_FALSE(center->getMessageHandlerFromFactory(calv::test::Unhandled(), true, nullptr));

    {
        std::lock_guard<std::mutex> l(m);
        release = true;
    }
    cv.notify_all();
    holder.join();
    ASSERT_TRUE(barrier());
}

TEST_F(MessageCenterTest, SynchronousPostFromTheLoopThreadIsRefusedNotDeadlocked) {
    ASSERT_TRUE(postAsync(calv::test::Reentrant()));
    ASSERT_TRUE(barrier());
    ASSERT_TRUE(barrier());  // the nested asynchronous post was queued behind the first barrier
    EXPECT_EQ(ctx.handled(), (std::vector<std::string>{"reentrant sync=0 async=1", "nested-async"}));
}

TEST_F(MessageCenterTest, DuplicateRegistrationKeepsTheFirst) {
    calv_testing::EngineLogCapture log;
    center->registerMessageHandlerFactory("calv.test.SetValue", &MessageHandler::create<PauseHandler>);
    center->createMessageHandlerPool("calv.test.SetValue", 4096);
    EXPECT_EQ(log.count("LEAssert_Return failed:fresh"), 2);
    EXPECT_LT(center->getMessageHandlerPool("calv.test.SetValue")->getBlockSize(), 4096);
    ASSERT_TRUE(postAsync(setValue(8, "first-wins")));
    ASSERT_TRUE(barrier());
    EXPECT_FALSE(center->isPaused());
    EXPECT_EQ(ctx.handled().back(), "first-wins");
}

TEST_F(MessageCenterTest, ProxyWithoutCentrePostsNothing) {
    calv_testing::EngineLogCapture log;
    bool ran = false;
    MessageProxy proxy(nullptr, setValue(1, "x"), [&] { ran = true; }, [&] { ran = true; }, &ctx);
    EXPECT_FALSE(proxy.postMessage());
    EXPECT_FALSE(ran);
    EXPECT_EQ(log.count("LEAssert_Return failed:m_center"), 1);
}

// Destroying a centre wakes every synchronous poster whose handler is still
// queued; their post functions never run and later posts are refused.
class MessageCenterDestroyTest : public MessageCenterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MessageCenterDestroyTest, WakesEveryWaitingPoster) {
    const bool fromHandler = GetParam();
    holdLoopInGate();
    if (fromHandler) {
        ASSERT_TRUE(postAsync(calv::test::Destroy()));
    }

    constexpr int kPosters = 3;
    std::atomic<int> postRuns{0};
    std::vector<int> results(kPosters, -1);
    std::vector<std::thread> posters;
    for (int i = 0; i < kPosters; ++i) {
        posters.emplace_back([&, i] {
            MessageProxy p(center, setValue(i, "never"), nullptr, [&] { ++postRuns; }, &ctx);
            results[size_t(i)] = p.postMessage() ? 1 : 0;
        });
    }
    ASSERT_TRUE(eventually([&] { return center->getMessageCount() == kPosters + (fromHandler ? 1 : 0); }));

    if (fromHandler) {
        ctx.openGate();  // the destroy handler runs next and ends the loop
    } else {
        center->onDestroy();
    }
    for (auto& t : posters) t.join();
    ctx.openGate();

    EXPECT_EQ(results, std::vector<int>(kPosters, 0));
    EXPECT_EQ(postRuns.load(), 0);
    for (const auto& e : ctx.handled()) {
        EXPECT_NE(e, "never") << "a dropped handler ran";
    }
    EXPECT_TRUE(center->isDestroyed());
    EXPECT_EQ(center->getMessageCount(), 0);

    bool preRan = false;
    MessageProxy after(center, setValue(1, "after"), [&] { preRan = true; }, [] {}, &ctx);
    EXPECT_FALSE(after.postMessage()) << "a destroyed centre refuses posts";
    EXPECT_FALSE(preRan);
    EXPECT_FALSE(postAsync(setValue(1, "after")));
}

INSTANTIATE_TEST_SUITE_P(MessageCenterDestroy, MessageCenterDestroyTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "FromHandler" : "FromAnotherThread";
                         });

TEST_F(MessageCenterTest, SecondCentreAddsAWorkerAndALaterOneReusesAnIdleOne) {
    EXPECT_EQ(factory->getThreadCount(), 1);
    std::thread::id startThread;
    Context second;
    SharePtr<MessageCenter> c2 = factory->CreateMessageCenter([&] { startThread = std::this_thread::get_id(); });
    ASSERT_TRUE(c2);
    centers.push_back(c2);
    registerAll(*c2);
    second.center = c2.get();
    EXPECT_EQ(factory->getThreadCount(), 2) << "the first centre's worker is busy";
    EXPECT_EQ(factory->getIdleCount(), 0);

    ASSERT_TRUE(MessageProxy(c2, setValue(1, "on-c2"), nullptr, [] {}, &second).postMessage());
    {
        std::lock_guard<std::mutex> l(second.lock);
        ASSERT_EQ(second.threads.size(), 2u);
        EXPECT_EQ(second.threads[1], startThread) << "the thread-start function runs on the loop thread";
    }

    center->onDestroy();
    ASSERT_TRUE(eventually([&] { return factory->getIdleCount() == 1; }));
    SharePtr<MessageCenter> c3 = factory->CreateMessageCenter();
    ASSERT_TRUE(c3);
    centers.push_back(c3);
    EXPECT_EQ(factory->getThreadCount(), 2) << "the idle worker was reused";
    EXPECT_EQ(factory->getIdleCount(), 0);
}

TEST(MessageCenterFactoryTest, ProcessWideFactoryServesCentres) {
    MessageCenterFactory* factory = GetMessageCenterFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory, GetMessageCenterFactory());
    SharePtr<MessageCenter> c = factory->CreateMessageCenter();
    ASSERT_TRUE(c);
    c->registerMessageHandler<SetValueHandler>("calv.test.SetValue");
    Context ctx;
    EXPECT_TRUE(MessageProxy(c, setValue(11, "global"), nullptr, [] {}, &ctx).postMessage());
    EXPECT_EQ(ctx.value, 11);
    c->onDestroy();
}

}  // namespace
