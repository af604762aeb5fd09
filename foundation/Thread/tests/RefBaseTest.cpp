#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace LustrinEngine;

namespace {

struct Counted : RefBase {
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
};
struct Derived : Counted {
    using Counted::Counted;
};

}  // namespace

TEST(RefBaseTest, ReleaseDeletesAtOneReduceNever) {
    int deaths = 0;
    auto* a = new Counted(&deaths);
    EXPECT_EQ(a->getRefCount(), 0);
    a->retain();
    a->retain();
    a->release();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(a->getRefCount(), 1);
    a->release();
    EXPECT_EQ(deaths, 1);

    auto* b = new Counted(&deaths);
    b->retain();
    b->reduce();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(b->getRefCount(), 0);
    b->retain();
    b->release();
    EXPECT_EQ(deaths, 2);
}

TEST(RefBaseTest, SharePtrHoldsExactlyOneReferencePerOwner) {
    int deaths = 0;
    {
        SharePtr<Counted> p(new Counted(&deaths));
        EXPECT_EQ(p->getRefCount(), 1);
        SharePtr<Counted> q = p;
        EXPECT_EQ(p->getRefCount(), 2);
        SharePtr<Counted> r = std::move(q);
        EXPECT_FALSE(q);
        EXPECT_EQ(p->getRefCount(), 2);
        r = r;  // self-assignment keeps the object
        EXPECT_EQ(p->getRefCount(), 2);
        r = nullptr;
        EXPECT_EQ(p->getRefCount(), 1);
        SharePtr<Derived> d(new Derived(&deaths));
        SharePtr<Counted> base = d;  // converting copy
        EXPECT_EQ(d->getRefCount(), 2);
        base = std::move(d);
        EXPECT_EQ(base->getRefCount(), 1);
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(RefBaseTest, ConcurrentRetainReleaseDeletesOnce) {
    int deaths = 0;
    SharePtr<Counted> p(new Counted(&deaths));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([p] {
            for (int i = 0; i < 10000; ++i) {
                SharePtr<Counted> copy = p;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(p->getRefCount(), 1);
    p.reset();
    EXPECT_EQ(deaths, 1);
}
