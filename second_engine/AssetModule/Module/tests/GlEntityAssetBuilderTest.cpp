// An archive model turned into an entity tree draws on a real GLES 3 engine,
// and an archive animation on it moves its bone.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "render_core/core/Material.h"
#include "second_engine/AnimationModule/Component/AnimComponent.h"
#include "second_engine/AnimationModule/Component/SkeletalAnimation.h"
#include "second_engine/AssetModule/Module/AModel.h"
#include "second_engine/AssetModule/Module/AssetModule.h"
#include "second_engine/Foundation3DModule/Component/tests/GlComponentFixture.h"

namespace {

using namespace QuorEngine;
using se3d_test::P2;

class GlEntityAssetBuilder : public se3d_test::GlComponentTest {
protected:
    // A store of one material drawing white through uMvp.
    VRC::SharePtr<VRC::MaterialStore> whiteStore() {
        auto p = program("se3d_mvp", se3d_test::kMvpVertex, se3d_test::kColorFragment);
        VRC::SharePtr<VRC::MaterialStore> store(new VRC::MaterialStore("white"));
        if (p) store->addMaterial(material({pass(p.get())}).get());
        return store;
    }
};

YM::AMat4x4 Translation(float x, float y) {
    YM::AMat4x4 m;
    m.m[3] = x;
    m.m[7] = y;
    return m;
}

// A root moved by (dx, dy) whose child "arm" carries one mesh: the triangles
// (a, b, c) and (a, c, d) in world units, as interleaved positions and UVs.
std::unique_ptr<YM::AModel> QuadModel(P2 a, P2 b, P2 c, P2 d, float dx, float dy) {
    auto model = std::make_unique<YM::AModel>();
    model->root = std::make_unique<YM::ANode>();
    model->root->name = "model";
    model->root->local = Translation(dx, dy);
    YM::ANode* arm = model->root->AddChild();
    arm->name = "arm";
    arm->meshIndices = {0};
    YM::AMesh mesh;
    mesh.name = "quad";
    YM::AVertexElementLayout position, uv;
    position.type = YM::VET_FLOAT3;
    position.usage = 1;
    uv.type = YM::VET_FLOAT2;
    uv.usage = 5;
    mesh.vertexLayout.elements = {position, uv};
    mesh.vertexLayout.RecomputeStride();
    for (P2 p : {a, b, c, d}) mesh.vertices.insert(mesh.vertices.end(), {p.x, p.y, 0.0f, 0.5f, 0.5f});
    YM::AIndicesInputLayoutDesc list;
    list.primitive = 3;
    list.indices = {0, 1, 2, 0, 2, 3};
    mesh.indexLists = {list};
    mesh.bounds.min = {-1, -1, 0};
    mesh.bounds.max = {1, 1, 0};
    model->meshes.push_back(mesh);
    return model;
}

TEST_F(GlEntityAssetBuilder, TheBuiltTreeDrawsTheCpuCoverage) {
    addScene();
    const P2 a{-0.7f, -0.6f}, b{0.6f, -0.4f}, c{0.2f, 0.7f}, d{-0.5f, 0.5f};
    const float dx = 0.1f, dy = 0.05f;
    auto model = QuadModel(a, b, c, d, dx, dy);
    auto store = whiteStore();
    ASSERT_EQ(store->getMaterialNum(), 1u);
    AssetModule module;
    Entity* root = module.createEntity(m_engine.get(), m_scene, model.get(), store.get());
    ASSERT_NE(root, nullptr);
    auto moved = [&](P2 p) { return P2{p.x + dx, p.y + dy}; };
    const auto expected =
        se3d_test::rasterise({{moved(a), moved(b), moved(c)}, {moved(a), moved(c), moved(d)}});
    const auto image = frame();
    EXPECT_GT(se3d_test::litPixels(image), 600);
    EXPECT_EQ(se3d_test::coverageErrors(image, expected), 0);
}

// The arm's position keys run from 0 to 0.5 over one second: after 0.5 s the
// arm and its quad stand at the interpolated 0.25.
TEST_F(GlEntityAssetBuilder, AnArchiveAnimationMovesTheBone) {
    addScene(0, {"AnimationSystem"});
    const P2 a{-0.5f, -0.5f}, b{0.0f, -0.5f}, c{0.0f, 0.0f}, d{-0.5f, 0.0f};
    auto model = QuadModel(a, b, c, d, 0.0f, 0.0f);
    YM::AAnimation animation;
    animation.clips.resize(1);
    YM::AAnimationElement& clip = animation.clips[0];
    clip.name = "move";
    clip.ticksPerSecond = 10.0;
    clip.duration = 10.0;
    YM::ANodeAnim arm;
    arm.nodeName = "arm";
    arm.positionKeys = {{0.0, {0.0f, 0.0f, 0.0f}}, {10.0, {0.5f, 0.0f, 0.0f}}};
    clip.channels = {arm};
    auto store = whiteStore();
    AssetModule module;
    Entity* root = module.createEntity(m_engine.get(), m_scene, model.get(), store.get(), &animation);
    ASSERT_NE(root, nullptr);
    auto* channel = root->getComponent<AnimComponent>()->getAnimationChannel<ActorAnimationChannel>();
    ASSERT_GT(channel->playAnimation("move", false, 0, -1, nullptr), 0.0f);
    const auto image = frameAfter(0.5);
    const float seconds = channel->getAnimationSystem()->getAnimationState("move")->getTimePosition();
    EXPECT_NEAR(seconds, 0.5f, 0.02f);
    Entity* bone = m_scene->findEntityBy(VRC::Name("arm"));
    ASSERT_NE(bone, nullptr);
    EXPECT_NEAR(bone->getTransform().getPosition().x, 0.5f * seconds, 1e-4f);
    EXPECT_NEAR(bone->getTransform().getPosition().y, 0.0f, 1e-6f);
    const float x = bone->getTransform().getWorldPosition().x;
    auto moved = [&](P2 p) { return P2{p.x + x, p.y}; };
    const auto expected =
        se3d_test::rasterise({{moved(a), moved(b), moved(c)}, {moved(a), moved(c), moved(d)}});
    EXPECT_EQ(se3d_test::coverageErrors(image, expected), 0);
    EXPECT_EQ(se3d_test::pixel(image, 64, 20, 20)[0], 0) << "left of the moved quad";
    EXPECT_EQ(se3d_test::pixel(image, 64, 38, 20)[0], 255);
}

}  // namespace
