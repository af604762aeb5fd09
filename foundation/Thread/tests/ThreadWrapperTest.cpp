#include "foundation/Thread/PThread.h"
#include "foundation/Thread/StdThread.h"
#include "foundation/Thread/ThreadFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace LustrinEngine;

namespace {
struct Worker {
    std::atomic<int> value{0};
    std::atomic<bool> sawCurrent{false};
    ThreadWrapper* self = nullptr;
    void add(int a, int b) {
        value = a + b;
        if (self) sawCurrent = self->isCurrent();
    }
};
}  // namespace

TEST(ThreadWrapperTest, PThreadRunsMemberFunctionWithStackSizeAndJoinsOnce) {
    Worker w;
    std::unique_ptr<ThreadWrapper> t(ThreadFactory::createPThread(1 << 20, &Worker::add, &w, 2, 3));
    w.self = t.get();
    EXPECT_EQ(static_cast<PThread*>(t.get())->stackSize(), 1 << 20);
    EXPECT_FALSE(t->joinable());
    t->start();
    EXPECT_TRUE(t->joinable());
    EXPECT_FALSE(t->isCurrent());
    t->start();  // second start is refused and starts nothing
    t->join();
    EXPECT_FALSE(t->joinable());
    EXPECT_EQ(w.value.load(), 5);
    EXPECT_TRUE(w.sawCurrent.load());
    EXPECT_FALSE(static_cast<PThread*>(t.get())->running());
    t->join();  // not joinable: logged, no effect
}

TEST(ThreadWrapperTest, PThreadIgnoresNonPositiveStackSize) {
    std::atomic<bool> ran{false};
    std::unique_ptr<ThreadWrapper> t(ThreadFactory::createPThread(0, [&ran] { ran = true; }));
    EXPECT_EQ(static_cast<PThread*>(t.get())->stackSize(), 0);
    t->start();
    t->join();
    EXPECT_TRUE(ran.load());
}

TEST(ThreadWrapperTest, SetThreadNameOnlyFromTheThreadItself) {
    std::unique_ptr<ThreadWrapper> t;
    std::string seen;
    t.reset(ThreadFactory::createPThread(0, [&] {
        t->setThreadName("lustrin-worker-with-long-name");
        char name[32] = {0};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        seen = name;
    }));
    t->setThreadName("from-outside");  // refused: not the thread itself
    t->start();
    t->join();
    EXPECT_EQ(seen, "lustrin-worker-");
}

TEST(ThreadWrapperTest, StdThreadRunsLambda) {
    std::atomic<int> v{0};
    std::unique_ptr<ThreadWrapper> t(ThreadFactory::createStdThread([&v](int x) { v = x; }, 42));
    t->start();
    EXPECT_TRUE(t->joinable());
    t->join();
    EXPECT_FALSE(t->joinable());
    EXPECT_EQ(v.load(), 42);
}
