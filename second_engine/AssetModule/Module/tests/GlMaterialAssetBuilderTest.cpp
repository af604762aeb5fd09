// An archive material file becomes a live material store on a real GLES 3
// engine: configuration through the asset module, store through the factory.
#include <gtest/gtest.h>

#include "render_core/core/Material.h"
#include "render_core/core/ShaderUniform.h"
#include "second_engine/AssetModule/Config/Material/MaterialConfig.h"
#include "second_engine/AssetModule/Module/AMaterial.h"
#include "second_engine/AssetModule/Module/AssetModule.h"
#include "second_engine/AssetModule/Module/MaterialAssetBuilder.h"
#include "second_engine/AssetModule/Module/tests/ArchiveTestSupport.h"
#include "second_engine/Foundation3DModule/Component/tests/GlComponentFixture.h"
#include "second_engine/Pass.h"
#include "render_core/testing/LogCapture.h"

namespace {

using namespace QuorEngine;
using YM::AValue;

class GlMaterialAssetBuilder : public se3d_test::GlComponentTest {};

YM::AShader shaderEntry(const char* source, const char* type) {
    YM::AShader s;
    s.description.SetMember("source", AValue(std::string(source)));
    s.description.SetMember("type", AValue(std::string(type)));
    return s;
}

TEST_F(GlMaterialAssetBuilder, ArchiveFileBecomesALiveStore) {
    YM::AMaterial archive;
    archive.name = "archived";
    archive.materials.resize(1);
    archive.materials[0].name = "m";
    archive.materials[0].techniques.resize(1);
    archive.materials[0].techniques[0].name = "t";
    YM::APasses pass;
    pass.name = "p";
    AValue half;
    half.SetDouble(0.5);
    pass.uniforms = {YM::AUniform("u_f", half)};
    pass.options = {YM::AOption("renderType", AValue(std::string("Transparent+10")))};
    pass.shaders = {shaderEntry("v.vs", "VERTEX_SHADER"), shaderEntry("f.fs", "FRAGMENT_SHADER")};
    archive.materials[0].techniques[0].passes = {pass};
    const std::string path = ymtest::TestPath("store");
    ASSERT_TRUE(archive.Save(path.c_str()));

    AssetModule module;
    std::unique_ptr<MaterialStoreConfig> config(module.loadMaterialCfg(path.c_str()));
    ASSERT_NE(config, nullptr);
    // What a package loader does next: the shader paths become the files' texts.
    PassConfig* p = config->getMaterials()[0]->getTechniques()[0]->getRenderStatees()[0].get();
    p->getVertexShader()->setSource("attribute vec3 attPosition;\nvoid main() { gl_Position = vec4(attPosition, 1.0); }\n");
    p->getFragmentShader()->setSource(
        "precision mediump float;\nuniform float u_f;\nvoid main() { gl_FragColor = vec4(u_f); }\n");

    MaterialAssetBuilder::ResourceMap resources;
    VRC::SharePtr<VRC::MaterialStore> store(
        static_cast<VRC::MaterialStore*>(module.createMaterial(m_engine.get(), config.get(), resources)));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->getName(), "archived");
    ASSERT_EQ(store->getMaterialNum(), 1u);
    auto* live = dynamic_cast<Pass*>(store->getMaterial(0)->getTechnique(0)->getRenderState(0));
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(live->m_program);
    EXPECT_EQ(live->m_renderQueue, 3010u);
    ASSERT_NE(live->getShaderUniform("u_f"), nullptr);

    // Written back and read again: same techniques, passes, shader paths and
    // uniforms (the queue name "Transparent+10" is not kept: 3010 saves as Opaque).
    const std::string saved = ymtest::TestPath("saved");
    ASSERT_TRUE(module.saveMaterial(saved.c_str(), store.get()));
    std::unique_ptr<MaterialStoreConfig> again(module.loadMaterialCfg(saved.c_str()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getName(), "archived");
    ASSERT_EQ(again->getMaterials().size(), 1u);
    EXPECT_EQ(again->getMaterials()[0]->getName(), "m");
    EXPECT_EQ(again->getMaterials()[0]->getTechniques()[0]->getName(), "t");
    const PassConfig* back = again->getMaterials()[0]->getTechniques()[0]->getRenderStatees()[0].get();
    EXPECT_EQ(back->getName(), "p");
    EXPECT_EQ(back->getVertexShader()->getSourcePath(), "v.vs");
    EXPECT_EQ(back->getFragmentShader()->getSourcePath(), "f.fs");
    ASSERT_EQ(back->getValueUniforms().size(), 1u);
    EXPECT_EQ(back->getValueUniforms()[0]->getName(), "u_f");
    EXPECT_EQ(back->getValueUniforms()[0]->getValue(), std::vector<float>{0.5f});
    EXPECT_EQ(back->m_renderQueue, 2000);

    calv_test::LogCapture log;
    EXPECT_EQ(module.createMaterial(nullptr, config.get(), resources), nullptr);
    EXPECT_EQ(module.createMaterial(m_engine.get(), nullptr, resources), nullptr);
    EXPECT_EQ(log.count("MaterialAssetBuilder::convert begin error!"), 2);
}

}  // namespace
