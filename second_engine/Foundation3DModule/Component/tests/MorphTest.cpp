// Morph targets without GL: which offsets a weight blends into which
// vertices, stored weights, when blending runs, archive data that addresses
// outside its buffers, and the two error lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/log/VQELog.h"
#include "render_core/testing/LogCapture.h"
#include "second_engine/Foundation3DModule/Component/MorphTarget.h"
#include "second_engine/Foundation3DModule/Component/tests/ComponentTestSupport.h"
#include "second_engine/Scene.h"

using namespace QuorEngine;

namespace {

// A layout of one interleaved buffer holding the position offsets.
std::shared_ptr<MorphTarget> target(float fullWeight, std::vector<uint32_t> indices,
                                    std::vector<VRC::Vec3> offsets) {
    auto t = std::make_shared<MorphTarget>();
    t->m_fullWeight = fullWeight;
    t->m_vertexIndices = std::move(indices);
    t->m_offsets.addBufferDescription(VRC::BufferDescription("attPositionOffset", 3, VRC::DT_FLOAT));
    auto* data = new VRC::DataBuffer();
    data->setData(offsets);
    t->m_offsets.setStreamDataBuffer(data);
    return t;
}

// One zero-filled buffer per offset kind, `vertices` elements each.
VRC::BufferLayoutDescription* offsetLayout(size_t vertices) {
    auto* layout = new VRC::BufferLayoutDescription();
    for (const char* name : kMorphOffsetNames) {
        VRC::BufferDescription d(name, 3, VRC::DT_FLOAT);
        d.m_data = new VRC::DataBuffer();
        d.m_data->setData(std::vector<VRC::Vec3>(vertices));
        layout->addBufferDescription(d);
    }
    return layout;
}

class MorphTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scene = Scene::create({"MeshMorpherSystem"}, 0);
        Entity* e = m_scene->createEntity();
        m_object = new se3d_test::PeekObject();
        e->addComponent<Mesh>()->setRenderObject(m_object.get());
        m_morpher = e->addComponent<Morpher>();
        ASSERT_NE(m_morpher->getAttachedMesh(), nullptr);
    }

    VRC::Vec3 offsetOf(size_t vertex) const {
        const auto* d = m_morpher->getOffsetBufferDescription()->find("attPositionOffset");
        return static_cast<const VRC::Vec3*>(d->m_data->getData())[vertex];
    }

    void update() { m_scene->onUpdate(1.0 / 30.0); }

    VRC::SharePtr<Scene> m_scene;
    VRC::SharePtr<se3d_test::PeekObject> m_object;
    Morpher* m_morpher = nullptr;
};

void expectVec(const VRC::Vec3& v, const VRC::Vec3& expected) {
    EXPECT_NEAR(v.x, expected.x, 1e-6f);
    EXPECT_NEAR(v.y, expected.y, 1e-6f);
    EXPECT_NEAR(v.z, expected.z, 1e-6f);
}

TEST_F(MorphTest, WeightsBlendTheirTargetsIntoTheirOwnVertices) {
    const VRC::Vec3 a(2, 4, 8), b(10, 20, 30);
    struct Case {
        const char* name;
        float weight;
        bool twoTargets;  // targets at 0.5 (vertex 0, a) and 1.0 (vertex 1, b); else one at 1.0 (vertex 0, a)
        VRC::Vec3 v0, v1;
    };
    const Case cases[] = {
        {"0.5 on one full-weight target", 0.5f, false, a * 0.5f, VRC::Vec3()},
        {"0.75 between 0.5 and 1.0", 0.75f, true, a * 0.5f, b * 0.5f},
        {"0.25 below the first in-between", 0.25f, true, a * 0.5f, VRC::Vec3()},
        {"1.0 on the last", 1.0f, true, VRC::Vec3(), b},
        {"1e-8 adds nothing", 1e-8f, false, VRC::Vec3(), VRC::Vec3()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m_morpher->setOffsetBufferDescription(offsetLayout(4));
        if (c.twoTargets) {
            m_morpher->addMorphTarget("smile", target(0.5f, {0}, {a}));
            m_morpher->addMorphTarget("smile", target(1.0f, {1}, {b}));
        } else {
            m_morpher->addMorphTarget("smile", target(1.0f, {0}, {a}));
        }
        m_morpher->setBlendShapeWeight("smile", c.weight);
        update();
        expectVec(offsetOf(0), c.v0);
        expectVec(offsetOf(1), c.v1);
        expectVec(offsetOf(2), VRC::Vec3());
        ASSERT_NE(m_object->additional("morpher"), nullptr);
        EXPECT_EQ(m_morpher->getFlags(), 0);
    }
}

TEST_F(MorphTest, StoredWeightsAndWhenBlendingRuns) {
    m_morpher->setBlendShapeWeight("a", 1.7f);
    EXPECT_EQ(m_morpher->getBlendShapeWeight("a"), 1.0f);
    m_morpher->setBlendShapeWeight("b", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m_morpher->getBlendShapeWeight("b"), 0.0f);
    EXPECT_EQ(m_morpher->getBlendShapeWeight("never"), 0.0f);

    m_morpher->setOffsetBufferDescription(offsetLayout(2));
    m_morpher->addMorphTarget("a", target(1.0f, {0}, {VRC::Vec3(1, 1, 1)}));
    update();
    expectVec(offsetOf(0), VRC::Vec3(1, 1, 1));
    // The same weight again blends nothing: a value written since stays.
    auto* d = m_morpher->getOffsetBufferDescription()->find("attPositionOffset");
    static_cast<VRC::Vec3*>(d->m_data->getData())[0] = VRC::Vec3(9, 9, 9);
    m_morpher->setBlendShapeWeight("a", 1.0f);
    update();
    expectVec(offsetOf(0), VRC::Vec3(9, 9, 9));
    m_morpher->setBlendShapeWeight("a", 0.5f);
    update();
    expectVec(offsetOf(0), VRC::Vec3(0.5f, 0.5f, 0.5f));
}

TEST_F(MorphTest, WithoutWeightsTheRenderObjectIsNeverTouched) {
    m_morpher->setOffsetBufferDescription(offsetLayout(2));
    m_morpher->addMorphTarget("a", target(1.0f, {0}, {VRC::Vec3(1, 1, 1)}));
    for (int i = 0; i < 3; ++i) update();
    EXPECT_EQ(m_object->additional("morpher"), nullptr);
}

TEST_F(MorphTest, ArchiveDataOutsideItsBuffersIsSkipped) {
    m_morpher->setOffsetBufferDescription(offsetLayout(4));
    // Index 99 is beyond the four vertices; the third index has no offset record.
    m_morpher->addMorphTarget("a", target(1.0f, {99, 2, 3}, {VRC::Vec3(5, 5, 5), VRC::Vec3(1, 2, 3)}));
    m_morpher->addMorphTarget("zero", target(0.0f, {0}, {VRC::Vec3(7, 7, 7)}));
    m_morpher->setBlendShapeWeight("a", 1.0f);
    m_morpher->setBlendShapeWeight("zero", 1.0f);
    update();
    expectVec(offsetOf(0), VRC::Vec3());  // a target of full weight 0 is skipped
    expectVec(offsetOf(2), VRC::Vec3(1, 2, 3));
    expectVec(offsetOf(3), VRC::Vec3());
    for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(std::isnan(offsetOf(i).x));
}

TEST_F(MorphTest, ATargetOf65536VerticesIsCountedInFullWidth) {
    const size_t n = 65536;
    m_morpher->setOffsetBufferDescription(offsetLayout(n));
    std::vector<uint32_t> indices(n);
    for (size_t i = 0; i < n; ++i) indices[i] = static_cast<uint32_t>(i);
    m_morpher->addMorphTarget("big", target(1.0f, indices, std::vector<VRC::Vec3>(n, VRC::Vec3(1, 0, 0))));
    m_morpher->setBlendShapeWeight("big", 1.0f);
    update();
    expectVec(offsetOf(0), VRC::Vec3(1, 0, 0));
    expectVec(offsetOf(n - 1), VRC::Vec3(1, 0, 0));
}

TEST_F(MorphTest, BothErrorLinesAppearExactly) {
    calv_test::LogCapture log;
    m_morpher->addMorphTarget("a", target(1.0f, {0}, {VRC::Vec3(1, 1, 1)}));
    m_morpher->setBlendShapeWeight("a", 1.0f);
    update();
    update();
    const std::string null = "Calvorine-960 [MorphTarget ";
    const std::string nullText = "] Morpher Error: m_offsetBufferDescription = null \n";
    EXPECT_EQ(log.count(nullText), 2) << "repeats while the flags stay set:\n" << log.text();
    EXPECT_TRUE(log.contains(null)) << log.text();
    EXPECT_EQ(log.levelOf(nullText), VQEBasic::VQELog::callbackLevel(6));
    EXPECT_EQ(m_object->additional("morpher"), nullptr);
    EXPECT_NE(m_morpher->getFlags(), 0);

    log.clear();
    m_morpher->setOffsetBufferDescription(new VRC::BufferLayoutDescription());
    update();
    const std::string emptyText = "] Morpher Error: m_offsetBufferDescription size = 0 \n";
    EXPECT_EQ(log.count(emptyText), 1) << log.text();
    EXPECT_TRUE(log.contains(null));
    EXPECT_NE(m_object->additional("morpher"), nullptr) << "blending goes on after this one";
}

TEST_F(MorphTest, CloneCopiesWeightsTargetsAndLayout) {
    m_morpher->setOffsetBufferDescription(offsetLayout(2));
    m_morpher->addMorphTarget("a", target(0.5f, {0}, {VRC::Vec3(1, 1, 1)}));
    m_morpher->addMorphTarget("a", target(1.0f, {1}, {VRC::Vec3(2, 2, 2)}));
    m_morpher->setBlendShapeWeight("a", 0.25f);
    VRC::SharePtr<Component> copy(m_morpher->clone());
    auto* clone = static_cast<Morpher*>(copy.get());
    EXPECT_EQ(clone->getBlendShapeWeight("a"), 0.25f);
    ASSERT_EQ(clone->getMorphTargetCount("a"), 2u);
    EXPECT_NE(clone->getMorphTarget("a", 1), m_morpher->getMorphTarget("a", 1));
    EXPECT_EQ(clone->getMorphTarget("a", 1)->m_fullWeight, 1.0f);
    EXPECT_EQ(clone->getMorphTarget("a", 2), nullptr);
    ASSERT_NE(clone->getOffsetBufferDescription(), nullptr);
    EXPECT_EQ(clone->getAttachedMesh(), nullptr) << "found again when attached";
    QuorRegistry::destroy(copy.get());
}

TEST_F(MorphTest, RemovingTheMeshDetachesIt) {
    m_morpher->getEntity()->removeComponent(Mesh::classTypeStatic());
    m_morpher->setOffsetBufferDescription(offsetLayout(2));
    m_morpher->setBlendShapeWeight("a", 1.0f);
    update();  // no mesh: nothing happens, nothing is read
    EXPECT_NE(m_morpher->getFlags() & Morpher::WEIGHTS_CHANGED, 0);
}

}  // namespace
