// Meshes without GL: what reaches the forward render system and the engine,
// box caching, skins and skeleton binding.
#include <gtest/gtest.h>

#include <functional>

#include "render_core/core/Command.h"
#include "render_core/core/RenderPipeline.h"
#include "second_engine/Foundation3DModule/Component/Mesh.h"
#include "second_engine/Foundation3DModule/Component/Skin.h"
#include "second_engine/Foundation3DModule/Component/tests/ComponentTestSupport.h"
#include "second_engine/ForwardRenderSystem.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/RenderContext.h"
#include "second_engine/Scene.h"

using namespace QuorEngine;
using se3d_test::giveMaterial;
using se3d_test::makePass;

namespace {

VRC::RenderObject* triangle() {
    return VRC::RenderObject::create({VRC::Vec3(0, 0, 0), VRC::Vec3(1, 0, 0), VRC::Vec3(0, 1, 0)}, {0, 1, 2}, {},
                                     {}, {});
}

void expectBox(const VRC::BoundingBox& box, VRC::Vec3 min, VRC::Vec3 max) {
    const float e = 1e-5f;
    EXPECT_NEAR(box.getMin().x, min.x, e);
    EXPECT_NEAR(box.getMin().y, min.y, e);
    EXPECT_NEAR(box.getMin().z, min.z, e);
    EXPECT_NEAR(box.getMax().x, max.x, e);
    EXPECT_NEAR(box.getMax().y, max.y, e);
    EXPECT_NEAR(box.getMax().z, max.z, e);
}

class MeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scene = Scene::create({"MeshSystem", "ForwardRenderSystem"}, 0);
        m_forward = m_scene->getSystem<ForwardRenderSystem>();
        m_meshes = m_scene->getSystem<MeshSystem>();
        ASSERT_TRUE(m_forward && m_meshes);
        m_pipeline = new VRC::RenderPipelineSingleAtt("view");
        m_pipeline->m_viewport = VRC::Viewport(0, 0, 8, 8);
        m_context.renderEngine = &m_engine;
        m_context.pipeline = m_pipeline.get();
    }

    // Queues the layer's draws, then lets the forward render system push them.
    void renderLayer(unsigned layer = 0) {
        m_engine.drop();
        m_meshes->onRender(layer, m_context);
        m_queued = m_forward->pendingCommands(layer);
        m_forward->onRender(layer, m_context);
    }

    Mesh* mesh(VRC::Vec3 position, bool withObject = true) {
        Entity* e = m_scene->createEntity();
        e->getTransform().setPosition(position);
        auto* m = e->addComponent<Mesh>();
        if (withObject) m->setRenderObject(triangle());
        m->setOriginBoundingBox(VRC::BoundingBox(VRC::Vec3(0, 0, 0), VRC::Vec3(1, 1, 0)));
        return m;
    }

    se3d_test::RecordingEngine m_engine;
    VRC::SharePtr<Scene> m_scene;
    ForwardRenderSystem* m_forward = nullptr;
    MeshSystem* m_meshes = nullptr;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> m_pipeline;
    RenderContext m_context;
    size_t m_queued = 0;
};

TEST_F(MeshTest, WhatReachesTheForwardSystemAndTheEngine) {
    struct Case {
        const char* name;
        bool renderObject;
        int passes;  // -1: no material component
        size_t queued, pushed;
    };
    const Case cases[] = {
        {"drawn", true, 1, 1, 1},
        {"two passes", true, 2, 2, 2},
        {"no render object: handed on, no command", false, 1, 1, 0},
        {"no pass", true, 0, 0, 0},
        {"no material", true, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Mesh* m = mesh(VRC::Vec3(), c.renderObject);
        std::vector<VRC::SharePtr<Pass>> passes;
        for (int i = 0; i < c.passes; ++i) passes.push_back(makePass(2000));
        if (c.passes >= 0) giveMaterial(m->getEntity(), passes);
        renderLayer();
        EXPECT_EQ(m_queued, c.queued);
        EXPECT_EQ(m_engine.commands().size(), c.pushed);
    }
}

TEST_F(MeshTest, TransparentPassesAreKeyedByMinusSquaredDistanceOthersKeepTheirOrder) {
    for (uint32_t queue : {3000u, 2000u}) {
        SCOPED_TRACE(queue);
        SetUp();
        Mesh* nearMesh = mesh(VRC::Vec3(0, 0, -1));
        Mesh* farMesh = mesh(VRC::Vec3(0, 0, -9));
        giveMaterial(nearMesh->getEntity(), {makePass(queue)});
        giveMaterial(farMesh->getEntity(), {makePass(queue)});
        renderLayer();
        const auto commands = m_engine.commands();
        ASSERT_EQ(commands.size(), 2u);
        // Keyed: the farther (smaller key) first.  Unkeyed: listing order.
        VRC::RenderObject* first = queue == 3000 ? farMesh->getRenderObject() : nearMesh->getRenderObject();
        EXPECT_EQ(commands[0]->m_renderObject.get(), first);
    }
}

TEST_F(MeshTest, OnlyExactMeshesOnTheLayerAndEnabledAreListed) {
    Mesh* onOther = mesh(VRC::Vec3());
    onOther->getEntity()->m_layer = 1;
    giveMaterial(onOther->getEntity(), {makePass(2000)});
    Mesh* disabled = mesh(VRC::Vec3());
    disabled->setEnable(false);
    giveMaterial(disabled->getEntity(), {makePass(2000)});
    EXPECT_EQ(m_meshes->meshCount(), 2u);
    renderLayer(0);
    EXPECT_EQ(m_queued, 0u);
    renderLayer(1);
    EXPECT_EQ(m_queued, 1u);
    onOther->getEntity()->removeComponent(Mesh::classTypeStatic());
    EXPECT_EQ(m_meshes->meshCount(), 1u);
}

TEST_F(MeshTest, BoxIsRecomputedOnlyAfterAMove) {
    Mesh* m = mesh(VRC::Vec3(2, 0, 0));
    expectBox(m->getBoundingBox(), VRC::Vec3(2, 0, 0), VRC::Vec3(3, 1, 0));
    const unsigned updates = m->m_boxUpdates;
    m->getBoundingBox();
    EXPECT_EQ(m->m_boxUpdates, updates) << "no move, no recomputation";
    m->getEntity()->getTransform().setPosition(VRC::Vec3(5, 0, 0));
    EXPECT_TRUE(m->getDirtyFlags() & Mesh::DIRTY_BOUNDING_BOX);
    expectBox(m->getBoundingBox(), VRC::Vec3(5, 0, 0), VRC::Vec3(6, 1, 0));
    EXPECT_EQ(m->m_boxUpdates, updates + 1);
}

TEST_F(MeshTest, SameObjectOrSkinTwiceChangesNothingAndACloneSharesTheObject) {
    Mesh* m = mesh(VRC::Vec3());
    m->getBoundingBox();
    const unsigned updates = m->m_boxUpdates;
    m->setRenderObject(m->getRenderObject());
    EXPECT_FALSE(m->getDirtyFlags() & Mesh::DIRTY_BOUNDING_BOX);
    m->getBoundingBox();
    EXPECT_EQ(m->m_boxUpdates, updates);
    auto* skin = new Skin();
    skin->addJoint(new Joint("j"));
    m->setSkin(skin);
    m->setSkin(skin);  // kept, not destroyed (AddressSanitizer would see a use after free)
    ASSERT_EQ(m->getSkin(), skin);
    EXPECT_EQ(m->getSkin()->getJointCount(), 1u);

    m->m_castShadow = false;
    VRC::SharePtr<Component> copy(m->clone());
    auto* clone = Mesh::cast(copy.get());
    EXPECT_EQ(clone->getRenderObject(), m->getRenderObject());
    EXPECT_NE(clone->getSkin(), nullptr);
    EXPECT_NE(clone->getSkin(), m->getSkin());
    EXPECT_FALSE(clone->m_castShadow);
    EXPECT_TRUE(clone->getDirtyFlags() & Mesh::DIRTY_BOUNDING_BOX);
    VRC::RenderObject* before = clone->getRenderObject();
    m->setRenderObject(triangle());
    EXPECT_EQ(clone->getRenderObject(), before) << "the clone keeps its object";
    QuorRegistry::destroy(copy.get());
}

// A root entity with a skinned mesh whose joint "bone" has a unit box.
struct Rig {
    Entity* root;
    Mesh* mesh;
    Joint* joint;
};

Rig rig(Scene* scene, const char* jointName = "bone") {
    Rig r;
    r.root = scene->createEntity("root");
    Entity* meshEntity = scene->createEntity("skinned");
    r.root->getTransform().addTransform(&meshEntity->getTransform());
    r.mesh = meshEntity->addComponent<Mesh>();
    r.mesh->setRenderObject(triangle());
    auto* skin = new Skin();
    r.joint = new Joint(jointName);
    r.joint->m_boundingBox = VRC::BoundingBox(VRC::Vec3(-1, -1, -1), VRC::Vec3(1, 1, 1));
    skin->addJoint(r.joint);
    r.mesh->setSkin(skin);
    return r;
}

Entity* child(Scene* scene, Entity* parent, const char* name) {
    Entity* e = scene->createEntity(name);
    parent->getTransform().addTransform(&e->getTransform());
    return e;
}

TEST_F(MeshTest, SkinnedBoxFollowsItsBonesOnEveryCall) {
    Rig r = rig(m_scene.get());
    Entity* bone = child(m_scene.get(), r.root, "bone");
    r.root->addComponent<Skeleton>();
    ASSERT_EQ(r.joint->getBindingEntity(), bone);
    expectBox(r.mesh->getBoundingBox(), VRC::Vec3(-1, -1, -1), VRC::Vec3(1, 1, 1));
    bone->getTransform().setPosition(VRC::Vec3(4, 0, 0));
    expectBox(r.mesh->getBoundingBox(), VRC::Vec3(3, -1, -1), VRC::Vec3(5, 1, 1));
    // The mesh's own transform never moved: no dirty flag is involved.
    const unsigned updates = r.mesh->m_boxUpdates;
    r.mesh->getBoundingBox();
    EXPECT_EQ(r.mesh->m_boxUpdates, updates + 1);
}

TEST(Skin, PaletteSizeFollowsTheJointCount) {
    Skin skin;
    EXPECT_EQ(skin.getJointMatrixPalette()->size(), 0u);
    skin.addJoint(new Joint("a"));
    const VRC::MatrixPtr* first = skin.getJointMatrixPalette();
    EXPECT_EQ(first->size(), 1u);
    EXPECT_EQ(skin.getJointMatrixPalette(), first) << "kept while the count holds";
    skin.addJoint(new Joint("b"));
    EXPECT_EQ(skin.getJointMatrixPalette()->size(), 2u);
}

TEST_F(MeshTest, UnboundJointGivesTheMeshWorldMatrixAndARemovedBoneUnbinds) {
    Rig r = rig(m_scene.get());
    r.root->getTransform().setPosition(VRC::Vec3(0, 3, 0));
    r.joint->m_inverseBindMatrix = VRC::Mat4(VRC::Vec3(7, 7, 7));
    const VRC::MatrixPtr* palette = r.mesh->getSkinMatrixPalette();
    EXPECT_EQ((*palette)[0].m[13], 3.0f) << "unbound: the mesh's world matrix";
    EXPECT_EQ((*palette)[0].m[12], 0.0f);
    // Its box counts in mesh space.
    expectBox(r.mesh->getBoundingBox(), VRC::Vec3(-1, 2, -1), VRC::Vec3(1, 4, 1));

    Entity* bone = child(m_scene.get(), r.root, "bone");
    r.root->addComponent<Skeleton>();
    ASSERT_EQ(r.joint->getBindingEntity(), bone);
    m_scene->removeEntity(bone);
    EXPECT_EQ(r.joint->getBindingEntity(), nullptr);
    palette = r.mesh->getSkinMatrixPalette();
    EXPECT_EQ((*palette)[0].m[13], 3.0f);
}

TEST_F(MeshTest, SkeletonBindsToTheNearestOwnedCandidate) {
    struct Case {
        const char* name;
        bool firstUnderNested, secondUnderNested;
        int expected;  // index of the bound candidate, -1 unbound
    };
    const Case cases[] = {
        {"one under a nested skeleton", true, false, 1},
        {"both under another skeleton", true, true, -1},
        {"neither: the first", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Rig r = rig(m_scene.get());
        Entity* nested = child(m_scene.get(), r.root, "nested");
        nested->addComponent<Skeleton>();
        Entity* candidates[2] = {child(m_scene.get(), c.firstUnderNested ? nested : r.root, "bone"),
                                 child(m_scene.get(), c.secondUnderNested ? nested : r.root, "bone")};
        r.root->addComponent<Skeleton>();
        EXPECT_EQ(r.joint->getBindingEntity(), c.expected < 0 ? nullptr : candidates[c.expected]);
    }
}

TEST_F(MeshTest, SkeletonRebuildsItsEntityListAtEachAttachment) {
    Rig r = rig(m_scene.get());
    Entity* gone = child(m_scene.get(), r.root, "gone");
    auto* skeleton = r.root->addComponent<Skeleton>();
    EXPECT_EQ(skeleton->getEntities().size(), 3u);
    m_scene->removeEntity(gone);
    skeleton->onDetachToEntity(r.root);
    skeleton->onAttachToEntity(r.root);
    EXPECT_EQ(skeleton->getEntities().size(), 2u) << "no pointer to the removed entity is kept";
}

TEST_F(MeshTest, ClonedJointIsNamedAfterItsBoundEntityAndUnbound) {
    Rig r = rig(m_scene.get(), "Bone");
    Entity* bone = child(m_scene.get(), r.root, "Bone");
    r.root->addComponent<Skeleton>();
    ASSERT_EQ(r.joint->getBindingEntity(), bone);
    bone->setName("Renamed");
    std::unique_ptr<Joint> copy(r.joint->clone());
    EXPECT_EQ(copy->m_name, VRC::Name("Renamed"));
    EXPECT_EQ(copy->getBindingEntity(), nullptr);
    std::unique_ptr<Joint> unbound(Joint("Own").clone());
    EXPECT_EQ(unbound->m_name, VRC::Name("Own"));
}

}  // namespace
