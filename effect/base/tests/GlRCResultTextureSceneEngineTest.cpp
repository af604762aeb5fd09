// Texture results mirrored into the scene engine's device textures, on a
// real context: the engine's texture registered under a result's name
// replaces what features read, and the engine's GL name stays the engine's.

#include <gtest/gtest.h>

#include <memory>

#include "effect/base/EffectManager.h"
#include "effect/base/RCResultTexture.h"
#include "effect/base/VQEContext.h"
#include "effect/base/tests/RecordingSceneEnginePort.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "render_core/render/gles20/TextureGLES20.h"

namespace {

using VQE::testing_support::RecordingSceneEnginePort;

class GlRCResultTextureSceneEngine : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        manager = std::make_unique<VQE::EffectManager>();
        context = std::make_unique<VQE::VQEContextSetter>(manager->getContext());
        port.current = VQE::testing_support::fakeInstance(1);
    }
    void TearDown() override {
        context.reset();
        manager.reset();
        GlTest::TearDown();
    }
    void useEngine() {
        manager->setUseLustrin(true);
        manager->setSceneEnginePort(&port);
    }
    // A render-core texture with its own GL storage.
    VRC::SharePtr<VRC::Texture> ownTexture(unsigned w, unsigned h) {
        VRC::SharePtr<VRC::Texture> t(new VRC::Texture2DGLES20("own", false));
        EXPECT_TRUE(t->initWithData(nullptr, VRC::PF_RGBA8, w, h, false, 0));
        return t;
    }

    RecordingSceneEnginePort port;
    std::unique_ptr<VQE::EffectManager> manager;
    std::unique_ptr<VQE::VQEContextSetter> context;
};

TEST_F(GlRCResultTextureSceneEngine, WithoutTheEngineTheTextureIsOnlyStored) {
    auto texture = ownTexture(8, 4);
    VRC::SharePtr<VQE::RCResultTexture> result(new VQE::RCResultTexture("mask", {0, 0, 1, 1}, 8.f, 4.f));
    // Asked for but no engine attached: still off.
    manager->setUseLustrin(true);
    result->setTexture(texture.get(), VRC::PF_RGBA8);
    EXPECT_EQ(result->getTexturePtr().get(), texture.get());
    EXPECT_FALSE(result->isRegistered());
    EXPECT_TRUE(port.registry.empty());
    EXPECT_TRUE(port.wraps.empty());
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRCResultTextureSceneEngine, TheEnginesTextureUnderTheNameReplacesWhatFeaturesRead) {
    useEngine();
    auto texture = ownTexture(8, 4);
    const unsigned ownName = texture->getTextureId();
    VRC::SharePtr<VQE::RCResultTexture> result(new VQE::RCResultTexture("mask", {0, 0, 1, 1}, 8.f, 4.f));
    result->setTexture(texture.get(), VRC::PF_RGBA8);
    ASSERT_TRUE(result->isRegistered());
    ASSERT_EQ(port.registry.count("mask"), 1u);
    ASSERT_EQ(port.wraps.size(), 1u);
    EXPECT_EQ(port.wraps[0].glId, ownName);
    EXPECT_EQ(port.wraps[0].pixelFormat, 43);
    EXPECT_EQ(port.userTextures.count("mask"), 1u);
    // Asking again changes nothing while the engine keeps our texture.
    EXPECT_EQ(result->getTexturePtr()->getTextureId(), ownName);

    // A scene renders its own texture under the name.
    GLuint engineName = 0;
    glGenTextures(1, &engineName);
    glBindTexture(GL_TEXTURE_2D, engineName);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 12, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    const VQE::DeviceTextureHandle ourWrapper = result->getDeviceTexture();
    const VQE::DeviceTextureHandle engineTexture = port.engineTextureUnder("mask", engineName, 16, 12, 1);

    VRC::SharePtr<VRC::Texture> read = result->getTexturePtr();
    EXPECT_EQ(read.get(), texture.get()) << "the same render-core texture object";
    EXPECT_EQ(read->getTextureId(), engineName);
    EXPECT_EQ(read->getWidth(), 16u);
    EXPECT_EQ(read->getHeight(), 12u);
    EXPECT_EQ(static_cast<int>(read->getPixelFormat()), 7);
    EXPECT_EQ(result->getDeviceTexture(), engineTexture);
    // Our wrapper went back to the engine once; our own GL name was freed.
    EXPECT_EQ(std::count(port.destroyed.begin(), port.destroyed.end(), ourWrapper), 1);
    EXPECT_FALSE(glIsTexture(ownName));

    // Dropping the result and the texture leaves the engine's GL name alive.
    read.reset();
    result.reset();
    texture.reset();
    EXPECT_TRUE(glIsTexture(engineName));
    glDeleteTextures(1, &engineName);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRCResultTextureSceneEngine, ReleaseUnregistersAndDestroysTheWrapperOnce) {
    useEngine();
    auto texture = ownTexture(4, 4);
    VRC::SharePtr<VQE::RCResultTexture> result(new VQE::RCResultTexture("seg", {0, 0, 1, 1}, 4.f, 4.f));
    result->setTexture(texture.get(), VRC::PF_RGBA8);
    const VQE::DeviceTextureHandle wrapper = result->getDeviceTexture();
    // Setting the texture again replaces the wrapper: the old one is destroyed.
    result->setTexture(texture.get(), VRC::PF_RGBA8);
    EXPECT_EQ(port.destroyed, std::vector<VQE::DeviceTextureHandle>{wrapper});
    result->releaseTexture();
    result->releaseTexture();
    EXPECT_EQ(port.destroyed.size(), 2u);
    EXPECT_EQ(port.registry.count("seg"), 0u);
    // The alias registers the held device texture under the new name too.
    result->setTexture(texture.get(), VRC::PF_RGBA8);
    result->aliasRCResult("seg2");
    EXPECT_EQ(result->getName(), "seg2");
    EXPECT_EQ(port.registry.count("seg"), 1u);
    EXPECT_EQ(port.registry.count("seg2"), 1u);
    result.reset();
    EXPECT_EQ(port.destroyed.size(), 3u) << "the last wrapper goes with the result";
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRCResultTextureSceneEngine, WithoutARendererDeviceNothingIsRegistered) {
    useEngine();
    port.rendererDevice = false;
    auto texture = ownTexture(4, 4);
    VRC::SharePtr<VQE::RCResultTexture> result(new VQE::RCResultTexture("seg", {0, 0, 1, 1}, 4.f, 4.f));
    result->setTexture(texture.get(), VRC::PF_RGBA8);
    EXPECT_FALSE(result->isRegistered());
    EXPECT_TRUE(port.registry.empty());
    EXPECT_EQ(result->getTexturePtr().get(), texture.get());
}

}  // namespace
