// Transforms: local and world values, lazy world matrices and their
// propagation, hierarchy edits, listeners, look-at, Euler angles.

#include <cmath>

#include "foundation/Math/Rotation.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ProxyPrimitive.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/TransformSystem.h"
#include "scene_engine/tests/SceneFixture.h"

namespace calv_testing {
namespace {

struct RecordingListener : TransformListener {
    std::vector<int> seen;
    void onTransformChanged(TransformChangedEvent e) override { seen.push_back(int(e)); }
};

void expectNear(const Vector3f& a, const Vector3f& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void expectNear(const Matrix4x4f& a, const Matrix4x4f& b, float tol = 1e-4f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

// The same rotation whatever the sign.
void expectSameRotation(const Quaternionf& a, const Quaternionf& b, float tol = 1e-4f) {
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, tol);
}

Matrix4x4f trs(const Vector3f& t, const Quaternionf& q, const Vector3f& s) {
    Matrix4x4f m;
    m.SetTRS(t, q, s);
    return m;
}

class TransformTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        makeScene();
    }
    Transform* tf(Entity* e) { return e->getTransform(); }
};

TEST_F(TransformTest, WithoutParentWorldIsLocal) {
    Transform* t = tf(node("a"));
    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    t->setLocalPosition({1, 2, 3});
    t->setLocalOrientation(q);
    t->setLocalScale({2, 2, 2});
    expectNear(t->getWorldPosition(), {1, 2, 3});
    expectNear(t->getWorldScale(), {2, 2, 2});
    expectSameRotation(t->getWorldOrientation(), q);
    expectNear(t->getWorldMatrix(), t->getLocalMatrix());
    t->setWorldPosition({4, 5, 6});
    expectNear(t->getLocalPosition(), {4, 5, 6});
    t->setWorldScale({3, 1, 1});
    expectNear(t->getLocalScale(), {3, 1, 1});
}

TEST_F(TransformTest, SetMatrixIsDecomposedAndPartlyReplaced) {
    Transform* t = tf(node("a"));
    const Quaternionf q = AxisAngleToQuaternion({0, 1, 0}, 0.7f);
    t->setLocalMatrix(trs({1, 2, 3}, q, {2, 3, 4}));
    expectNear(t->getLocalScale(), {2, 3, 4});
    expectSameRotation(t->getLocalOrientation(), q);
    expectNear(t->getLocalPosition(), {1, 2, 3});

    t->setLocalMatrix(trs({1, 2, 3}, q, {2, 3, 4}));
    t->setLocalPosition({9, 9, 9});  // scale and rotation come from the matrix
    expectNear(t->getLocalScale(), {2, 3, 4});
    expectSameRotation(t->getLocalOrientation(), q);
    expectNear(t->getLocalMatrix(), trs({9, 9, 9}, q, {2, 3, 4}));
    // Through the reflected property (proxy) too.
    t->setLocalMatrix(trs({5, 6, 7}, q, {1, 1, 1}));
    expectNear(t->getProxylocalPosition(), {5, 6, 7});
}

TEST_F(TransformTest, GrandchildIsStaleAfterRootMoves) {
    Entity* root = node("root");
    Entity* child = node("child", root);
    Entity* grand = node("grand", child);
    tf(child)->setLocalPosition({0, 1, 0});
    tf(grand)->setLocalPosition({0, 0, 1});
    expectNear(tf(grand)->getWorldPosition(), {0, 1, 1});
    EXPECT_FALSE(tf(grand)->getDirtyBits() & Transform::WORLD_DIRTY);
    tf(root)->setLocalPosition({10, 0, 0});
    EXPECT_TRUE(tf(grand)->getDirtyBits() & Transform::WORLD_DIRTY);
    expectNear(tf(grand)->getWorldPosition(), {10, 1, 1});
}

TEST_F(TransformTest, DynamicModeSendsNothingAndRecomputes) {
    Entity* root = node("root");
    Entity* child = node("child", root);
    RecordingListener l;
    tf(child)->addTransformChangedListener(&l);
    l.seen.clear();
    m_scene->setDynamicTransform(true);
    tf(child)->getWorldMatrix();
    tf(root)->setLocalPosition({3, 0, 0});
    EXPECT_TRUE(l.seen.empty());
    EXPECT_FALSE(tf(child)->getDirtyBits() & Transform::WORLD_DIRTY);
    expectNear(tf(child)->getWorldPosition(), {3, 0, 0});
    tf(child)->removeTransformChangedListener(&l);
}

TEST_F(TransformTest, ReparentingSendsDetachedThenAttached) {
    Entity* a = node("a");
    Entity* b = node("b");
    Entity* c = node("c", a);
    RecordingListener l;
    tf(c)->addTransformChangedListener(&l);
    l.seen.clear();
    EXPECT_TRUE(tf(b)->addTransform(tf(c)));
    EXPECT_EQ(l.seen, (std::vector<int>{DETACHED, ATTACHED}));
    EXPECT_EQ(tf(a)->getChildCount(), 0);
    EXPECT_EQ(tf(c)->getParentTransform(), tf(b));
    l.seen.clear();
    EXPECT_FALSE(tf(a)->removeTransform(tf(c)));  // not a child: nothing sent
    EXPECT_TRUE(l.seen.empty());
    tf(c)->removeTransformChangedListener(&l);
}

TEST_F(TransformTest, SiblingIndices) {
    Entity* p = node("p");
    Transform* k[3];
    for (int i = 0; i < 3; ++i) k[i] = tf(node("k" + std::to_string(i), p));
    auto order = [&] {
        std::string s;
        for (int i = 0; i < tf(p)->getChildCount(); ++i) s += tf(p)->getChild(i)->getEntity()->getName();
        return s;
    };
    struct Case { int index; const char* expected; };
    const Case cases[] = {{-1, "k0k1k2"}, {3, "k0k1k2"}, {99, "k0k1k2"}, {2, "k1k2k0"}, {0, "k0k1k2"}};
    for (const Case& c : cases) {
        k[0]->setSiblingIndex(c.index);
        EXPECT_EQ(order(), c.expected) << "index " << c.index;
    }
    k[0]->setAsLastSibling();
    EXPECT_EQ(order(), "k1k2k0");
    k[0]->setAsFirstSibling();
    EXPECT_EQ(order(), "k0k1k2");
    Transform* lonely = tf(node("lonely"));
    lonely->setSiblingIndex(0);  // no parent: nothing happens
    lonely->setAsLastSibling();
}

TEST_F(TransformTest, NeverAddedListenerStillGetsDetached) {
    Transform* t = tf(node("a"));
    RecordingListener l;
    t->removeTransformChangedListener(&l);
    EXPECT_EQ(l.seen, (std::vector<int>{DETACHED}));
}

TEST_F(TransformTest, LookAtCloserThanThresholdChangesNothing) {
    Transform* t = tf(node("a"));
    t->setLocalPosition({1, 1, 1});
    const Matrix4x4f before = t->getWorldMatrix();
    t->lookAt({1.00005f, 1, 1}, {0, 1, 0});
    expectNear(t->getWorldMatrix(), before, 0.0f);
    t->lookAt({1, 1, 5}, {0, 1, 0});
    expectNear(t->getForwardVector(), {0, 0, 1});
    t->lookAt({5, 1, 1}, {0, 1, 0});
    expectNear(t->getForwardVector(), {1, 0, 0});
    expectNear(t->getUpVector(), {0, 1, 0});
}

TEST_F(TransformTest, EulerRoundTrip) {
    Transform* t = tf(node("a"));
    t->setLocalEulerAngles({0, 90, 0});
    expectNear(t->getLocalEulerAngles(), {0, 90, 0}, 1e-3f);
    t->setLocalEulerAngles({0, -90, 0});
    expectNear(t->getLocalEulerAngles(), {0, 270, 0}, 1e-3f);
}

TEST_F(TransformTest, WorldSettersUnderRotatedScaledParentMatchReference) {
    Entity* parent = node("parent");
    Entity* child = node("child", parent);
    const Quaternionf pq = Normalize(AxisAngleToQuaternion(Normalize(Vector3f{1, 2, 3}), 0.8f));
    const Vector3f pp{1, -2, 3};
    const Vector3f ps{2, 2, 2};
    tf(parent)->setLocalPosition(pp);
    tf(parent)->setLocalOrientation(pq);
    tf(parent)->setLocalScale(ps);
    const Matrix4x4f parentWorld = trs(pp, pq, ps);

    tf(child)->setWorldPosition({4, 5, 6});
    expectNear(tf(child)->getWorldPosition(), {4, 5, 6});
    // Reference: parent world times the child's local TRS.
    const Matrix4x4f ref = parentWorld * trs(tf(child)->getLocalPosition(), tf(child)->getLocalOrientation(),
                                             tf(child)->getLocalScale());
    expectNear(tf(child)->getWorldMatrix(), ref);

    const Quaternionf wq = Normalize(AxisAngleToQuaternion({0, 0, 1}, 1.1f));
    tf(child)->setWorldOrientation(wq);
    expectSameRotation(tf(child)->getWorldOrientation(), wq);
    expectNear(tf(child)->getWorldPosition(), {4, 5, 6});

    tf(child)->setWorldScale({4, 6, 8});
    expectNear(tf(child)->getLocalScale(), {2, 3, 4});

    const Matrix4x4f target = trs({7, 8, 9}, wq, {2, 2, 2});
    tf(child)->setWorldMatrix(target);
    expectNear(tf(child)->getWorldMatrix(), target, 1e-3f);
}

TEST_F(TransformTest, CycleIsRefused) {
    Entity* a = node("a");
    Entity* b = node("b", a);
    Entity* c = node("c", b);
    EXPECT_FALSE(tf(c)->addTransform(tf(a)));
    EXPECT_FALSE(tf(a)->addTransform(tf(a)));
    EXPECT_FALSE(tf(b)->addTransform(tf(a)));
    EXPECT_EQ(tf(a)->getParentTransform(), nullptr);
    EXPECT_EQ(tf(b)->getParentTransform(), tf(a));
    tf(a)->setLocalPosition({1, 0, 0});
    expectNear(tf(c)->getWorldPosition(), {1, 0, 0});
}

TEST_F(TransformTest, KeptPositionProxyOutlivesItsTransform) {
    Entity* e = m_scene->createEntityBy("e");
    Transform* t = addComp<Transform>(e);
    t->setLocalPosition({1, 2, 3});
    RTTI* record = Transform::getRTTIStatic();
    Property* p = record->getProperty(Name("localPosition"), true);
    ASSERT_NE(p, nullptr);
    expectNear(static_cast<Vector3f>(p->get(t)), {1, 2, 3});
    // Keep the proxy through a holder that outlives the transform.
    SharePtr<ProxyVector3f> proxy(new ProxyVector3f(t, "localPosition", nullptr));
    proxy->set({4, 5, 6});
    expectNear(t->getLocalPosition(), {4, 5, 6});
    m_scene->removeEntity(e);  // the entity and its transform die here
    expectNear(static_cast<Vector3f>(proxy->getVariant()), {0, 0, 0});
    proxy->set({7, 8, 9});
    expectNear(static_cast<Vector3f>(proxy->getVariant()), {0, 0, 0});
}

// A transform kind of its own that hears changes through its override.
class CountingTransform : public Transform {
public:
    void onTransformChanged(TransformChangedEvent e) override {
        ++heard;
        Transform::onTransformChanged(e);
    }
    int heard = 0;
};

// The change walk reads a pointer array kept beside the child list: every
// list edit must reach it, and a subclass below a plain transform must still
// be told through its override.
TEST_F(TransformTest, ChangeWalkFollowsEveryListEditAndReachesOverrides) {
    Transform* root = tf(node("root"));
    Transform* mid = tf(node("mid"));
    SharePtr<CountingTransform> leaf(new CountingTransform());
    ASSERT_TRUE(root->addTransform(mid));
    ASSERT_TRUE(mid->addTransform(leaf.get()));
    leaf->getWorldMatrix();
    leaf->heard = 0;
    root->setLocalPosition({1, 0, 0});
    EXPECT_EQ(leaf->heard, 1);
    EXPECT_TRUE(leaf->getDirtyBits() & Transform::WORLD_DIRTY);
    expectNear(leaf->getWorldPosition(), {1, 0, 0});

    // The list handed out is a copy: editing it leaves the hierarchy alone.
    Vector outside = root->getTransforms();
    outside.clear();
    EXPECT_EQ(root->getChildCount(), 1);
    EXPECT_EQ(root->getChild(0), mid);

    // A replaced list keeps only transforms, and the walk follows it.
    Transform* other = tf(node("other"));
    root->setTransforms(Vector{Variant(other), Variant(1), Variant(mid)});
    EXPECT_EQ(root->getChildCount(), 2);
    EXPECT_EQ(root->getChild(1), mid);
    mid->setAsFirstSibling();
    EXPECT_EQ(root->getChild(0), mid);
    leaf->heard = 0;
    root->setLocalPosition({2, 0, 0});
    EXPECT_EQ(leaf->heard, 1);

    // Once removed, the leaf hears nothing more of the root.
    ASSERT_TRUE(mid->removeTransform(leaf.get()));
    leaf->heard = 0;
    root->setLocalPosition({3, 0, 0});
    EXPECT_EQ(leaf->heard, 0);
    EXPECT_EQ(mid->getChildCount(), 0);
    EXPECT_EQ(mid->getChild(0), nullptr);
}

// The "children" property is how a loaded file fills the hierarchy, so a
// file can name a transform's own ancestor (or itself) as its child. Such a
// child is left out: otherwise every walk down the hierarchy would loop.
TEST_F(TransformTest, ChildrenThatWouldCloseACycleAreLeftOut) {
    Transform* a = tf(node("a"));
    Transform* b = tf(node("b"));
    Transform* c = tf(node("c"));
    a->setTransforms(Vector{Variant(b)});
    b->setTransforms(Vector{Variant(c)});
    c->setTransforms(Vector{Variant(a), Variant(c)});
    EXPECT_EQ(c->getChildCount(), 0);
    b->setTransforms(Vector{Variant(b), Variant(c)});
    EXPECT_EQ(b->getChildCount(), 1);
    EXPECT_EQ(b->getChild(0), c);
    a->setLocalPosition({1, 0, 0});  // the walk down ends
    EXPECT_EQ(a->getChildCount(), 1);
}

// A change reaches a listener however deep below it sits, and a subtree
// with nobody listening still ends up wholly stale.
TEST_F(TransformTest, DeepListenerHearsAndQuietSubtreeGoesStale) {
    Entity* root = node("root");
    Entity* a = node("a", root);
    Entity* b = node("b", a);
    Entity* c = node("c", b);
    Entity* side = node("side", root);
    Entity* sideChild = node("sideChild", side);
    RecordingListener l;
    tf(c)->addTransformChangedListener(&l);
    for (Entity* e : {root, a, b, c, side, sideChild}) tf(e)->getWorldMatrix();
    l.seen.clear();
    tf(root)->setLocalScale({2, 2, 2});
    EXPECT_EQ(l.seen, (std::vector<int>{SCALE_CHANGED}));
    tf(c)->removeTransformChangedListener(&l);
    for (Entity* e : {a, b, c, side, sideChild}) {
        EXPECT_TRUE(tf(e)->getDirtyBits() & Transform::WORLD_DIRTY) << e->getName();
    }
    for (Entity* e : {root, a, b, c, side, sideChild}) tf(e)->getWorldMatrix();
    tf(root)->setLocalPosition({0, 5, 0});  // nobody listens now
    for (Entity* e : {a, b, c, side, sideChild}) {
        EXPECT_TRUE(tf(e)->getDirtyBits() & Transform::WORLD_DIRTY) << e->getName();
    }
    expectNear(tf(sideChild)->getWorldPosition(), {0, 5, 0});
}

TEST_F(TransformTest, SystemRefreshesCacheAndVisibilityWhenSetChanges) {
    m_scene->setSystemList({"TransformSystem"});
    Entity* root = node("root");
    Entity* child = node("child", root);
    root->initSelfVisible(false);  // not propagated yet
    EXPECT_TRUE(child->isVisible());
    m_scene->onUpdate(0.0);
    EXPECT_FALSE(root->isVisible());
    EXPECT_FALSE(child->isVisible());
    Transform* ct = tf(child);
    child->removeComponent(ct);
    EXPECT_EQ(child->getTransformCache(), nullptr);
    EXPECT_EQ(child->getTransform(), nullptr);
}

}  // namespace
}  // namespace calv_testing
