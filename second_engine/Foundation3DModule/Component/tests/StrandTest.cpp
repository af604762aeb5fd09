// Strands without GL: collection of transforms, the sampled band, its
// normals and widths, the sample count rule and removed transforms.
#include <gtest/gtest.h>

#include "render_core/core/RenderPipeline.h"
#include "second_engine/Foundation3DModule/Component/Strand.h"
#include "second_engine/Foundation3DModule/Component/tests/ComponentTestSupport.h"
#include "second_engine/ForwardRenderSystem.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/Scene.h"

using namespace QuorEngine;

namespace {

class StrandTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scene = Scene::create({"StrandSystem", "ForwardRenderSystem"}, 0);
        m_system = m_scene->getSystem<StrandSystem>();
        ASSERT_TRUE(m_system);
    }

    // A strand on a chain of entities at the given positions (each the child
    // of the previous, positions given in world space along a line).
    Strand* strand(const std::vector<VRC::Vec3>& world) {
        Entity* root = nullptr;
        Transform* parent = nullptr;
        VRC::Vec3 previous;
        for (const VRC::Vec3& p : world) {
            Entity* e = m_scene->createEntity();
            m_entities.push_back(e);
            e->getTransform().setPosition(p - previous);
            if (parent) parent->addTransform(&e->getTransform());
            if (!root) root = e;
            parent = &e->getTransform();
            previous = p;
        }
        return root->addComponent<Strand>();
    }

    VRC::SharePtr<Scene> m_scene;
    StrandSystem* m_system = nullptr;
    std::vector<Entity*> m_entities;
};

TEST_F(StrandTest, OneTransformGivesNoGeometry) {
    Strand* s = strand({VRC::Vec3(0, 0, 0)});
    m_system->onUpdate(0, 0.016);
    EXPECT_EQ(s->transformCount(), 1u);
    s->getRenderer()->computeGeometry(VRC::Vec3(0, 0, 1), 1.0f);
    EXPECT_EQ(s->getRenderer()->vertexCount(), 0u);
}

TEST_F(StrandTest, TwoTransformsGiveFourVerticesWithTheBandsUv) {
    Strand* s = strand({VRC::Vec3(0, 0, 0), VRC::Vec3(0, 2, 0)});
    m_system->onUpdate(0, 0.016);
    StrandRenderer* r = s->getRenderer();
    r->computeGeometry(VRC::Vec3(0, 0, 1), 1.0f);
    ASSERT_EQ(r->vertexCount(), 4u);
    const StrandRenderer::StrandVertex* v = r->vertices();
    // Along +y with the axis +z: side = y x z * 0.5 = (0.5, 0, 0).
    struct Expect {
        float x, y, u, v;
    };
    const Expect expected[4] = {{-0.5f, 0, 1, 1}, {0.5f, 0, 0, 1}, {-0.5f, 2, 1, 0}, {0.5f, 2, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].position.x, expected[i].x, 1e-5f);
        EXPECT_NEAR(v[i].position.y, expected[i].y, 1e-5f);
        EXPECT_EQ(v[i].uv.x, expected[i].u);
        EXPECT_EQ(v[i].uv.y, expected[i].v);
        // across +x, along +y: the normal is +z; bitangent = normal x tangent.
        EXPECT_NEAR(v[i].normal.z, 1.0f, 1e-5f);
        EXPECT_NEAR(v[i].tangent.y, 1.0f, 1e-5f);
        EXPECT_NEAR(v[i].bitangent.x, -1.0f, 1e-5f);
    }
}

TEST_F(StrandTest, OddSampleCountLeavesTheLastPairWithoutNormal) {
    Strand* s = strand({VRC::Vec3(0, 0, 0), VRC::Vec3(0, 1, 0), VRC::Vec3(0, 2, 0)});
    m_system->onUpdate(0, 0.016);
    StrandRenderer* r = s->getRenderer();
    r->computeGeometry(VRC::Vec3(0, 0, 1), 1.0f);
    ASSERT_EQ(r->sampleCount(), 3u);
    const StrandRenderer::StrandVertex* v = r->vertices();
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i].normal.length(), 1.0f, 1e-5f) << i;
    for (int i = 4; i < 6; ++i) {
        EXPECT_EQ(v[i].normal.length(), 0.0f) << i;
        EXPECT_EQ(v[i].bitangent.length(), 0.0f) << i;
    }
}

TEST_F(StrandTest, ASegmentAlongTheCameraAxisHasZeroWidth) {
    Strand* s = strand({VRC::Vec3(0, 0, 0), VRC::Vec3(0, 0, -3)});
    m_system->onUpdate(0, 0.016);
    StrandRenderer* r = s->getRenderer();
    r->computeGeometry(VRC::Vec3(0, 0, 1), 2.0f);
    ASSERT_EQ(r->vertexCount(), 4u);
    for (int i = 0; i < 4; i += 2)
        EXPECT_EQ((r->vertices()[i].position - r->vertices()[i + 1].position).length(), 0.0f) << i;
}

TEST_F(StrandTest, SmallSamplingFactorStillGivesTwoSamples) {
    Strand* s = strand({VRC::Vec3(0, 0, 0), VRC::Vec3(0, 1, 0), VRC::Vec3(0, 2, 0)});
    m_system->onUpdate(0, 0.016);
    StrandRenderer* r = s->getRenderer();
    ASSERT_TRUE(r->setSamplingFactor(0.3f));
    r->computeGeometry(VRC::Vec3(0, 0, 1), 1.0f);
    EXPECT_EQ(r->sampleCount(), 2u);
    EXPECT_EQ(r->vertexCount(), 4u);
    EXPECT_NEAR(r->vertices()[2].position.y, 2.0f, 1e-5f);
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(r->setSamplingFactor(bad));
    EXPECT_EQ(r->getSamplingFactor(), 0.3f);
}

TEST_F(StrandTest, NormalsAccumulateAcrossComputations) {
    // A bent band: the second computation adds to the first, then normalises;
    // on a planar band the result stays the unit normal.
    Strand* s = strand({VRC::Vec3(0, 0, 0), VRC::Vec3(1, 1, 0), VRC::Vec3(2, 1, 0), VRC::Vec3(3, 3, 0)});
    m_system->onUpdate(0, 0.016);
    StrandRenderer* r = s->getRenderer();
    r->computeGeometry(VRC::Vec3(0, 0, 1), 1.0f);
    const VRC::Vec3 first = r->vertices()[0].normal;
    r->computeGeometry(VRC::Vec3(0, 0, 1), 1.0f);
    EXPECT_NEAR((r->vertices()[0].normal - first).length(), 0.0f, 1e-5f);
}

TEST_F(StrandTest, FollowsMovesAndDropsRemovedTransforms) {
    Strand* s = strand({VRC::Vec3(0, 0, 0), VRC::Vec3(0, 1, 0), VRC::Vec3(0, 2, 0)});
    m_system->onUpdate(0, 0.016);
    EXPECT_EQ(s->getRenderer()->getSpline().getNumPoints(), 3u);
    m_entities[0]->getTransform().setPosition(VRC::Vec3(1, 0, 0));
    m_system->onUpdate(0, 0.016);
    EXPECT_NEAR(s->getBoundingBox().getMin().x, 1.0f, 1e-5f);
    EXPECT_NEAR(s->getRenderer()->getSpline().getPoint(2).x, 1.0f, 1e-5f);
    m_scene->removeEntity(m_entities[2]);
    m_system->onUpdate(0, 0.016);
    EXPECT_EQ(s->transformCount(), 2u);
    EXPECT_EQ(s->getRenderer()->getSpline().getNumPoints(), 2u);
    EXPECT_NEAR(s->getBoundingBox().getMax().y, 1.0f, 1e-5f);
}

TEST_F(StrandTest, QueuedOnlyWithAMaterial) {
    Strand* s = strand({VRC::Vec3(0, 0, 0), VRC::Vec3(0, 1, 0)});
    m_system->onUpdate(0, 0.016);
    RenderContext context;
    m_system->onRender(0, context);
    auto* forward = m_scene->getSystem<ForwardRenderSystem>();
    EXPECT_EQ(forward->pendingCommands(0), 0u);
    se3d_test::giveMaterial(s->getEntity(), {se3d_test::makePass(2000), se3d_test::makePass(3000)});
    m_system->onRender(0, context);
    EXPECT_EQ(forward->pendingCommands(0), 2u);
    m_scene->removeEntity(s->getEntity());
    EXPECT_EQ(m_system->strandCount(), 0u);
}

}  // namespace
