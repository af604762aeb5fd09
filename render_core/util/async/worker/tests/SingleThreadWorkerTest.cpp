#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/testing/Latch.h"
#include "render_core/util/async/worker/SingleThreadWorker.h"

namespace {

using namespace std::chrono_literals;

// A one-shot gate: tasks wait on it, the test opens it.
using Gate = calv_test::Latch;

// Counts events and lets the test wait for a number of them.
class Counter {
public:
    void bump() {
        std::lock_guard<std::mutex> l(m);
        ++n;
        cv.notify_all();
    }
    bool waitFor(int count) {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, 10s, [&] { return n >= count; });
    }

private:
    std::mutex m;
    std::condition_variable cv;
    int n = 0;
};

struct Log {
    std::mutex m;
    std::vector<std::string> events;
    void add(const std::string& e) {
        std::lock_guard<std::mutex> l(m);
        events.push_back(e);
    }
    std::vector<std::string> get() {
        std::lock_guard<std::mutex> l(m);
        return events;
    }
};

class RecordingTask : public VRC::Task {
public:
    RecordingTask(std::string name, Log& log, Gate* gate = nullptr, Counter* started = nullptr,
                  Counter* done = nullptr)
        : m_name(std::move(name)), m_log(log), m_gate(gate), m_started(started), m_done(done) {}
    void execute() override {
        m_log.add("begin " + m_name);
        if (m_started) m_started->bump();
        if (m_gate) m_gate->wait();
        m_log.add("end " + m_name);
        if (m_done) m_done->bump();
    }
    int getId() override { return 7; }
    void onCancel() override {
        m_log.add("cancel " + m_name);
        if (m_done) m_done->bump();
    }

private:
    std::string m_name;
    Log& m_log;
    Gate* m_gate;
    Counter* m_started;
    Counter* m_done;
};

bool waitIdle(VRC::SingleThreadWorker& w) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!w.isIdle()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(SingleThreadWorker, RunsTasksInOrderOneAtATime) {
    VRC::SingleThreadWorker worker;
    EXPECT_EQ(worker.getName(), "no-name");
    EXPECT_TRUE(worker.isIdle());
    Log log;
    Gate gateA;
    Counter started, done;
    auto a = worker.addTask(new RecordingTask("A", log, &gateA, &started, &done));
    auto b = worker.addTask(new RecordingTask("B", log, nullptr, nullptr, &done));
    auto c = worker.addTask(new RecordingTask("C", log, nullptr, nullptr, &done));
    EXPECT_EQ(a->getStatus(), VRC::Task::STATUS_QUEUED);
    ASSERT_TRUE(worker.start(0));
    ASSERT_TRUE(started.waitFor(1));
    EXPECT_EQ(a->getStatus(), VRC::Task::STATUS_RUNNING);
    EXPECT_EQ(b->getStatus(), VRC::Task::STATUS_QUEUED);
    EXPECT_FALSE(worker.isIdle());
    gateA.open();
    ASSERT_TRUE(done.waitFor(3));
    ASSERT_TRUE(waitIdle(worker));
    EXPECT_EQ(log.get(), (std::vector<std::string>{"begin A", "end A", "begin B", "end B",
                                                   "begin C", "end C"}));
    for (auto& t : {a, b, c}) EXPECT_EQ(t->getStatus(), VRC::Task::STATUS_FINISHED);
}

TEST(SingleThreadWorker, CancelledTaskGetsOnCancelInsteadOfExecute) {
    VRC::SingleThreadWorker worker;
    Log log;
    Counter done;
    auto a = worker.addTask(new RecordingTask("A", log, nullptr, nullptr, &done));
    auto b = worker.addTask(new RecordingTask("B", log, nullptr, nullptr, &done));
    b->cancel();
    worker.cancelTask(7);  // has no effect at all
    EXPECT_FALSE(a->isCanceled());
    ASSERT_TRUE(worker.start(0));
    ASSERT_TRUE(done.waitFor(2));
    ASSERT_TRUE(waitIdle(worker));
    EXPECT_EQ(log.get(), (std::vector<std::string>{"begin A", "end A", "cancel B"}));
    EXPECT_EQ(a->getStatus(), VRC::Task::STATUS_FINISHED);
    EXPECT_EQ(b->getStatus(), VRC::Task::STATUS_CANCELED);
}

TEST(SingleThreadWorker, StartAndStopAreOneShot) {
    VRC::SingleThreadWorker worker;
    EXPECT_EQ(worker.getState(), VRC::SingleThreadWorker::STATE_CREATED);
    EXPECT_TRUE(worker.start(1048576));
    EXPECT_FALSE(worker.start(0));
    worker.stop();
    EXPECT_EQ(worker.getState(), VRC::SingleThreadWorker::STATE_STOPPED);
    worker.stop();
    EXPECT_FALSE(worker.start(0));
}

TEST(SingleThreadWorker, StopLetsRunningTaskFinishAndLeavesQueuedOnes) {
    Log log;
    Gate gate;
    Counter started;
    std::shared_ptr<VRC::Task> a, b;
    auto worker = std::make_unique<VRC::SingleThreadWorker>();
    a = worker->addTask(new RecordingTask("A", log, &gate, &started));
    b = worker->addTask(new RecordingTask("B", log));
    ASSERT_TRUE(worker->start(0));
    ASSERT_TRUE(started.waitFor(1));
    std::thread stopper([&] { worker->stop(); });
    // stop() cannot return before A ends; once it has begun, let A finish.
    while (worker->getState() != VRC::SingleThreadWorker::STATE_STOPPED) std::this_thread::yield();
    gate.open();
    stopper.join();
    EXPECT_EQ(a->getStatus(), VRC::Task::STATUS_FINISHED);
    EXPECT_EQ(b->getStatus(), VRC::Task::STATUS_QUEUED);
    EXPECT_EQ(log.get(), (std::vector<std::string>{"begin A", "end A"}));

    // After the stop a task is refused, not silently accepted.
    std::shared_ptr<VRC::Task> late = std::make_shared<RecordingTask>("late", log);
    EXPECT_FALSE(worker->addTask(late));
    EXPECT_EQ(late->getStatus(), VRC::Task::STATUS_CANCELED);
    worker.reset();
    EXPECT_EQ(b.use_count(), 1);  // the queue released its reference
}

TEST(SingleThreadWorker, BlockedProducerIsReleasedByPopOrStop) {
    Log log;
    Gate gate;
    Counter started;
    std::unique_ptr<VRC::TaskQueue> queue = std::make_unique<VRC::TaskQueue>(2, VRC::QP_BLOCK);
    VRC::SingleThreadWorker worker(queue);
    EXPECT_EQ(queue, nullptr);
    worker.addTask(new RecordingTask("A", log, &gate, &started));
    worker.addTask(new RecordingTask("B", log));
    ASSERT_TRUE(worker.start(0));
    ASSERT_TRUE(started.waitFor(1));

    // Full (A running, B waiting): the third producer blocks until A is popped.
    std::promise<bool> added;
    std::thread producer([&] {
        std::shared_ptr<VRC::Task> c = std::make_shared<RecordingTask>("C", log);
        added.set_value(worker.addTask(c));
    });
    auto fut = added.get_future();
    EXPECT_EQ(fut.wait_for(50ms), std::future_status::timeout);
    gate.open();
    EXPECT_TRUE(fut.get());
    producer.join();
    ASSERT_TRUE(waitIdle(worker));

    // A producer blocked on a full queue returns (refused) when the worker stops.
    Gate gate2;
    Counter started2;
    worker.addTask(new RecordingTask("D", log, &gate2, &started2));
    ASSERT_TRUE(started2.waitFor(1));
    worker.addTask(new RecordingTask("E", log));
    std::promise<bool> added2;
    std::thread producer2([&] {
        std::shared_ptr<VRC::Task> f = std::make_shared<RecordingTask>("F", log);
        added2.set_value(worker.addTask(f));
    });
    auto fut2 = added2.get_future();
    EXPECT_EQ(fut2.wait_for(50ms), std::future_status::timeout);
    std::thread stopper([&] { worker.stop(); });
    EXPECT_FALSE(fut2.get());
    gate2.open();
    stopper.join();
    producer2.join();
}

pthread_key_t g_key;

class KeyReader : public VRC::Task {
public:
    void execute() override { seen = pthread_getspecific(g_key); }
    int getId() override { return 1; }
    void* seen = nullptr;
};

TEST(SingleThreadWorker, ThreadLocalValuesAreVisibleInTasks) {
    ASSERT_EQ(pthread_key_create(&g_key, nullptr), 0);
    int marker = 42;
    {
        VRC::SingleThreadWorker worker;
        worker.setThreadLocalVariable(g_key, &marker);
        auto* reader = new KeyReader;
        auto task = worker.addTask(reader);
        ASSERT_TRUE(worker.start(0));
        ASSERT_TRUE(waitIdle(worker));
        EXPECT_EQ(reader->seen, &marker);
    }
    EXPECT_EQ(pthread_getspecific(g_key), nullptr);  // the test thread is untouched
    pthread_key_delete(g_key);
}

class StopFromInside : public VRC::Task {
public:
    StopFromInside(VRC::SingleThreadWorker& w, Counter& c) : worker(w), done(c) {}
    void execute() override {
        worker.stop();
        done.bump();
    }
    int getId() override { return 2; }
    VRC::SingleThreadWorker& worker;
    Counter& done;
};

TEST(SingleThreadWorker, StopFromATaskDoesNotDeadlock) {
    auto worker = std::make_unique<VRC::SingleThreadWorker>();
    Counter done;
    auto task = worker->addTask(new StopFromInside(*worker, done));
    ASSERT_TRUE(worker->start(0));
    ASSERT_TRUE(done.waitFor(1));
    EXPECT_EQ(worker->getState(), VRC::SingleThreadWorker::STATE_STOPPED);
    // The destructor joins the thread once the task has returned.
    worker.reset();
    EXPECT_EQ(task->getStatus(), VRC::Task::STATUS_FINISHED);
}

// Queue policies in isolation: the consumer side is driven by hand.
struct PolicyCase {
    VRC::QueuingPolicy policy;
    bool headTaken;
    std::vector<int> expected;
};

class SyncQueuePolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(SyncQueuePolicy, FullQueueDropsByPolicyButNeverTheEntryInUse) {
    const PolicyCase& pc = GetParam();
    VRC::SyncQueue<int> q(3, pc.policy);
    for (int v : {1, 2, 3}) ASSERT_TRUE(q.put(v));
    int head = 0;
    if (pc.headTaken) {
        ASSERT_TRUE(q.Take(head));
        EXPECT_EQ(head, 1);
    }
    int v = 4;
    ASSERT_TRUE(q.put(v));
    EXPECT_EQ(q.size(), 3);
    std::vector<int> order;
    while (q.size() > 0) {
        int x = 0;
        ASSERT_TRUE(q.Take(x));
        order.push_back(x);
        q.Pop();
    }
    EXPECT_EQ(order, pc.expected);
    EXPECT_TRUE(q.isEmptyByExtern());
}

INSTANTIATE_TEST_SUITE_P(
    SyncQueuePolicies, SyncQueuePolicy,
    ::testing::Values(PolicyCase{VRC::QP_DROP_NEWEST, false, {1, 2, 4}},
                      PolicyCase{VRC::QP_DROP_OLDEST, false, {4, 2, 3}},
                      PolicyCase{VRC::QP_DROP_NEWEST, true, {1, 2, 4}},
                      // With 1 in use, the oldest waiting entry (2) makes room.
                      PolicyCase{VRC::QP_DROP_OLDEST, true, {1, 4, 3}}));

TEST(SyncQueue, CapacityOneKeepsTheEntryInUse) {
    VRC::SyncQueue<int> q(1, VRC::QP_DROP_OLDEST);
    int a = 1, b = 2, c = 3, x = 0;
    q.put(a);
    ASSERT_TRUE(q.Take(x));
    q.put(b);  // nothing waiting to drop: held over capacity until the pop
    q.put(c);  // replaces 2
    q.Pop();
    ASSERT_TRUE(q.Take(x));
    EXPECT_EQ(x, 3);
    q.Pop();
    EXPECT_TRUE(q.isEmptyByExtern());
}

TEST(SyncQueue, StopWakesConsumerAndRefusesProducers) {
    VRC::SyncQueue<int> q(4, VRC::QP_BLOCK);
    std::promise<bool> took;
    std::thread consumer([&] {
        int x = -1;
        took.set_value(q.Take(x));
    });
    q.stop();
    EXPECT_FALSE(took.get_future().get());
    consumer.join();
    int v = 1;
    EXPECT_FALSE(q.put(v));
    EXPECT_TRUE(q.isEmptyByExtern());
}

}  // namespace
