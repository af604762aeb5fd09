#include <gtest/gtest.h>

#include "platform/metal/Object.h"

namespace platform::mtl {
namespace {

// Counts live instances so a leak or a double free shows.
class Probe : public Object {
public:
    explicit Probe(int* live) : m_live(live) { ++*m_live; }
    void neverFree() { markNeverFreed(); }
    // What no release frees lives for the process in real use; a test frees
    // its own so that the leak check still sees every other object.
    static void destroy(Probe* p) { delete p; }

protected:
    ~Probe() override { --*m_live; }

private:
    int* m_live;
};

TEST(MtlObject, CountsAndTheLastReleaseFrees) {
    int live = 0;
    Probe* p = new Probe(&live);
    EXPECT_EQ(p->retainCount(), 1u);
    p->retain();
    EXPECT_EQ(p->retainCount(), 2u);
    p->release();
    EXPECT_EQ(live, 1);
    p->release();
    EXPECT_EQ(live, 0);
}

TEST(MtlObject, AutoreleasePoolsReleaseAtTheirScopeEndInnermostFirst) {
    int live = 0;
    Probe* outer;
    {
        AutoreleasePool pool;
        outer = autoreleased(new Probe(&live));
        outer->retain();  // the caller keeps one
        {
            AutoreleasePool inner;
            autoreleased(new Probe(&live));
            EXPECT_EQ(AutoreleasePool::pendingCount(), 1u);
        }
        EXPECT_EQ(live, 1);
        EXPECT_EQ(outer->retainCount(), 2u);
    }
    EXPECT_EQ(outer->retainCount(), 1u);
    outer->release();
    EXPECT_EQ(live, 0);
}

TEST(MtlObject, NeverFreedObjectsReportTheLargestCountAndIgnoreReleases) {
    int live = 0;
    Probe* p = new Probe(&live);
    p->neverFree();
    EXPECT_EQ(p->retainCount(), Object::kNeverFreedCount);
    p->release();
    p->release();
    EXPECT_EQ(live, 1);
    Probe::destroy(p);
    EXPECT_EQ(live, 0);
}

TEST(MtlObject, AutoreleaseWithoutPoolReleasesAtOnceInsteadOfLeaking) {
    int live = 0;
    autoreleased(new Probe(&live));
    EXPECT_EQ(live, 0);
}

}  // namespace
}  // namespace platform::mtl
