// Stores and animation stores on a real GLES 3 engine: a material store saved
// as an archive and loaded back draws the same pixels as the original, and an
// ex-json animation store drives a uniform that reaches the drawn colour.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "render_core/core/Material.h"
#include "render_core/core/ShaderUniform.h"
#include "second_engine/AnimationModule/Component/AnimComponent.h"
#include "second_engine/AssetModule/Config/Animation/AnimationConfig.h"
#include "second_engine/AssetModule/Config/Material/MaterialConfig.h"
#include "second_engine/AssetModule/Module/AssetModule.h"
#include "second_engine/AssetModule/Module/tests/AnimationStoreFixture.h"
#include "second_engine/AssetModule/Module/tests/ArchiveTestSupport.h"
#include "second_engine/Foundation3DModule/Component/tests/GlComponentFixture.h"

namespace {

using namespace QuorEngine;

const std::map<std::string, std::string> kShaderFiles = {
    {"v.vs", "attribute vec3 attPosition;\nvoid main() { gl_Position = vec4(attPosition, 1.0); }\n"},
    {"f.fs",
     "precision mediump float;\nuniform float u_f;\nuniform vec4 u_tint;\n"
     "void main() { gl_FragColor = vec4(u_tint.rgb * u_f, 1.0); }\n"}};

// What a package loader does after parsing: each shader path becomes its file's text.
void resolveShaders(MaterialStoreConfig* config) {
    for (const auto& m : config->getMaterials())
        for (const auto& t : m->getTechniques())
            for (const auto& p : t->getRenderStatees())
                for (PassShaderConfig* s : {p->getVertexShader(), p->getFragmentShader()}) {
                    std::string file = s->getSourcePath().empty() ? s->getName() : s->getSourcePath();
                    file = file.substr(file.find_last_of('/') + 1);
                    s->setSourcePath("pkg/" + file);
                    auto it = kShaderFiles.find(file);
                    if (it != kShaderFiles.end()) s->setSource(it->second);
                }
}

class GlStores : public se3d_test::GlComponentTest {
protected:
    using MaterialAssetBuilderResources = std::unordered_map<std::string, VRC::Resource*>;

    VRC::SharePtr<VRC::MaterialStore> build(AssetModule& module, MaterialStoreConfig* config) {
        resolveShaders(config);
        MaterialAssetBuilderResources resources;
        return VRC::SharePtr<VRC::MaterialStore>(
            static_cast<VRC::MaterialStore*>(module.createMaterial(m_engine.get(), config, resources)));
    }
};

TEST_F(GlStores, AStoreSavedAndLoadedBackDrawsTheSamePixels) {
    addScene();
    const char* text = R"({"name": "json", "version": "1", "materials": [{"name": "m", "techniques": [{"name": "t",
        "passes": [{"name": "p", "uniforms": {"u_f": 0.5, "u_tint": [1, 0.5, 0, 1]},
        "shaders": [{"type": "VERTEX_SHADER", "source": "v.vs", "defination": []},
                    {"type": "FRAGMENT_SHADER", "source": "f.fs", "defination": []}]}]}]}]})";
    std::unique_ptr<MaterialStoreConfig> config(MaterialParser::parse(text));
    ASSERT_NE(config, nullptr);
    AssetModule module;
    VRC::SharePtr<VRC::MaterialStore> original = build(module, config.get());
    ASSERT_TRUE(original);
    ASSERT_EQ(original->getMaterialNum(), 1u);

    const std::string path = ymtest::TestPath("store");
    ASSERT_TRUE(module.saveMaterial(path.c_str(), original.get()));
    std::unique_ptr<MaterialStoreConfig> loaded(module.loadMaterialCfg(path.c_str()));
    ASSERT_NE(loaded, nullptr);
    VRC::SharePtr<VRC::MaterialStore> reloaded = build(module, loaded.get());
    ASSERT_TRUE(reloaded);
    ASSERT_EQ(reloaded->getMaterialNum(), 1u);

    VRC::SharePtr<VRC::RenderObject> object(quad(-0.5f, -0.5f, 0.5f, 0.25f));
    QuorEngine::Mesh* m = mesh(m_scene, object.get(), VRC::BoundingBox(VRC::Vec3(-1, -1, -1), VRC::Vec3(1, 1, 1)));
    auto* component = m->getEntity()->addComponent<MaterialComponent>();
    component->setMaterial(original->getMaterial(0));
    const auto first = frame();
    component->setMaterial(reloaded->getMaterial(0));
    const auto second = frame();
    // Pixels [16, 48) by [16, 40) in (0.5, 0.25, 0) within rounding.
    const unsigned char* inside = se3d_test::pixel(first, 64, 30, 30);
    EXPECT_NEAR(inside[0], 128, 2);
    EXPECT_NEAR(inside[1], 64, 2);
    EXPECT_EQ(inside[2], 0);
    EXPECT_EQ(se3d_test::pixel(first, 64, 30, 45)[0], 0);
    EXPECT_EQ(first, second);
}

// The controller takes "alpha" from 0 to 1 over 2 s: one second later the
// quad is drawn at half grey.
TEST_F(GlStores, AnAnimationStoreDrivesTheDrawnUniform) {
    addScene(0, {"AnimationSystem"});
    const std::string path = ymtest::TestPath("fade");
    ASSERT_TRUE(ymtest::SaveFadeStore(path));
    AssetModule module;
    std::unique_ptr<AnimationStoreConfig> store(module.loadAnimationCfg(path.c_str()));
    ASSERT_NE(store, nullptr);

    auto p = program("se3d_alpha", se3d_test::kMvpVertex,
                     "precision mediump float;\nuniform float alpha;\n"
                     "void main() { gl_FragColor = vec4(alpha, alpha, alpha, 1.0); }\n");
    ASSERT_TRUE(p);
    VRC::SharePtr<QuorEngine::Pass> drawn = pass(p.get());
    drawn->addUniform(VRC::ShaderUniform::create("alpha", 0.0f));
    VRC::SharePtr<VRC::RenderObject> object(quad(-0.5f, -0.5f, 0.5f, 0.5f));
    QuorEngine::Mesh* m = mesh(m_scene, object.get(), VRC::BoundingBox(VRC::Vec3(-1, -1, 0), VRC::Vec3(1, 1, 0)));
    giveMaterial(m->getEntity(), {drawn});
    auto* anim = m->getEntity()->addComponent<AnimComponent>();
    std::unordered_map<std::string, VRC::Resource*> resources;
    ASSERT_TRUE(module.createMaterialAnimation(m_engine.get(), anim, store.get(), resources));
    auto* channel = anim->getAnimationChannel<MaterialAnimationChannel>();
    channel->addMaterialForAnimation("fade", m->getEntity()->getComponent<MaterialComponent>()->getMaterial());
    EXPECT_EQ(se3d_test::pixel(frame(), 64, 32, 32)[0], 0) << "before it plays";
    ASSERT_GT(channel->play("fade", false), 0.0f);
    const auto image = frameAfter(0.99);  // with play's own 0.01 s: 1 s
    float alpha = -1.0f;
    std::memcpy(&alpha, drawn->getShaderUniform("alpha")->getData(), sizeof alpha);
    EXPECT_NEAR(alpha, 0.5f, 0.02f);
    EXPECT_NEAR(se3d_test::pixel(image, 64, 32, 32)[0], 255.0f * alpha, 2.0f);
    EXPECT_EQ(se3d_test::pixel(image, 64, 4, 4)[0], 0);
}

}  // namespace
