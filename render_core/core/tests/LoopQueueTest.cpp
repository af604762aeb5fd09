// The ring: refusal when full, wrapping, and the quick sort's order (checked
// against a plain transcription of the partition scheme, which recurses into
// the left part every time) and its stack use on hostile inputs.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "render_core/core/LoopQueue.h"

using namespace VRC;

namespace {

struct Entry {
    float key = 0.0f;
    int tag = 0;
};

bool keyLessOrEqual(const Entry& a, const Entry& b) { return a.key <= b.key; }

// The scheme as written: ring indices, left part always by recursion.
template <size_t N>
struct ReferenceSort {
    std::vector<Entry>& v;
    static size_t next(size_t i) { return (i + 1) % N; }
    static size_t prev(size_t i) { return (i + N - 1) % N; }
    size_t partition(size_t lo, size_t hi) {
        const Entry pivot = v[lo];
        while (lo != hi) {
            while (lo != hi && pivot.key <= v[hi].key) hi = prev(hi);
            if (lo != hi) std::swap(v[lo], v[hi]);
            while (lo != hi && v[lo].key <= pivot.key) lo = next(lo);
            if (lo != hi) std::swap(v[lo], v[hi]);
        }
        return hi;
    }
    void sort(size_t lo, size_t hi) {
        while (lo != hi) {
            const size_t p = partition(lo, hi);
            if (p != lo) sort(lo, prev(p));
            if (p == hi) return;
            lo = next(p);
        }
    }
};

template <size_t N>
std::vector<Entry> drain(LoopQueue<Entry, N>& q) {
    std::vector<Entry> out;
    while (!q.empty()) {
        out.push_back(q.front());
        q.pop_front();
    }
    return out;
}

std::vector<int> tags(const std::vector<Entry>& v) {
    std::vector<int> out;
    for (const Entry& e : v) out.push_back(e.tag);
    return out;
}

TEST(LoopQueue, HoldsOneLessThanItsSlotsAndRefusesWhenFull) {
    LoopQueue<Entry, 4> q;
    EXPECT_TRUE(q.empty());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(q.push_back({0.0f, i}));
    EXPECT_TRUE(q.full());
    // A fourth element would make head equal tail; the ring keeps its three.
    EXPECT_FALSE(q.push_back({0.0f, 99}));
    EXPECT_EQ(q.size(), 3u);
    EXPECT_EQ(tags(drain(q)), (std::vector<int>{0, 1, 2}));
    // Wrapped past the end it goes on in order.
    for (int i = 3; i < 6; ++i) EXPECT_TRUE(q.push_back({0.0f, i}));
    EXPECT_EQ(tags(drain(q)), (std::vector<int>{3, 4, 5}));
}

TEST(LoopQueue, SortsTheStatedExamples) {
    struct Case {
        std::vector<Entry> in;
        std::vector<int> out;
    };
    const Case cases[] = {
        {{{2, 0}, {1, 1}, {2, 2}}, {1, 0, 2}},
        {{{1, 0}, {1, 1}, {0, 2}}, {2, 1, 0}},
        {{{3, 0}, {1, 1}, {2, 2}}, {1, 2, 0}},
        {{{5, 0}}, {0}},
    };
    for (const Case& c : cases) {
        LoopQueue<Entry, 16> q;
        for (const Entry& e : c.in) q.push_back(e);
        q.quickSort(keyLessOrEqual);
        EXPECT_EQ(tags(drain(q)), c.out);
    }
}

// Wrapped rings, many equal keys: the order (equal keys included) is the one
// the plain scheme gives.
TEST(LoopQueue, WrappedRingSortsLikeTheSchemeWithEqualKeys) {
    constexpr size_t N = 64;
    std::mt19937 rng(7);
    for (size_t start : {0u, 10u, 50u, 63u}) {
        for (size_t count : {2u, 5u, 17u, 40u, 63u}) {
            LoopQueue<Entry, N> q;
            q.resetAt(start);
            std::vector<Entry> ring(N);
            for (size_t i = 0; i < count; ++i) {
                Entry e{static_cast<float>(rng() % 5), static_cast<int>(i)};
                ASSERT_TRUE(q.push_back(e));
                ring[(start + i) % N] = e;
            }
            q.quickSort(keyLessOrEqual);
            ReferenceSort<N> reference{ring};
            reference.sort(start, (start + count - 1) % N);
            std::vector<Entry> expected;
            for (size_t i = 0; i < count; ++i) expected.push_back(ring[(start + i) % N]);
            const std::vector<Entry> got = drain(q);
            EXPECT_EQ(tags(got), tags(expected)) << "start " << start << " count " << count;
            for (size_t i = 1; i < got.size(); ++i) EXPECT_LE(got[i - 1].key, got[i].key);
        }
    }
}

struct StackCase {
    const char* name;
    std::vector<float> keys;
    bool sorted = false;
};

void* sortOnSmallStack(void* arg) {
    auto* c = static_cast<StackCase*>(arg);
    static LoopQueue<Entry, 10000> q;
    q.clear();
    for (size_t i = 0; i < c->keys.size(); ++i) q.push_back({c->keys[i], static_cast<int>(i)});
    q.quickSort(keyLessOrEqual);
    c->sorted = true;
    float last = -1.0f;
    while (!q.empty()) {
        if (q.front().key < last) c->sorted = false;
        last = q.front().key;
        q.pop_front();
    }
    return nullptr;
}

// 9,999 commands whose order drives the left-first scheme to depth 5,000 or
// 9,999 sort on a thread whose stack is 128 KiB.
TEST(LoopQueue, HostileOrdersSortOnASmallStack) {
    std::vector<StackCase> cases(2);
    cases[0].name = "reversed";
    cases[1].name = "largest first, rest ascending";
    for (int i = 0; i < 9999; ++i) cases[0].keys.push_back(static_cast<float>(9999 - i));
    cases[1].keys.push_back(1e6f);
    for (int i = 1; i < 9999; ++i) cases[1].keys.push_back(static_cast<float>(i));
    for (StackCase& c : cases) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        ASSERT_EQ(pthread_attr_setstacksize(&attr, 128 * 1024), 0);
        pthread_t thread;
        ASSERT_EQ(pthread_create(&thread, &attr, &sortOnSmallStack, &c), 0);
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
        EXPECT_TRUE(c.sorted) << c.name;
    }
}

}  // namespace
