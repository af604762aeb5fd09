// Meshes, sub-meshes, layouts and atlas frames in engine scene files: the
// reflected names load into the expected fields, and a save and a reload
// keep them.

#include <gtest/gtest.h>

#include "scene_engine/Runtime/Engine/2DModule/ImageAtlas.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Mesh/Mesh.h"
#include "scene_engine/tests/FileFixture.h"

namespace calv_testing {
namespace {

// A mesh whose second attribute has no semantic ("UNKOWN", two explicit
// components), one sub-mesh of 16-bit indices, and an atlas frame written
// with the second names of its rectangles.
const char* kFixture = R"(%YAML 1.1
--- !TestAsset &1
count: 7
items:
  - __class: Mesh
    vertices: [0, 0, 0, 9, 9, 1, 0, 0, 8, 8, 0, 1, 0, 7, 7]
    vertexAttribs:
      - __class: VertexAttribDesc
        semantic: {__class: VertexAttribType, value: POSITION}
      - __class: VertexAttribDesc
        semantic: {__class: VertexAttribType, value: UNKOWN}
        componentCount: 2
        name: aExtra
    submeshes:
      - __class: SubMesh
        indices16: [0, 1, 2]
        primitive: {__class: Primitive, value: TRIANGLE_FAN}
    clearAfterUpload: true
  - __class: ImageAtlas
    uri: image/atlas.png
    frames:
      - __class: ImageFrame
        trimed: true
        rotate: {__class: RotateType, value: ROTATE_90}
        tilingoffset: {x: 0.5, y: 0.25, z: 0.125, w: 0.375}
        srctilingoffset: {x: 0.75, y: 0.5, z: 0, w: 0.25}
)";

class MeshFileTest : public FileTest {
protected:
    static void expectFixtureFields(TestAsset* asset) {
        ASSERT_NE(asset, nullptr);
        ASSERT_EQ(asset->m_items.size(), 2);
        Mesh* mesh = asset->m_items.get(0).cast<Mesh>();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->getVertexStride(), 20u);
        EXPECT_EQ(mesh->getVertexCount(), 3);
        const VertexAttribDesc* extra = mesh->getVertexAttribDesc().get(1).cast<VertexAttribDesc>();
        ASSERT_NE(extra, nullptr);
        EXPECT_EQ(extra->getSemantic(), LTGVertexAttribType::UNKOWN);
        EXPECT_EQ(extra->getComponentCount(), 2u);
        EXPECT_EQ(extra->getOffset(), 12);
        EXPECT_EQ(extra->getAttribName(), Name("aExtra"));
        EXPECT_EQ(mesh->getVertex(1), Vector3f(1, 0, 0));
        EXPECT_TRUE(mesh->getClearAfterUpload());
        SubMesh* sub = mesh->getSubMesh(0);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->getMesh(), mesh) << "the back reference is restored";
        EXPECT_EQ(sub->getIndicesCount(), 3);
        EXPECT_EQ(sub->getIndicesWidth(), 16);
        EXPECT_EQ(sub->getPrimitiveType(), LTGPrimitive::TRIANGLE_FAN);

        ImageAtlas* atlas = asset->m_items.get(1).cast<ImageAtlas>();
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getUri(), "image/atlas.png");
        ASSERT_EQ(atlas->getFrames().size(), 1);
        const ImageFrame* frame = atlas->getFrames().get(0).cast<ImageFrame>();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isTrimed());
        EXPECT_EQ(frame->getRotateType(), LTGRotateType::ROTATE_90);
        EXPECT_EQ(frame->getInnerRect(), Vector4f(0.5f, 0.25f, 0.125f, 0.375f));
        EXPECT_EQ(frame->getOuterRect(), Vector4f(0.75f, 0.5f, 0, 0.25f));
        EXPECT_EQ(atlas->getTexture(), nullptr) << "a texture never comes from a file";
    }
};

TEST_F(MeshFileTest, ReflectedNamesLoadAndSurviveASaveAndReload) {
    writeText("mesh.scene", kFixture);
    SharePtr<Object> loaded = load("mesh.scene");
    expectFixtureFields(dynamic_cast<TestAsset*>(loaded.get()));

    persistent()->writeFile(Name("mesh.scene"), true);
    const std::string text = readText("mesh.scene");
    for (const char* name : {"UNKOWN", "trimed", "innerRect", "TRIANGLE_FAN", "ROTATE_90"})
        EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;
    EXPECT_EQ(text.find("texture:"), std::string::npos) << "flag word 2 is not written";

    SharePtr<AssetManager> fresh(create<AssetManager>());
    fresh->setRootDir(m_root);
    SharePtr<Object> again(fresh->SyncLoad("mesh.scene"));
    expectFixtureFields(dynamic_cast<TestAsset*>(again.get()));
}

}  // namespace
}  // namespace calv_testing
