// The 3D text components: descriptor copies and font lists, glyph response
// boxes and the paragraph's local box and world corners.
#include <gtest/gtest.h>

#include "second_engine/Entity.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/Scene.h"
#include "second_engine/text3d/Text3DComponents.h"

using namespace QuorEngine;

namespace {

class Text3DComponentsTest : public ::testing::Test {
protected:
    void SetUp() override { m_scene = Scene::create({}, 0); }

    Entity* glyph(Entity* text, float x, float advance, bool withProperty = true) {
        Entity* e = m_scene->createEntity();
        e->getTransform().setPosition(VRC::Vec3(x, 0, 0));
        if (withProperty) {
            Text3DProperty::Param p;
            p.m_advance = advance;
            e->addComponent<Text3DProperty>()->setParam(p);
        }
        text->getTransform().addTransform(&e->getTransform());
        return e;
    }

    VRC::SharePtr<Scene> m_scene;
};

TEST_F(Text3DComponentsTest, BlanksSpanTheirAdvancesAndCornersFollowAMove) {
    Entity* text = m_scene->createEntity();
    auto* paragraph = text->addComponent<Text3DParagraph>();
    ASSERT_TRUE(paragraph);
    glyph(text, -3, 2);
    glyph(text, 1, 2);
    glyph(text, 9, 0, false);  // neither mesh nor property: ignored
    paragraph->updateContent();
    const VRC::BoundingBox origin = paragraph->getOriginBoundingBox();
    EXPECT_EQ(origin.getMin(), VRC::Vec3(-3, 0, 0));
    EXPECT_EQ(origin.getMax(), VRC::Vec3(3, 0, 0));
    ASSERT_EQ(paragraph->getBoundingBox().size(), 8u);
    EXPECT_EQ(paragraph->getBoundingBox()[2], VRC::Vec3(3, 0, 0));

    text->getTransform().setPosition(VRC::Vec3(10, 5, 0));
    const auto& corners = paragraph->getBoundingBox();
    EXPECT_EQ(corners[0], VRC::Vec3(7, 5, 0));
    EXPECT_EQ(corners[7], VRC::Vec3(13, 5, 0));
    EXPECT_EQ(paragraph->getOriginBoundingBox().getMin(), origin.getMin()) << "the origin box stays";
}

TEST_F(Text3DComponentsTest, CornersComeInTheirFixedOrder) {
    Entity* text = m_scene->createEntity();
    auto* paragraph = text->addComponent<Text3DParagraph>();
    Entity* g = glyph(text, 0, 4);
    (void)g;
    paragraph->updateContent();
    // A flat box: y and z collapse, x runs 0..4.
    const VRC::Vec3 expected[8] = {VRC::Vec3(0, 0, 0), VRC::Vec3(0, 0, 0), VRC::Vec3(4, 0, 0), VRC::Vec3(4, 0, 0),
                                   VRC::Vec3(0, 0, 0), VRC::Vec3(0, 0, 0), VRC::Vec3(4, 0, 0), VRC::Vec3(4, 0, 0)};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(paragraph->getBoundingBox()[i], expected[i]) << i;
}

TEST_F(Text3DComponentsTest, AResponseBoxFollowsItsEntity) {
    Entity* e = m_scene->createEntity();
    e->getTransform().setPosition(VRC::Vec3(1, 2, 3));
    auto* property = e->addComponent<Text3DProperty>();
    Text3DProperty::Param p;
    p.m_localResponseBox = VRC::BoundingBox(VRC::Vec3(0, 0, 0), VRC::Vec3(1, 1, 1));
    property->setParam(p);
    EXPECT_EQ(property->getResponseBox().getMin(), VRC::Vec3(1, 2, 3));
    e->getTransform().setPosition(VRC::Vec3(0, 0, 0));
    EXPECT_EQ(property->getResponseBox().getMax(), VRC::Vec3(1, 1, 1));
    VRC::SharePtr<Component> copy(property->clone());
    EXPECT_EQ(Text3DProperty::cast(copy.get())->getParam().m_localResponseBox.getMax(), VRC::Vec3(1, 1, 1));
    QuorRegistry::destroy(copy.get());
}

TEST_F(Text3DComponentsTest, DescriptorsCopyTheirParamAndNameTheirFontList) {
    Text3DDescriptor::Param param;
    param.m_fontFilePath = "a.ttf";
    Text3DDescriptor single(param);
    EXPECT_EQ(single.fontListKey(), "a.ttf");
    param.m_multiFontPaths = {"a.ttf", "b.otf"};
    param.m_multiFontIndices = {0, 2};
    param.m_fontSize = 2.5f;
    Text3DDescriptor multi(param);
    EXPECT_NE(multi.fontListKey(), single.fontListKey());
    VRC::SharePtr<Component> copy(multi.clone());
    auto* d = Text3DDescriptor::cast(copy.get());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->m_param.m_fontSize, 2.5f);
    EXPECT_EQ(d->fontListKey(), multi.fontListKey());
    QuorRegistry::destroy(copy.get());
}

}  // namespace
