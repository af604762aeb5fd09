// Meshes, morph offsets and skins drawn on real GL, compared with a CPU
// rasteriser.
#include <array>
#include <cmath>

#include "render_core/core/Vec4.h"
#include "second_engine/Foundation3DModule/Component/MorphTarget.h"
#include "second_engine/Foundation3DModule/Component/Skin.h"
#include "second_engine/Foundation3DModule/Component/tests/GlComponentFixture.h"

using namespace QuorEngine;
using se3d_test::coverageErrors;
using se3d_test::kColorFragment;
using se3d_test::kMvpVertex;
using se3d_test::litPixels;
using se3d_test::P2;
using se3d_test::pixel;
using se3d_test::rasterise;

namespace {

const char* kMorphVertex =
    "attribute vec3 attPosition;\n"
    "attribute vec3 attPositionOffset;\n"
    "uniform mat4 uMvp;\n"
    "void main() { gl_Position = uMvp * vec4(attPosition + attPositionOffset, 1.0); }\n";
const char* kSkinVertex =
    "attribute vec3 attPosition;\n"
    "attribute vec4 attBoneIds;\n"
    "attribute vec4 attWeights;\n"
    "uniform mat4 uMvp;\n"
    "uniform mat4 uBones[2];\n"
    "void main() {\n"
    "  mat4 skin = uBones[int(attBoneIds.x)] * attWeights.x + uBones[int(attBoneIds.y)] * attWeights.y;\n"
    "  gl_Position = uMvp * (skin * vec4(attPosition, 1.0));\n"
    "}\n";


using GlMesh = se3d_test::GlComponentTest;

TEST_F(GlMesh, TwoTrianglesMatchTheCpuCoverageAndOutsideTheFrustumNothingIsDrawn) {
    addScene();
    const P2 a{-0.7f, -0.6f}, b{0.6f, -0.4f}, c{0.2f, 0.7f}, d{-0.5f, 0.5f};
    VRC::SharePtr<VRC::RenderObject> object(VRC::RenderObject::create(
        {VRC::Vec3(a.x, a.y, 0), VRC::Vec3(b.x, b.y, 0), VRC::Vec3(c.x, c.y, 0), VRC::Vec3(d.x, d.y, 0)},
        {0, 1, 2, 0, 2, 3}, {}, {}, {}));
    Mesh* m = mesh(m_scene, object.get(), VRC::BoundingBox(VRC::Vec3(-0.7f, -0.6f, 0), VRC::Vec3(0.6f, 0.7f, 0)));
    auto p = program("se3d_mvp", kMvpVertex, kColorFragment);
    ASSERT_TRUE(p);
    giveMaterial(m->getEntity(), {pass(p.get())});
    m->getEntity()->getTransform().setPosition(VRC::Vec3(0.1f, 0.05f, 0.0f));
    const auto expected = rasterise({{P2{a.x + 0.1f, a.y + 0.05f}, P2{b.x + 0.1f, b.y + 0.05f}, P2{c.x + 0.1f, c.y + 0.05f}},
                                     {P2{a.x + 0.1f, a.y + 0.05f}, P2{c.x + 0.1f, c.y + 0.05f}, P2{d.x + 0.1f, d.y + 0.05f}}});
    const auto image = frame();
    EXPECT_GT(litPixels(image), 600);
    EXPECT_EQ(coverageErrors(image, expected), 0);

    // A marker over pixels [0, 4) keeps the view drawn (and cleared) each frame.
    VRC::SharePtr<VRC::RenderObject> markerObject(quad(-1.0f, -1.0f, -0.875f, -0.875f));
    Mesh* marker = mesh(m_scene, markerObject.get(), VRC::BoundingBox(VRC::Vec3(-1, -1, 0), VRC::Vec3(-0.875f, -0.875f, 0)));
    giveMaterial(marker->getEntity(), {pass(p.get())});
    m->getEntity()->getTransform().setPosition(VRC::Vec3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(litPixels(frame()), 16) << "only the marker";
}

// A quad over pixels [16, 32) in x and y whose position offsets at weight 1
// move it 8 pixels to the right.
TEST_F(GlMesh, MorphOffsetsShiftTheQuad) {
    addScene();
    VRC::SharePtr<VRC::RenderObject> object(quad(-0.5f, -0.5f, 0.0f, 0.0f));
    Mesh* m = mesh(m_scene, object.get(), VRC::BoundingBox(VRC::Vec3(-0.5f, -0.5f, 0), VRC::Vec3(0.5f, 0, 0)));
    auto p = program("se3d_morph", kMorphVertex, kColorFragment);
    ASSERT_TRUE(p);
    giveMaterial(m->getEntity(), {pass(p.get())});
    auto* morpher = m->getEntity()->addComponent<Morpher>();
    auto* layout = new VRC::BufferLayoutDescription();
    VRC::BufferDescription d("attPositionOffset", 3, VRC::DT_FLOAT);
    d.m_data = new VRC::DataBuffer();
    d.m_data->setData(std::vector<VRC::Vec3>(4));
    layout->addBufferDescription(d);
    morpher->setOffsetBufferDescription(layout);
    auto target = std::make_shared<MorphTarget>();
    target->m_vertexIndices = {0, 1, 2, 3};
    target->m_offsets.addBufferDescription(VRC::BufferDescription("attPositionOffset", 3, VRC::DT_FLOAT));
    auto* data = new VRC::DataBuffer();
    data->setData(std::vector<VRC::Vec3>(4, VRC::Vec3(0.25f, 0, 0)));
    target->m_offsets.setStreamDataBuffer(data);
    morpher->addMorphTarget("shift", target);
    morpher->setBlendShapeWeight("shift", 1.0f);

    const auto image = frame();
    EXPECT_EQ(pixel(image, 64, 20, 20)[0], 0) << "left of the shifted quad";
    EXPECT_EQ(pixel(image, 64, 26, 20)[0], 255);
    EXPECT_EQ(pixel(image, 64, 37, 20)[0], 255);
    EXPECT_EQ(pixel(image, 64, 41, 20)[0], 0);
    EXPECT_EQ(litPixels(image), 16 * 16);
}

TEST_F(GlMesh, BoneMatricesMoveAQuadByItsBone) {
    addScene();
    Entity* root = m_scene->createEntity("root");
    VRC::SharePtr<VRC::RenderObject> object(quad(-0.5f, -0.5f, 0.0f, 0.0f));
    object->setAttributeArray("attBoneIds", std::vector<VRC::Vec4>(4, VRC::Vec4(1, 0, 0, 0)));
    object->setAttributeArray("attWeights", std::vector<VRC::Vec4>(4, VRC::Vec4(1, 0, 0, 0)));
    Mesh* m = mesh(m_scene, object.get(), VRC::BoundingBox());
    root->getTransform().addTransform(&m->getEntity()->getTransform());
    auto* skin = new Skin();
    auto* still = new Joint("still");
    still->m_boundingBox = VRC::BoundingBox(VRC::Vec3(-1, -1, 0), VRC::Vec3(1, 1, 0));
    skin->addJoint(still);
    auto* moving = new Joint("moving");
    moving->m_boundingBox = VRC::BoundingBox(VRC::Vec3(-0.5f, -0.5f, 0), VRC::Vec3(0, 0, 0));
    skin->addJoint(moving);
    m->setSkin(skin);
    Entity* bone = m_scene->createEntity("moving");
    root->getTransform().addTransform(&bone->getTransform());
    root->addComponent<Skeleton>();
    ASSERT_EQ(moving->getBindingEntity(), bone);
    bone->getTransform().setPosition(VRC::Vec3(0.25f, 0.0f, 0.0f));

    auto p = program("se3d_skin", kSkinVertex, kColorFragment);
    ASSERT_TRUE(p);
    VRC::SharePtr<Pass> skinned = pass(p.get());
    skinned->addUniform(UniformAutoBinding::create("uBones", BT_BONE_MATRIXES));
    giveMaterial(m->getEntity(), {skinned});
    const auto image = frame();
    EXPECT_EQ(pixel(image, 64, 20, 20)[0], 0);
    EXPECT_EQ(pixel(image, 64, 26, 20)[0], 255);
    EXPECT_EQ(pixel(image, 64, 41, 20)[0], 0);
    EXPECT_EQ(litPixels(image), 16 * 16);
}

}  // namespace
