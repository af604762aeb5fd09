// The builtin object of an engine instance on a real OpenGL ES 3 context:
// the masks made at init, share-path names, texture assets, middle screen
// render textures and their attachment type, the host's frame and user
// textures, named scenes, unload and deinit, and the reflected methods
// scripts call.  Screen render textures follow the output size.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <memory>
#include <string>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/GLES2Records.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinEffectConfig.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinObject.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/SceneOutputRT.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/ScreenRenderTexture.h"
#include "scene_engine/tests/CountingInstance.h"

namespace calv_testing {
namespace {

using A = LTGRenderTextureAttachment;
using BT = LTGBuiltInTextureType;

class GlBuiltinObject : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        m_instance = std::make_unique<CountingInstance>(false);
        m_quorer = m_instance->quorer;
        m_builtin = m_quorer->getBuiltinObject();
        ASSERT_NE(m_builtin, nullptr);
    }
    void TearDown() override {
        m_instance->shutDown();
        EXPECT_EQ(deviceCounts().created, deviceCounts().destroyed);
        m_instance.reset();
        GlTest::TearDown();
    }
    template <class T>
    SharePtr<T> make() {
        return SharePtr<T>(lustrin_create_object<T>());
    }
    // A render texture of that size with its colour storage made, to hand
    // out as a device texture.
    SharePtr<RenderTexture> storage(int w, int h) {
        SharePtr<RenderTexture> rt = make<RenderTexture>();
        rt->setWidth(w);
        rt->setHeight(h);
        rt->getHandle();
        return rt;
    }
    // The host's frame: the output is a device texture of that size.
    SharePtr<RenderTexture> feedOutput(int w, int h) {
        SharePtr<RenderTexture> out = storage(w, h);
        SharePtr<RenderTexture> in = storage(w, h);
        m_builtin->update(in->getHandle(), w, h, out->getHandle(), w, h);
        m_keep = in;
        return out;
    }

    std::unique_ptr<CountingInstance> m_instance;
    Quorer* m_quorer = nullptr;
    BuiltinObject* m_builtin = nullptr;
    SharePtr<RenderTexture> m_keep;
};

TEST_F(GlBuiltinObject, InitMakesTheMasksAndTheFrameTextures) {
    EngineLogCapture log;
    for (int type = int(BT::HAIR); type <= int(BT::HANDMASK); ++type)
        EXPECT_TRUE(m_builtin->hasBuiltinTexture(BT(type), 0)) << type;
    EXPECT_FALSE(m_builtin->hasBuiltinTexture(BT::HAIR, 1));
    EXPECT_FALSE(m_builtin->hasBuiltinTexture(BT::INPUT0, 0));
    m_builtin->getBuiltinTexture(BT::MOUTHMASK, 0);
    EXPECT_EQ(m_builtin->getBuiltinTexture(BT::MOUTHMASK, 2), nullptr);
    EXPECT_EQ(m_builtin->getBuiltinTexture(BT::OUTPUT, 0), nullptr);
    EXPECT_EQ(log.count("getBuiltinTexture: type, 18 error!"), 1);
    EXPECT_EQ(log.count("getBuiltinTexture: type, 11 error!"), 1);
    EXPECT_NE(m_builtin->getBuiltinTexture(BT::HAIR, 0), nullptr);

    Texture2D* def = m_builtin->getDefaultTexture();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->getWidth(), 1);
    EXPECT_EQ(def->getHeight(), 1);
    ASSERT_NE(def->getSourceImage(), nullptr);
    EXPECT_EQ(def->getSourceImage()->getFormat(), LTGPixelFormat::RGBA8Unorm);
    def->setReadable(true);
    Vector4f p = def->getPixel(0, 0);
    EXPECT_EQ(p.x + p.y + p.z + p.w, 0.0f);
    EXPECT_FALSE(def->getHandle().isNull()) << "uploads as any 2D texture";

    ASSERT_NE(m_builtin->getInputTexture(), nullptr);
    EXPECT_EQ(m_builtin->getInputTexture()->getBuiltInTextureType(), BT::INPUT0);
    ASSERT_NE(m_builtin->getOutputTexture(), nullptr);
    EXPECT_EQ(m_builtin->getOutputTexture()->getBuiltInTextureType(), BT::OUTPUT);
    EXPECT_EQ(m_builtin->getOutputTexture()->getDepth(), 1);
}

TEST_F(GlBuiltinObject, MasksMatricesAndShareNames) {
    Texture* made = m_builtin->getOrCreateBuiltinTexture(BT::FACEMASK, 3);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDepth(), 1);
    EXPECT_EQ(m_builtin->getOrCreateBuiltinTexture(BT::FACEMASK, 3), made);
    EXPECT_EQ(m_builtin->getBuiltinTexture(BT::FACEMASK, 3), made);

    EXPECT_TRUE(m_builtin->getBuiltinTexMatrix(BT::HAIR, 0).IsIdentity());
    Matrix4x4f m;
    m.Get(0, 3) = 0.25f;
    m_builtin->setBuiltinTexMatrix(m, BT::HAIR, 2);
    EXPECT_EQ(m_builtin->getBuiltinTexMatrix(BT::HAIR, 2).Get(0, 3), 0.25f);

    const struct {
        BT type;
        const char* name;
    } names[] = {{BT::INPUT0, "share://input.texture"},   {BT::INPUT9, "share://input9.texture"},
                 {BT::HAIR, "share://hairmask.texture"},  {BT::SKYSEGMASK, "share://skymask.texture"},
                 {BT::OUTPUT, "share://scene.output"},    {BT::DURVENPROCMASK, "share://durvenproc.texture"},
                 {BT::NODEHUBIMAGEMASK, "share://nodehubimage.texture"}};
    for (const auto& n : names) {
        EXPECT_EQ(m_builtin->getBuiltinTextureName(n.type).str(), n.name);
        EXPECT_EQ(m_builtin->getBuiltinTextureNameTypeMap().at(Name(n.name)), int(n.type));
    }
    EXPECT_EQ(m_builtin->getBuiltinTextureTypeNameMap().size(), 29u);
    EXPECT_TRUE(m_builtin->getBuiltinTextureName(BT::MOUTHMASK).isEmpty());
    EXPECT_EQ(m_builtin->getBuiltinTextureTypeNameMap().size(), 30u) << "an empty entry for a type without a name";
}

TEST_F(GlBuiltinObject, TextureAssetsOnePerTypeTheOutputFollowsTheScene) {
    Texture* hair = m_builtin->getTextureAsset(int(BT::HAIR));
    ASSERT_NE(hair, nullptr);
    EXPECT_TRUE(hair->getRTTI()->isDerivedFrom(Texture2D::getRTTIStatic()));
    EXPECT_EQ(hair->getBuiltInTextureType(), BT::HAIR);
    EXPECT_EQ(hair->getDepth(), 1);
    EXPECT_EQ(m_builtin->getTextureAsset(int(BT::HAIR)), hair);

    auto* out = dynamic_cast<SceneOutputRT*>(m_builtin->getTextureAsset(int(BT::OUTPUT)));
    ASSERT_NE(out, nullptr);
    SharePtr<Scene> scene = make<Scene>();
    SharePtr<RenderTexture> target = storage(48, 32);
    scene->setOutputRenderTexture(target.get());
    out->setScene(scene.get());
    EXPECT_EQ(out->getWidth(), 48);
    EXPECT_EQ(out->getHandle(), target->getHandle());
    out->setScene(nullptr);
}

TEST_F(GlBuiltinObject, ShareAssetPathsLoadTheTextureOfTheirType) {
    EngineLogCapture log;
    AssetManager* assets = m_quorer->getAssetManager();
    ASSERT_NE(assets, nullptr);
    EXPECT_EQ(assets->SyncLoad("share://hairmask.texture"), m_builtin->getTextureAsset(int(BT::HAIR)));
    EXPECT_EQ(assets->SyncLoad("share://input3.texture"), m_builtin->getTextureAsset(int(BT::INPUT3)));
    EXPECT_NE(dynamic_cast<SceneOutputRT*>(assets->SyncLoad("share://scene.output")), nullptr);
    // A name missing from the table gives the texture of type 0, not a failure.
    EXPECT_EQ(assets->SyncLoad("share://unknown.texture"), m_builtin->getTextureAsset(0));
    EXPECT_EQ(log.count("load file 'share://unknown.texture' failed!"), 0);
    EXPECT_EQ(assets->SyncLoad("external://userPicture.texture"), m_builtin->getDefaultTexture());
}

TEST_F(GlBuiltinObject, MiddleRenderTexturesAreMadeOnDemandAndFollowTheAttachmentType) {
    EXPECT_EQ(m_builtin->getMiddleRenderTexture(-1), nullptr);
    EXPECT_EQ(m_builtin->getMiddleRenderTexture(0), m_builtin->getOutputTexture());
    EXPECT_EQ(m_builtin->middleRenderTextureCount(), 0u);
    RenderTexture* third = m_builtin->getMiddleRenderTexture(3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(m_builtin->middleRenderTextureCount(), 3u);
    EXPECT_NE(dynamic_cast<ScreenRenderTexture*>(third), nullptr);
    EXPECT_EQ(third->getDepth(), 1);
    EXPECT_EQ(m_builtin->getMiddleRenderTexture(3), third);
    EXPECT_EQ(m_builtin->middleRenderTextureCount(), 3u);

    m_builtin->setMidRTsAttachmentType(A::DEPTH24);
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(m_builtin->getMiddleRenderTexture(i)->getAttachmentType(), A::DEPTH24);
    RenderTexture* fourth = m_builtin->getMiddleRenderTexture(4);
    EXPECT_EQ(fourth->getAttachmentType(), A::DEPTH24) << "made after the change";

    // Sized from the output and drawable: a framebuffer with a depth buffer.
    SharePtr<RenderTexture> out = feedOutput(64, 32);
    EXPECT_EQ(third->getWidth(), 64);
    EXPECT_EQ(third->getHeight(), 32);
    ASSERT_NE(third->getFboHandle(), nullptr);
    EXPECT_FALSE(third->getDepthBuffer().isNull());

    // Unload gives their device objects back; the list stays.
    m_builtin->addUserTexture("sticker", out->getHandle());
    m_builtin->addUserTextureOrientation("sticker", 90);
    m_builtin->getBuiltinEffectConfig()->setInternalFilterLeft(out.get());
    m_builtin->unload();
    EXPECT_EQ(m_builtin->middleRenderTextureCount(), 4u);
    EXPECT_TRUE(third->getDepthBuffer().isNull());
    EXPECT_TRUE(third->isColorDirty());
    EXPECT_EQ(m_builtin->userTextureCount(), 0u);
    EXPECT_EQ(m_builtin->getUserTextureOrientation("sticker"), 0);
    EXPECT_EQ(m_builtin->getBuiltinEffectConfig()->getInternalFilterLeft(), nullptr);
}

TEST_F(GlBuiltinObject, TheHostsFrameAndUserTextures) {
    SharePtr<RenderTexture> in = storage(40, 30);
    SharePtr<RenderTexture> out = storage(80, 60);
    m_builtin->update(in->getHandle(), 40, 30, out->getHandle(), 80, 60);
    EXPECT_EQ(m_builtin->getInputTexture()->getHandle(), in->getHandle());
    EXPECT_EQ(m_builtin->getInputTextureWidth(), 40);
    EXPECT_EQ(m_builtin->getInputTextureHeight(), 30);
    EXPECT_EQ(m_builtin->getOutputTexture()->getHandle(), out->getHandle());
    EXPECT_EQ(m_builtin->getOutputTextureWidth(), 80);
    EXPECT_EQ(m_builtin->getOutputTextureHeight(), 60);
    m_builtin->update(out->getHandle(), 80, 60);
    EXPECT_EQ(m_builtin->getInputTextureWidth(), 80);
    EXPECT_EQ(m_builtin->getOutputTexture()->getHandle(), out->getHandle()) << "the input alone";

    EXPECT_EQ(m_builtin->getUserTexture("logo"), nullptr);
    EXPECT_EQ(m_builtin->getUserTextureOrientation("logo"), 0);
    m_builtin->addUserTexture("logo", in->getHandle());
    Texture2D* logo = m_builtin->getUserTexture("logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(int(logo->getBuiltInTextureType()), kUserTextureType);
    EXPECT_EQ(logo->getWidth(), 40);
    EXPECT_EQ(logo->getHandle(), in->getHandle());
    m_builtin->addUserTexture("logo", out->getHandle());
    EXPECT_EQ(m_builtin->getUserTexture("logo"), logo) << "the same object takes the new texture";
    EXPECT_EQ(logo->getWidth(), 80);
    EXPECT_EQ(logo->getHeight(), 60);
    EXPECT_EQ(logo->getHandle(), out->getHandle());
    m_builtin->addUserTextureOrientation("logo", 90);
    m_builtin->addUserTextureOrientation("logo", 180);
    EXPECT_EQ(m_builtin->getUserTextureOrientation("logo"), 180);
    m_builtin->removeUserTextureOrientation("logo");
    EXPECT_EQ(m_builtin->getUserTextureOrientation("logo"), 0);
    m_builtin->removeUserTexture("logo");
    EXPECT_EQ(m_builtin->getUserTexture("logo"), nullptr);
}

TEST_F(GlBuiltinObject, NamedScenesKeepTheFirstEntry) {
    SharePtr<Scene> first = make<Scene>();
    SharePtr<Scene> second = make<Scene>();
    EXPECT_EQ(m_builtin->getScene(Name("main")), nullptr);
    m_builtin->addScene(Name("main"), first.get());
    m_builtin->addScene(Name("main"), second.get());
    EXPECT_EQ(m_builtin->getScene(Name("main")), first.get());
    EXPECT_TRUE(m_builtin->removeScene(Name("main")));
    EXPECT_FALSE(m_builtin->removeScene(Name("main")));
    EXPECT_EQ(m_builtin->getScene(Name("main")), nullptr);
}

TEST_F(GlBuiltinObject, DeinitDropsTheFrameTexturesAndMapsButKeepsTheRest) {
    m_builtin->getMiddleRenderTexture(2);
    m_builtin->getTextureAsset(int(BT::BG));
    m_builtin->setBuiltinTexMatrix(Matrix4x4f(), BT::HAIR, 0);
    SharePtr<Scene> scene = make<Scene>();
    m_builtin->addScene(Name("s"), scene.get());
    m_builtin->deinit();
    EXPECT_EQ(m_builtin->getInputTexture(), nullptr);
    EXPECT_EQ(m_builtin->getOutputTexture(), nullptr);
    EXPECT_FALSE(m_builtin->hasBuiltinTexture(BT::HAIR, 0));
    EXPECT_EQ(m_builtin->middleRenderTextureCount(), 0u);
    EXPECT_NE(m_builtin->getDefaultTexture(), nullptr);
    EXPECT_EQ(m_builtin->getScene(Name("s")), scene.get());
    EXPECT_EQ(m_builtin->getInputTextureWidth(), 0);
    m_builtin->removeScene(Name("s"));
    m_builtin->init();
    EXPECT_TRUE(m_builtin->hasBuiltinTexture(BT::HAIR, 0));
}

TEST_F(GlBuiltinObject, ScriptsCallItsMethods) {
    SharePtr<RenderTexture> out = feedOutput(72, 36);
    RTTI* record = m_builtin->getRTTI();
    ASSERT_EQ(std::string(record->getName()), "BuiltinObject");
    auto call0 = [&](const char* name) {
        Method* m = record->getMethod(Name(name), true);
        EXPECT_NE(m, nullptr) << name;
        return m ? m->call(m_builtin) : Variant();
    };
    EXPECT_EQ(int(call0("getOutputTextureWidth")), 72);
    EXPECT_EQ(int(call0("getOutputTextureHeight")), 36);
    EXPECT_EQ(int(call0("getInputTextureWidth")), 72);
    EXPECT_EQ(int(call0("getInputTextureHeight")), 36);
    EXPECT_FALSE(static_cast<bool>(call0("isAndroid")));
    EXPECT_EQ(call0("getBuiltinEffectConfig").getObject(), m_builtin->getBuiltinEffectConfig());

    SharePtr<Scene> scene = make<Scene>();
    Method* add = record->getMethod(Name("addScene"), true);
    ASSERT_NE(add, nullptr);
    add->call(m_builtin, Variant(Name("front")), Variant(static_cast<Object*>(scene.get())));
    EXPECT_EQ(record->getMethod(Name("getScene"), true)->call(m_builtin, Variant(Name("front"))).getObject(),
              scene.get());
    EXPECT_TRUE(static_cast<bool>(record->getMethod(Name("removeScene"), true)->call(m_builtin, Variant(Name("front")))));

    m_builtin->addUserTexture("u", out->getHandle());
    m_builtin->addUserTextureOrientation("u", 270);
    EXPECT_EQ(record->getMethod(Name("getUserTexture"), true)->call(m_builtin, Variant(std::string("u"))).getObject(),
              m_builtin->getUserTexture("u"));
    EXPECT_EQ(int(record->getMethod(Name("getUserTextureOrientation"), true)
                      ->call(m_builtin, Variant(std::string("u")))),
              270);
    EXPECT_EQ(record->getMethod(Name("getBuiltinTexture"), true)
                  ->call(m_builtin, Variant(BT::HAIR), Variant(0))
                  .getObject(),
              m_builtin->getBuiltinTexture(BT::HAIR, 0));
}

// ---- screen render textures ---------------------------------------------

TEST_F(GlBuiltinObject, ScreenRenderTextureIsAFractionOfTheOutputTruncated) {
    SharePtr<RenderTexture> out = feedOutput(1080, 1920);
    SharePtr<ScreenRenderTexture> screen = make<ScreenRenderTexture>();
    const struct {
        float x, y;
        int w, h;
    } cases[] = {{1.0f, 1.0f, 1080, 1920}, {0.5f, 0.25f, 540, 480}, {0.3333f, 0.5f, 359, 960}};
    for (const auto& c : cases) {
        screen->setNormalizedWidth(c.x);
        screen->setNormalizedHeight(c.y);
        EXPECT_EQ(screen->getWidth(), c.w) << c.x;
        EXPECT_EQ(screen->getHeight(), c.h) << c.y;
    }
    RTTI* record = screen->getRTTI();
    Property* x = record->getProperty(Name("pecentX"), true);
    Property* y = record->getProperty(Name("pecentY"), true);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    x->set(screen.get(), Variant(0.25f));
    EXPECT_EQ(float(y->get(screen.get())), 0.5f);
    EXPECT_EQ(screen->getWidth(), 270);
}

TEST_F(GlBuiltinObject, ScreenRenderTextureResizesAtItsNextUse) {
    SharePtr<RenderTexture> out = feedOutput(128, 64);
    SharePtr<ScreenRenderTexture> screen = make<ScreenRenderTexture>();
    screen->setAttachmentType(A::DEPTH24);
    DeviceTexture first = screen->getHandle();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.wrapper()->getWidth(), 128);
    ASSERT_NE(screen->getFboHandle(), nullptr);
    EXPECT_FALSE(screen->isColorDirty());

    screen->setNormalizedWidth(0.5f);
    EXPECT_FALSE(screen->isColorDirty()) << "the fraction alone marks nothing";
    EXPECT_FALSE(screen->isFramebufferDirty());
    DeviceTexture second = screen->getHandle();
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second.wrapper()->getWidth(), 64);
    EXPECT_EQ(second.wrapper()->getHeight(), 64);

    // A new output size reaches it through the framebuffer request too.
    SharePtr<RenderTexture> bigger = feedOutput(256, 32);
    handle_DeviceFramebuffer_t* fbo = screen->getFboHandle();
    ASSERT_NE(fbo, nullptr);
    EXPECT_EQ(screen->getHandle().wrapper()->getWidth(), 128);
    EXPECT_EQ(screen->getHandle().wrapper()->getHeight(), 32);
    EXPECT_EQ(screen->getDepthBuffer().wrapper()->getHeight(), 32);
}

TEST_F(GlBuiltinObject, SharedScreenRenderTextureTakesItsSizeWithoutMarkingItsStorage) {
    m_quorer->m_renderTargetSharingEnabled = true;
    SharePtr<RenderTexture> out = feedOutput(100, 50);
    SharePtr<ScreenRenderTexture> screen = make<ScreenRenderTexture>();
    screen->setShared(true);
    ASSERT_TRUE(screen->getShared());
    SharePtr<RenderTexture> lender = storage(100, 50);
    screen->setHandle(lender->getHandle());
    ASSERT_FALSE(screen->isColorDirty());
    feedOutput(200, 80);
    EXPECT_EQ(screen->getWidth(), 200);
    EXPECT_EQ(screen->getHeight(), 80);
    EXPECT_FALSE(screen->isColorDirty());
}

TEST_F(GlBuiltinObject, ClearedMiddleTextureReadsBackItsClearColour) {
    feedOutput(64, 64);
    RenderTexture* mid = m_builtin->getMiddleRenderTexture(1);
    auto* f = reinterpret_cast<GL::Framebuffer*>(mid->getFboHandle());
    ASSERT_NE(f, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, f->name);
    glViewport(0, 0, 64, 64);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Vector4f p = mid->getPixel(5, 5);
    EXPECT_NEAR(p.y, 1.0f, 1e-3f);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
}

}  // namespace
}  // namespace calv_testing
