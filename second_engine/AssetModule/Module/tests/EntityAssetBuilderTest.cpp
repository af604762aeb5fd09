// Archive models become entity trees: one entity per node, siblings for
// repeated mesh references sharing one render object, materials from a store,
// skins and a skeleton for bones, and morphers from the first morpher only.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render_core/core/Material.h"
#include "render_core/core/RenderObject.h"
#include "render_core/testing/LogCapture.h"
#include "second_engine/AnimationModule/Component/AnimComponent.h"
#include "second_engine/AssetModule/Module/AModel.h"
#include "second_engine/AssetModule/Module/AssetModule.h"
#include "second_engine/AssetModule/Module/EntityAssetBuilder.h"
#include "second_engine/Entity.h"
#include "second_engine/Foundation3DModule/Component/Mesh.h"
#include "second_engine/Foundation3DModule/Component/MorphTarget.h"
#include "second_engine/Foundation3DModule/Component/Skin.h"
#include "second_engine/MaterialComponent.h"
#include "second_engine/Scene.h"
#include "second_engine/tests/EngineTestSupport.h"

using namespace QuorEngine;

namespace {

YM::AVertexElementLayout Element(uint8_t type, uint8_t usage, uint8_t setIndex = 0) {
    YM::AVertexElementLayout e;
    e.type = type;
    e.usage = usage;
    e.setIndex = setIndex;
    return e;
}

YM::AVertexInputLayoutDesc Layout(std::vector<YM::AVertexElementLayout> elements) {
    YM::AVertexInputLayoutDesc layout;
    layout.elements = std::move(elements);
    layout.RecomputeStride();
    return layout;
}

// A triangle of positions only.
YM::AMesh Triangle(const char* name, uint8_t primitive, uint32_t material) {
    YM::AMesh mesh;
    mesh.name = name;
    mesh.vertexLayout = Layout({Element(YM::VET_FLOAT3, 1)});
    mesh.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    YM::AIndicesInputLayoutDesc list;
    list.primitive = primitive;
    list.indices = {0, 1, 2};
    mesh.indexLists = {list};
    mesh.materialIndex = material;
    mesh.bounds.max = {1, 1, 0};
    return mesh;
}

YM::AMorphTarget Target(float fullWeight, std::vector<float> offsets, std::vector<uint32_t> indices) {
    YM::AMorphTarget t;
    t.fullWeight = fullWeight;
    t.offsetLayout = Layout({Element(YM::VET_FLOAT3, 1), Element(YM::VET_FLOAT3, 2)});
    t.offsets = std::move(offsets);
    t.vertexIndices = std::move(indices);
    return t;
}

YM::AMat4x4 Translation(float x, float y, float z) {
    YM::AMat4x4 m;
    m.m[3] = x;
    m.m[7] = y;
    m.m[11] = z;
    return m;
}

// A root with two children; "a" names mesh 0 twice and has the bone "arm"
// under it; "b" names mesh 1 with two morphers. Mesh 0 is boned.
std::unique_ptr<YM::AModel> Fixture() {
    auto model = std::make_unique<YM::AModel>();
    model->root = std::make_unique<YM::ANode>();
    model->root->name = "model";
    YM::ANode* a = model->root->AddChild();
    a->name = "a";
    a->local = Translation(1, 2, 3);
    a->meshIndices = {0, 0};
    YM::ANode* arm = a->AddChild();
    arm->name = "arm";
    YM::ANode* b = model->root->AddChild();
    b->name = "b";
    b->meshIndices = {1};

    YM::AMesh body = Triangle("body", 3, 0);
    YM::ABone bone;
    bone.name = "arm";
    bone.offset = Translation(-1, 0, 0);
    bone.bounds.max = {2, 2, 2};
    body.bones = {bone};
    model->meshes.push_back(body);

    YM::AMesh face = Triangle("face", 0, 1);
    YM::AMorpher first;
    first.name = "first";
    YM::AMorpherChannel smile;
    smile.name = "smile";
    smile.targets = {Target(50.0f, {}, {0}), Target(50.0f, {1, 0, 0, 0, 0, 1}, {2})};
    first.channels = {smile};
    YM::AMorpher second = first;
    second.channels[0].name = "frown";
    face.morphers = {first, second};
    model->meshes.push_back(face);
    return model;
}

struct Built {
    VRC::SharePtr<Scene> scene{Scene::create({"MeshSystem", "MeshMorpherSystem", "MaterialSystem"}, 0)};
    se_test::NullRenderEngine engine;
    Entity* root = nullptr;
    Entity* find(const char* name) const { return scene->findEntityBy(VRC::Name(name)); }
};

VRC::SharePtr<VRC::MaterialStore> OneMaterialStore() {
    VRC::SharePtr<VRC::MaterialStore> store(new VRC::MaterialStore("store"));
    store->addMaterial(new VRC::Material());
    return store;
}

TEST(EntityAssetBuilder, NodesBecomeEntitiesAndARepeatedMeshASiblingSharingTheRenderObject) {
    auto model = Fixture();
    Built b;
    b.root = EntityAssetBuilder(&b.engine, b.scene.get(), model.get(), nullptr, nullptr).convert();
    ASSERT_NE(b.root, nullptr);
    EXPECT_EQ(b.root->getName(), VRC::Name("model"));
    // root's children: a, its sibling "a", and b.
    const auto& children = b.root->getTransform().getChildren();
    ASSERT_EQ(children.size(), 3u);
    Entity* a = children[0]->getEntity();
    Entity* sibling = children[1]->getEntity();
    EXPECT_EQ(a->getName(), VRC::Name("a"));
    EXPECT_EQ(children[2]->getEntity()->getName(), VRC::Name("b"));
    EXPECT_EQ(sibling->getName(), VRC::Name("a"));
    EXPECT_EQ(a->getTransform().getLocalMatrix().get(0, 3), 1.0f);
    EXPECT_EQ(a->getTransform().getLocalMatrix().get(2, 3), 3.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(sibling->getTransform().getLocalMatrix().m[i], a->getTransform().getLocalMatrix().m[i]);
    Mesh* first = a->getComponent<Mesh>();
    Mesh* second = sibling->getComponent<Mesh>();
    ASSERT_TRUE(first && second);
    ASSERT_NE(first->getRenderObject(), nullptr);
    EXPECT_EQ(first->getRenderObject(), second->getRenderObject());
    EXPECT_EQ(first->getName(), VRC::Name("body"));
    EXPECT_EQ(second->getOriginBoundingBox().m_max.y, 1.0f);
    ASSERT_EQ(a->getTransform().getChildren().size(), 1u);
    EXPECT_EQ(a->getTransform().getChildren()[0]->getEntity()->getName(), VRC::Name("arm"));

    // Draw modes from the primitive byte: 3 triangles, 0 none.
    EXPECT_EQ(first->getRenderObject()->getBeginMode(), VRC::BM_TRIANGLES);
    EXPECT_EQ(int(b.find("b")->getComponent<Mesh>()->getRenderObject()->getBeginMode()), -1);
    const VRC::BufferLayoutDescription& layout = first->getRenderObject()->getBufferLayoutDescription();
    ASSERT_NE(layout.find("attPosition"), nullptr);
    EXPECT_EQ(layout.m_stride, 12);
    EXPECT_TRUE(layout.m_streamBuffer);
    const VRC::DataBuffer* data = layout.find("attPosition")->m_data.get();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getArraySize(), 3u);
    EXPECT_EQ(static_cast<const float*>(data->getData())[3], 1.0f);
    EXPECT_TRUE(first->getRenderObject()->hasIndices());
}

TEST(EntityAssetBuilder, BonesGiveEachMeshItsSkinAndTheRootASkeleton) {
    auto model = Fixture();
    Built b;
    b.root = EntityAssetBuilder(&b.engine, b.scene.get(), model.get(), nullptr, nullptr).convert();
    ASSERT_NE(b.root, nullptr);
    ASSERT_NE(b.root->getComponent<Skeleton>(), nullptr);
    EXPECT_EQ(b.root->getComponent<AnimComponent>(), nullptr);
    Entity* arm = b.find("arm");
    const auto& children = b.root->getTransform().getChildren();
    Skin* skins[2] = {children[0]->getEntity()->getComponent<Mesh>()->getSkin(),
                      children[1]->getEntity()->getComponent<Mesh>()->getSkin()};
    ASSERT_TRUE(skins[0] && skins[1]);
    EXPECT_NE(skins[0], skins[1]);
    for (Skin* skin : skins) {
        ASSERT_EQ(skin->getJointCount(), 1u);
        const Joint* joint = skin->getJoint(0);
        EXPECT_EQ(joint->m_name, VRC::Name("arm"));
        EXPECT_EQ(joint->m_inverseBindMatrix.m[12], -1.0f);
        EXPECT_EQ(joint->m_boundingBox.m_max.z, 2.0f);
        EXPECT_EQ(joint->getBindingEntity(), arm);
    }
    EXPECT_EQ(b.find("b")->getComponent<Mesh>()->getSkin(), nullptr);
}

TEST(EntityAssetBuilder, MaterialsComeFromTheStoreByIndex) {
    auto model = Fixture();
    auto store = OneMaterialStore();
    {
        Built b;
        calv_test::LogCapture log;
        b.root = EntityAssetBuilder(&b.engine, b.scene.get(), model.get(), store.get(), nullptr).convert();
        ASSERT_NE(b.root, nullptr);
        for (Transform* t : {b.root->getTransform().getChildren()[0], b.root->getTransform().getChildren()[1]}) {
            auto* mc = t->getEntity()->getComponent<MaterialComponent>();
            ASSERT_NE(mc, nullptr);
            EXPECT_EQ(mc->getMaterial(), store->getMaterial(0));
        }
        EXPECT_EQ(b.find("b")->getComponent<MaterialComponent>(), nullptr);
        EXPECT_EQ(log.count("The material index[1] does not match the quantity[1]"), 1) << log.text();
        EXPECT_EQ(log.levelOf("The material index[1]"), VQEBasic::VQELog::callbackLevel(5));
    }
    Built b;
    AssetModule module;
    b.root = module.createEntity(&b.engine, b.scene.get(), model.get());
    ASSERT_NE(b.root, nullptr);
    for (const auto& entity : b.scene->getEntities()) EXPECT_EQ(entity->getComponent<MaterialComponent>(), nullptr);
}

TEST(EntityAssetBuilder, OnlyTheFirstMorpherIsBuiltWithoutEmptyTargets) {
    auto model = Fixture();
    Built b;
    calv_test::LogCapture log;
    b.root = EntityAssetBuilder(&b.engine, b.scene.get(), model.get(), nullptr, nullptr).convert();
    ASSERT_NE(b.root, nullptr);
    EXPECT_EQ(log.count("Morpher Mesh Node Name == b"), 1);
    EXPECT_EQ(log.levelOf("Morpher Mesh Node Name"), VQEBasic::VQELog::callbackLevel(6));
    Entity* face = b.find("b");
    auto* morpher = face->getComponent<Morpher>();
    ASSERT_NE(morpher, nullptr);
    EXPECT_EQ(morpher->getAttachedMesh(), face->getComponent<Mesh>());
    EXPECT_EQ(morpher->getMorphTargetCount("frown"), 0u);
    ASSERT_EQ(morpher->getMorphTargetCount("smile"), 1u);
    const MorphTarget* target = morpher->getMorphTarget("smile", 0);
    EXPECT_FLOAT_EQ(target->m_fullWeight, 0.5f);
    EXPECT_EQ(target->m_vertexIndices, (std::vector<uint32_t>{2}));
    const VRC::BufferDescription* normal = target->m_offsets.find("attNormalOffset");
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->m_offset, 12);
    EXPECT_EQ(static_cast<const float*>(normal->m_data->getData())[5], 1.0f);
    // The morpher's own offsets: position and normal, zero, for every vertex.
    const VRC::BufferLayoutDescription* offsets = morpher->getOffsetBufferDescription();
    ASSERT_NE(offsets, nullptr);
    EXPECT_EQ(offsets->size(), 2u);
    EXPECT_EQ(offsets->m_stride, 24);
    ASSERT_NE(offsets->find("attPositionOffset"), nullptr);
    const VRC::DataBuffer* zeros = offsets->find("attPositionOffset")->m_data.get();
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(zeros->getDataSize(), 3 * 6 * sizeof(float));
    EXPECT_EQ(static_cast<const float*>(zeros->getData())[17], 0.0f);

    // Blending the channel moves vertex 2 by the offset.
    morpher->setBlendShapeWeight("smile", 0.5f);
    morpher->applyBlendShape();
    EXPECT_FLOAT_EQ(static_cast<const float*>(zeros->getData())[12], 1.0f);
}

TEST(EntityAssetBuilder, AMorpherWithOnlyEmptyTargetsStillGetsAnEmptyLayout) {
    auto model = Fixture();
    model->meshes[1].morphers[0].channels[0].targets = {Target(100.0f, {}, {})};
    // Fewer offset records than vertex indices: skipped too.
    model->meshes[1].morphers[0].channels[0].targets.push_back(Target(100.0f, {1, 0, 0, 0, 0, 1}, {0, 1}));
    Built b;
    b.root = EntityAssetBuilder(&b.engine, b.scene.get(), model.get(), nullptr, nullptr).convert();
    ASSERT_NE(b.root, nullptr);
    auto* morpher = b.find("b")->getComponent<Morpher>();
    ASSERT_NE(morpher, nullptr);
    EXPECT_EQ(morpher->getMorphTargetCount("smile"), 0u);
    ASSERT_NE(morpher->getOffsetBufferDescription(), nullptr);
    EXPECT_TRUE(morpher->getOffsetBufferDescription()->empty());
}

TEST(EntityAssetBuilder, ElementsSharingANameKeepTheLaterAtItsOwnOffset) {
    auto model = Fixture();
    YM::AMesh& body = model->meshes[0];
    calv_test::LogCapture log;
    body.vertexLayout = Layout({Element(YM::VET_FLOAT3, 1), Element(YM::VET_FLOAT2, 9), Element(YM::VET_FLOAT1, 5, 8),
                                Element(YM::VET_COLOR4, 8, 3), Element(YM::VET_FLOAT4, 8, 9)});
    body.vertices.assign(3 * 14, 0.0f);
    Built b;
    b.root = EntityAssetBuilder(&b.engine, b.scene.get(), model.get(), nullptr, nullptr).convert();
    ASSERT_NE(b.root, nullptr);
    const auto& layout = b.find("a")->getComponent<Mesh>()->getRenderObject()->getBufferLayoutDescription();
    EXPECT_EQ(layout.m_stride, 56);
    EXPECT_EQ(layout.size(), 3u);  // attPosition, attColor3 and one unnamed
    ASSERT_NE(layout.find(""), nullptr);
    EXPECT_EQ(layout.find("")->m_offset, 40);
    EXPECT_EQ(layout.find("")->m_componentCount, 4u);
    EXPECT_EQ(layout.find("attColor3")->m_offset, 24);
    EXPECT_EQ(layout.find("attColor3")->m_dataType, VRC::DT_FLOAT);
    EXPECT_EQ(layout.find("attPosition")->m_offset, 0);
    EXPECT_EQ(log.count("Invalid AVertexElementLayout Usage[9] !"), 1);
    EXPECT_EQ(log.count("Invalid TexIndex : 8 !"), 1);
    EXPECT_EQ(log.count("Invalid ColorIndex : 9 !"), 1);
}

TEST(EntityAssetBuilder, AttributeNamesFollowUsageAndSet) {
    struct Case {
        uint8_t usage, set;
        const char* name;
    };
    const Case cases[] = {{1, 5, "attPosition"}, {2, 0, "attNormal"},  {3, 0, "attTangent"}, {4, 0, "attBigTangent"},
                          {5, 0, "attUV"},       {5, 7, "attUV7"},     {6, 0, "attBoneIds"}, {7, 0, "attWeights"},
                          {8, 0, "attColor"},    {8, 1, "attColor1"}};
    for (const Case& c : cases) {
        auto model = Fixture();
        model->meshes[0].vertexLayout = Layout({Element(YM::VET_FLOAT3, c.usage, c.set)});
        Built b;
        ASSERT_NE(EntityAssetBuilder(&b.engine, b.scene.get(), model.get(), nullptr, nullptr).convert(), nullptr);
        const auto& layout = b.find("a")->getComponent<Mesh>()->getRenderObject()->getBufferLayoutDescription();
        EXPECT_NE(layout.find(c.name), nullptr) << c.name;
    }
}

TEST(EntityAssetBuilder, ArchiveMatricesKeepTheirRows) {
    YM::AMat4x4 a;
    for (int i = 0; i < 16; ++i) a.m[i] = float(i + 1);
    const VRC::Mat4 m = AMat4x4ToVRCMat4(a);
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c) EXPECT_EQ(m.get(r, c), float(4 * r + c + 1));
    EXPECT_EQ(m.m[12], 4.0f);
    EXPECT_EQ(m.m[13], 8.0f);
    EXPECT_EQ(m.m[14], 12.0f);
}

TEST(EntityAssetBuilder, InvalidModelsCreateNothing) {
    Built b;
    calv_test::LogCapture log;
    YM::AModel empty;
    YM::AModel meshesOnly;
    meshesOnly.meshes.push_back(Triangle("t", 3, 0));
    for (const YM::AModel* model : std::vector<const YM::AModel*>{nullptr, &empty, &meshesOnly})
        EXPECT_EQ(EntityAssetBuilder(&b.engine, b.scene.get(), model, nullptr, nullptr).convert(), nullptr);
    EXPECT_EQ(log.count("ModelAssetBuilder::convert asset error!"), 3);
    EXPECT_TRUE(b.scene->getEntities().empty());
}

TEST(EntityAssetBuilder, BadReferencesAndGeometryAreSkipped) {
    auto model = Fixture();
    model->root->meshIndices = {7, 1, 1};  // beyond the list, then twice on the root
    model->meshes[0].indexLists[0].indices = {0, 1, 3};  // beyond the 3 vertices
    model->meshes[1].indexLists.clear();
    YM::AMesh flat = Triangle("flat", 3, 0);
    flat.vertexLayout = Layout({});  // stride 0
    model->meshes.push_back(flat);
    model->root->children[1]->meshIndices = {2};
    Built b;
    calv_test::LogCapture log;
    b.root = EntityAssetBuilder(&b.engine, b.scene.get(), model.get(), nullptr, nullptr).convert();
    ASSERT_NE(b.root, nullptr);
    EXPECT_EQ(log.count("Mesh index[7] of node model is beyond the 3 meshes, skipped"), 1) << log.text();
    // The root's second reference hangs under the root itself.
    ASSERT_NE(b.root->getComponent<Mesh>(), nullptr);
    const auto& children = b.root->getTransform().getChildren();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0]->getEntity()->getName(), VRC::Name("model"));
    EXPECT_NE(children[0]->getEntity()->getComponent<Mesh>(), nullptr);
    for (const char* why : {"Mesh body has an index beyond its vertices", "Mesh face has no index list",
                            "Mesh flat has a vertex stride below 4 bytes"})
        EXPECT_EQ(log.count(why), 1) << why;
    for (const auto& entity : b.scene->getEntities())
        if (auto* mesh = entity->getComponent<Mesh>()) EXPECT_EQ(mesh->getRenderObject(), nullptr);
}

TEST(EntityAssetBuilder, AFailedAnimationLeavesTheTreeAndAnswersNull) {
    auto model = Fixture();
    YM::AAnimation animation;
    animation.clips.resize(1);
    animation.clips[0].name = "idle";
    Built b;
    AssetModule module;
    EXPECT_EQ(module.createEntity(nullptr, b.scene.get(), model.get(), nullptr, &animation), nullptr);
    ASSERT_NE(b.find("model"), nullptr);
    EXPECT_NE(b.find("model")->getComponent<AnimComponent>(), nullptr);
    EXPECT_EQ(b.find("model")->getComponent<Skeleton>(), nullptr);

    Built ok;
    auto store = OneMaterialStore();
    Entity* root = module.createEntity(&ok.engine, ok.scene.get(), model.get(), store.get(), &animation);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->getComponent<Skeleton>(), nullptr);
    auto* channel = root->getComponent<AnimComponent>()->getAnimationChannel<ActorAnimationChannel>();
    EXPECT_EQ(channel->getAnimationNames(), (std::vector<std::string>{"idle"}));
}

}  // namespace
