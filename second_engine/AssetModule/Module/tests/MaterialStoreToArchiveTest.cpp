// A live material store written back as an archive material, and saved.
#include <gtest/gtest.h>

#include <memory>

#include "render_core/core/Material.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/Vec3.h"
#include "second_engine/AssetModule/Config/Material/MaterialConfig.h"
#include "second_engine/AssetModule/Module/AMaterial.h"
#include "second_engine/AssetModule/Module/AssetModule.h"
#include "second_engine/AssetModule/Module/MaterialAssetBuilder.h"
#include "second_engine/AssetModule/Module/tests/ArchiveTestSupport.h"
#include "second_engine/Pass.h"
#include "second_engine/tests/EngineTestSupport.h"

using namespace QuorEngine;

namespace {

// A store of one material, one technique and one pass without program.
VRC::SharePtr<VRC::MaterialStore> MakeStore(VRC::Texture* texture) {
    VRC::SharePtr<VRC::MaterialStore> store(new VRC::MaterialStore("live"));
    auto* material = new VRC::Material();
    material->setName("mat");
    auto* technique = new VRC::Technique();
    technique->setName("tech");
    auto* pass = new Pass();
    pass->setName("p0");
    pass->m_renderQueue = 3010;
    pass->m_graphicsState.m_depthTest = true;
    pass->m_graphicsState.m_srcBlend = VRC::BlendFactor(6);
    pass->addUniform(VRC::ShaderUniform::create("u_f", 0.5f));
    pass->addUniform(VRC::ShaderUniform::create("u_v", VRC::Vec3(1, 2, 3)));
    pass->addUniform(VRC::ShaderUniform::create("u_LE_inner", 1.0f));
    pass->addUniform(VRC::ShaderUniform::create("u_i", 3));
    auto* withTexture = VRC::TextureState::create(texture, "u_tex");
    withTexture->setWrapMode(VRC::WrapMode(2), VRC::WrapMode(2), VRC::WrapMode(2));
    pass->addUniform(withTexture);
    pass->addUniform(VRC::TextureState::create(nullptr, "u_empty"));
    technique->addRenderState(pass);
    material->addTechnique(technique);
    store->addMaterial(material);
    return store;
}

TEST(MaterialStoreToArchive, WritesOptionsUniformsTexturesAndShaders) {
    // Texture states hold a reference: the texture lives on the heap.
    VRC::SharePtr<se_test::SizedTexture> texture(new se_test::SizedTexture());
    texture->setName("pkg/images\\skin/a.png");
    VRC::SharePtr<VRC::MaterialStore> store = MakeStore(texture.get());
    YM::AMaterial* archive = MaterialAssetBuilder::convert(store.get());
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->name, "live");
    ASSERT_EQ(archive->materials.size(), 1u);
    EXPECT_EQ(archive->materials[0].name, "mat");
    const YM::APasses& p = archive->materials[0].techniques[0].passes[0];
    EXPECT_EQ(archive->materials[0].techniques[0].name, "tech");
    EXPECT_EQ(p.name, "p0");
    ASSERT_GE(p.options.size(), 12u);
    EXPECT_EQ(p.options[0].name, "renderType");
    EXPECT_STREQ(p.options[0].value.GetString(), "Opaque");  // 3010 is no named queue
    EXPECT_EQ(p.options[1].name, "depthTest");
    EXPECT_TRUE(p.options[1].value.GetBool());
    const YM::AOption* src = nullptr;
    for (const auto& o : p.options)
        if (o.name == "blend_src_factor") src = &o;
    ASSERT_NE(src, nullptr);
    EXPECT_STREQ(src->value.GetString(), "BF_SRC_ALPHA");

    // Uniforms by name, "_LE_" skipped, then textures in order.
    std::vector<std::string> names;
    for (const auto& u : p.uniforms) names.push_back(u.name);
    EXPECT_EQ(names, (std::vector<std::string>{"u_f", "u_i", "u_v", "u_tex", "u_empty"}));
    EXPECT_DOUBLE_EQ(p.uniforms[0].value.GetDouble(), 0.5);
    EXPECT_TRUE(p.uniforms[1].value.IsNull());  // an int uniform has no archive form
    EXPECT_EQ(p.uniforms[2].value.GetElements().size(), 3u);
    const YM::AValue& tex = p.uniforms[3].value;
    EXPECT_STREQ(tex.Find("type")->GetString(), "2d_texture");
    EXPECT_STREQ(tex.Find("source")->GetElements()[0].GetString(), "a.png");
    EXPECT_STREQ(tex.Find("wrap")->GetString(), "WM_REPEAT");
    EXPECT_STREQ(p.uniforms[4].value.Find("source")->GetElements()[0].GetString(), "");

    // No program: both shader entries carry an empty source.
    ASSERT_EQ(p.shaders.size(), 2u);
    EXPECT_STREQ(p.shaders[0].description.Find("type")->GetString(), "VERTEX_SHADER");
    EXPECT_STREQ(p.shaders[1].description.Find("source")->GetString(), "");

    // Saved and read back as configuration, the queue is the plain 2000.
    const std::string path = ymtest::TestPath("live");
    ASSERT_TRUE(archive->Save(path.c_str()));
    archive->Release();
    AssetModule module;
    const YM::AMaterial* loaded = module.loadMaterial(path.c_str());
    ASSERT_NE(loaded, nullptr);
    std::unique_ptr<MaterialStoreConfig> config(MaterialAssetBuilder::convert(loaded));
    module.unLoad(loaded);
    // The null int uniform is refused by the reader, as the archive side has no form for it.
    EXPECT_EQ(config, nullptr);
}

TEST(MaterialStoreToArchive, SaveMaterialAnswersWhatTheSaveDid) {
    VRC::SharePtr<se_test::SizedTexture> texture(new se_test::SizedTexture());
    VRC::SharePtr<VRC::MaterialStore> store = MakeStore(texture.get());
    AssetModule module;
    const std::string path = ymtest::TestPath("saved");
    EXPECT_TRUE(module.saveMaterial(path.c_str(), store.get()));
    EXPECT_FALSE(ymtest::ReadFileBytes(path + ".ymmtl").empty());
    EXPECT_FALSE(module.saveMaterial((ymtest::TestPath("no_dir") + "/x").c_str(), store.get()));
    EXPECT_FALSE(module.saveMaterial(path.c_str(), nullptr));
}

}  // namespace
