// Materials, shader assets and shader pipelines on a real GLES3 engine
// instance: pipelines built per pass and shared, the built-in shadow passes
// and their packed depth, macros, pass switches, dynamic properties, copies
// that outlive a removed pass, and a shader asset's textured, blended quad.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/GLES2Records.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/DeviceTextureManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/LookAt.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererDeviceManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Material.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/MaterialSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/RenderState.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Shader.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/ShaderPipeline.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/XShader.h"
#include "scene_engine/tests/CountingInstance.h"

namespace calv_testing {
namespace {

const char* kVertex =
    "attribute vec2 position;\nvarying vec2 v_uv;\n"
    "void main() { v_uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* kFragment =
    "precision mediump float;\nvarying vec2 v_uv;\nuniform vec4 u_Color;\nuniform sampler2D u_Tex;\n"
    "void main() {\n#ifdef HALF\n gl_FragColor = u_Color * texture2D(u_Tex, v_uv) * 0.5;\n#else\n"
    " gl_FragColor = u_Color * texture2D(u_Tex, v_uv);\n#endif\n}\n";
const char* kBroken = "precision mediump float;\nvoid main() { gl_FragColor = undefined_thing; }\n";

class GlMaterial : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        m_instance = std::make_unique<CountingInstance>(false);
        m_quorer = m_instance->quorer;
        m_device = m_quorer->getRendererDevice();
        // Mesa reports framebuffer fetch; the texts below are checked without it.
        m_quorer->disableShaderMacro("LE_FRAMEBUFFER_FETCH");
    }
    void TearDown() override {
        m_instance->shutDown();
        m_instance.reset();
        GlTest::TearDown();
    }
    template <class T>
    SharePtr<T> make() {
        return SharePtr<T>(lustrin_create_object<T>());
    }
    SharePtr<Pass> pass(const char* vertex, const char* fragment, const char* name = "pass") {
        SharePtr<Pass> p = make<Pass>();
        SharePtr<Shader> v = make<Shader>();
        v->setType(LTGShaderType::VERTEX);
        v->setSource(vertex);
        SharePtr<Shader> f = make<Shader>();
        f->setType(LTGShaderType::FRAGMENT);
        f->setSource(fragment);
        f->setMacros(PrimitiveVector<std::string>{"HALF"});
        Map shaders;
        shaders.set(Variant(std::string("gles2")),
                    Variant(Vector{Variant(static_cast<Object*>(v.get())), Variant(static_cast<Object*>(f.get()))}));
        p->m_shaders = shaders;
        p->setName(name);
        return p;
    }
    SharePtr<XShader> asset(std::initializer_list<SharePtr<Pass>> passes) {
        SharePtr<XShader> x = make<XShader>();
        for (const SharePtr<Pass>& p : passes) x->addPass(p.get());
        return x;
    }
    SharePtr<RenderTexture> renderTexture(int w, int h, LTGRenderTextureAttachment a = LTGRenderTextureAttachment::NONE) {
        SharePtr<RenderTexture> rt = make<RenderTexture>();
        rt->setWidth(w);
        rt->setHeight(h);
        rt->setAttachmentType(a);
        return rt;
    }
    static void fill(RenderTexture* rt, float r, float g, float b, float a) {
        glBindFramebuffer(GL_FRAMEBUFFER, reinterpret_cast<GL::Framebuffer*>(rt->getFboHandle())->name);
        glViewport(0, 0, rt->getWidth(), rt->getHeight());
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Draws pass 0 of the material as a full-target quad over `clear`; the
    // centre pixel of the target.
    Vector4f drawQuad(Material* m, RenderTexture* target, const framebuffer_clear_value& clear,
                      const std::vector<float>& quad, int components, const char* attribute,
                      LTGVertexAttribType semantic = LTGVertexAttribType::UNKOWN) {
        RendererDevice* device = m_quorer->getRendererDevice();
        handle_DeviceBuffer_t* vertices =
            device->createBuffer(BufferType::Vertex, BufferUsage::Static, int(quad.size() * 4), quad.data(), "quad");
        GeometryDesc geometry;
        geometry.attributes = {{attribute, semantic, 0, components, LTGDataType::F32, 0}};
        geometry.buffers = {{vertices, 0, components * 4, 0}};
        geometry.primitive = LTGPrimitive::TRIANGLE_STRIP;
        geometry.vertexCount = int(quad.size()) / components;
        Pass* p = m->getPass(0);
        SharePtr<PipelineRenderState> state =
            p->getRenderState() ? p->getRenderState()->getPixelSizeState(float(target->getWidth()),
                                                                         float(target->getHeight()))
                                : SharePtr<PipelineRenderState>();
        handle_RenderEntity_t* entity = device->createEntity(&geometry, m->getDevicePipeline(0), state, "m");
        EXPECT_NE(entity, nullptr);
        handle_DeviceSequence_t* sequence = device->createSequence();
        device->beginSequence(sequence, true);
        framebuffer_clear_value depth;
        depth.depth = 1.0f;
        framebuffer_clear_info info;
        info.colorCount = 1;
        info.colors = &clear;
        info.depth = target->getAttachmentType() == LTGRenderTextureAttachment::NONE ? nullptr : &depth;
        device->beginRender(target->getFboHandle(), &info, sequence);
        m->getProperties()->setPropertiesDirty(true);
        if (entity) device->draw(entity, m->getDeviceProperties(true), nullptr, sequence);
        device->endRender(sequence);
        device->endSequence(sequence);
        device->wait(device->submit(sequence));
        device->destroySequence(sequence);
        if (entity) device->destroyEntity(entity);
        device->destroyBuffer(vertices);
        return target->getPixel(target->getWidth() / 2, target->getHeight() / 2);
    }

public:
    void texturedBlendedQuadBody() {
        SharePtr<Pass> p = pass(kVertex, kFragment);
        SharePtr<RenderState> rs = make<RenderState>();
        SharePtr<ColorBlendState> blend = make<ColorBlendState>();
        SharePtr<ColorBlendAttachmentState> a = make<ColorBlendAttachmentState>();
        a->setBlendEnable(true);
        a->setSrcColorBlendFactor(LTGBlendFactor::SRC_ALPHA);
        a->setDstColorBlendFactor(LTGBlendFactor::ONE_MINUS_SRC_ALPHA);
        a->setSrcAlphaBlendFactor(LTGBlendFactor::ONE);
        a->setDstAlphaBlendFactor(LTGBlendFactor::ZERO);
        blend->pushAttachment(a, false);
        rs->setColorBlendState(blend.get());
        p->setRenderState(rs.get());
        SharePtr<XShader> shader = asset({p});
        SharePtr<Material> m = make<Material>();
        m->setXShader(shader.get());
        SharePtr<RenderTexture> texture = renderTexture(2, 2);
        fill(texture.get(), 0.8f, 0.4f, 0.2f, 1.0f);
        m->setTex(Name("u_Tex"), texture.get());
        m->setVec4(Name("u_Color"), Vector4f(1, 1, 1, 0.5f));
        m->enableMacro("HALF", 1);
        ASSERT_TRUE(m->isGood());
        SharePtr<RenderTexture> target = renderTexture(4, 4);
        framebuffer_clear_value blue;
        blue.b = 1.0f;
        blue.a = 1.0f;
        const Vector4f got =
            drawQuad(m.get(), target.get(), blue, {-1, -1, 1, -1, -1, 1, 1, 1}, 2, "position");
        // CPU reference: src = colour × texel × 0.5, blended SRC_ALPHA / ONE_MINUS_SRC_ALPHA over blue.
        const float tex[4] = {0.8f, 0.4f, 0.2f, 1.0f};
        const float color[4] = {1, 1, 1, 0.5f};
        const float dst[4] = {0, 0, 1, 1};
        float src[4];
        for (int i = 0; i < 4; ++i) src[i] = color[i] * tex[i] * 0.5f;
        const float expected[4] = {src[0] * src[3] + dst[0] * (1 - src[3]), src[1] * src[3] + dst[1] * (1 - src[3]),
                                   src[2] * src[3] + dst[2] * (1 - src[3]), src[3]};
        EXPECT_NEAR(got.x, expected[0], 2.0f / 255);
        EXPECT_NEAR(got.y, expected[1], 2.0f / 255);
        EXPECT_NEAR(got.z, expected[2], 2.0f / 255);
        EXPECT_NEAR(got.w, expected[3], 2.0f / 255);
    }

protected:
    std::unique_ptr<CountingInstance> m_instance;
    Quorer* m_quorer = nullptr;
    RendererDevice* m_device = nullptr;
};

TEST_F(GlMaterial, ShadowPassesAreMadeOnceAndShared) {
    SharePtr<Pass> main = pass(kVertex, kFragment);
    SharePtr<XShader> shader = asset({main});
    SharePtr<ShaderPipeline> first = shader->build(Map());
    ASSERT_TRUE(first);
    Pass* staticPass = shader->getShadowMapStaticPass();
    Pass* dynamicPass = shader->getShadowMapDynamicPass();
    ASSERT_NE(staticPass, nullptr);
    ASSERT_NE(dynamicPass, nullptr);
    EXPECT_EQ(staticPass->getName(), "StaticShadowPass");
    EXPECT_EQ(dynamicPass->getName(), "DynamicShadowPass");
    EXPECT_EQ(staticPass->getPassType(), LTGPassType::SHADOW);
    EXPECT_EQ(staticPass->getClearType(), LTGCameraClearType::COLOR_DEPTH);
    EXPECT_TRUE(dynamicPass->getShaders().has(Variant(std::string("gles2"))));
    EXPECT_FALSE(dynamicPass->getShaders().has(Variant(std::string("metal"))));
    EXPECT_TRUE(staticPass->getShaders().has(Variant(std::string("metal"))));
    EXPECT_NE(first->getShadowMapDevicePipeline(false), nullptr) << "the static shadow shaders compile";
    EXPECT_NE(first->getShadowMapDevicePipeline(true), nullptr) << "the skinned shadow shaders compile";
    SharePtr<ShaderPipeline> second = shader->build(Map());
    EXPECT_EQ(shader->getShadowMapStaticPass(), staticPass);
    EXPECT_EQ(shader->getShadowMapDynamicPass(), dynamicPass);

    SharePtr<Pass> custom = pass(kVertex, kFragment, "custom");
    SharePtr<XShader> customised = asset({pass(kVertex, kFragment)});
    customised->setCustomizedShadowMapStaticPass(custom.get());
    SharePtr<ShaderPipeline> third = customised->build(Map());
    EXPECT_EQ(customised->getShadowMapStaticPass(), custom.get());
    EXPECT_NE(customised->getShadowMapDynamicPass(), nullptr);

    EngineLogCapture log;
    EXPECT_EQ(first->getSelectionPipelineRef(), nullptr);
    EXPECT_EQ(log.count("m_selectionPipeline"), 1);
    EXPECT_EQ(first->getPipelineRef(5), nullptr);
    EXPECT_EQ(log.count("index < m_pipelines.size()"), 1);
}

TEST_F(GlMaterial, FailingSecondPassLeavesTheFirstRefAsItWas) {
    SharePtr<Pass> good = pass(kVertex, kFragment);
    SharePtr<Pass> broken = pass(kVertex, kBroken);
    PipelineRef* held = good->build(Map());
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->m_useCount, 1);
    EngineLogCapture log;
    SharePtr<ShaderPipeline> p = ShaderPipeline::build(
        Vector{Variant(static_cast<Object*>(good.get())), Variant(static_cast<Object*>(broken.get()))}, Map(), nullptr,
        nullptr, nullptr);
    EXPECT_FALSE(p);
    EXPECT_EQ(held->m_useCount, 1);
    EXPECT_EQ(log.count("LEAssert_Return failed:ref"), 1);
    EXPECT_FALSE(ShaderPipeline::build(Vector(), Map(), nullptr, nullptr, nullptr));
    held->release();

    SharePtr<Material> own = make<Material>();
    own->addPass(good.get());
    ASSERT_TRUE(own->isGood());
    EXPECT_EQ(own->getShadowMapDevicePipeline(false), nullptr) << "no shadow passes without a shader asset";
}

TEST_F(GlMaterial, StaticShadowPassWritesPackedDepth) {
    SharePtr<Material> m = make<Material>();
    SharePtr<Pass> shadow(ShaderPipeline::createStaticShadowPass());
    m->addPass(shadow.get());
    ASSERT_TRUE(m->isGood());
    ASSERT_NE(m->getDevicePipeline(0), nullptr);
    // pos.z = 0.3 in shadow space: a_position.z = (0.3 - 0.5) * 2 = -0.4, depth = -0.4 * 0.5 + 0.5 = 0.3.
    Matrix4x4f model;
    m->setMat4(Name("u_Model"), model);
    m->setMat4(Name("u_DirLight0ShadowMatrix"), model);
    SharePtr<RenderTexture> target = renderTexture(4, 4, LTGRenderTextureAttachment::DEPTH24);
    framebuffer_clear_value white;
    white.r = white.g = white.b = 1.0f;
    const float z = 0.3f;
    // Shadow-space positions covering the whole target: x, y in 0..1.
    const Vector4f p = drawQuad(m.get(), target.get(), white, {0, 0, z, 1, 0, z, 0, 1, z, 1, 1, z}, 3, "attPosition",
                                LTGVertexAttribType::POSITION);
    // The pack keeps fract(v·255²), fract(v·255) and v in x, y and z.
    const float unpacked = p.x / (255.0f * 255.0f) + p.y / 255.0f + p.z;
    EXPECT_NEAR(unpacked, z, 1.0f / 255.0f) << p.x << " " << p.y << " " << p.z << " " << p.w;
    EXPECT_NEAR(p.w, 1.0f, 1e-3f);
}

TEST_F(GlMaterial, MacrosPassSwitchesAndRenderQueue) {
    SharePtr<Material> m = make<Material>();
    EXPECT_FALSE(m->isGood());
    EXPECT_TRUE(m->getPasses().empty());
    EXPECT_EQ(m->getRenderQueue(), -1);
    int events = 0;
    auto count = [](void* n, void*, int id) {
        if (id == 1000) ++*static_cast<int*>(n);
    };
    m->addListener(1000, count, &events);
    m->enableMacro("A", 1);
    m->enableMacro("A", 1);
    EXPECT_EQ(events, 1);
    m->enableMacro("A", 2);
    EXPECT_EQ(events, 2);
    EXPECT_EQ(m->getEnabledMacros().find(Variant(std::string("A"))).toString(), "2");
    m->disableMacro("B");
    EXPECT_EQ(events, 2);
    m->disableMacro("A");
    EXPECT_EQ(events, 3);
    m->removeListener(1000, count, &events);

    SharePtr<XShader> shader = asset({pass(kVertex, kFragment), pass(kVertex, kFragment), pass(kVertex, kFragment)});
    m->setXShader(shader.get());
    EXPECT_EQ(m->getRenderQueue(), 2000);
    m->setPassEnabled(5, false);
    EXPECT_TRUE(m->getPassEnabled(5));
    m->setPassEnabled(1, false);
    EXPECT_TRUE(m->getPassEnabled(0));
    EXPECT_FALSE(m->getPassEnabled(1));
    SharePtr<XShader> other = asset({pass(kVertex, kFragment)});
    m->setXShader(other.get());
    EXPECT_TRUE(m->getPassEnabled(1));
    EXPECT_EQ(other->materialCount(), 1u);
    EXPECT_EQ(shader->materialCount(), 0u);
}

TEST_F(GlMaterial, DynamicPropertiesBuffersKeysAndArrays) {
    EngineLogCapture log;
    SharePtr<Material> m = make<Material>();
    m->setFloat(Name("u_F"), 1.0f);
    auto setter = m->getObjectPropertySetter(Name("u_F"));
    ASSERT_TRUE(bool(setter));
    setter(Variant(2.5));
    EXPECT_EQ(m->getFloat(Name("u_F")), 2.5f);
    m->setVec4(Name("u_F"), Vector4f(1, 2, 3, 4));
    m->getObjectPropertySetter(Name("u_F"))(Variant(7.0));
    EXPECT_EQ(m->getFloat(Name("u_F")), 7.0f) << "the cached setter keeps converting to float";
    EXPECT_FALSE(bool(m->getObjectPropertySetter(Name("missing"))));
    EXPECT_EQ(log.count("Did not find property(missing) in material!"), 1);
    m->setVec3(Name("u_V"), Vector3f(1, 2, 3));
    auto getter = m->getObjectPropertyGetter(Name("u_V"));
    ASSERT_TRUE(bool(getter));
    EXPECT_EQ(Vector3f(getter()), Vector3f(1, 2, 3));

    EXPECT_EQ(m->getBuffer(Name("u_B")), nullptr);
    EXPECT_EQ(log.count("buffer u_B not found!"), 1);
    EXPECT_EQ(log.count("LEAssert_Return failed:false"), 1);

    m->setTexFromKey(Name("u_T"), "#unknown");
    EXPECT_FALSE(m->getProperties()->hasProperty(Name("u_T")));
    SharePtr<RenderTexture> lender = renderTexture(6, 3);
    ASSERT_TRUE(m_quorer->getDeviceTextureManager()->registerTexture("#known", lender->getHandle()));
    m->setTexFromKey(Name("u_T"), "#known");
    Texture* bound = m->getTex(Name("u_T"));
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->getWidth(), 6);
    EXPECT_EQ(bound->getBuiltInTextureType(), LTGBuiltInTextureType::EXTERNAL);
    EXPECT_EQ(bound->getHandle(), lender->getHandle());
    m_quorer->getDeviceTextureManager()->unregisterTexture("#known", lender->getHandle());

    m->setFloatVector(Name("u_W"), PrimitiveVector<float>{1, 2, 3});
    EXPECT_EQ(m->getProperties()->getProperty(Name("u_W"))->count, 3);
    m->setVec2Vector(Name("u_P"), PrimitiveVector<Vector2f>{Vector2f(1, 2), Vector2f(3, 4)});
    EXPECT_EQ(int(m->getProperties()->getProperty(Name("u_P"))->type), 23);

    SharePtr<MaterialArray> array = make<MaterialArray>();
    array->pushMaterial(m.get());
    array->pushMaterial(m.get());
    EXPECT_EQ(array->getMaterials().size(), 2);
}

TEST_F(GlMaterial, CopyOutlivesAPassItsShaderRemoved) {
    SharePtr<XShader> shader = asset({pass(kVertex, kFragment), pass(kVertex, kFragment)});
    SharePtr<Material> source = make<Material>();
    source->setXShader(shader.get());
    source->setVec4(Name("u_Color"), Vector4f(1, 0, 0, 1));
    ASSERT_TRUE(source->isGood());
    SharePtr<Material> copy(source->instantiate());
    ASSERT_TRUE(copy);
    EXPECT_EQ(shader->materialCount(), 2u) << "the copy is a user of the shader";
    copy->setVec4(Name("u_Color"), Vector4f(0, 1, 0, 1));
    EXPECT_EQ(source->getVec4(Name("u_Color")), Vector4f(1, 0, 0, 1));
    EXPECT_EQ(copy->getPasses().size(), 2);
    EXPECT_EQ(copy->getPass(1), shader->getPass(1));

    shader->removePass(1);
    EXPECT_TRUE(copy->isXShaderDirty()) << "the pass edit reached the copy";
    SharePtr<RenderTexture> white = renderTexture(2, 2);
    fill(white.get(), 1, 1, 1, 1);
    copy->setTex(Name("u_Tex"), white.get());
    ASSERT_TRUE(copy->isGood());
    EXPECT_EQ(copy->getPasses().size(), 1);
    SharePtr<RenderTexture> target = renderTexture(4, 4);
    const Vector4f p = drawQuad(copy.get(), target.get(), framebuffer_clear_value(), {-1, -1, 1, -1, -1, 1, 1, 1}, 2,
                                "position");
    EXPECT_NEAR(p.y, 1.0f, 1e-3f);
    source = nullptr;
    copy = nullptr;
    EXPECT_EQ(shader->materialCount(), 0u);
}

// A shader asset's material draws a textured quad blended over the clear
// colour; the pixel matches a CPU reference.
void texturedBlendedQuad(GlMaterial& t);

class GlMaterialEs2 : public GlMaterial {
protected:
    platform::GLApi api() const override { return platform::GLApi::ES2; }
};

TEST_F(GlMaterial, ShaderAssetDrawsATexturedBlendedQuad) {
    ASSERT_EQ(m_quorer->getRendererType(), RendererType::GLES30);
    texturedBlendedQuad(*this);
}

TEST_F(GlMaterialEs2, ShaderAssetDrawsATexturedBlendedQuad) {
    ASSERT_EQ(m_quorer->getRendererType(), RendererType::GLES2);
    texturedBlendedQuad(*this);
}

// On the Metal stand-in (renderer type 6) the macro text goes after the
// library's "#version 320 es" line and the library compiles; the material
// draws its blended quad through the stand-in.
TEST_F(GlMaterial, MaterialDrawsOnTheMetalStandIn) {
    RendererDeviceManager* devices = m_quorer->getRendererDeviceManager();
    devices->bind(RendererType::Metal);
    {
        SharePtr<Pass> p = make<Pass>();
        ASSERT_EQ(p->getRendererType(), RendererType::Metal);
        SharePtr<Shader> v = make<Shader>();
        v->setType(LTGShaderType::VERTEX);
        v->setSource("#version 320 es\nprecision highp float;\n#pragma function v vertex\n"
                     "layout(location = 0) in vec2 position;\n"
                     "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n");
        SharePtr<Shader> f = make<Shader>();
        f->setType(LTGShaderType::FRAGMENT);
        f->setSource("#version 320 es\nprecision highp float;\n#pragma function f fragment\nout vec4 c;\n"
                     "void main() { c = vec4(1.0, 0.0, 0.0, float(HALF) * 0.5); }\n");
        f->setMacros(PrimitiveVector<std::string>{"HALF"});
        Map shaders;
        shaders.set(Variant(std::string("gles2")), Variant(Vector{}));
        shaders.set(Variant(std::string("metal")),
                    Variant(Vector{Variant(static_cast<Object*>(v.get())), Variant(static_cast<Object*>(f.get()))}));
        p->m_shaders = shaders;
        SharePtr<RenderState> rs = make<RenderState>();
        SharePtr<ColorBlendState> blend = make<ColorBlendState>();
        SharePtr<ColorBlendAttachmentState> a = make<ColorBlendAttachmentState>();
        a->setBlendEnable(true);
        a->setSrcColorBlendFactor(LTGBlendFactor::SRC_ALPHA);
        a->setDstColorBlendFactor(LTGBlendFactor::ONE_MINUS_SRC_ALPHA);
        blend->pushAttachment(a, false);
        rs->setColorBlendState(blend.get());
        p->setRenderState(rs.get());
        SharePtr<XShader> shader = asset({p});
        SharePtr<Material> m = make<Material>();
        m->setXShader(shader.get());
        m->enableMacro("HALF", 1);
        ASSERT_TRUE(m->isGood());
        ASSERT_NE(m->getDevicePipeline(0), nullptr);
        const std::string text = m->getShaderPipeline()->getPipelineRef(0)->getResourcePipeline()->getShaderDescs()[1].data;
        EXPECT_EQ(text.rfind("#version 320 es\n#define HALF 1\nprecision", 0), 0u) << text;
        SharePtr<RenderTexture> target = renderTexture(4, 4);
        framebuffer_clear_value blue;
        blue.b = 1.0f;
        blue.a = 1.0f;
        const Vector4f got = drawQuad(m.get(), target.get(), blue, {-1, -1, 1, -1, -1, 1, 1, 1}, 2, "position",
                                      LTGVertexAttribType::POSITION);
        EXPECT_NEAR(got.x, 0.5f, 2.0f / 255);
        EXPECT_NEAR(got.y, 0.0f, 2.0f / 255);
        EXPECT_NEAR(got.z, 0.5f, 2.0f / 255);

        // The built-in static shadow pass has a library of its own for the stand-in.
        SharePtr<Pass> shadow(ShaderPipeline::createStaticShadowPass());
        PipelineRef* ref = shadow->build(Map());
        ASSERT_NE(ref, nullptr);
        EXPECT_NE(ref->getDevicePipeline(), nullptr);
        ref->release();
        SharePtr<Pass> skinned(ShaderPipeline::createDynamicShadowPass());
        EXPECT_EQ(skinned->build(Map()), nullptr) << "no shaders for the Metal back end";
    }
    devices->unbind(false);
}

TEST_F(GlMaterial, ShaderAssetPassListAndMacros) {
    SharePtr<XShader> shader = asset({pass(kVertex, kFragment, "first")});
    SharePtr<Material> m = make<Material>();
    m->setXShader(shader.get());
    ASSERT_TRUE(m->isGood());
    shader->addPass(nullptr);
    EXPECT_FALSE(m->isXShaderDirty()) << "a null pass drops nobody's pipeline";
    EXPECT_EQ(shader->getPassBy(Name("first")), shader->getPass(0));
    {
        EngineLogCapture log;
        shader->removePass(3);
        EXPECT_EQ(log.count("index < mPasses.size()"), 1);
        EXPECT_EQ(shader->getPassCount(), 1);
        EXPECT_FALSE(m->isXShaderDirty());
    }
    // Two passes driving the same property: the first pass's entry is kept.
    SharePtr<Pass> a = pass(kVertex, kFragment, "a");
    SharePtr<Pass> b = pass(kVertex, kFragment, "b");
    for (Pass* p : {a.get(), b.get()}) {
        SharePtr<RenderState> rs = make<RenderState>();
        SharePtr<ViewportState> v = make<ViewportState>();
        v->m_rectName = Name("u_Rect");
        v->setValueType(p == a.get() ? LTGPortValueType::PERCENT : LTGPortValueType::PIXEL);
        rs->setViewportState(v.get());
        p->setRenderState(rs.get());
    }
    shader->setPasses(Vector{Variant(static_cast<Object*>(a.get())), Variant(static_cast<Object*>(b.get()))});
    EXPECT_TRUE(m->isXShaderDirty());
    const auto& infos = shader->getDynamicStateInfos();
    ASSERT_EQ(infos.size(), 1u);
    SharePtr<PropertySheet> sheet = make<PropertySheet>();
    sheet->setVec4(Name("u_Rect"), Vector4f(0, 0, 0.5f, 1));
    deviceCounts().calls.clear();
    infos.at(Name("u_Rect")).apply(sheet.get(), 100, 40);
    EXPECT_EQ(deviceCounts().viewport[2], 50.0f) << "the first (PERCENT) pass drives it";

    XShader::enableMacro("LE_X", 3);
    EXPECT_EQ(XShader::getEnabledMacros().at("LE_X"), "3");
    XShader::enableMacro("LE_X", 5);
    EXPECT_EQ(XShader::getEnabledMacros().at("LE_X"), "5");
    XShader::disableMacro("LE_X");
    EXPECT_EQ(XShader::getEnabledMacros().count("LE_X"), 0u);

    shader->useBy(m.get());
    EXPECT_EQ(shader->materialCount(), 2u) << "registered twice, listed twice";
    shader->removeFrom(m.get());
    EXPECT_EQ(shader->materialCount(), 1u);
    m->applyDynamicState(0, 10, 10);
    m->applyDynamicState(7, 10, 10);
}

TEST_F(GlMaterial, MaterialSystemTracksMaterialComponentsOnly) {
    SharePtr<MaterialSystem> system = make<MaterialSystem>();
    system->onNotifyComponentAdded(nullptr);
    system->onNotifyComponentRemoved(nullptr);
    SharePtr<LookAt> other = make<LookAt>();
    system->onNotifyComponentAdded(other.get());
    EXPECT_EQ(system->getMaterials().size(), 0);
    system->onNotifyComponentRemoved(other.get());
    EXPECT_EQ(system->getMaterials().size(), 0);
}

void texturedBlendedQuad(GlMaterial& t) { t.texturedBlendedQuadBody(); }

}  // namespace
}  // namespace calv_testing
