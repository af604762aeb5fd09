// The material factory on a real GLES 3 render engine: render-to-texture
// chaining, where a technique ends, sampler settings, and programs that are
// told apart by their sources and draw their own colours.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render_core/core/Command.h"
#include "render_core/core/Material.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"
#include "second_engine/AssetModule/Config/Material/MaterialConfig.h"
#include "second_engine/AssetModule/Config/Material/MaterialFactory.h"
#include "second_engine/Foundation3DModule/Component/tests/GlComponentFixture.h"
#include "second_engine/Pass.h"

namespace {

using namespace QuorEngine;

const char* kVertex =
    "attribute vec3 attPosition;\n"
    "void main() { gl_Position = vec4(attPosition, 1.0); }\n";

std::string fragmentOf(const char* colour) {
    return std::string("precision mediump float;\nvoid main() { gl_FragColor = vec4(") + colour + "); }\n";
}

// A pass object: name, extra members, no uniforms unless given.
std::string passJson(const std::string& name, const std::string& extra = "", const std::string& uniforms = "{}",
                     const std::string& fragment = "f.fs") {
    return R"({"name": ")" + name + R"(", "uniforms": )" + uniforms + (extra.empty() ? "" : ", " + extra) +
           R"(, "shaders": [{"type": "VERTEX_SHADER", "source": "v.vs", "defination": []},
                            {"type": "FRAGMENT_SHADER", "source": ")" + fragment + R"(", "defination": []}]})";
}

std::unique_ptr<MaterialStoreConfig> store(const std::string& passes, const std::string& name = "described") {
    const std::string text = R"({"name": ")" + name + R"(", "version": "1", "materials": [{"name": "m",
        "techniques": [{"name": "t", "passes": [)" + passes + "]}]}]}";
    std::unique_ptr<MaterialStoreConfig> config(MaterialParser::parse(text.c_str()));
    EXPECT_TRUE(config) << text;
    return config;
}

// What a loader does after parsing: the texts of the files, and their paths.
void resolve(MaterialStoreConfig* config, const std::string& folder) {
    for (const auto& m : config->getMaterials())
        for (const auto& t : m->getTechniques())
            for (const auto& p : t->getRenderStatees()) {
                PassShaderConfig* vs = p->getVertexShader();
                PassShaderConfig* fs = p->getFragmentShader();
                vs->setSource(kVertex);
                vs->setSourcePath(folder + "/" + vs->getName());
                const std::string& name = fs->getName();
                fs->setSource(fragmentOf(name == "red.fs" ? "1.0, 0.0, 0.0, 1.0" : "0.0, 1.0, 0.0, 1.0"));
                fs->setSourcePath(folder + "/" + name);
            }
}

class GlMaterialFactory : public se3d_test::GlComponentTest {
protected:
    // The store's first technique; the store is kept until the test ends.
    VRC::Technique* technique(VRC::SharePtr<VRC::MaterialStore> s) {
        m_stores.push_back(s);
        EXPECT_EQ(s->getMaterialNum(), 1u);
        return s->getMaterial(0)->getTechnique(0);
    }
    static Pass* passAt(VRC::Technique* t, size_t i) { return dynamic_cast<Pass*>(t->getRenderState(i)); }

    void TearDown() override {
        m_stores.clear();
        se3d_test::GlComponentTest::TearDown();
    }

    ResourceMap m_resources;
    std::vector<VRC::SharePtr<VRC::MaterialStore>> m_stores;
};

TEST_F(GlMaterialFactory, ALaterPassSamplesTheTextureAnEarlierPassRendersTo) {
    auto config = store(passJson("a", R"("renderToTexture": "blurTex")") + "," + passJson("b") + "," + passJson("c"));
    resolve(config.get(), "pkg");
    auto made = MaterialFactory::createMaterialStore("store", config.get(), m_engine.get(), m_resources);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getName(), "store") << "the passed name, not the described one";
    VRC::Technique* t = technique(made);
    ASSERT_EQ(t->getRenderStateCount(), 3u);
    VRC::Texture* blurTex = m_engine->getTextureManager()->getTexture("blurTex");
    ASSERT_TRUE(blurTex);
    EXPECT_EQ(blurTex->getWidth(), 1u);
    EXPECT_EQ(passAt(t, 0)->m_renderTarget.get(), blurTex);
    EXPECT_EQ(passAt(t, 0)->getTextureState("blurTex"), nullptr);
    for (size_t i : {1u, 2u}) {
        VRC::TextureState* sampled = passAt(t, i)->getTextureState("blurTex");
        ASSERT_TRUE(sampled) << i;
        EXPECT_EQ(sampled->getTexture(), blurTex);
        EXPECT_FALSE(passAt(t, i)->m_renderTarget);
    }
}

TEST_F(GlMaterialFactory, OnlyTheLatestRenderTargetIsSampled) {
    auto config = store(passJson("p1") + "," + passJson("p2", R"("renderToTexture": "A")") + "," +
                        passJson("p3", R"("renderToTexture": "B")") + "," + passJson("p4"));
    resolve(config.get(), "pkg");
    VRC::Technique* t = technique(
        MaterialFactory::createMaterialStore("s", config.get(), m_engine.get(), m_resources));
    ASSERT_EQ(t->getRenderStateCount(), 4u);
    EXPECT_EQ(passAt(t, 0)->textureStates().size(), 0u);
    EXPECT_EQ(passAt(t, 1)->textureStates().size(), 0u);
    EXPECT_EQ(passAt(t, 2)->textureStates().size(), 0u) << "the pass rendering to B gets no binding";
    ASSERT_EQ(passAt(t, 3)->textureStates().size(), 1u);
    EXPECT_EQ(passAt(t, 3)->textureStates()[0]->getName(), "B");
}

TEST_F(GlMaterialFactory, APassThatCannotBeMadeEndsItsTechnique) {
    const std::string sampler =
        R"({"u_tex": {"type": "2d_texture", "source": ["img/a.png"], "wrap": "WM_REPEAT", "filter": "FM_NEAREST_MIPMAP_NEAREST"}})";
    const struct {
        std::string second;
        size_t passes;
    } cases[] = {
        {passJson("floats", "", R"({"u_f": [1, 2, 3, 4, 5]})"), 1},
        {passJson("sampler", "", sampler), 1},
        {passJson("fine", "", R"({"u_c": [1, 0, 0, 1], "u_m": 2, "u_t": "BT_SIM_TIME"})"), 3},
    };
    for (const auto& c : cases) {
        auto config = store(passJson("first") + "," + c.second + "," + passJson("third"));
        resolve(config.get(), "pkg");
        auto made = MaterialFactory::createMaterialStore("s", config.get(), m_engine.get(), m_resources);
        ASSERT_TRUE(made);
        EXPECT_EQ(technique(made)->getRenderStateCount(), c.passes) << c.second;
    }

    VRC::SharePtr<VRC::Texture> image(m_engine->getTextureManager()->createTexture(
        "img/a.png", VRC::TT_2D, 2, 2, 1, VRC::PF_RGBA8, nullptr, false));
    m_resources["img/a.png"] = image.get();
    auto config = store(passJson("first") + "," + passJson("sampler", "", sampler));
    resolve(config.get(), "pkg");
    VRC::Technique* t = technique(
        MaterialFactory::createMaterialStore("s", config.get(), m_engine.get(), m_resources));
    ASSERT_EQ(t->getRenderStateCount(), 2u);
    VRC::TextureState* state = passAt(t, 1)->getTextureState("u_tex");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->getTexture(), image.get());
    VRC::FilterMode min, mag, mip;
    state->getFilterMode(min, mag, mip);
    EXPECT_EQ(min, VRC::FM_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(mag, VRC::FM_NEAREST);
    EXPECT_EQ(mip, VRC::FM_NEAREST_MIPMAP_NEAREST);
    VRC::WrapMode s, tt, r;
    state->getWrapMode(s, tt, r);
    EXPECT_EQ(r, VRC::WM_REPEAT);

    SamplerUniformConfig linear("u");
    linear.setTextureMode(VRC::WM_CLAMP, VRC::FM_LINEAR_MIPMAP_LINEAR);
    linear.addSourcePath("img/a.png");
    auto other = MaterialFactory::createSamplerUniform(&linear, m_resources);
    ASSERT_TRUE(other);
    other->getFilterMode(min, mag, mip);
    EXPECT_EQ(mag, VRC::FM_LINEAR);
    EXPECT_EQ(MaterialFactory::createMaterialStore("s", nullptr, m_engine.get(), m_resources), nullptr);
    EXPECT_EQ(MaterialFactory::createValueUniform(nullptr), nullptr);
    ValueUniformConfig short4("u", VRC::DT_FLOAT4);
    short4.setValue(3, 1.0, 2.0, 3.0);
    EXPECT_EQ(MaterialFactory::createValueUniform(&short4), nullptr) << "fewer values than the type needs";
}

TEST_F(GlMaterialFactory, PassesSharingAVertexFileKeepTheirOwnProgramsAndColours) {
    auto config = store(passJson("red", "", "{}", "red.fs") + "," + passJson("green", "", "{}", "green.fs"));
    resolve(config.get(), "pkg");
    VRC::Technique* t = technique(
        MaterialFactory::createMaterialStore("s", config.get(), m_engine.get(), m_resources));
    ASSERT_EQ(t->getRenderStateCount(), 2u);
    ASSERT_TRUE(passAt(t, 0)->m_program && passAt(t, 1)->m_program);
    EXPECT_NE(passAt(t, 0)->m_program.get(), passAt(t, 1)->m_program.get());

    VRC::SharePtr<VRC::Texture> target(m_engine->getTextureManager()->createTexture(
        "", VRC::TT_2D, 8, 8, 0, VRC::PF_RGBA8, nullptr, false));
    VRC::SharePtr<VRC::RenderPipeline> pipeline(
        m_engine->getRenderPipelineManager()->createColorTexturePipeline("mf_target", target.get(), VRC::DEPTH_NONE));
    pipeline->m_viewport = VRC::Viewport(0, 0, 8, 8);
    VRC::SharePtr<VRC::RenderObject> full(quad(-1, -1, 1, 1));
    for (size_t i : {0u, 1u}) {
        m_engine->getRenderDevice()->prepare();
        VRC::RenderCommand command(passAt(t, i), full.get(), pipeline.get());
        m_engine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
        m_engine->render();
        const auto image = read(target.get());
        EXPECT_EQ(image[0], i == 0 ? 255 : 0) << i;
        EXPECT_EQ(image[1], i == 0 ? 0 : 255) << i;
    }

    // Shaders a loader never resolved: the JSON texts under no path, still apart.
    auto unresolved = store(passJson("x", "", "{}", "one") + "," + passJson("y", "", "{}", "two"));
    VRC::Technique* u = technique(
        MaterialFactory::createMaterialStore("s", unresolved.get(), m_engine.get(), m_resources));
    ASSERT_EQ(u->getRenderStateCount(), 2u);
    EXPECT_NE(passAt(u, 0)->m_program.get(), passAt(u, 1)->m_program.get());
}

}  // namespace
