#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "render_core/core/Color.h"
#include "render_core/core/GlobalLists.h"
#include "render_core/core/GraphicsConfiguration.h"
#include "render_core/core/Name.h"
#include "render_core/core/Resource.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Viewport.h"

using namespace VRC;

namespace {

// Counts live instances so tests see exactly when an object is deleted.
class Tracked : public Resource {
public:
    explicit Tracked(int* live) : Resource("tracked"), m_live(live) { ++*m_live; }
    ~Tracked() override { --*m_live; }

private:
    int* m_live;
};

class Derived : public Tracked {
public:
    using Tracked::Tracked;
};

class FakeConfiguration : public GraphicsConfiguration {
public:
    void init() override {}
};

}  // namespace

TEST(RefCounting, NewObjectStartsAtZeroAndFirstOwnerTakesOne) {
    int live = 0;
    Tracked* raw = new Tracked(&live);
    EXPECT_EQ(raw->getRefCount(), 0);
    {
        SharePtr<Tracked> p(raw);
        EXPECT_EQ(raw->getRefCount(), 1);
        SharePtr<Tracked> q = p;
        EXPECT_EQ(raw->getRefCount(), 2);
    }
    EXPECT_EQ(live, 0);
}

TEST(RefCounting, UnrefDeletesAtLastReference) {
    int live = 0;
    Tracked* t = new Tracked(&live);
    t->Ref();
    t->Ref();
    t->Unref();
    EXPECT_EQ(live, 1);
    EXPECT_EQ(t->getRefCount(), 1);
    t->Unref();
    EXPECT_EQ(live, 0);
}

TEST(RefCounting, UnrefWithoutReferenceDoesNotDeleteOrUnderflow) {
    int live = 0;
    Tracked* t = new Tracked(&live);
    t->Unref();  // nobody took a reference: a logged error, not a deletion
    EXPECT_EQ(live, 1);
    EXPECT_EQ(t->getRefCount(), 0);
    SharePtr<Tracked> p(t);  // still usable normally
    p.reset();
    EXPECT_EQ(live, 0);
}

TEST(RefCounting, AssignmentSemantics) {
    int live = 0;
    Tracked* a = new Tracked(&live);
    Tracked* b = new Tracked(&live);
    SharePtr<Tracked> p(a);
    p = a;  // own pointer: unchanged
    EXPECT_EQ(a->getRefCount(), 1);
    p = p;
    EXPECT_EQ(a->getRefCount(), 1);
    SharePtr<Tracked> q(b);
    p = q;  // a released, b shared
    EXPECT_EQ(live, 1);
    EXPECT_EQ(b->getRefCount(), 2);
    SharePtr<Tracked> moved(std::move(q));
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(b->getRefCount(), 2);
    p = std::move(moved);  // same object held twice: one reference dropped
    EXPECT_EQ(b->getRefCount(), 1);
    p = nullptr;
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(p);
    EXPECT_TRUE(p == nullptr);
}

TEST(RefCounting, AssigningAnObjectKeptAliveOnlyByTheOldOneIsSafe) {
    // The old object owns the only reference to the new one; the new one must
    // be referenced before the old one is released.
    struct Holder : Referenced {
        SharePtr<Referenced> child;
    };
    auto* child = new Referenced;
    auto* holder = new Holder;
    holder->child = child;
    SharePtr<Referenced> p(holder);
    p = holder->child;
    EXPECT_EQ(p.get(), child);
    EXPECT_EQ(child->getRefCount(), 1);
}

TEST(RefCounting, DerivedConversionAndConcurrentCounting) {
    int live = 0;
    SharePtr<Derived> d(new Derived(&live));
    SharePtr<Tracked> base = d;
    EXPECT_EQ(base->getRefCount(), 2);
    EXPECT_EQ(base->getName(), "tracked");
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&d] {
                for (int k = 0; k < 10000; ++k) {
                    SharePtr<Derived> copy = d;
                }
            });
        }
        for (auto& t : threads) t.join();
    }
    EXPECT_EQ(d->getRefCount(), 2);
    d.reset();
    base.reset();
    EXPECT_EQ(live, 0);
}

TEST(RefCounting, CopyOfAnObjectStartsUnreferenced) {
    SharePtr<Resource> r(new Resource("a"));
    Resource copy(*r);
    EXPECT_EQ(copy.getRefCount(), 0);
    EXPECT_EQ(copy.getName(), "a");
    copy = *r;
    EXPECT_EQ(copy.getRefCount(), 0);
    EXPECT_EQ(r->getRefCount(), 1);
}

TEST(ResourceValues, NameAndTag) {
    Resource r(static_cast<const char*>(nullptr));
    EXPECT_EQ(r.getName(), "");
    r.setName("tex");
    r.setTag("pool");
    EXPECT_EQ(r.getName(), "tex");
    EXPECT_EQ(r.getTag(), "pool");
    EXPECT_EQ(Resource(std::string("x")).getTag(), "");
}

TEST(NameValues, CaseInsensitiveHash) {
    EXPECT_EQ(Name("").getID(), 0u);
    EXPECT_EQ(Name(static_cast<const char*>(nullptr)).getID(), 0u);
    EXPECT_EQ(Name("a").getID(), 97u);
    EXPECT_EQ(Name("ab").getID(), 97u * 65599u + 98u);
    EXPECT_EQ(Name("Polygon").getID(), Name("POLYGON").getID());
    EXPECT_EQ(Name("Polygon"), Name(std::string("polygon")));
    EXPECT_NE(Name("Polygon"), Name("Rectangle"));
    // Wrap-around in 32 bits is deterministic.
    std::string longName(64, 'z');
    EXPECT_EQ(Name(longName).getID(), Name::hash(longName));
    Name copy = Name("Geometry");
    EXPECT_EQ(copy.getName(), "Geometry");
    EXPECT_EQ(copy.getID(), Name("geometry").getID());
    // Bytes above 127 are hashed as unsigned.
    EXPECT_EQ(Name("\xff").getID(), 255u);
}

TEST(ColorValues, ConstructionAndComparison) {
    EXPECT_EQ(Color(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    using uc = unsigned char;
    EXPECT_EQ(Color(uc(255), uc(0), uc(0), uc(255)), Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(Color(1.0f, 1.0f, 1.0f, 1.0f) == Color(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Color(1.0f, 1.0f, 1.0f, 1.0f) != Color(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_NE(Color(0.5f, 0.5f, 0.5f, 1.0f), Color(0.5f, 0.5f, 0.5001f, 1.0f));
}

TEST(ViewportValues, EqualityAndValidity) {
    EXPECT_EQ(Viewport(), Viewport(0, 0, 0, 0));
    EXPECT_FALSE(Viewport(0, 0, 0, 10).isValid());
    EXPECT_FALSE(Viewport(0, 0, 10, 0).isValid());
    EXPECT_TRUE(Viewport(-5, 3, 10, 10).isValid());
    EXPECT_NE(Viewport(0, 0, 10, 10), Viewport(0, 1, 10, 10));
}

TEST(GraphicsConfigurationValues, ExtensionLookupMatchesWholeNames) {
    FakeConfiguration c;
    EXPECT_FALSE(c.checkForExtension("GL_EXT_sRGB"));  // not read yet
    EXPECT_FALSE(c.m_supportSRGB);
    EXPECT_EQ(c.m_maxTextureUnits, 0);
    struct Case {
        const char* extensions;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"GL_EXT_sRGB", "GL_EXT_sRGB", true},
        {"GL_OES_a GL_EXT_sRGB GL_OES_b", "GL_EXT_sRGB", true},
        {"GL_OES_a GL_EXT_sRGB", "GL_EXT_sRGB", true},
        // A longer name that starts with the one asked for is a different extension.
        {"GL_EXT_sRGB_write_control", "GL_EXT_sRGB", false},
        {"GL_EXT_sRGB_write_control GL_EXT_sRGB", "GL_EXT_sRGB", true},
        {"XGL_EXT_sRGB", "GL_EXT_sRGB", false},
        {"GL_OES_a", "", false},
    };
    for (const Case& k : cases) {
        c.m_extensions = k.extensions;
        EXPECT_EQ(c.checkForExtension(k.name), k.found) << k.extensions << " / " << k.name;
    }
}

TEST(GraphicsConfigurationValues, TextureUnitLimit) {
    EXPECT_EQ(GraphicsConfiguration::textureUnitLimit(0, false), 8);
    EXPECT_EQ(GraphicsConfiguration::textureUnitLimit(0, true), 32);
    EXPECT_EQ(GraphicsConfiguration::textureUnitLimit(96, false), 16);
    EXPECT_EQ(GraphicsConfiguration::textureUnitLimit(96, true), 32);
    EXPECT_EQ(GraphicsConfiguration::textureUnitLimit(12, false), 12);
}

TEST(GlobalLists, FullScreenQuad) {
    ASSERT_EQ(globalVertexList.size(), 6u);
    ASSERT_EQ(globalUVList.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        // UV = (position + 1) / 2 for every corner.
        EXPECT_EQ(globalUVList[i].x, (globalVertexList[i].x + 1) / 2);
        EXPECT_EQ(globalUVList[i].y, (globalVertexList[i].y + 1) / 2);
        EXPECT_EQ(globalVertexList[i].z, 0.0f);
    }
    EXPECT_EQ(globalVertexList[4], Vec3(1, 1, 0));
}
