// Chains, trails and ribbon trails without GL: the ring rules, following a
// position, ageing, the generated strip, refused package values and the
// sort keys of queued draws.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render_core/core/RenderPipeline.h"
#include "second_engine/Foundation3DModule/Component/Chain.h"
#include "second_engine/Foundation3DModule/Component/RibbonTrail.h"
#include "second_engine/Foundation3DModule/Component/tests/ComponentTestSupport.h"
#include "second_engine/ForwardRenderSystem.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/RenderContext.h"
#include "second_engine/Scene.h"

using namespace QuorEngine;

namespace {

Chain::Element at(float x, float width = 2.0f, float tex = 0.0f) {
    return Chain::Element{VRC::Vec3(x, 0, 0), width, tex, VRC::Vec4(1, 1, 1, 1)};
}

TEST(ChainRing, CountsAndOrderFollowTheRing) {
    struct Case {
        const char* name;
        size_t max;
        int adds;
        int removes;
        size_t count;
        float newest, oldest;
    };
    const Case cases[] = {
        {"empty", 4, 0, 0, 0, 0, 0},
        {"one", 4, 1, 0, 1, 0, 0},
        {"M + 1 keeps M and drops the oldest", 4, 5, 0, 4, 4, 1},
        {"wraps twice", 3, 8, 0, 3, 7, 5},
        {"remove drops the tail", 4, 3, 1, 2, 2, 1},
        {"removing the last empties", 4, 1, 1, 0, 0, 0},
        {"remove on empty", 4, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain(c.max, 2);
        for (int i = 0; i < c.adds; ++i) chain.addChainElement(1, at(static_cast<float>(i)));
        for (int i = 0; i < c.removes; ++i) chain.removeChainElement(1);
        ASSERT_EQ(chain.getNumChainElements(1), c.count);
        EXPECT_EQ(chain.getNumChainElements(0), 0u);
        if (c.count == 0) {
            EXPECT_EQ(chain.getSegment(1).head, Chain::SEGMENT_EMPTY);
            continue;
        }
        EXPECT_EQ(chain.getChainElement(1, 0).position.x, c.newest);
        EXPECT_EQ(chain.getChainElement(1, c.count - 1).position.x, c.oldest);
        EXPECT_EQ(chain.getSegment(1).start, c.max);
    }
}

TEST(ChainRing, StraightThreeElementChainGivesTheCpuVerticesAndIndices) {
    Chain chain(4, 1);
    chain.setStartTexCoord(0, VRC::Vec2(0, 0));
    chain.setEndTexCoord(0, VRC::Vec2(1, 1));
    chain.addChainElement(0, at(0, 2, 0.0f));
    chain.addChainElement(0, at(1, 2, 0.5f));
    chain.addChainElement(0, at(2, 2, 1.0f));  // head at ring index 1, tail at 3
    chain.generate(VRC::Vec3(1, 0, 10));
    const auto& v = chain.getVertices();
    const auto& idx = chain.getIndices();
    ASSERT_EQ(v.size(), 8u);
    ASSERT_EQ(idx.size(), 24u);
    // The tangent runs from the head (x = 2) to the tail (x = 0): -x; towards
    // the eye is +z, so the offset -x cross +z = +y, times half the width.
    struct Expect {
        size_t vertex;
        float x, y, u, v;
    };
    const Expect expected[] = {
        {0, 0, 0, 0, 0},     // unused slot 0 stays blank
        {2, 2, -1, 0, 1},    // head, minus side
        {3, 2, 1, 1, 1},     // head, plus side
        {4, 1, -1, 0, 0.5f}, // middle
        {5, 1, 1, 1, 0.5f},
        {6, 0, -1, 0, 0},    // tail
        {7, 0, 1, 1, 0},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.vertex);
        EXPECT_NEAR(v[e.vertex].position.x, e.x, 1e-6f);
        EXPECT_NEAR(v[e.vertex].position.y, e.y, 1e-6f);
        EXPECT_NEAR(v[e.vertex].uv.x, e.u, 1e-6f);
        EXPECT_NEAR(v[e.vertex].uv.y, e.v, 1e-6f);
    }
    const uint16_t expectedIndices[12] = {2, 3, 4, 3, 5, 4, 4, 5, 6, 5, 7, 6};
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(idx[i], expectedIndices[i]) << i;
    for (size_t i = 12; i < 24; ++i) EXPECT_EQ(idx[i], 0) << i;
    EXPECT_FALSE(chain.isVertexDirty());
    EXPECT_FALSE(chain.isIndexDirty());
    // Moving an element rebuilds vertices only.
    chain.updateChainElement(0, 0, at(3, 2, 1.0f));
    EXPECT_TRUE(chain.isVertexDirty());
    EXPECT_FALSE(chain.isIndexDirty());
}

TEST(ChainRing, ZeroCountsAreRefusedAndTheRingKeepsWorking) {
    Chain chain(3, 1);
    EXPECT_FALSE(chain.setMaxChainElements(0));
    EXPECT_FALSE(chain.setNumberOfChains(0));
    EXPECT_EQ(chain.getMaxChainElements(), 3u);
    EXPECT_EQ(chain.getNumberOfChains(), 1u);
    for (int i = 0; i < 5; ++i) chain.addChainElement(0, at(static_cast<float>(i)));
    EXPECT_EQ(chain.getNumChainElements(0), 3u);
    chain.generate(VRC::Vec3(0, 0, 10));
    EXPECT_EQ(chain.getVertices().size(), 6u);
}

class TrailFollow : public ::testing::Test {
protected:
    // 20 elements over 100 units: an element length of 5.
    Trail trail{20, 1};
    void SetUp() override { trail.trackTrail(0); }
};

TEST_F(TrailFollow, EmptyChainHasNoElementsAndAResetTrailTwo) {
    Trail fresh(20, 1);
    EXPECT_EQ(fresh.getNumChainElements(0), 0u);
    EXPECT_EQ(trail.getNumChainElements(0), 2u);
    EXPECT_FLOAT_EQ(trail.getElementLength(), 5.0f);
}

TEST_F(TrailFollow, AJumpOfFiveLengthsLaysElementsOneLengthApartInOneCall) {
    trail.setTrailPosition(0, VRC::Vec3(25, 0, 0));
    trail.updateTrail(0);
    ASSERT_EQ(trail.getNumChainElements(0), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const VRC::Vec3 p = trail.getChainElement(0, i).position;
        EXPECT_NEAR(p.x, 25.0f - 5.0f * static_cast<float>(i), 1e-4f);
        EXPECT_EQ(p.y, 0.0f);
    }
}

TEST_F(TrailFollow, ASmallMoveOnlyMovesTheHead) {
    trail.setTrailPosition(0, VRC::Vec3(3, 0, 0));
    trail.updateTrail(0);
    EXPECT_EQ(trail.getNumChainElements(0), 2u);
    EXPECT_EQ(trail.getChainElement(0, 0).position.x, 3.0f);
}

TEST_F(TrailFollow, AFullRingShortensItsTailAsTheHeadAdvances) {
    Trail small(4, 1);
    ASSERT_TRUE(small.setTrailLength(4.0f));  // element length 1
    small.trackTrail(0);
    small.setTrailPosition(0, VRC::Vec3(10, 0, 0));
    small.updateTrail(0);
    ASSERT_EQ(small.getNumChainElements(0), 4u);
    const float before = small.getChainElement(0, 3).position.x;
    small.setTrailPosition(0, VRC::Vec3(10.5f, 0, 0));
    small.updateTrail(0);
    EXPECT_NEAR(small.getChainElement(0, 3).position.x, before + 0.5f, 1e-4f);
}

TEST_F(TrailFollow, DeltaColourFadesAlphaToZeroInOneSecondAndHoldsIt) {
    trail.setTrailPosition(0, VRC::Vec3(12, 0, 0));
    trail.updateTrail(0);
    const size_t n = trail.getNumChainElements(0);
    trail.adjustTrail(0, 0.5f);
    for (size_t i = 0; i < n; ++i) EXPECT_NEAR(trail.getChainElement(0, i).colour.w, 0.5f, 1e-6f);
    trail.adjustTrail(0, 0.5f);
    trail.adjustTrail(0, 0.5f);
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const Chain::Element& e = trail.getChainElement(0, i);
        EXPECT_EQ(e.colour.w, 0.0f);
        EXPECT_EQ(e.colour.x, 1.0f);
        EXPECT_EQ(e.width, 10.0f);
        EXPECT_NEAR(e.texCoord, 1.0f - static_cast<float>(i + 1) / static_cast<float>(n), 1e-6f);
    }
    EXPECT_NEAR(trail.getChainElement(0, 0).texCoord, 1.0f - 1.0f / static_cast<float>(n), 1e-6f);
    EXPECT_EQ(trail.getChainElement(0, n - 1).texCoord, 0.0f);
}

TEST_F(TrailFollow, RefusedLengthsAndCountsLeaveAWorkingTrail) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {0.0f, -3.0f, nan}) EXPECT_FALSE(trail.setTrailLength(bad));
    EXPECT_FALSE(trail.setMaxChainElements(0));
    EXPECT_FALSE(trail.setNumberOfChains(0));
    EXPECT_EQ(trail.getTrailLength(), 100.0f);
    EXPECT_EQ(trail.getMaxChainElements(), 20u);
    trail.setTrailPosition(0, VRC::Vec3(25, 0, 0));
    trail.update(0.1f);
    EXPECT_EQ(trail.getNumChainElements(0), 6u);
}

TEST_F(TrailFollow, ExtremeLengthsAndJumpsReturnWithinARingOfWork) {
    // A tiny element length and a far or non-finite jump must neither hang
    // nor leave the ring.
    ASSERT_TRUE(trail.setTrailLength(1e-30f));
    const float inf = std::numeric_limits<float>::infinity();
    for (VRC::Vec3 p : {VRC::Vec3(1e6f, 0, 0), VRC::Vec3(inf, 0, 0), VRC::Vec3(0, 0, 0)}) {
        trail.setTrailPosition(0, p);
        trail.update(0.016f);
        EXPECT_LE(trail.getNumChainElements(0), 20u);
    }
    ASSERT_TRUE(trail.setTrailLength(1e6f));
    trail.resetTrail(0);
    trail.setTrailPosition(0, VRC::Vec3(1e30f, 0, 0));
    trail.update(0.016f);
    EXPECT_LE(trail.getNumChainElements(0), 20u);
}

TEST_F(TrailFollow, UntrackResetsOnceAndForgetsTheChain) {
    trail.setTrailPosition(0, VRC::Vec3(25, 0, 0));
    trail.updateTrail(0);
    trail.unTrackTrail(0);
    EXPECT_TRUE(trail.getTrackedChains().empty());
    EXPECT_EQ(trail.getNumChainElements(0), 2u);
    EXPECT_EQ(trail.getChainElement(0, 0).position.x, 25.0f);
    trail.unTrackTrail(0);  // not tracked: nothing
    EXPECT_EQ(trail.getNumChainElements(0), 2u);
}

// Records the order in which the forward render system draws.
class OrderRenderer : public Renderer {
public:
    OrderRenderer(std::vector<int>* log, int id) : m_log(log), m_id(id) {}
    Renderer* clone() override { return nullptr; }
    void render(const RenderContext&, Pass*) override { m_log->push_back(m_id); }
    std::vector<int>* m_log;
    int m_id;
};

TEST(RibbonTrailKeys, TransparentByMinusSquaredDistanceOpaqueBySourcePassAddress) {
    VRC::SharePtr<Scene> scene(Scene::create({"RibbonTrailSystem", "ForwardRenderSystem"}, 0));
    auto* forward = scene->getSystem<ForwardRenderSystem>();
    ASSERT_TRUE(forward);
    se3d_test::RecordingEngine engine;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt("view"));
    RenderContext context;
    context.renderEngine = &engine;
    context.pipeline = pipeline.get();
    std::vector<int> order;
    OrderRenderer nearR(&order, 1), farR(&order, 2);
    const VRC::BoundingBox nearBox(VRC::Vec3(0, 0, -2), VRC::Vec3(0, 0, -1));
    const VRC::BoundingBox farBox(VRC::Vec3(0, 0, -9), VRC::Vec3(0, 0, -8));
    VRC::SharePtr<VRC::Material> transparent(new VRC::Material());
    VRC::SharePtr<VRC::Technique> technique(new VRC::Technique());
    technique->addRenderState(se3d_test::makePass(3000).get());
    transparent->addTechnique(technique.get());
    queueMaterialPasses(forward, 0, &nearR, transparent.get(), VRC::Vec3(), nearBox);
    queueMaterialPasses(forward, 0, &farR, transparent.get(), VRC::Vec3(), farBox);
    forward->onRender(0, context);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));

    auto a = se3d_test::makePass(2000);
    auto b = se3d_test::makePass(2000);
    b->m_sourcePass = a.get();  // a copy of a shares its key
    EXPECT_EQ(sourcePassKey(a.get()), static_cast<float>(reinterpret_cast<uintptr_t>(a.get())));
    EXPECT_EQ(sourcePassKey(b.get()), sourcePassKey(a.get()));
}

TEST(RibbonTrailComponent, FollowsItsEntityAndClonesItsSettings) {
    VRC::SharePtr<Scene> scene(Scene::create({"RibbonTrailSystem", "ForwardRenderSystem"}, 0));
    auto* system = scene->getSystem<RibbonTrailSystem>();
    ASSERT_TRUE(system);
    Entity* e = scene->createEntity();
    auto* ribbon = e->addComponent<RibbonTrail>();
    ASSERT_TRUE(ribbon);
    EXPECT_EQ(system->trailCount(), 1u);
    EXPECT_EQ(ribbon->getTrail().getNumChainElements(0), 2u);
    EXPECT_FALSE(ribbon->setRibbonTrailSegments(0));
    EXPECT_FALSE(ribbon->setRibbonTrailLength(-1.0f));
    ribbon->setRibbonTrailWidth(3.0f);
    ribbon->setRibbonTrailColor(VRC::Vec4(1, 0, 0, 1));
    ASSERT_TRUE(ribbon->setRibbonTrailSegments(10));
    e->getTransform().setPosition(VRC::Vec3(50, 0, 0));
    system->onUpdate(0, 0.0);
    // 10 elements over 100 units: lays elements every 10 units from the origin.
    EXPECT_EQ(ribbon->getTrail().getNumChainElements(0), 6u);
    EXPECT_NEAR(ribbon->getBoundingBox().getMax().x, 50.0f, 1e-4f);
    EXPECT_NEAR(ribbon->getBoundingBox().getMin().x, 0.0f, 1e-4f);
    EXPECT_EQ(ribbon->getTrail().getChainElement(0, 0).width, 3.0f);

    VRC::SharePtr<Component> copy(ribbon->clone());
    auto* clone = static_cast<RibbonTrail*>(copy.get());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->getRibbonTrailWidth(), 3.0f);
    EXPECT_EQ(clone->getRibbonTrailSegments(), 10u);
    EXPECT_EQ(clone->getRibbonTrailColor().x, 1.0f);
    EXPECT_EQ(clone->getTrail().getNumChainElements(0), 0u);
    QuorRegistry::destroy(copy.get());

    e->removeComponent(RibbonTrail::classTypeStatic());
    EXPECT_EQ(system->trailCount(), 0u);
}

}  // namespace
