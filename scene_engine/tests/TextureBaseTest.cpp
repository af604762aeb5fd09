// The texture base without a device: the mipmap count, anisotropy limit,
// the enumeration records, the pixel helpers and the texture manager's
// bookkeeping.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIOf.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/TextureManager.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {
namespace {

// A texture whose full chain is set by the test, counting mip updates.
class ChainTexture : public Texture {
public:
    void setFullMipCount(int n) { m_fullMipCount = n; }
    void onMipmapCountUpdated() override { ++updates; }
    int updates = 0;
};

using TextureBaseTest = EngineTest;

TEST_F(TextureBaseTest, MipmapSwitchTakesTheFullChainOnce) {
    SharePtr<ChainTexture> t(new ChainTexture());
    t->setFullMipCount(9);
    EXPECT_EQ(t->getMipMapLevelCount(), 1);
    t->setEnableMipmap(true);
    EXPECT_EQ(t->getMipMapLevelCount(), 9);
    EXPECT_EQ(t->updates, 1);
    t->setEnableMipmap(true);
    EXPECT_EQ(t->updates, 1);
    t->setEnableMipmap(false);
    EXPECT_EQ(t->getMipMapLevelCount(), 1);
    EXPECT_EQ(t->updates, 2);
}

TEST_F(TextureBaseTest, DefaultsLimitsAndDirtyRules) {
    SharePtr<Texture> t(create<Texture>());
    EXPECT_EQ(t->getType(), LTGTextureType::TEXTURE2D) << "a plain texture counts as 2D";
    EXPECT_EQ(t->getInternalFormat(), LTGInternalFormat::RGBA8);
    EXPECT_EQ(t->getWrapMode_S(), LTGWrapMode::CLAMP);
    EXPECT_EQ(t->getFilterMin(), LTGFilterMode::LINEAR);
    t->setFilterMin(LTGFilterMode::LINEAR);
    EXPECT_FALSE(t->hasPendingSampler()) << "same value: nothing to send";
    t->setMaxAnisotropy(32);
    EXPECT_EQ(t->getMaxAnisotropy(), 16);
    t->setMaxAnisotropy(-3);
    EXPECT_EQ(t->getMaxAnisotropy(), -3);
    EXPECT_FALSE(t->isDirty());
    t->setWidth(0);
    EXPECT_FALSE(t->isDirty()) << "same value";
    t->setWidth(8);
    EXPECT_TRUE(t->isDirty());
    EXPECT_TRUE(t->canReuseResource());
    t->setBuiltInTextureType(LTGBuiltInTextureType::HAIR);
    EXPECT_FALSE(t->isNormal());
    EXPECT_FALSE(t->canReuseResource());
    struct Size {
        LTGInternalFormat format;
        int bytes;
    };
    for (const Size& s : std::vector<Size>{{LTGInternalFormat::RGBA8, 4}, {LTGInternalFormat::D24S8, 4},
                                           {LTGInternalFormat::RGB8, 3}, {LTGInternalFormat::D16, 2},
                                           {LTGInternalFormat::RGBA16F, 0}}) {
        t->setInternalFormat(s.format);
        EXPECT_EQ(t->perPixelSize(), s.bytes) << int(s.format);
    }
}

TEST_F(TextureBaseTest, EnumerationRecordsUseTheFileNames) {
    struct Case {
        RTTI* record;
        int value;
        const char* name;
    };
    for (const Case& c : std::vector<Case>{{RTTIOf<LTGWrapMode>(), 3, "Mirror"},
                                           {RTTIOf<LTGWrapMode>(), 2, ""},
                                           {RTTIOf<LTGFilterMipmapMode>(), 2, "LINEAR"},
                                           {RTTIOf<LTGTextureType>(), 5, "TEXTURERENDERING"},
                                           {RTTIOf<LTGCubeMapTexType>(), 2, "POSITIVE_Y"},
                                           {RTTIOf<LTGInternalFormat>(), 40, "RGB9E5F"},
                                           {RTTIOf<LTGInternalFormat>(), 41, ""},
                                           {RTTIOf<LTGInternalFormat>(), 42, "BGRA8"},
                                           {RTTIOf<LTGInternalFormat>(), 66, "D32F"},
                                           {RTTIOf<LTGBuiltInTextureType>(), 0, "NORAML"},
                                           {RTTIOf<LTGBuiltInTextureType>(), 31, "DEPTH"},
                                           {RTTIOf<LTGBuiltInTextureType>(), 2000, "DEFAULT_IN"}}) {
        ASSERT_NE(c.record, nullptr) << c.name;
        EXPECT_EQ(c.record->getEnumName(c.value).str(), c.name) << c.value;
    }
}

TEST_F(TextureBaseTest, MipCountsAndFormatMapping) {
    struct Case {
        unsigned int n;
        int log;
    };
    for (const Case& c : std::vector<Case>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {1024, 10}, {0x7FFFFFFFu, 30},
                                           {0x80000000u, 0}})
        EXPECT_EQ(getPowOf2(c.n), c.log) << c.n;
    EXPECT_EQ(calcMipmapCount(1920, 1080, LTGPixelFormat::RGBA8Unorm), 11);
    EXPECT_EQ(calcMipmapCount(1, 1, LTGPixelFormat::R8Unorm), 1);
    EXPECT_EQ(calcMipmapCount(0, 0, LTGPixelFormat::RGBA8Unorm), 1);
    EXPECT_EQ(calcMipmapCount(256, 3, LTGPixelFormat::A8Unorm), 9);
    EXPECT_EQ(convertImageFormatToTextureFormat(LTGPixelFormat::BGRA8Unorm), LTGInternalFormat::RGBA8);
    EXPECT_EQ(convertImageFormatToTextureFormat(LTGPixelFormat::RG8Unorm), LTGInternalFormat::RG8);
    EXPECT_EQ(convertImageFormatToTextureFormat(LTGPixelFormat::RGB8Unorm), LTGInternalFormat::RGB8);
}

TEST_F(TextureBaseTest, PixelsReadAndWriteInEachFormatsByteOrder) {
    const unsigned char bytes[4] = {10, 20, 30, 40};
    struct Case {
        LTGPixelFormat format;
        Vector4f read;
    };
    for (const Case& c : std::vector<Case>{
             {LTGPixelFormat::A8Unorm, Vector4f(0, 0, 0, 10 / 255.f)},
             {LTGPixelFormat::R8Unorm, Vector4f(10 / 255.f, 0, 0, 0)},
             {LTGPixelFormat::RG8Unorm, Vector4f(10 / 255.f, 20 / 255.f, 0, 0)},
             {LTGPixelFormat::RGB8Unorm, Vector4f(10 / 255.f, 20 / 255.f, 30 / 255.f, 0)},
             {LTGPixelFormat::BGR8Unorm, Vector4f(30 / 255.f, 20 / 255.f, 10 / 255.f, 0)},
             {LTGPixelFormat::RGBA8Unorm, Vector4f(10 / 255.f, 20 / 255.f, 30 / 255.f, 40 / 255.f)},
             {LTGPixelFormat::BGRA8Unorm, Vector4f(30 / 255.f, 20 / 255.f, 10 / 255.f, 40 / 255.f)}}) {
        EXPECT_EQ(raw2Pixel(bytes, c.format), c.read) << int(c.format);
        unsigned char back[4] = {0, 0, 0, 0};
        pixel2Raw(c.read, back, c.format);
        const int n = getPixelFormatSize(c.format);
        EXPECT_EQ(std::memcmp(back, bytes, size_t(n)), 0) << "round trip " << int(c.format);
    }
    unsigned char out[3] = {9, 9, 9};
    pixel2Raw(Vector4f(1, 0.5f, 0, 1), out, LTGPixelFormat::RGB8Unorm);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 127);
    EXPECT_EQ(out[2], 0);
    pixel2Raw(Vector4f(1.01f, -0.5f, 2, 1), out, LTGPixelFormat::RGB8Unorm);
    EXPECT_EQ(out[0], 255) << "clamped, not wrapped";
    EXPECT_EQ(out[1], 0) << "clamped, not wrapped";
    EXPECT_EQ(out[2], 255);

    EngineLogCapture log;
    EXPECT_EQ(raw2Pixel(nullptr, LTGPixelFormat::RGBA8Unorm), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(raw2Pixel(bytes, LTGPixelFormat::RGBA16Sfloat), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(log.count("raw2Pixel:Invalid data"), 1);
    EXPECT_EQ(log.count("raw2Pixel:Unsupported pixelFormat"), 1);
    EXPECT_EQ(raw2Pixels(nullptr, 4, LTGPixelFormat::RGBA8Unorm).size(), 0);
    EXPECT_EQ(log.count("raw2Pixels:Invalid data"), 1);
    EXPECT_EQ(raw2Pixels(bytes, 4, LTGPixelFormat::Invalid).size(), 0) << "a zero pixel size ends at once";
    EXPECT_EQ(log.count("raw2Pixels:Unsupported pixelFormat"), 1);
    pixel2Raw(Vector4f(), nullptr, LTGPixelFormat::RGBA8Unorm);
    EXPECT_EQ(log.count("pixel2Raw:Invalid data"), 1);
}

TEST_F(TextureBaseTest, PixelListsRoundTripWholeTexelsOnly) {
    const unsigned char bytes[7] = {1, 2, 3, 4, 5, 6, 7};
    Vector pixels = raw2Pixels(bytes, 7, LTGPixelFormat::RGB8Unorm);
    ASSERT_EQ(pixels.size(), 2) << "the trailing partial texel is not read";
    int size = 0;
    unsigned char* raw = pixels2Raw(pixels, LTGPixelFormat::RGB8Unorm, &size);
    ASSERT_EQ(size, 6);
    EXPECT_EQ(std::memcmp(raw, bytes, 6), 0);
    delete[] raw;
}

// ---------------------------------------------------------------- manager

class TextureManagerTest : public EngineTest {
protected:
    void SetUp() override {
        Quorer::setModuleHooks(QuorerModule::TextureManager, TextureManager::hooks());
        RTTIManager::setAppRegistrationLists(&registerTestRttis, nullptr);
        m_manager = new QuorerManager();
        m_manager->init();
        m_quorer = m_manager->createQuorer();
        m_quorer->m_memoryManagerEnabled = true;
        m_quorer->setMultiRendererDevice(true);
        m_setter = new QuorerSetter(m_quorer);
        m_quorer->init();
    }
    TextureManager* textures() const { return TextureManager::of(m_quorer); }
};

TEST_F(TextureManagerTest, LoadingTexturesSurviveAndUnheldOnesGoAtTheNextSync) {
    ASSERT_NE(textures(), nullptr);
    ASSERT_TRUE(textures()->isActive());
    Scene* scene = reinterpret_cast<Scene*>(0x10);
    SharePtr<Texture> t(create<Texture>());
    EXPECT_EQ(textures()->arrivalCount(), 1u);
    textures()->setTextureScene(t.get(), scene);
    t->onLoadBegin();
    Texture* raw = t.get();
    t = nullptr;
    textures()->syncResource(scene);
    EXPECT_TRUE(textures()->isTracked(raw)) << "still loading";
    raw->onLoadEnd();
    textures()->syncResource(scene);
    EXPECT_FALSE(textures()->isTracked(raw));
    ASSERT_NE(textures()->sceneSet(scene), nullptr);
    EXPECT_TRUE(textures()->sceneSet(scene)->empty()) << "the sweep emptied it; the sync made it anew";
    EXPECT_EQ(textures()->arrivalCount(), 0u) << "the released texture left the arrivals";

    textures()->syncResource(reinterpret_cast<Scene*>(0x20));
    ASSERT_NE(textures()->sceneSet(reinterpret_cast<Scene*>(0x20)), nullptr);
    EXPECT_TRUE(textures()->sceneSet(reinterpret_cast<Scene*>(0x20))->empty());
}

TEST_F(TextureManagerTest, CacheAndCreation) {
    SharePtr<Texture> t(create<Texture>());
    DeviceTextureCache* cache = textures()->getDeviceTextureCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->getDeviceTextureFromCache(t.get()).isNull());
    EXPECT_TRUE(cache->addDeviceTextureToCache(t.get()));
    SharePtr<Texture> same(create<Texture>());
    TextureCacheInfo a(t.get(), true);
    TextureCacheInfo b(same.get(), true);
    EXPECT_TRUE(a == b);
    same->setWidth(4);
    EXPECT_FALSE(TextureCacheInfo(same.get(), true) == a);
    EXPECT_EQ(TextureManager::createTexture(LTGTextureType::TEXTURE2DARRAY), nullptr);
    EXPECT_EQ(TextureManager::createTexture(LTGTextureType::TEXTURECUBEARRAY), nullptr);
}

}  // namespace
}  // namespace calv_testing
