#include <gtest/gtest.h>

#include "effect/effect_framework/res/AssetDesc.h"
#include "effect/effect_framework/res/DefaultAssetLoader.h"
#include "effect/effect_framework/res/ResourceLoaderFactory.h"
#include "effect/effect_framework/res/ResourceManager.h"
#include "effect/effect_framework/res/tests/AssetTestSupport.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/render/gles30/TextureGLES30.h"

using namespace VQE;

namespace {
class GlImageResourceLoader : public platform::testing::GlTest {};
}  // namespace

TEST_F(GlImageResourceLoader, LoadedGroupBecomesTexturesWithTheFilesPixels) {
    registerBaseResourceLoaders();
    const std::string dir = assettest::scratchDir("gl-image-group");
    auto first = assettest::writePatternPng(dir + "/one.png", 4, 2, 5);
    assettest::writePatternPng(dir + "/two.png", 2, 2, 6);
    {
        VRC::TextureManagerGLES30 textures(false);
        RenderResourceContext ctx;
        ctx.textureManager = &textures;
        DefaultAssetLoader loader;
        ASSERT_TRUE(loader.init());
        AssetRequest request("images");
        for (const char* name : {"one", "two"}) {
            auto desc = std::make_unique<ImageAssetDesc>(name, std::string(name) + ".png");
            desc->setRootDir(dir);
            request.add(std::move(desc));
        }
        auto group = loader.loadAsset(request, false);
        ASSERT_TRUE(group);
        assettest::drain(loader);
        ASSERT_TRUE(group->isLoaded());

        ResourceList out;
        ASSERT_TRUE(ResourceLoaderFactory::loadResource(group.get(), &ctx, out));
        ResourceManager resources;
        EXPECT_TRUE(resources.appendResource(out));
        out.clear();
        loader.cleanAsset(group);
        auto* texture = dynamic_cast<VRC::Texture*>(resources.getResource(dir + "/one.png"));
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(resources.getResources().size(), 2u);

        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getTextureId(), 0);
        auto pixels = readPixels(4, 2);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        auto result = platform::testing::compareRgba(pixels, first, 4, 2, 0, "image-resource-loader");
        EXPECT_TRUE(result.match) << result.actualPath;

        // An image asset that failed to decode gives no texture.
        ImageAssetDesc missing("m", "missing.png");
        missing.setRootDir(dir);
        auto asset = missing.generateAsset();
        asset->load();
        EXPECT_FALSE(ResourceLoaderFactory::loadResource(asset.get(), &ctx, out));
        EXPECT_TRUE(out.empty());
    }
    CALV_EXPECT_NO_GL_ERROR();
}
