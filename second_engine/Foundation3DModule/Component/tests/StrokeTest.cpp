// Stroke meshes and position filters, and the 3D brush component, without GL.
#include <gtest/gtest.h>

#include <limits>

#include "second_engine/Foundation3DModule/Component/Brush.h"
#include "second_engine/Foundation3DModule/Component/GrowingChain.h"
#include "second_engine/Foundation3DModule/Component/PositionFilter.h"
#include "second_engine/Entity.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/Scene.h"

using namespace QuorEngine;

namespace {

constexpr float kLargest = std::numeric_limits<float>::max();

GrowingChain::Element point(float x, float y = 0.0f, float width = 1.0f) {
    return GrowingChain::Element{VRC::Vec3(x, y, 0), width, VRC::Vec4(1, 0, 0, 1)};
}

// Every index of the stroke reaches a written vertex.
void expectIndicesInside(const GrowingChain& chain) {
    for (uint16_t i : chain.getIndices()) EXPECT_LT(i, chain.getVertices().size());
}

TEST(PositionFilters, GroupRejectsAtItsFirstRejectionAndAveragesOverAWindowOfFive) {
    AveragePositionFilter average(5);
    const float expected[] = {1, 1.5f, 2, 2.5f, 3, 4, 5};  // running means, then of the last five
    for (int i = 1; i <= 7; ++i) EXPECT_FLOAT_EQ(average.filtered(VRC::Vec3(float(i), 0, 0)).x, expected[i - 1]) << i;

    PositionFilterGroup group;
    group.addFilter(std::make_unique<DistancePositionFilter>(1.0f));
    group.addFilter(std::make_unique<AveragePositionFilter>(5));
    EXPECT_EQ(group.filtered(VRC::Vec3(0, 0, 0)).x, 0.0f);
    EXPECT_TRUE(PositionFilter::isRejected(group.filtered(VRC::Vec3(0.5f, 0, 0))));
    EXPECT_EQ(PositionFilter::rejection().x, kLargest);
    // The average saw only the accepted, unfiltered points: (0 + 4) / 2.
    EXPECT_FLOAT_EQ(group.filtered(VRC::Vec3(4, 0, 0)).x, 2.0f);
    group.reset();
    EXPECT_FLOAT_EQ(group.filtered(VRC::Vec3(4.2f, 0, 0)).x, 4.2f);
}

TEST(GrowingStroke, TwoPointBillboardGivesOneQuadWithTheBodyTexture) {
    GrowingChain chain;
    chain.setBodyStartTexCoord(VRC::Vec2(0, 0.25f));
    chain.setBodyEndTexCoord(VRC::Vec2(1, 0.75f));
    chain.pushElement(point(0));
    chain.pushElement(point(2));
    chain.generate(VRC::Vec3(1, 0, 10), VRC::Quat());
    const auto& v = chain.getVertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(chain.getIndices(), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
    EXPECT_FLOAT_EQ(v[0].uv.y, 0.25f);
    EXPECT_FLOAT_EQ(v[2].uv.y, 0.75f);
    EXPECT_EQ(v[0].uv.x, 0.0f);
    EXPECT_EQ(v[1].uv.x, 1.0f);
    EXPECT_NEAR((v[1].position - v[0].position).length(), 1.0f, 1e-5f);
    EXPECT_EQ(v[0].colour.x, 1.0f);
}

TEST(GrowingStroke, AHeaderLiesItsLengthBeforeTheFirstPoint) {
    GrowingChain chain;
    chain.setHeader(GrowingChain::EndElement{2.0f, 1.0f, VRC::Vec4(0, 1, 0, 1)});
    chain.pushElement(point(0));
    chain.pushElement(point(3));
    chain.generate(VRC::Vec3(0, 0, 10), VRC::Quat());
    const auto& v = chain.getVertices();
    ASSERT_EQ(v.size(), 6u);
    const VRC::Vec3 middle = (v[0].position + v[1].position) * 0.5f;
    EXPECT_NEAR(middle.x, -2.0f, 1e-5f);
    EXPECT_EQ(v[0].uv.y, 0.0f);
    EXPECT_EQ(v[0].colour.y, 1.0f);
    EXPECT_EQ(chain.getIndices().size(), 12u);
    expectIndicesInside(chain);
}

TEST(GrowingStroke, FarFromTheCameraABillboardWidens) {
    EXPECT_FLOAT_EQ(calculateWidthForDistance(1.0f, VRC::Vec3(0, 0, 360), VRC::Vec3()), 2.0f);
    EXPECT_FLOAT_EQ(calculateWidthForDistance(1.0f, VRC::Vec3(0, 0, 90), VRC::Vec3()), 1.0f);
    EXPECT_FLOAT_EQ(calculateWidthForDistance(1.0f, VRC::Vec3(kLargest, 0, 0), VRC::Vec3()), 1.0f);
    GrowingChain chain;
    chain.pushElement(point(0));
    chain.pushElement(point(1));
    chain.generate(VRC::Vec3(0, 0, 360), VRC::Quat());
    EXPECT_NEAR((chain.getVertices()[1].position - chain.getVertices()[0].position).length(), 2.0f, 1e-3f);
}

TEST(GrowingStroke, RibbonAlongTheViewFallsBackToTheLastSideOrTheView) {
    // The camera looks down -z; a segment along z has no cross product.
    GrowingRibbon first;
    first.pushElement(GrowingChain::Element{VRC::Vec3(0, 0, 0), 1.0f, VRC::Vec4(1, 1, 1, 1)});
    first.pushElement(GrowingChain::Element{VRC::Vec3(0, 0, -1), 1.0f, VRC::Vec4(1, 1, 1, 1)});
    first.generate(VRC::Vec3(), VRC::Quat());
    EXPECT_NEAR(first.getLastSide().z, -1.0f, 1e-5f) << "the view direction at first";

    GrowingRibbon ribbon;
    ribbon.pushElement(point(0));
    ribbon.pushElement(point(1));
    ribbon.generate(VRC::Vec3(), VRC::Quat());
    const VRC::Vec3 side = ribbon.getLastSide();
    EXPECT_NEAR(std::fabs(side.y), 1.0f, 1e-5f);
    ribbon.pushElement(GrowingChain::Element{VRC::Vec3(1, 0, -1), 1.0f, VRC::Vec4(1, 1, 1, 1)});
    ribbon.generate(VRC::Vec3(), VRC::Quat());
    EXPECT_NEAR(ribbon.getLastSide().y, side.y, 1e-5f) << "the last side vector";
    expectIndicesInside(ribbon);
    EXPECT_EQ(ribbon.getEmittedCount(), 2u);
}

TEST(GrowingStroke, RibbonWritesInsideItsArraysWithAndWithoutCaps) {
    for (bool caps : {false, true}) {
        SCOPED_TRACE(caps);
        GrowingRibbon ribbon;
        if (caps) {
            ribbon.setHeader(GrowingChain::EndElement{0.5f, 1.0f, VRC::Vec4()});
            ribbon.setTail(GrowingChain::EndElement{0.5f, 1.0f, VRC::Vec4()});
        }
        for (int i = 0; i < 6; ++i) {
            ribbon.pushElement(point(float(i), float(i % 2)));
            ribbon.generate(VRC::Vec3(), VRC::Quat());
            expectIndicesInside(ribbon);
        }
        ribbon.popElement();
        ribbon.popElement();
        ribbon.generate(VRC::Vec3(), VRC::Quat());
        expectIndicesInside(ribbon);
        // A segment's v advances by (end - start) every 4096 units.
        EXPECT_GT(ribbon.getVertices()[caps ? 4 : 2].uv.y, 0.0f);
    }
}

TEST(GrowingStroke, OnePointDrawsOnlyAfterFinishAsASquare) {
    for (bool ribbon : {false, true}) {
        SCOPED_TRACE(ribbon);
        std::unique_ptr<GrowingChain> chain(ribbon ? new GrowingRibbon() : new GrowingChain());
        chain->pushElement(GrowingChain::Element{VRC::Vec3(1, 1, 0), 0.5f, VRC::Vec4(0, 0, 1, 1)});
        chain->generate(VRC::Vec3(1, 1, 10), VRC::Quat());
        EXPECT_TRUE(chain->getVertices().empty());
        chain->finish();
        chain->generate(VRC::Vec3(1, 1, 10), VRC::Quat());
        const auto& v = chain->getVertices();
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(chain->getIndices(), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
        const VRC::Vec2 uv[4] = {VRC::Vec2(0, 0), VRC::Vec2(1, 0), VRC::Vec2(0, 1), VRC::Vec2(1, 1)};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR((v[i].position - VRC::Vec3(1, 1, 0)).length(), 0.25f, 1e-5f) << i;
            EXPECT_EQ(v[i].uv.x, uv[i].x);
            EXPECT_EQ(v[i].uv.y, uv[i].y);
            EXPECT_EQ(v[i].colour.z, 1.0f);
        }
    }
}

TEST(GrowingStroke, TheVertexLimitRefusesFurtherPoints) {
    for (bool ribbon : {false, true}) {
        SCOPED_TRACE(ribbon);
        std::unique_ptr<GrowingChain> chain(ribbon ? new GrowingRibbon() : new GrowingChain());
        size_t accepted = 0;
        for (int i = 0; i < 40000; ++i) accepted += chain->pushElement(point(float(i) * 0.01f));
        EXPECT_LT(accepted, 32768u);
        EXPECT_GE(accepted, 32766u);
        chain->generate(VRC::Vec3(0, 0, 10), VRC::Quat());
        EXPECT_LT(chain->getVertices().size(), GrowingChain::MAX_VERTICES);
        expectIndicesInside(*chain);
    }
}

TEST(GrowingStroke, ClearResetsTheLengthsAndListenersHearChanges) {
    struct Counter : DataUpdateListener {
        int calls = 0;
        void onDataChanged() override { ++calls; }
    } counter;
    GrowingChain chain;
    chain.addDataChangedListener(&counter);
    EXPECT_EQ(counter.calls, 1);
    chain.pushElement(point(0));
    chain.pushElement(point(3));
    EXPECT_FLOAT_EQ(chain.getTotalLength(), 3.0f);
    chain.generate(VRC::Vec3(0, 0, 10), VRC::Quat());
    EXPECT_EQ(counter.calls, 3);  // vertices, then indices
    chain.clear();
    EXPECT_EQ(chain.getTotalLength(), 0.0f);
    EXPECT_FALSE(chain.isFinished());
    chain.removeDataChangedListener(&counter);
    EXPECT_EQ(counter.calls, 4);
}

class BrushTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scene = Scene::create({"Brush3DSystem", "ForwardRenderSystem"}, 0);
        m_entity = m_scene->createEntity();
        m_brush = m_entity->addComponent<Brush3D>();
        ASSERT_TRUE(m_brush);
    }
    VRC::SharePtr<Scene> m_scene;
    Entity* m_entity = nullptr;
    Brush3D* m_brush = nullptr;
};

TEST_F(BrushTest, BeforeABrushIsMadeEveryOperationDoesNothing) {
    m_brush->setColor(VRC::Vec4(1, 1, 1, 1));
    m_brush->setBrush3DRadius(3.0f);
    m_brush->setStrokeHeadLength(1.0f);
    m_brush->begin();
    m_entity->getTransform().setPosition(VRC::Vec3(1, 0, 0));
    m_brush->finish();
    m_brush->clear();
    EXPECT_EQ(m_brush->getRenderObject(), nullptr);
    EXPECT_FALSE(m_brush->createBrushWithType(static_cast<Brush::MeshType>(7)));
    EXPECT_EQ(m_brush->getBrush(), nullptr);
    EXPECT_TRUE(needsUpdateWithCameraPosition(Brush::BILLBOARD));
    EXPECT_FALSE(needsUpdateWithCameraPosition(Brush::RIBBON));
}

TEST_F(BrushTest, SmallMovesAreFilteredOutAndCapsKeepTheirColour) {
    ASSERT_TRUE(m_brush->createBrushWithType(Brush::BILLBOARD));
    m_brush->setColor(VRC::Vec4(1, 0, 0, 1));
    m_brush->setStrokeHeadLength(0.5f);
    m_brush->setColor(VRC::Vec4(0, 1, 0, 1));
    GrowingChain* chain = m_brush->getBrush()->getChain();
    EXPECT_EQ(chain->getHeader().colour.x, 1.0f) << "set before the colour changed";
    m_brush->begin();
    EXPECT_EQ(chain->getElementsCount(), 1u);
    m_entity->getTransform().setPosition(VRC::Vec3(0.004f, 0, 0));
    EXPECT_EQ(chain->getElementsCount(), 1u);
    m_entity->getTransform().setPosition(VRC::Vec3(0.006f, 0, 0));
    ASSERT_EQ(chain->getElementsCount(), 2u);
    EXPECT_FLOAT_EQ(chain->getElement(1)->position.x, 0.003f) << "the mean of the accepted points";
    EXPECT_EQ(chain->getElement(1)->colour.y, 1.0f);
    EXPECT_NEAR(m_brush->getBoundingBox().getMax().x, 0.003f, 1e-6f);
    EXPECT_EQ(m_brush->getRenderObject(), nullptr) << "nothing generated yet";
    m_brush->getBrush()->generate(VRC::Vec3(0, 0, 10), VRC::Quat());
    VRC::RenderObject* object = m_brush->getRenderObject();
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(m_brush->isDirty());
    EXPECT_EQ(object->getBeginMode(), VRC::BM_TRIANGLES);
    EXPECT_TRUE(object->hasIndices());
    const VRC::BufferDescription* colour = object->getBufferLayoutDescription().find("attColor");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->m_offset, 20);
    EXPECT_EQ(object->getBufferLayoutDescription().m_stride, 36);
    m_brush->clear();
    m_brush->getBrush()->generate(VRC::Vec3(0, 0, 10), VRC::Quat());
    EXPECT_EQ(m_brush->getRenderObject(), nullptr) << "a cleared stroke draws nothing";
}

TEST_F(BrushTest, ACloneHasTheSettingsAndAnEmptyStroke) {
    ASSERT_TRUE(m_brush->createBrushWithType(Brush::RIBBON));
    m_brush->setColor(VRC::Vec4(0, 0, 1, 1));
    m_brush->setBrush3DRadius(0.2f);
    m_brush->setStrokeTailLength(0.3f);
    m_brush->setStrokeBodyTexEndRatio(0.8f);
    m_brush->begin();
    m_entity->getTransform().setPosition(VRC::Vec3(1, 0, 0));
    EXPECT_EQ(m_brush->getBrush()->getChain()->getElementsCount(), 2u);
    VRC::SharePtr<Component> copy(m_brush->clone());
    auto* clone = Brush3D::cast(copy.get());
    ASSERT_TRUE(clone && clone->getBrush());
    EXPECT_EQ(clone->getBrush()->getMeshType(), Brush::RIBBON);
    EXPECT_EQ(clone->getBrush3DRadius(), 0.2f);
    EXPECT_EQ(clone->getColor().z, 1.0f);
    EXPECT_EQ(clone->getBrush()->getStrokeTailLength(), 0.3f);
    EXPECT_EQ(clone->getBrush()->getStrokeBodyTexEndRatio(), 0.8f);
    EXPECT_EQ(clone->getBrush()->getChain()->getElementsCount(), 0u);
    QuorRegistry::destroy(copy.get());
    // Detaching stops following without pushing a point.
    m_entity->removeComponent(Brush3D::classTypeStatic());
    m_entity->getTransform().setPosition(VRC::Vec3(2, 0, 0));
}

}  // namespace
