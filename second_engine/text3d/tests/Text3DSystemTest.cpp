// Building and rebuilding 3D texts from real fonts (quadratic and cubic
// outlines): glyph children, layout, blanks, reuse of glyphs and fonts kept apart.
#include <gtest/gtest.h>

#include "render_core/core/Material.h"
#include "render_core/framework/fttext/tests/FontFixtures.h"
#include "second_engine/Entity.h"
#include "second_engine/Foundation3DModule/Component/Mesh.h"
#include "second_engine/MaterialComponent.h"
#include "second_engine/Scene.h"
#include "second_engine/Transform.h"
#include "second_engine/text3d/Text3DComponents.h"
#include "second_engine/text3d/Text3DSystem.h"

using namespace QuorEngine;

namespace {

class Text3DSystemTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        m_scene = Scene::create({"Text3DSystem"}, 0);
        m_system = m_scene->getSystem<Text3DSystem>();
        ASSERT_TRUE(m_system);
        m_owner = m_scene->createEntity("owner");
        m_descriptor = m_owner->addComponent<Text3DDescriptor>();
        m_descriptor->m_param.m_fontFilePath = GetParam();
        auto* material = m_owner->addComponent<MaterialComponent>();
        material->setMaterial(new VRC::Material());
    }

    static Entity* child(Entity* text, size_t i) { return text->getTransform().getChildren()[i]->getEntity(); }

    VRC::SharePtr<Scene> m_scene;
    Text3DSystem* m_system = nullptr;
    Entity* m_owner = nullptr;
    Text3DDescriptor* m_descriptor = nullptr;
};

TEST_P(Text3DSystemTest, TwoLettersAreCentredWithTheirGapAndAdvances) {
    Entity* text = m_system->createText3DEntities("AB", *m_descriptor);
    ASSERT_TRUE(text);
    ASSERT_EQ(text->getTransform().getChildren().size(), 2u);
    Entity* a = child(text, 0);
    Entity* b = child(text, 1);
    EXPECT_EQ(a->getName().getName(), "65");
    EXPECT_EQ(b->getName().getName(), "66");
    ASSERT_TRUE(a->getComponent<Mesh>() && b->getComponent<Mesh>());
    EXPECT_TRUE(a->getComponent<MaterialComponent>());
    const auto& pa = a->getComponent<Text3DProperty>()->getParam();
    const auto& pb = b->getComponent<Text3DProperty>()->getParam();
    EXPECT_GT(pa.m_advance, 5.0f);
    const float width = 5.0f + pa.m_advance + pb.m_advance;
    EXPECT_NEAR(a->getTransform().getPosition().x - pa.m_offset.x, -width / 2, 1e-4f);
    EXPECT_NEAR(b->getTransform().getPosition().x - pb.m_offset.x, -width / 2 + pa.m_advance + 5.0f, 1e-4f);
    EXPECT_EQ(pa.m_cacheKey, "65_18_2_0");
    EXPECT_TRUE(text->getComponent<Text3DParagraph>());
    EXPECT_TRUE(text->getComponent<Text3DDescriptor>());
}

TEST_P(Text3DSystemTest, ABlankHasNoMeshAndABoxOfItsAdvanceAndThickness) {
    Entity* text = m_system->createText3DEntities("A B", *m_descriptor);
    ASSERT_EQ(text->getTransform().getChildren().size(), 3u);
    Entity* blank = child(text, 1);
    EXPECT_FALSE(blank->getComponent<Mesh>());
    const auto& p = blank->getComponent<Text3DProperty>()->getParam();
    EXPECT_GT(p.m_advance, 0.0f);
    EXPECT_EQ(p.m_localResponseBox.getMax(), VRC::Vec3(p.m_advance, p.m_advance, 2.0f));
    EXPECT_EQ(p.m_localResponseBox.getMin(), VRC::Vec3(0, 0, 0));
}

TEST_P(Text3DSystemTest, UpdatingToTheSameTextGeneratesAndLooksUpNothing) {
    Entity* text = m_system->createText3DEntities("AB", *m_descriptor);
    const size_t generated = m_system->getMeshGenerator().generations();
    const int64_t lookups = m_system->getMeshCache().getAccessCounter();
    VRC::RenderObject* before = child(text, 0)->getComponent<Mesh>()->getRenderObject();
    m_system->updateText3DEntities(text, "AB", *m_descriptor);
    EXPECT_EQ(m_system->getMeshGenerator().generations(), generated);
    EXPECT_EQ(m_system->getMeshCache().getAccessCounter(), lookups);
    ASSERT_EQ(text->getTransform().getChildren().size(), 2u);
    EXPECT_EQ(child(text, 0)->getComponent<Mesh>()->getRenderObject(), before);

    m_system->updateText3DEntities(text, nullptr, *m_descriptor);
    EXPECT_TRUE(text->getTransform().getChildren().empty());
    m_system->updateText3DEntities(nullptr, "A", *m_descriptor);  // nothing
}

TEST_P(Text3DSystemTest, ADescriptorWithoutMaterialBuildsGlyphsWithoutOne) {
    Text3DDescriptor loose;
    loose.m_param.m_fontFilePath = GetParam();
    Entity* text = m_system->createText3DEntities("A", loose);
    ASSERT_EQ(text->getTransform().getChildren().size(), 1u);
    EXPECT_FALSE(child(text, 0)->getComponent<MaterialComponent>());
    Entity* empty = m_system->createText3DEntities(nullptr, loose);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->getTransform().getChildren().empty());
}

INSTANTIATE_TEST_SUITE_P(Fonts, Text3DSystemTest,
                         ::testing::Values(calv_test_fonts::kDejaVuSans, calv_test_fonts::kFreeSansCff));

TEST(Text3DFonts, TheSameLetterInTwoFontsGivesTwoMeshesAlsoAfterAnUpdate) {
    VRC::SharePtr<Scene> scene(Scene::create({"Text3DSystem"}, 0));
    auto* system = scene->getSystem<Text3DSystem>();
    ASSERT_TRUE(system);
    Text3DDescriptor dejavu, freesans;
    dejavu.m_param.m_fontFilePath = calv_test_fonts::kDejaVuSans;
    freesans.m_param.m_fontFilePath = calv_test_fonts::kFreeSansCff;
    Entity* one = system->createText3DEntities("A", dejavu);
    Entity* two = system->createText3DEntities("A", freesans);
    auto meshOf = [](Entity* text) {
        return text->getTransform().getChildren()[0]->getEntity()->getComponent<Mesh>()->getRenderObject();
    };
    EXPECT_NE(meshOf(one), meshOf(two));
    VRC::RenderObject* dejavuA = meshOf(one);
    system->updateText3DEntities(one, "A", freesans);
    EXPECT_EQ(meshOf(one), meshOf(two)) << "the new font's glyph, from the cache";
    EXPECT_NE(meshOf(one), dejavuA);
}

}  // namespace
