// The filter's resource status with the real asset loader and resource
// loaders: an image asset becomes a texture in the filter's resource
// manager; a missing file ends in failure.

#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"
#include "effect/effect_framework/res/AssetDesc.h"
#include "effect/effect_framework/res/DefaultAssetLoader.h"
#include "effect/effect_framework/res/ResourceLoaderFactory.h"

using chain_test::GlEngineTest;

namespace {

class LoaderEffect : public protocol_test::FakeEffect {
public:
    VQE::VQEAssetLoaderInterface* getAssetSystem() override { return &loader; }
    bool getSyncLoadAssets() const override { return true; }
    VQE::DefaultAssetLoader loader;
};

class ImageFilter : public VQE::VQEFilter {
public:
    explicit ImageFilter(std::string path) : m_path(std::move(path)) {}
    bool getAssetRequest(const std::string&, VQE::AssetRequest& request) override {
        request.add(std::unique_ptr<VQE::AssetDescBase>(new VQE::ImageAssetDesc("img", m_path)));
        return true;
    }
    std::string m_path;
};

using GlFilterAssets = GlEngineTest;

TEST_F(GlFilterAssets, ImageAssetBecomesResourceOrFails) {
    VQE::registerBaseResourceLoaders();
    const std::string png = platform::testing::testOutputDir() + "/filter_asset.png";
    const auto pixels = chain_test::pattern(4, 4);
    ASSERT_TRUE(platform::testing::writePng(png, pixels.data(), 4, 4));

    struct Case {
        std::string path;
        int32_t final;
    } cases[] = {{png, 256}, {png + ".missing", 4096}};
    for (const auto& c : cases) {
        LoaderEffect effect;
        ASSERT_TRUE(effect.loader.init());
        ImageFilter filter(c.path);
        prepare(filter, "asset_filter", 4, 4);
        filter.setEffectInterface(&effect);
        int32_t status = 0;
        for (int i = 0; i < 4 && status != 256 && status != 4096; ++i) status = filter.checkResExistOrLoaded();
        EXPECT_EQ(status, c.final) << c.path;
        EXPECT_EQ(filter.checkResExistOrLoaded(), c.final);
        EXPECT_EQ(filter.getResourceManager().getResources().empty(), c.final != 256);
        filter.getResourceManager().removeResource("img");
    }
}

}  // namespace
