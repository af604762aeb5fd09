// The scene's links to the render framework on a real OpenGL ES 3 context:
// the effect chain bound to the host's input and output textures, viewers
// copying and passing frames through, builtin uniforms reaching a program,
// pictures imported into textures (with their settings, on a loading thread
// too), and the resource syncs of a multi renderer device frame.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "foundation/Files/FileUtils.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/RendererDevice/PropertyBlock.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/AssetModule/AsyncLoader.h"
#include "scene_engine/Runtime/Engine/AssetModule/Meta.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/InitRTTIOnStart.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectPersistent.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/Buffer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/BufferManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinObject.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Camera.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/DeviceTextureManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/EffectNode.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/PipelineManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/ResourcePipeline.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture2D.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture3D.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/TextureManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/UniformBuiltinName.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Viewer.h"
#include "scene_engine/tests/CountingInstance.h"
#include "scene_engine/tests/ShaderStages.h"

namespace calv_testing {

// Clears the scene's output target to one colour when it renders.
class ClearingRendererSystem : public RendererSystem {
    LTG_DECLARE_RTTI(ClearingRendererSystem)
public:
    void onRender() override {
        RenderTexture* out = getScene() ? getScene()->getOutputRenderTexture() : nullptr;
        auto* fbo = out ? reinterpret_cast<GL::Framebuffer*>(out->getFboHandle()) : nullptr;
        if (!fbo) return;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo->name);
        glViewport(0, 0, out->getWidth(), out->getHeight());
        glClearColor(0.0f, 0.6f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
};

// Marks its two render steps in the device's call sequence.
class SyncOrderRendererSystem : public RendererSystem {
    LTG_DECLARE_RTTI(SyncOrderRendererSystem)
public:
    void updateResource() override { deviceCounts().note("updateResource"); }
    void onRender() override { deviceCounts().note("onRender"); }
};

LTG_CLASS_RTTI(ClearingRendererSystem, RendererSystem, "ClearingRendererSystem",
               "calv_testing::ClearingRendererSystem", )
LTG_CLASS_RTTI(SyncOrderRendererSystem, RendererSystem, "SyncOrderRendererSystem",
               "calv_testing::SyncOrderRendererSystem", )

void registerSceneLinkRttis() {
    InitRTTIOnStart<ClearingRendererSystem, RendererSystem>();
    InitRTTIOnStart<SyncOrderRendererSystem, RendererSystem>();
}

namespace {

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// An RGBA pattern with distinct opaque texels.
std::vector<uint8_t> pattern(int w, int h, int seed) {
    std::vector<uint8_t> px(size_t(w * h * 4));
    for (int i = 0; i < w * h; ++i) {
        px[size_t(i) * 4 + 0] = uint8_t((i * 37 + seed) & 0xFF);
        px[size_t(i) * 4 + 1] = uint8_t((i * 11 + seed * 3) & 0xFF);
        px[size_t(i) * 4 + 2] = uint8_t((i * 5 + seed * 7) & 0xFF);
        px[size_t(i) * 4 + 3] = 255;
    }
    return px;
}

class GlSceneLink : public platform::testing::GlTest {
protected:
    virtual bool multiMode() const { return false; }
    void SetUp() override {
        GlTest::SetUp();
        RTTIManager::setAppRegistrationLists(&registerSceneLinkRttis, nullptr);
        // Other suites install hooks of their own; these tests need the real managers.
        Quorer::setModuleHooks(QuorerModule::TextureManager, TextureManager::hooks());
        Quorer::setModuleHooks(QuorerModule::BufferManager, BufferManager::hooks());
        m_instance = std::make_unique<CountingInstance>(multiMode());
        m_quorer = m_instance->quorer;
        m_device = m_quorer->getRendererDevice();
        char dir[] = "/tmp/calv_link_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_root = dir;
    }
    void TearDown() override {
        m_held.clear();
        for (DeviceTexture& t : m_hostTextures) m_device->destroyTexture(t);
        m_hostTextures.clear();
        m_instance->shutDown();
        EXPECT_EQ(deviceCounts().created, deviceCounts().destroyed);
        m_instance.reset();
        RTTIManager::setAppRegistrationLists(nullptr, nullptr);
        std::system(("rm -rf " + m_root).c_str());
        GlTest::TearDown();
    }
    template <class T>
    T* make() {
        T* o = lustrin_create_object<T>();
        m_held.emplace_back(o);
        return o;
    }
    RenderTexture* target(int w, int h) {
        RenderTexture* rt = make<RenderTexture>();
        rt->setWidth(w);
        rt->setHeight(h);
        return rt;
    }
    DeviceTexture hostTexture(int w, int h, const std::vector<uint8_t>& rgba) {
        tex_create_info info;
        info.format = LTGPixelFormat::RGBA8Unorm;
        info.width = w;
        info.height = h;
        info.flag = true;
        const void* levels[1] = {rgba.data()};
        info.levels = levels;
        DeviceTexture t = m_device->createTexture(&info);
        m_hostTextures.push_back(t);
        return t;
    }
    // Host input and output of the frame: given to the builtin object, and
    // registered under their names for the effect node chain.
    void hostFrame(int w, int h) {
        m_inPixels = pattern(w, h, 1);
        m_outPixels = pattern(w, h, 99);
        m_hostIn = hostTexture(w, h, m_inPixels);
        m_hostOut = hostTexture(w, h, m_outPixels);
        m_quorer->getBuiltinObject()->update(m_hostIn, w, h, m_hostOut, w, h);
        m_quorer->getDeviceTextureManager()->registerTexture("#WY_IN", m_hostIn);
        m_quorer->getDeviceTextureManager()->registerTexture("#WY_OUT", m_hostOut);
    }
    static std::vector<uint8_t> readTexture(DeviceTexture t) {
        std::vector<uint8_t> px;
        if (t.isNull()) return px;
        const int w = t.wrapper()->getWidth(), h = t.wrapper()->getHeight();
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(t.wrapper()->getId()), 0);
        px.resize(size_t(w * h * 4));
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        return px;
    }
    Scene* scene() {
        Scene* s = make<Scene>();
        return s;
    }
    // A root entity with a node reading `input` and writing `output`.
    EffectNode* stage(Scene* s, const std::string& name, int order, RenderTexture* input, RenderTexture* output) {
        Entity* e = s->createEntityBy(name);
        auto* n = static_cast<EffectNode*>(e->addComponentBy(Name("EffectNode")));
        n->setRenderOrder(order);
        n->setDefaultInput(input);
        Vector outputs;
        outputs.pushBack(Variant(static_cast<Object*>(output)));
        n->setOutputTextures(outputs);
        return n;
    }
    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(FileUtils::writeToFile(m_root + "/" + name, bytes.data(), int64_t(bytes.size())));
    }
    void writePng(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba) {
        std::vector<uint8_t> out;
        stbi_write_png_to_func(appendBytes, &out, w, h, 4, rgba.data(), w * 4);
        writeFile(name, out);
    }
    AssetManager* assets() {
        if (!m_assets) {
            m_assets = make<AssetManager>();
            m_assets->setRootDir(m_root);
        }
        return m_assets;
    }

    std::unique_ptr<CountingInstance> m_instance;
    Quorer* m_quorer = nullptr;
    RendererDevice* m_device = nullptr;
    std::vector<SharePtr<Object>> m_held;
    std::vector<DeviceTexture> m_hostTextures;
    DeviceTexture m_hostIn, m_hostOut;
    std::vector<uint8_t> m_inPixels, m_outPixels;
    std::string m_root;
    AssetManager* m_assets = nullptr;
};

// ---------------------------------------------------------------- chain

TEST_F(GlSceneLink, AOneNodeChainReadsTheHostInputAndWritesTheHostOutput) {
    hostFrame(8, 4);
    Scene* s = scene();
    RenderTexture* in = target(8, 4);
    RenderTexture* out = target(8, 4);
    EffectNode* n = stage(s, "only", 0, in, out);
    s->onUpdate(0.016);
    ASSERT_EQ(s->getRenderSystem()->getEffectNodeList().size(), 1u);
    EXPECT_TRUE(n->getValid());
    EXPECT_EQ(in->getBuiltInTextureType(), LTGBuiltInTextureType::EXTERNAL);
    EXPECT_EQ(out->getBuiltInTextureType(), LTGBuiltInTextureType::EXTERNAL);
    EXPECT_EQ(in->getHandle(), m_hostIn);
    EXPECT_EQ(out->getHandle(), m_hostOut);
    EXPECT_EQ(readTexture(in->getHandle()), m_inPixels);
    EXPECT_EQ(readTexture(out->getHandle()), m_outPixels);
    EXPECT_EQ(out->getWidth(), 8);
    EXPECT_EQ(out->getHeight(), 4);
}

TEST_F(GlSceneLink, AFormerLastOutputGetsStorageOfItsOwnAndLeavesTheHostsTextureAlive) {
    hostFrame(8, 8);
    Scene* s = scene();
    RenderTexture* firstOut = target(8, 8);
    stage(s, "first", 1, target(8, 8), firstOut);
    s->onUpdate(0.016);
    ASSERT_NE(firstOut->getFboHandle(), nullptr);
    ASSERT_FALSE(firstOut->isColorAttachmentChanged()) << "the framebuffer took the host's texture";
    const int destroyedBefore = deviceCounts().count("destroyTexture");
    stage(s, "second", 2, target(8, 8), target(8, 8));
    s->onUpdate(0.016);
    EXPECT_EQ(firstOut->getBuiltInTextureType(), LTGBuiltInTextureType::NORAML);
    EXPECT_TRUE(firstOut->isColorDirty());
    EXPECT_TRUE(firstOut->isColorAttachmentChanged());
    const DeviceTexture own = firstOut->getHandle();
    ASSERT_FALSE(own.isNull());
    EXPECT_NE(own, m_hostOut);
    EXPECT_EQ(deviceCounts().count("destroyTexture"), destroyedBefore) << "the host's texture is not the node's to free";
    EXPECT_EQ(readTexture(m_hostOut), m_outPixels);
}

TEST_F(GlSceneLink, RendererTypeComesFromTheInstanceAndIsKept) {
    Scene* s = scene();
    EffectNode* n = stage(s, "n", 0, target(4, 4), target(4, 4));
    Property* p = n->getRTTI()->getProperty(Name("rendererType"), true);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(int(p->get(n)), int(RendererType::GLES30));
    QuorerSetter none(nullptr);
    EXPECT_EQ(n->getRendererType(), RendererType::GLES30) << "kept once read";
}

// ---------------------------------------------------------------- viewers

TEST_F(GlSceneLink, AViewerWithAnEmptyRenderListCopiesTheInputToTheOutput) {
    hostFrame(16, 8);
    SharePtr<ViewerHandheld> viewer(new ViewerHandheld(16, 8, false, "v", 0.0f));
    ASSERT_NE(readTexture(m_hostOut), m_inPixels);
    viewer->onUpdate(0.016);
    EXPECT_EQ(readTexture(m_hostOut), m_inPixels);
}

TEST_F(GlSceneLink, WithoutAFrameOrPassThroughTexturesNothingIsCopiedAndItIsLoggedOnce) {
    EngineLogCapture log;
    SharePtr<ViewerHandheld> viewer(new ViewerHandheld(16, 8, false, "v", 0.0f));
    for (int i = 0; i < 3; ++i) viewer->onUpdate(0.016);
    EXPECT_EQ(log.count("no frame input or output texture"), 1);
    Scene* s = scene();
    s->setVisible(false);
    viewer->getRednerScenes().emplace_back(s);
    for (int i = 0; i < 3; ++i) viewer->onUpdate(0.016);
    EXPECT_EQ(log.count("invisible scene without input or output texture"), 1);
}

TEST_F(GlSceneLink, AnInvisibleSceneUpdatesAndPassesItsInputToItsOutput) {
    SharePtr<ViewerHandheld> viewer(new ViewerHandheld(16, 16, false, "v", 0.0f));
    Scene* s = scene();
    RenderTexture* in = target(16, 16);
    auto* fbo = reinterpret_cast<GL::Framebuffer*>(in->getFboHandle());
    ASSERT_NE(fbo, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo->name);
    glViewport(0, 0, 16, 16);
    glClearColor(0.8f, 0.1f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    RenderTexture* out = target(16, 16);
    s->setInputTexture(LTGBuiltInTextureType::INPUT0, in);
    s->setOutputRenderTexture(out);
    s->addSystem(Name("ClearingRendererSystem"));
    s->setVisible(false);
    viewer->getRednerScenes().emplace_back(s);
    viewer->onUpdate(0.016);
    EXPECT_TRUE(s->isStarted()) << "updated although invisible";
    const Vector4f p = out->getPixel(5, 5);
    EXPECT_NEAR(p.x, 0.8f, 1.5f / 255);
    EXPECT_NEAR(p.y, 0.1f, 1.5f / 255);
    EXPECT_NEAR(p.z, 0.3f, 1.5f / 255);
}

TEST_F(GlSceneLink, AVisibleSceneIsRenderedByItsRendererSystems) {
    SharePtr<ViewerHandheld> viewer(new ViewerHandheld(16, 16, false, "v", 0.0f));
    Scene* s = scene();
    RenderTexture* out = target(16, 16);
    s->setOutputRenderTexture(out);
    s->addSystem(Name("ClearingRendererSystem"));
    viewer->getRednerScenes().emplace_back(s);
    viewer->onUpdate(0.016);
    const Vector4f p = out->getPixel(3, 9);
    EXPECT_NEAR(p.x, 0.0f, 1.5f / 255);
    EXPECT_NEAR(p.y, 0.6f, 1.5f / 255);
    EXPECT_NEAR(p.z, 0.2f, 1.5f / 255);
}

TEST_F(GlSceneLink, UnloadingBindsTheDeviceOnlyForAHeldScene) {
    SharePtr<ViewerHandheld> viewer(new ViewerHandheld(16, 16, false, "v", 0.0f));
    Scene* stranger = scene();
    const int binds = deviceCounts().count("bind"), unbinds = deviceCounts().count("unbind");
    viewer->unloadScene(stranger);
    EXPECT_EQ(deviceCounts().count("bind"), binds);
    EXPECT_EQ(deviceCounts().count("unbind"), unbinds);
    Scene* held = scene();
    viewer->addScene(held);
    viewer->unloadScene(held);
    EXPECT_EQ(deviceCounts().count("bind"), binds + 1);
    EXPECT_EQ(deviceCounts().count("unbind"), unbinds + 1);
    EXPECT_TRUE(viewer->getScenes().empty());
}

// ---------------------------------------------------------------- builtin uniforms

const char* kUniformVertex =
    "#version 300 es\n"
    "in vec2 position;\n"
    "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* kUniformFragment =
    "#version 300 es\n"
    "precision highp float;\n"
    "uniform vec4 u_Time;\n"
    "uniform vec4 u_DeltaTime;\n"
    "uniform mat4 u_VP;\n"
    "out vec4 color;\n"
    "void main() {\n"
    "  vec4 p = u_VP * vec4(0.3, 0.2, -5.0, 1.0);\n"
    "  color = vec4(u_Time.x / 10.0, u_DeltaTime.y / 100.0, p.x / p.w * 0.5 + 0.5, 1.0);\n"
    "}\n";

const char* kPlainVertex =
    "attribute vec2 position;\nvoid main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* kPlainFragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";

GLuint compile(GLenum kind, const char* text) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE);
    return s;
}

const float* builtinData(RendererDevice* device, int id) {
    auto block = device->GetPropertyBlockInt();
    auto it = block->properties().find(id);
    return it == block->properties().end() ? nullptr : static_cast<const float*>(it->second->data);
}

TEST_F(GlSceneLink, BuiltinUniformsReachAProgramAfterBothApplyCalls) {
    m_quorer->onUpdateFrame(2.0);
    m_quorer->onUpdateFrame(0.04);
    UniformBuiltinName* names = m_quorer->getUniformBuiltinName();
    ASSERT_NE(names, nullptr);
    Camera* camera = make<Camera>();
    names->applySysAutoBinding(m_device);
    names->applyCameraAutoBinding(camera);

    const float* time = builtinData(m_device, 11);
    const float* delta = builtinData(m_device, 14);
    const float* vp = builtinData(m_device, 4);
    ASSERT_TRUE(time && delta && vp);
    EXPECT_FLOAT_EQ(time[1], 2.04f);
    EXPECT_FLOAT_EQ(delta[1], 25.0f);
    EXPECT_EQ(std::memcmp(vp, camera->getWorldToClipMatrix().m_Data, 64), 0);
    for (int id : {12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 27, 1, 10})
        EXPECT_NE(builtinData(m_device, id), nullptr) << "builtin " << id;

    GLuint program = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, kUniformVertex);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kUniformFragment);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    glUseProgram(program);
    glUniform4fv(glGetUniformLocation(program, "u_Time"), 1, time);
    glUniform4fv(glGetUniformLocation(program, "u_DeltaTime"), 1, delta);
    glUniformMatrix4fv(glGetUniformLocation(program, "u_VP"), 1, GL_FALSE, vp);
    Target t = makeTarget(4, 4);
    const float tri[] = {-1, -1, 3, -1, -1, 3};
    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    const std::vector<unsigned char> px = readPixels(4, 4);
    glDisableVertexAttribArray(0);
    glUseProgram(0);
    glDeleteBuffers(1, &vbo);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    destroyTarget(t);

    const Matrix4x4f& m = camera->getWorldToClipMatrix();
    const float v[4] = {0.3f, 0.2f, -5.0f, 1.0f};
    float clip[4] = {};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) clip[r] += m.Get(r, c) * v[c];
    const float expected[3] = {float(2.04 / 20.0) / 10.0f, 25.0f / 100.0f, clip[0] / clip[3] * 0.5f + 0.5f};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(px[size_t(k)] / 255.0f, expected[k], 1.0f / 255) << "channel " << k;
}

TEST_F(GlSceneLink, ACameraEntryOfAnotherNumberSetsNothing) {
    UniformBuiltinName names;
    names.setCamAutoBinding(Name("u_InvModel"), AutoBinding{8});
    Camera* camera = make<Camera>();
    names.applyCameraAutoBinding(camera);
    EXPECT_EQ(builtinData(m_device, 8), nullptr);
    EXPECT_EQ(m_device->GetPropertyBlockInt()->properties().size(), 0u);
}

// ---------------------------------------------------------------- image import

TEST_F(GlSceneLink, APictureWithoutSidecarGivesALinearClampedTextureWithItsPixels) {
    const std::vector<uint8_t> px = pattern(4, 2, 5);
    writePng("pic.png", 4, 2, px);
    auto* texture = static_cast<Texture2D*>(assets()->SyncLoad("pic.png"));
    ASSERT_NE(texture, nullptr);
    m_held.emplace_back(texture);
    EXPECT_EQ(texture->getFilterMin(), LTGFilterMode::LINEAR);
    EXPECT_EQ(texture->getFilterMag(), LTGFilterMode::LINEAR);
    EXPECT_EQ(texture->getFilterMipmap(), LTGFilterMipmapMode::NONE);
    EXPECT_EQ(texture->getWrapMode_S(), LTGWrapMode::CLAMP);
    EXPECT_EQ(texture->getWrapMode_T(), LTGWrapMode::CLAMP);
    EXPECT_EQ(texture->getWrapMode_R(), LTGWrapMode::CLAMP);
    EXPECT_FALSE(texture->getEnableMipmap());
    EXPECT_EQ(texture->getMaxAnisotropy(), 1);
    EXPECT_FALSE(texture->isColorTexture());
    ASSERT_NE(texture->getSourceImage(), nullptr);
    EXPECT_EQ(texture->getSourceImage()->getName(), "pic.png");
    EXPECT_EQ(readTexture(texture->getHandle()), px) << "opaque pixels read back unchanged";
}

TEST_F(GlSceneLink, ASidecarAppliesAndCallerSettingsWinOverIt) {
    writePng("pic.png", 2, 2, pattern(2, 2, 9));
    std::string meta = "%YAML 1.1\n--- !PngMeta &1\nenableMipmap: 1\nwrapModeS: 0\nisColorTexture: 1\n";
    writeFile("pic.png.meta", std::vector<uint8_t>(meta.begin(), meta.end()));
    auto* fromSidecar = static_cast<Texture2D*>(assets()->SyncLoad("pic.png"));
    ASSERT_NE(fromSidecar, nullptr);
    m_held.emplace_back(fromSidecar);
    EXPECT_TRUE(fromSidecar->getEnableMipmap());
    EXPECT_EQ(fromSidecar->getWrapMode_S(), LTGWrapMode::REPEAT);
    EXPECT_EQ(fromSidecar->getWrapMode_T(), LTGWrapMode::CLAMP);
    EXPECT_TRUE(fromSidecar->isColorTexture());

    auto* settings = make<PngMeta>();
    settings->setWrapMode_T(LTGWrapMode::Mirror);
    settings->setFilterMag(LTGFilterMode::NEAREST);
    auto* given = make<Texture2D>();
    ASSERT_TRUE(assets()->SyncLoadWrapper("pic.png", 0, given, settings));
    EXPECT_FALSE(given->getEnableMipmap()) << "the sidecar was not used";
    EXPECT_EQ(given->getWrapMode_S(), LTGWrapMode::CLAMP);
    EXPECT_EQ(given->getWrapMode_T(), LTGWrapMode::Mirror);
    EXPECT_EQ(given->getFilterMag(), LTGFilterMode::NEAREST);
}

TEST_F(GlSceneLink, AJpegLoadsThroughThePictureImporter) {
    // One flat colour survives the lossy coding within a few steps.
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 8 * 8; ++i) rgb.insert(rgb.end(), {200, 90, 30});
    std::vector<uint8_t> jpg;
    ASSERT_TRUE(stbi_write_jpg_to_func(appendBytes, &jpg, 8, 8, 3, rgb.data(), 95));
    writeFile("photo.jpg", jpg);
    // Without extension the signature picks the importer.
    writeFile("photo", jpg);
    for (const char* name : {"photo.jpg", "photo"}) {
        auto* texture = dynamic_cast<Texture2D*>(assets()->SyncLoad(name));
        ASSERT_NE(texture, nullptr) << name;
        m_held.emplace_back(texture);
        EXPECT_EQ(texture->getWidth(), 8);
        EXPECT_EQ(texture->getHeight(), 8);
        const std::vector<uint8_t> px = readTexture(texture->getHandle());
        ASSERT_EQ(px.size(), 8u * 8 * 4) << name;
        for (size_t i = 0; i < px.size(); i += 4) {
            EXPECT_NEAR(px[i], 200, 4);
            EXPECT_NEAR(px[i + 1], 90, 4);
            EXPECT_NEAR(px[i + 2], 30, 4);
            EXPECT_EQ(px[i + 3], 255);
        }
    }
}

TEST_F(GlSceneLink, APkmLoadsAsAnEtc2Texture) {
    const uint8_t block[16] = {0xC8, 0x10, 0x92, 0x49, 0x24, 0x92, 0x49, 0x24,
                               0xFF, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::vector<uint8_t> pkm = {'P', 'K', 'M', ' ', '2', '0', 0, 3, 0, 4, 0, 4, 0, 4, 0, 4};
    pkm.insert(pkm.end(), block, block + 16);
    writeFile("tile.pkm", pkm);
    auto* texture = dynamic_cast<Texture2D*>(assets()->SyncLoad("tile.pkm"));
    ASSERT_NE(texture, nullptr);
    m_held.emplace_back(texture);
    EXPECT_EQ(texture->getWidth(), 4);
    EXPECT_EQ(texture->getHeight(), 4);
    ASSERT_NE(texture->getSourceImage(), nullptr);
    EXPECT_EQ(texture->getSourceImage()->getFormat(), LTGPixelFormat::ETC2_RGBA8Unorm);
    EXPECT_FALSE(texture->getHandle().isNull()) << "the compressed block uploads";
}

TEST_F(GlSceneLink, VfAndFgaVolumesGive3DTexturesWithFixedSampling) {
    // 2 x 2 x 2 cells of three components each.
    std::vector<uint8_t> vf = {'V', 'F', '_', 'V', 2, 0, 2, 0, 2, 0};
    for (int i = 0; i < 8 * 3; ++i) {
        const float f = float(i + 1) / 32.0f;
        uint8_t b[4];
        std::memcpy(b, &f, 4);
        vf.insert(vf.end(), b, b + 4);
    }
    writeFile("lut.vf", vf);
    const std::string fga = "2,1,1,-1,-1,-1,1,1,-4,1,2,-3,0.5,-0.25,4,";
    writeFile("field.fga", std::vector<uint8_t>(fga.begin(), fga.end()));
    const struct {
        const char* name;
        int w, h, d;
    } cases[] = {{"lut.vf", 2, 2, 2}, {"field.fga", 2, 1, 1}};
    for (const auto& c : cases) {
        auto* volume = dynamic_cast<Texture3D*>(assets()->SyncLoad(c.name));
        ASSERT_NE(volume, nullptr) << c.name;
        m_held.emplace_back(volume);
        EXPECT_EQ(volume->getFilterMin(), LTGFilterMode::LINEAR);
        EXPECT_EQ(volume->getFilterMag(), LTGFilterMode::LINEAR);
        EXPECT_EQ(volume->getFilterMipmap(), LTGFilterMipmapMode::NONE);
        EXPECT_EQ(volume->getWrapMode_R(), LTGWrapMode::CLAMP);
        EXPECT_EQ(volume->getMaxAnisotropy(), 1);
        Image* image = volume->getSourceImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getWidth(), c.w) << c.name;
        EXPECT_EQ(image->getHeight(), c.h) << c.name;
        EXPECT_EQ(image->getDepth(), c.d) << c.name;
        EXPECT_EQ(image->getFormat(), LTGPixelFormat::RGB16Sfloat) << c.name;
        EXPECT_FALSE(volume->getHandle().isNull()) << c.name;
    }
    // A volume file that does not decode gives nothing.
    writeFile("short.vf", std::vector<uint8_t>(16, 1));
    EngineLogCapture log;
    EXPECT_EQ(assets()->SyncLoad("short.vf"), nullptr);
}

TEST_F(GlSceneLink, AFailedDecodeLeavesAGivenTextureAlone) {
    writeFile("broken.png", std::vector<uint8_t>(40, 3));
    auto* given = make<Texture2D>();
    given->setWrapMode_S(LTGWrapMode::REPEAT);
    EXPECT_FALSE(assets()->SyncLoad("broken.png", given));
    EXPECT_EQ(given->getSourceImage(), nullptr);
    EXPECT_EQ(given->getWrapMode_S(), LTGWrapMode::REPEAT);
}

TEST_F(GlSceneLink, ALoadingThreadImportMakesNoDeviceCallAndTheRenderThreadUploads) {
    const std::vector<uint8_t> px = pattern(4, 4, 21);
    writePng("async.png", 4, 4, px);
    AssetManager* manager = assets();
    {
        std::lock_guard<std::mutex> guard(deviceCounts().lock);
        deviceCounts().calls.clear();
        deviceCounts().threads.clear();
    }
    // The instance's background loader reads the picture on its own thread.
    m_quorer->setUseAsyncLoad(true);
    SharePtr<AsyncLoadHandle> handle = manager->AsyncLoad("async.png");
    ASSERT_TRUE(handle);
    Object* loaded = handle->getObject();
    EXPECT_EQ(handle->getState(), AsyncLoadState::LOAD_SUCCESS);
    ASSERT_NE(loaded, nullptr);
    m_held.emplace_back(loaded);
    EXPECT_TRUE(deviceCounts().threads.empty()) << "no device call off the render thread";
    auto* texture = static_cast<Texture2D*>(loaded);
    EXPECT_TRUE(texture->needsUpload());
    EXPECT_EQ(readTexture(texture->getHandle()), px);
    EXPECT_FALSE(texture->needsUpload());
    EXPECT_EQ(deviceCounts().count("createTexture"), 1);
}

// ---------------------------------------------------------------- multi renderer device frames

class GlSceneLinkMulti : public GlSceneLink {
protected:
    bool multiMode() const override { return true; }
};

TEST_F(GlSceneLinkMulti, RenderUpdatesResourcesThenSyncsPipelinesBuffersAndTexturesBeforeDrawing) {
    Scene* s = scene();
    s->addSystem(Name("SyncOrderRendererSystem"));
    s->onUpdate(0.016);
    // A compiled pipeline nobody holds any more: the pipeline sync destroys it.
    PipelineManager* pipelines = m_quorer->getPipelineManager();
    SharePtr<ResourcePipeline> pipeline =
        pipelines->createPipeline("dropped", stages(kPlainVertex, kPlainFragment), nullptr, RendererType::GLES30);
    pipelines->syncResource(nullptr);
    ASSERT_NE(pipeline->getDevicePipeline(), nullptr);
    pipeline = nullptr;
    // A buffer and a texture of the scene that wait for their device objects.
    SharePtr<Buffer> buffer = BufferManager::createBuffer(LTG_BUFFER_UNIFORM);
    ASSERT_TRUE(buffer);
    static_cast<UniformBuffer*>(buffer.get())->resize(64);
    BufferManager::of(m_quorer)->setBufferScene(buffer.get(), s);
    auto* texture = make<Texture2D>();
    auto* image = make<Image>();
    const std::vector<uint8_t> px = pattern(2, 2, 3);
    ASSERT_TRUE(image->load(px.data(), 2, 2, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm));
    texture->storage(image);
    TextureManager::of(m_quorer)->setTextureScene(texture, s);
    {
        std::lock_guard<std::mutex> guard(deviceCounts().lock);
        deviceCounts().sequence.clear();
    }
    s->onRender();
    std::vector<std::string> steps;
    for (const std::string& call : deviceCounts().sequence)
        if (call == "updateResource" || call == "destroyPipeline" || call == "createBuffer" ||
            call == "createTexture" || call == "onRender")
            steps.push_back(call);
    EXPECT_EQ(steps, (std::vector<std::string>{"updateResource", "destroyPipeline", "createBuffer", "createTexture",
                                               "onRender"}));
    EXPECT_FALSE(texture->needsUpload());
    buffer = nullptr;
}

}  // namespace
}  // namespace calv_testing
