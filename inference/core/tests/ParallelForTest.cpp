#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "inference/core/Net.h"
#include "inference/core/ParallelFor.h"
#include "inference/core/ThreadPool.h"

namespace brevalto {
namespace {

using Calls = std::vector<std::pair<int, int>>;

// Records every call's range (sorted on reading, since calls run in any order).
class RecordingBody : public ThreadLoopBody {
public:
    void operator()(const Range& r) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.emplace_back(r.start, r.end);
        threads_.push_back(std::this_thread::get_id());
    }
    Calls calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        Calls c = calls_;
        std::sort(c.begin(), c.end());
        return c;
    }
    std::vector<std::thread::id> threads() const { return threads_; }

private:
    mutable std::mutex mutex_;
    mutable Calls calls_;
    mutable std::vector<std::thread::id> threads_;
};

// Writes each index of its ranges once, without locks: a race or a repeated
// index shows up (under ThreadSanitizer, or as a count other than 1).
class MarkingBody : public ThreadLoopBody {
public:
    MarkingBody(int begin, int end) : begin_(begin), marks_(static_cast<size_t>(end - begin), 0) {}
    void operator()(const Range& r) const override {
        for (int i = r.start; i < r.end; ++i) ++marks_[static_cast<size_t>(i - begin_)];
    }
    bool EachOnce() const {
        return std::all_of(marks_.begin(), marks_.end(), [](int m) { return m == 1; });
    }

private:
    int begin_;
    mutable std::vector<int> marks_;
};

struct LoopCase {
    const char* name;
    int threads;  // 0: null network
    Range range;
    int nstripes;
    Calls want;
};

TEST(ParallelFor, BodyCalls) {
    const LoopCase cases[] = {
        {"null network", 0, {0, 100}, -1, {{0, 100}}},
        {"null network, empty", 0, {3, 3}, -1, {}},
        {"one thread", 1, {0, 100}, -1, {{0, 100}}},
        {"one thread, stripes", 1, {0, 100}, 7, {{0, 100}}},
        {"four threads, empty", 4, {5, 5}, -1, {}},
        {"four threads, one index", 4, {7, 8}, -1, {{7, 8}}},
        // The stripes are cut once into as many pieces as the network has threads.
        {"four threads, per index", 4, {0, 100}, -1, {{0, 25}, {25, 50}, {50, 75}, {75, 100}}},
        {"four threads, offset range", 4, {10, 110}, -1, {{10, 35}, {35, 60}, {60, 85}, {85, 110}}},
        {"four stripes", 4, {0, 100}, 4, {{0, 25}, {25, 50}, {50, 75}, {75, 100}}},
        {"two stripes, four threads", 4, {0, 100}, 2, {{0, 50}, {50, 100}}},
        {"one stripe", 4, {0, 100}, 1, {{0, 100}}},
        {"zero stripes", 4, {0, 100}, 0, {{0, 25}, {25, 50}, {50, 75}, {75, 100}}},
        {"more stripes than indices", 4, {0, 100}, 101, {{0, 25}, {25, 50}, {50, 75}, {75, 100}}},
        {"96 stripes over 192", 4, {0, 192}, 96, {{0, 48}, {48, 96}, {96, 144}, {144, 192}}},
        // Pieces end on stripe ends: stripes 12, 24 and 36 of 49 begin at 24, 49 and 73.
        {"49 stripes over 100", 4, {0, 100}, 49, {{0, 24}, {24, 49}, {49, 73}, {73, 100}}},
        {"two threads, three indices", 2, {0, 3}, -1, {{0, 1}, {1, 3}}},
        // Reversed ranges hold no index.
        {"null network, reversed by one", 0, {5, 4}, -1, {}},
        {"four threads, reversed by one", 4, {5, 4}, -1, {}},
        {"four threads, reversed", 4, {100, 0}, -1, {}},
    };
    for (const LoopCase& c : cases) {
        Net net;
        net.setThreads(c.threads);
        RecordingBody body;
        ParallelFor(c.threads ? &net : nullptr, body, c.range, c.nstripes);
        EXPECT_EQ(body.calls(), c.want) << c.name;
    }
}

TEST(ParallelFor, InlineLoopsRunOnTheCaller) {
    Net net;  // one thread by default
    RecordingBody body;
    ThreadFor(&net, body, Range(0, 1000));
    ASSERT_EQ(body.calls(), (Calls{{0, 1000}}));
    EXPECT_EQ(body.threads()[0], std::this_thread::get_id());
}

TEST(ParallelFor, StripesMapToIndexRangesRoundedToNearest) {
    RecordingBody body;
    ParallelLoopBodyWrapper wrapper(body, Range(0, 10), 3);
    wrapper(Range(0, 1));
    wrapper(Range(1, 2));
    wrapper(Range(2, 3));
    EXPECT_EQ(body.calls(), (Calls{{0, 3}, {3, 7}, {7, 10}}));

    RecordingBody whole;
    ParallelLoopBodyWrapper all(whole, Range(-5, 5), 3);
    all(Range(0, 3));
    EXPECT_EQ(whole.calls(), (Calls{{-5, 5}}));
}

TEST(ParallelFor, EveryIndexOnceAcrossThreads) {
    Net net;
    net.setThreads(4);
    for (int stripes : {-1, 3, 50, 97, 1000}) {
        MarkingBody body(-300, 10000);
        ParallelFor(&net, body, Range(-300, 10000), stripes);
        EXPECT_TRUE(body.EachOnce()) << stripes;
    }
    MarkingBody body(0, 5000);
    ThreadFor(&net, body, Range(0, 5000));
    EXPECT_TRUE(body.EachOnce());
}

TEST(ParallelFor, NestedLoopsComplete) {
    Net net;
    net.setThreads(4);
    class Outer : public ThreadLoopBody {
    public:
        explicit Outer(const Net* n) : net_(n), inner_(0, 200 * 64) {}
        void operator()(const Range& r) const override {
            for (int row = r.start; row < r.end; ++row) {
                struct Row : ThreadLoopBody {
                    Row(const MarkingBody& m, int base) : m(m), base(base) {}
                    void operator()(const Range& c) const override { m(Range(base + c.start, base + c.end)); }
                    const MarkingBody& m;
                    int base;
                } rowBody(inner_, row * 64);
                ThreadFor(net_, rowBody, Range(0, 64));
            }
        }
        const Net* net_;
        MarkingBody inner_;
    } outer(&net);
    ThreadFor(&net, outer, Range(0, 200));
    EXPECT_TRUE(outer.inner_.EachOnce());
}

// Each piece waits (boundedly) until every piece has started: only n threads
// running at once get all n through, so n pieces met means n threads.
class MeetingBody : public ThreadLoopBody {
public:
    explicit MeetingBody(int n) : n_(n) {}
    void operator()(const Range& r) const override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            threads_.push_back(std::this_thread::get_id());
        }
        arrived_.fetch_add(r.end - r.start);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (arrived_.load() < n_ && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }
    bool AllMet() const { return arrived_.load() == n_; }
    size_t DistinctThreads() const {
        std::vector<std::thread::id> t = threads_;
        std::sort(t.begin(), t.end());
        return static_cast<size_t>(std::unique(t.begin(), t.end()) - t.begin());
    }

private:
    int n_;
    mutable std::atomic<int> arrived_{0};
    mutable std::mutex mutex_;
    mutable std::vector<std::thread::id> threads_;
};

TEST(ParallelFor, ThreadCountIsTheNumberOfThreadsThatRun) {
    for (int n : {2, 3, 4, 8}) {
        SCOPED_TRACE(n);
        Net net;
        net.setThreads(n);
        ASSERT_NE(net.workerPool(), nullptr);
        EXPECT_EQ(net.workerPool()->getNumOfThreads(), static_cast<unsigned>(n - 1));
        // Twice: the second loop finds the workers spinning or asleep.
        for (int round = 0; round < 2; ++round) {
            MeetingBody body(n);
            ThreadFor(&net, body, Range(0, n));
            EXPECT_TRUE(body.AllMet());
            EXPECT_EQ(body.DistinctThreads(), static_cast<size_t>(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(round ? 0 : 5));
        }
    }
}

TEST(ParallelFor, ChangingTheThreadCountResizesTheWorkers) {
    Net net;
    EXPECT_EQ(net.workerPool(), nullptr);
    net.setThreads(6);
    ASSERT_NE(net.workerPool(), nullptr);
    EXPECT_EQ(net.workerPool()->getNumOfThreads(), 5u);
    net.setThreads(3);
    EXPECT_EQ(net.workerPool()->getNumOfThreads(), 2u);
    MeetingBody three(3);
    ThreadFor(&net, three, Range(0, 3));
    EXPECT_TRUE(three.AllMet());
    net.setThreads(1);
    EXPECT_EQ(net.workerPool(), nullptr);
    RecordingBody body;
    ThreadFor(&net, body, Range(0, 10));
    EXPECT_EQ(body.calls(), (Calls{{0, 10}}));
    EXPECT_EQ(body.threads()[0], std::this_thread::get_id());
}

// Many short loops in a row, the way a network's layers come: every index
// once each time, whether the workers are spinning or have gone to sleep.
TEST(ParallelFor, ManyShortLoopsInARow) {
    Net net;
    net.setThreads(4);
    for (int round = 0; round < 2000; ++round) {
        const int end = 1 + round % 37;
        MarkingBody body(0, end);
        ThreadFor(&net, body, Range(0, end));
        ASSERT_TRUE(body.EachOnce()) << round;
        if (round % 500 == 499) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(ThreadPool, JobsRunEveryIndexExactlyOnce) {
    for (unsigned threads : {1u, 2u, 4u}) {
        ThreadPool pool(threads);
        EXPECT_EQ(pool.getNumOfThreads(), threads);
        for (int round = 0; round < 30; ++round) {
            const int end = 1 + round * 97;
            MarkingBody body(0, end);
            pool.run(body, Range(0, end), round % 3 == 0 ? -1 : round);
            ASSERT_TRUE(body.EachOnce()) << threads << " threads, round " << round;
        }
        RecordingBody none;
        pool.run(none, Range(4, 4));
        EXPECT_TRUE(none.calls().empty());
    }
}

TEST(ThreadPool, ShrinkingJoinsTheRemovedWorkers) {
    ThreadPool pool(4);
    std::vector<std::weak_ptr<WorkerThread>> workers(pool.threads.begin(), pool.threads.end());
    ASSERT_EQ(workers.size(), 4u);
    pool.setNumOfThreads(1);
    EXPECT_EQ(pool.getNumOfThreads(), 1u);
    EXPECT_FALSE(workers[0].expired());
    for (size_t i = 1; i < 4; ++i) EXPECT_TRUE(workers[i].expired()) << i;

    MarkingBody body(0, 1000);
    pool.run(body, Range(0, 1000));
    EXPECT_TRUE(body.EachOnce());

    pool.setNumOfThreads(3);
    EXPECT_EQ(pool.threads.size(), 3u);
    pool.setNumOfThreads(0);
    EXPECT_TRUE(workers[0].expired());
    // Without workers a job runs inline.
    RecordingBody inline_body;
    pool.run(inline_body, Range(0, 10));
    EXPECT_EQ(inline_body.calls(), (Calls{{0, 10}}));
    EXPECT_EQ(inline_body.threads()[0], std::this_thread::get_id());
}

// Loops that say what they cost: cut only into pieces that each carry at
// least kMinWorkPerPiece, never more than the threads, contiguous and each
// index once; below two pieces one inline call on this thread.
TEST(ParallelForWork, SplitsOnlyWorkThatPaysForTheWorkers) {
    struct Case {
        const char* name;
        int threads;  // 0: null network
        Range range;
        double work;
        int pieces;
    };
    const Case cases[] = {
        {"null network", 0, Range(0, 1000), 1e9, 1},
        {"one thread", 1, Range(0, 1000), 1e9, 1},
        {"too little work", 8, Range(0, 1000), 2 * kMinWorkPerPiece - 1, 1},
        {"two pieces' worth", 8, Range(0, 1000), 2 * kMinWorkPerPiece, 2},
        {"three pieces' worth", 8, Range(0, 1000), 3.9 * kMinWorkPerPiece, 3},
        {"the threads cap it", 4, Range(0, 1000), 1e9, 4},
        {"the length caps it", 8, Range(10, 13), 1e9, 3},
        {"one index", 8, Range(5, 6), 1e9, 1},
        {"empty", 8, Range(5, 5), 1e9, 0},
        {"reversed", 8, Range(9, 5), 1e9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Net net;
        net.setThreads(std::max(c.threads, 1));
        const Net* n = c.threads ? &net : nullptr;
        RecordingBody body;
        ParallelForWork(n, body, c.range, c.work);
        const Calls calls = body.calls();
        const int want = c.pieces;
        ASSERT_EQ(static_cast<int>(calls.size()), want);
        if (want == 0) continue;
        EXPECT_EQ(WorkPieces(n, c.range.end - c.range.start, c.work), want);
        int next = c.range.start;
        for (const auto& r : calls) {
            EXPECT_EQ(r.first, next);
            next = r.second;
        }
        EXPECT_EQ(next, c.range.end);
        if (want == 1) {
            EXPECT_EQ(body.threads()[0], std::this_thread::get_id());
        }
    }
    MarkingBody marks(0, 100000);
    Net net;
    net.setThreads(8);
    ParallelForWork(&net, marks, Range(0, 100000), 1e9);
    EXPECT_TRUE(marks.EachOnce());
}

}  // namespace
}  // namespace brevalto
