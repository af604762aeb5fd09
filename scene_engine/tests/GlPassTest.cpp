// Passes on a real GLES3 engine instance (and its GLES2 device): back-end
// selection, macro text and its placement after "#version", pipeline keys
// and use counts, preprocessed variants, dynamic viewport states, render
// state events and ping-pong needs.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/LUSL/KeywordProgramManager.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Pass.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/PropertySheet.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/RenderState.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Shader.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/PipelineManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererDeviceManager.h"
#include "scene_engine/tests/CountingInstance.h"

namespace calv_testing {
namespace {

const char* kVertex2 = "attribute vec2 position;\nvoid main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* kFragment2 =
    "precision mediump float;\nvoid main() {\n#ifdef USE_RED\n gl_FragColor = vec4(1.0);\n#else\n"
    " gl_FragColor = vec4(0.0);\n#endif\n}\n";
const char* kVertex3 = "// a comment line\n#version 300 es\nin vec2 position;\n"
                       "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* kFragment3 = "#version 300 es\nprecision mediump float;\nout vec4 color;\n"
                         "void main() { color = vec4(float(USE_RED)); }\n";

class GlPass : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        m_instance = std::make_unique<CountingInstance>(false);
        m_quorer = m_instance->quorer;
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
    SharePtr<Shader> shader(LTGShaderType type, const char* source, std::initializer_list<std::string> macros = {}) {
        SharePtr<Shader> s = make<Shader>();
        s->setType(type);
        s->setSource(source);
        s->setMacros(PrimitiveVector<std::string>(macros));
        return s;
    }
    Vector list(const SharePtr<Shader>& a, const SharePtr<Shader>& b) {
        return Vector{Variant(static_cast<Object*>(a.get())), Variant(static_cast<Object*>(b.get()))};
    }
    // A pass whose "gles2" list is the GLES2 pair and, when asked, whose
    // "gles30" list is the GLES 3 pair.
    SharePtr<Pass> pass(bool withGles30) {
        SharePtr<Pass> p = make<Pass>();
        Map shaders;
        m_v2 = shader(LTGShaderType::VERTEX, kVertex2);
        m_f2 = shader(LTGShaderType::FRAGMENT, kFragment2, {"USE_RED"});
        shaders.set(Variant(std::string("gles2")), Variant(list(m_v2, m_f2)));
        if (withGles30) {
            m_v3 = shader(LTGShaderType::VERTEX, kVertex3);
            m_f3 = shader(LTGShaderType::FRAGMENT, kFragment3, {"USE_RED"});
            shaders.set(Variant(std::string("gles30")), Variant(list(m_v3, m_f3)));
        }
        p->m_shaders = shaders;
        return p;
    }
    static Map macros(std::initializer_list<std::pair<const char*, Variant>> entries) {
        Map m;
        for (const auto& e : entries) m.set(Variant(std::string(e.first)), e.second);
        return m;
    }

    std::unique_ptr<CountingInstance> m_instance;
    Quorer* m_quorer = nullptr;
    SharePtr<Shader> m_v2, m_f2, m_v3, m_f3;
};

TEST(PassHelpers, BackendCandidatesByReportedType) {
    using V = std::vector<std::string>;
    const auto names = [](bool device, int type) {
        V out;
        for (const char* n : passBackendCandidates(device, type)) out.push_back(n);
        return out;
    };
    const V all = {"gles32", "gles31", "gles30", "gles2"};
    EXPECT_EQ(names(false, 3), all) << "no device: the full list";
    EXPECT_EQ(names(true, 0), all);
    EXPECT_EQ(names(true, 10), all);
    EXPECT_EQ(names(true, 9), (V{"gles31", "gles30", "gles2"}));
    EXPECT_EQ(names(true, 8), (V{"gles30", "gles2"}));
    EXPECT_EQ(names(true, 7), (V{"gles2"}));
    EXPECT_EQ(names(true, 6), (V{"metal"}));
    EXPECT_TRUE(names(true, 3).empty());
    EXPECT_TRUE(names(true, 11).empty());
}

TEST(PassHelpers, SplitAndMacroPlacement) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Pass::split("a#b", '#'), (V{"a", "b"}));
    EXPECT_EQ(Pass::split("a##b", '#'), (V{"a", "", "b"}));
    EXPECT_EQ(Pass::split("a#", '#'), (V{"a"}));
    EXPECT_TRUE(Pass::split("", '#').empty());
    const std::string macro = "#define USE_RED 1\n";
    EXPECT_EQ(insertMacroText("// note\n#version 300 es\nbody\n", macro), "#version 300 es\n" + macro + "body\n");
    EXPECT_EQ(insertMacroText("#version 100\nbody", macro), "#version 100\n" + macro + "body");
    EXPECT_EQ(insertMacroText("#version 320 es\n", macro), "#version 320 es\n" + macro);
    EXPECT_EQ(insertMacroText("body\n", macro), macro + "body\n");
}

TEST_F(GlPass, SelectsTheShadersOfItsBackEnd) {
    ASSERT_EQ(m_quorer->getRendererType(), RendererType::GLES30);
    SharePtr<Pass> only2 = pass(false);
    only2->updateCurShaders();
    ASSERT_EQ(only2->getCurShaders().size(), 2);
    EXPECT_EQ(only2->getCurShaders()[0].getObject(), m_v2.get());
    EXPECT_EQ(only2->getShaderMacroNames().count("USE_RED"), 1u);

    SharePtr<Pass> both = pass(true);
    both->updateCurShaders();
    EXPECT_EQ(both->getCurShaders()[0].getObject(), m_v3.get());
    // Already chosen: a new list changes nothing until a rebuild clears it.
    Map other;
    other.set(Variant(std::string("gles30")), Variant(list(m_v2, m_f2)));
    both->m_shaders = other;
    both->updateCurShaders();
    EXPECT_EQ(both->getCurShaders()[0].getObject(), m_v3.get());
}

TEST_F(GlPass, MacroTextKeepsDeclaredMacrosAndTheInstancesValues) {
    SharePtr<Pass> p = pass(true);
    p->updateCurShaders();
    EXPECT_TRUE(p->getMacros(Map()).isEmpty());
    EXPECT_TRUE(p->getMacros(macros({{"UNDECLARED", Variant(1)}})).isEmpty());
    EXPECT_EQ(p->getMacros(macros({{"USE_RED", Variant(1)}, {"UNDECLARED", Variant(1)}})).str(),
              "#define USE_RED 1\n");
    EXPECT_EQ(p->getMacros(macros({{"LE_SKIN", Variant(2)}, {"USE_RED", Variant(1)}})).str(),
              "#define LE_SKIN 2\n#define USE_RED 1\n");
    m_quorer->enableShaderMacro("USE_RED", "0");
    EXPECT_EQ(p->getMacros(macros({{"USE_RED", Variant(1)}})).str(), "#define USE_RED 0\n")
        << "the instance's enabled macro wins";
    m_quorer->disableShaderMacro("USE_RED");
}

TEST_F(GlPass, BuildsShareOneRefPerKeyAndReleaseIt) {
    SharePtr<Pass> p = pass(true);
    PipelineRef* a = p->build(macros({{"USE_RED", Variant(1)}}));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->getDevicePipeline(), nullptr) << "compiled on the device";
    PipelineRef* b = p->build(macros({{"USE_RED", Variant(1)}, {"UNDECLARED", Variant(3)}}));
    EXPECT_EQ(a, b) << "an undeclared macro changes neither text nor key";
    EXPECT_EQ(a->m_useCount, 2);
    const int64_t id = a->getResourcePipeline()->getId();
    EXPECT_EQ(p->getPipelineIds().count(id), 1u);
    // The macro went after the "#version" line; the comment before it is gone.
    const std::vector<ShaderDesc>& descs = a->getResourcePipeline()->getShaderDescs();
    ASSERT_EQ(descs.size(), 2u);
    EXPECT_EQ(std::string(descs[0].data), std::string("#version 300 es\n#define USE_RED 1\nin vec2 position;\n"
                                                      "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n"));
    const std::string key = a->getKey().str();
    EXPECT_EQ(key.rfind("8##define USE_RED 1\n#", 0), 0u) << key;

    PipelineRef* none = p->build(Map());
    EXPECT_EQ(none, nullptr) << "USE_RED undefined: the GLES 3 fragment does not compile";
    EXPECT_EQ(p->pipelineRefCount(), 1u);

    a->release();
    EXPECT_EQ(p->pipelineRefCount(), 1u);
    b->release();
    EXPECT_EQ(p->pipelineRefCount(), 0u);
    EXPECT_EQ(p->getPipelineIds().count(id), 0u);
}

// A GLES 2 source (no "#version") takes the macro text in front; a GLES 3
// one right after its "#version" line; both compile on the device.
TEST_F(GlPass, MacroTextCompilesWithAndWithoutVersionLine) {
    for (bool gles3 : {false, true}) {
        SCOPED_TRACE(gles3);
        SharePtr<Pass> p = pass(gles3);
        PipelineRef* ref = p->build(macros({{"USE_RED", Variant(1)}}));
        ASSERT_NE(ref, nullptr);
        EXPECT_NE(ref->getDevicePipeline(), nullptr);
        const std::string fragment = ref->getResourcePipeline()->getShaderDescs()[1].data;
        if (!gles3)
            EXPECT_EQ(fragment.rfind("#define USE_RED 1\nprecision", 0), 0u) << fragment;
        else
            EXPECT_EQ(fragment.rfind("#version 300 es\n#define USE_RED 1\n", 0), 0u) << fragment;
        ref->release();
    }
}

TEST_F(GlPass, RebuildKeepsRefsAndTakesTheNewShaders) {
    SharePtr<Pass> p = pass(true);
    EXPECT_FALSE(p->rebuildPipelines()) << "nothing built yet";
    PipelineRef* ref = p->build(macros({{"USE_RED", Variant(1)}}));
    ASSERT_NE(ref, nullptr);
    ResourcePipeline* before = ref->getResourcePipeline();
    int events = 0;
    auto count = [](void* n, void*, int id) {
        if (id == 1001) ++*static_cast<int*>(n);
    };
    p->addListener(1001, count, &events);
    Map gles2Only;
    gles2Only.set(Variant(std::string("gles2")), Variant(list(m_v2, m_f2)));
    p->setShaders(gles2Only);
    EXPECT_EQ(events, 1);
    ASSERT_NE(ref->getResourcePipeline(), nullptr);
    EXPECT_NE(ref->getResourcePipeline(), before);
    EXPECT_EQ(p->getCurShaders()[0].getObject(), m_v2.get());
    EXPECT_EQ(ref->m_useCount, 1);
    EXPECT_NE(ref->getDevicePipeline(), nullptr);
    p->removeListener(1001, count, &events);
    ref->release();
}

TEST_F(GlPass, PreprocessedVariantByMacroNames) {
    SharePtr<Pass> p = make<Pass>();
    p->m_preprocess = true;
    SharePtr<Shader> v = shader(LTGShaderType::VERTEX, kVertex2);
    SharePtr<Shader> red = shader(LTGShaderType::FRAGMENT,
                                  "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    SharePtr<Shader> plain = shader(LTGShaderType::FRAGMENT,
                                    "precision mediump float;\nvoid main() { gl_FragColor = vec4(0.0); }\n");
    Map variants;
    variants.set(Variant(std::string("A#B")), Variant(list(v, red)));
    variants.set(Variant(std::string("NONE")), Variant(list(v, plain)));
    p->m_macrosMap = variants;
    PipelineRef* ab = p->build(macros({{"B", Variant(1)}, {"A", Variant(1)}}));
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->getKey().str(), "A#B");
    EXPECT_EQ(p->getCurShaders()[1].getObject(), red.get());
    PipelineRef* none = p->build(macros({{"C", Variant(1)}}));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getKey().str(), "NONE");
    EXPECT_NE(none->getResourcePipeline(), ab->getResourcePipeline()) << "each variant has its own pipeline";
    EXPECT_EQ(p->build(macros({{"A", Variant(1)}, {"B", Variant(2)}})), ab);
    EXPECT_EQ(ab->m_useCount, 2);
    for (const char* name : {"A", "B"}) EXPECT_EQ(p->getShaderMacroNames().count(name), 1u);
}

TEST_F(GlPass, RenderStateEventsAndDynamicViewport) {
    SharePtr<Pass> p = make<Pass>();
    int events = 0;
    auto count = [](void* n, void*, int id) {
        if (id == 1000) ++*static_cast<int*>(n);
    };
    p->addListener(1000, count, &events);
    SharePtr<RenderState> rs = make<RenderState>();
    SharePtr<ViewportState> viewport = make<ViewportState>();
    viewport->m_rectName = Name("u_Viewport");
    rs->setViewportState(viewport.get());
    p->setRenderState(rs.get());
    EXPECT_EQ(events, 1);
    p->getRenderState();
    EXPECT_FALSE(p->isRenderStateUpdated());
    p->setRenderState(rs.get());
    EXPECT_EQ(events, 2) << "the same state still raises and marks";
    EXPECT_TRUE(p->isRenderStateUpdated());
    viewport->setMinDepth(0.5f);
    EXPECT_EQ(events, 3) << "a change inside the state reaches the pass";

    const auto& infos = p->getDynamicStateInfos();
    ASSERT_EQ(infos.size(), 1u);
    const DynamicStateInfo& info = infos.at(Name("u_Viewport"));
    EXPECT_EQ(info.stateName.str(), "ViewportState");
    EXPECT_EQ(info.propertyName.str(), "rect");
    EXPECT_EQ(rs->getDynamicStateMask(), 1);

    SharePtr<PropertySheet> sheet = make<PropertySheet>();
    {
        EngineLogCapture log;
        info.apply(sheet.get(), 64, 32);
        EXPECT_EQ(log.count("No dynamic state property:u_Viewport"), 1);
    }
    sheet->setVec4(Name("u_Viewport"), Vector4f(0, 0, 0.5f, 1));
    // A PERCENT rect of (0, 0, 0.5, 1) is the left half of the target.
    deviceCounts().calls.clear();
    info.apply(sheet.get(), 64, 32);
    EXPECT_EQ(deviceCounts().count("setViewport"), 1);
    const float* vp = deviceCounts().viewport;
    EXPECT_EQ(std::vector<float>(vp, vp + 4), (std::vector<float>{0, 0, 32, 32}));
    viewport->setValueType(LTGPortValueType::PIXEL);
    info.apply(sheet.get(), 64, 32);
    EXPECT_EQ(std::vector<float>(vp, vp + 4), (std::vector<float>{0, 0, 0.5f, 1}));
    p->removeListener(1000, count, &events);
}

TEST_F(GlPass, PingpongNeedsByFetchSupport) {
    const struct {
        bool fetchDevice, useFetch, useTexture, pingpong, fetch;
    } cases[] = {
        {false, true, false, true, false}, {true, true, false, false, true}, {false, false, true, true, false},
        {true, false, true, true, false},  {false, false, false, false, false},
    };
    for (const auto& c : cases) {
        deviceCounts().capMask = c.fetchDevice ? 0xFFFFFFFFu : ~uint32_t(kCapFramebufferFetch);
        deviceCounts().capForce = c.fetchDevice ? uint32_t(kCapFramebufferFetch) : 0u;
        if (uint32_t* caps = m_quorer->getRendererDeviceManager()->getDeviceCaps(RendererType::GLES30))
            *caps = *m_quorer->getRendererDevice()->getOrInitCaps();
        SharePtr<Pass> p = make<Pass>();
        p->m_useFBOFetch = c.useFetch;
        p->m_useFBOTexture = c.useTexture;
        EXPECT_EQ(p->isNeedPingpong(), c.pingpong) << c.fetchDevice << c.useFetch << c.useTexture;
        EXPECT_EQ(p->isSupportFBOFetch(), c.fetch);
    }
    deviceCounts().capMask = 0xFFFFFFFFu;
    deviceCounts().capForce = 0;
}

}  // namespace
}  // namespace calv_testing

namespace calv_testing {
namespace {

// Keyword programs: a profile with two keyword sets ("" and LE_RED) over one
// GLES 3 target; the variant follows the material's macros, and the global
// keyword set is the same after every build.
class GlPassKeywords : public GlPass {
protected:
    void SetUp() override {
        GlPass::SetUp();
        char dir[] = "/tmp/calv_pass_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_root = dir;
        write("k.vert", "#version 300 es\nin vec2 position;\nvoid main() { gl_Position = vec4(position, 0.0, 1.0); }\n");
        write("plain.frag", "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(0.0, 0.0, 0.0, 1.0); }\n");
        write("red.frag", "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0, 0.0, 0.0, 1.0); }\n");
        m_quorer->getAssetManager()->setRootDir(m_root);
        m_keywords = KeywordProgramManager::create();
        m_keywords->initialize();
        m_quorer->setCurrentKeywordProgramManager(m_keywords.get());
        m_quorer->setUnifiedShader(true);
    }
    void TearDown() override {
        m_pass = nullptr;
        m_quorer->setUnifiedShader(false);
        m_quorer->setCurrentKeywordProgramManager(nullptr);
        m_keywords = nullptr;
        std::system(("rm -rf " + m_root).c_str());
        GlPass::TearDown();
    }
    void write(const std::string& name, const std::string& text) {
        FILE* f = std::fopen((m_root + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    Variant snippet(const char* location) {
        SharePtr<ShaderSnippet> s(lustrin_create_object<ShaderSnippet>());
        s->location = location;
        m_snippets.push_back(s);
        return Variant(static_cast<Object*>(s.get()));
    }
    void makePass() {
        SharePtr<KeywordProgramProfile> profile(lustrin_create_object<KeywordProgramProfile>());
        profile->targetApis = Vector{Variant(Vector{Variant(std::string("glsl30"))})};
        profile->stagets = Vector{Variant(1), Variant(2)};
        profile->keywordSets = Vector{Variant(Vector{Variant(std::string(""))}),
                                      Variant(Vector{Variant(std::string("LE_RED"))})};
        // (target, stage, set): vertex for both sets, then the two fragments.
        profile->shaderSnippets =
            Vector{snippet("k.vert"), snippet("k.vert"), snippet("plain.frag"), snippet("red.frag")};
        m_pass = make<Pass>();
        m_pass->setName("kw");
        m_pass->setAssetManager(m_quorer->getAssetManager());
        m_pass->setKeywordProgram(profile.get());
    }
    // The centre pixel of a quad drawn with the ref's pipeline.
    Vector4f draw(PipelineRef* ref) {
        RendererDevice* device = m_quorer->getRendererDevice();
        SharePtr<RenderTexture> target(lustrin_create_object<RenderTexture>());
        target->setWidth(4);
        target->setHeight(4);
        const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        handle_DeviceBuffer_t* vertices = device->createBuffer(BufferType::Vertex, BufferUsage::Static, 32, quad, "q");
        GeometryDesc geometry;
        geometry.attributes = {{"position", LTGVertexAttribType::UNKOWN, 0, 2, LTGDataType::F32, 0}};
        geometry.buffers = {{vertices, 0, 8, 0}};
        geometry.primitive = LTGPrimitive::TRIANGLE_STRIP;
        geometry.vertexCount = 4;
        handle_RenderEntity_t* entity =
            device->createEntity(&geometry, ref->getDevicePipeline(), SharePtr<PipelineRenderState>(), "kw");
        handle_DeviceSequence_t* sequence = device->createSequence();
        device->beginSequence(sequence, true);
        framebuffer_clear_value grey;
        grey.r = grey.g = grey.b = 0.5f;
        framebuffer_clear_info clear;
        clear.colorCount = 1;
        clear.colors = &grey;
        device->beginRender(target->getFboHandle(), &clear, sequence);
        device->draw(entity, sequence);
        device->endRender(sequence);
        device->endSequence(sequence);
        device->wait(device->submit(sequence));
        device->destroySequence(sequence);
        device->destroyEntity(entity);
        device->destroyBuffer(vertices);
        return target->getPixel(2, 2);
    }

    std::string m_root;
    SharePtr<KeywordProgramManager> m_keywords;
    SharePtr<Pass> m_pass;
    std::vector<SharePtr<ShaderSnippet>> m_snippets;
};

TEST_F(GlPassKeywords, VariantFollowsTheEnabledMacros) {
    makePass();
    const ShaderKeywordSet global = m_keywords->getGlobalKeywordSet();
    PipelineRef* plain = m_pass->build(Map());
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(m_pass->getKeywordProgramHandle(), nullptr);
    PipelineRef* red = m_pass->build(macros({{"LE_RED", Variant(1)}}));
    ASSERT_NE(red, nullptr);
    EXPECT_NE(red, plain);
    EXPECT_EQ(m_keywords->getGlobalKeywordSet(), global) << "given back after each build";
    EXPECT_EQ(m_pass->getPassKeywordSet(), ShaderKeywordSet(1) << m_keywords->createKeyword("LE_RED"));
    EXPECT_NEAR(draw(plain).x, 0.0f, 1e-3f);
    EXPECT_NEAR(draw(red).x, 1.0f, 1e-3f);
}

TEST_F(GlPassKeywords, FailedBuildRestoresTheGlobalSet) {
    makePass();
    m_keywords->enableKeyword("LE_OTHER");
    const ShaderKeywordSet global = m_keywords->getGlobalKeywordSet();
    deviceCounts().rejectPipelines = true;
    EXPECT_EQ(m_pass->build(macros({{"LE_RED", Variant(1)}})), nullptr);
    deviceCounts().rejectPipelines = false;
    EXPECT_EQ(m_keywords->getGlobalKeywordSet(), global);
    EXPECT_EQ(m_pass->pipelineRefCount(), 0u);
}

TEST_F(GlPassKeywords, RegistrationNeedsAnAssetManager) {
    SharePtr<KeywordProgramProfile> profile(lustrin_create_object<KeywordProgramProfile>());
    profile->targetApis = Vector{Variant(Vector{Variant(std::string("glsl30"))})};
    profile->stagets = Vector{Variant(1)};
    profile->keywordSets = Vector{Variant(Vector{Variant(std::string(""))})};
    profile->shaderSnippets = Vector{snippet("k.vert")};
    SharePtr<Pass> loose = make<Pass>();
    loose->setKeywordProgram(profile.get());
    EngineLogCapture log;
    loose->updateKeywordProgram();
    EXPECT_EQ(log.count("LEAssert_Return failed:m_assetManager"), 1);
    int size = 7;
    EXPECT_EQ(kSubProgramReader(m_root + "/missing", size), nullptr);
    EXPECT_EQ(size, 0);
    char* bytes = kSubProgramReader(m_root + "/k.vert", size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, size_t(size)).rfind("#version 300 es", 0), 0u);
    std::free(bytes);
}

}  // namespace
}  // namespace calv_testing
