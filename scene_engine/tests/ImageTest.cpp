#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/Thread/RefBase.h"
#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/MemoryView.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {
namespace {

using namespace LustrinEngine;

class ImageTest : public EngineTest {
protected:
    SharePtr<Image> image() { return SharePtr<Image>(create<Image>()); }
    SharePtr<MemoryView> view(const std::vector<uint8_t>& bytes) {
        SharePtr<MemoryView> v(create<MemoryView>());
        v->set(bytes.data(), int(bytes.size()));
        return v;
    }
};

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

std::vector<uint8_t> pngOf(int w, int h, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out;
    stbi_write_png_to_func(appendBytes, &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

TEST_F(ImageTest, CopyingLoadReusesItsBuffer) {
    auto img = image();
    const uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_TRUE(img->load(pixels, 2, 2, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm));
    EXPECT_EQ(img->getDataSize(), 16u);
    const void* first = img->getData(0);
    EXPECT_EQ(std::memcmp(first, pixels, 16), 0);
    const uint8_t other[16] = {};
    ASSERT_TRUE(img->load(other, 2, 2, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm));
    EXPECT_EQ(img->getData(0), first);  // same size: the buffer is reused

    EXPECT_FALSE(img->load(img->getData(0), 2, 2, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm));
    EXPECT_EQ(img->getDataBy(2, 0, 0), nullptr);
    EXPECT_EQ(img->getDataBy(0, 0, 0), img->getData(0));
    EXPECT_EQ(static_cast<uint8_t*>(img->getDataBy(1, 1, 0)) - static_cast<const uint8_t*>(img->getData(0)), 12);
    EXPECT_EQ(img->getDataBy(0, -1, 0), nullptr);
    EXPECT_EQ(img->calcImageMipCount(), 2);
}

TEST_F(ImageTest, SizesAreCheckedBeforeAllocating) {
    auto img = image();
    const uint8_t pixels[16] = {};
    ASSERT_TRUE(img->load(pixels, 2, 2, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm));
    EngineLogCapture log;
    EXPECT_FALSE(img->load(pixels, -1, 2, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm));
    EXPECT_FALSE(img->load(pixels, 65536, 65536, 1, LTGPixelFormat::RGBA32Sfloat, LTGDataType::F32));
    std::vector<uint8_t> big(16);
    EXPECT_FALSE(img->loadwithoutcpy(big.data(), 65536, 65536, 1, LTGPixelFormat::RGBA32Sfloat, LTGDataType::F32,
                                     false));
    EXPECT_EQ(log.count("refused"), 3);
    EXPECT_EQ(img->getWidth(), 2);  // the description stays
    {
        EngineLogCapture compressed;
        EXPECT_FALSE(img->load(pixels, 4, 4, 1, LTGPixelFormat::ETC2_RGB8Unorm, LTGDataType::U8norm));
        EXPECT_EQ(compressed.count("LEAssert_Return failed:!isCompressed(pixelFormat)"), 1);
        EXPECT_FALSE(img->loadCompressed(pixels, 16, 4, 4, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm));
        EXPECT_EQ(compressed.count("LEAssert_Return failed:isCompressed(pixelFormat)"), 1);
    }
}

class Lender : public RefBase {
public:
    explicit Lender(bool* gone) : m_gone(gone) {}
    ~Lender() override { *m_gone = true; }
    std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(1280) * 720 * 4);

private:
    bool* m_gone;
};

TEST_F(ImageTest, AdoptingLoadAndKeepAlive) {
    bool gone = false;
    SharePtr<Lender> lender(new Lender(&gone));
    {
        auto img = image();
        EngineLogCapture log;
        // The size line is a warning: let warnings through for this test.
        LELogSystem* logSystem = LELogSystem::instance();
        const int savedLevel = logSystem->GetLogLevel();
        logSystem->SetLogLevel(0, LE_LOG_WARNING);
        ASSERT_TRUE(img->loadwithoutcpy(lender->bytes.data(), 1280, 720, 1, LTGPixelFormat::RGBA8Unorm,
                                        LTGDataType::U8norm, false, lender.get()));
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(img->getData(0), lender->bytes.data());
        EXPECT_FALSE(img->ownsMemory());
        Lender* raw = lender.get();
        lender = nullptr;
        EXPECT_FALSE(gone);  // the image keeps the owner of its bytes alive
        EXPECT_EQ(raw->getRefCount(), 1);

        std::vector<uint8_t> wide(size_t(1281) * 720 * 4);
        ASSERT_TRUE(img->loadwithoutcpy(wide.data(), 1281, 720, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm,
                                        false));
        EXPECT_EQ(log.count("Image::load w:1281 h:720 d:1 bpp:4 size:3689280"), 1);
        logSystem->SetLogLevel(0, savedLevel);
        EXPECT_TRUE(gone);  // the previous lender is let go with its bytes

        // A copying load never writes into borrowed bytes.
        const uint8_t pixels[4] = {9, 9, 9, 9};
        ASSERT_TRUE(img->load(pixels, 1, 1, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm));
        EXPECT_NE(img->getData(0), wide.data());
        EXPECT_EQ(wide[0], 0);
    }
}

TEST_F(ImageTest, MipmapLevelsAndCompressedData) {
    auto img = image();
    std::vector<uint8_t> l0(16, 1), l1(4, 2);
    std::vector<Image::MipmapLevel> levels = {{2, 2, 1, l0.data(), 16}, {1, 1, 1, l1.data(), 4}};
    ASSERT_TRUE(img->load(levels, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm));
    EXPECT_EQ(img->getDataSize(), 20u);
    EXPECT_EQ(img->getDataSizeOfMipmap(1), 4u);
    EXPECT_NE(img->getData(1), l1.data());  // copied
    EXPECT_EQ(static_cast<const uint8_t*>(img->getData(1))[0], 2);
    EXPECT_EQ(img->getData(2), nullptr);
    EXPECT_FALSE(img->load(std::vector<Image::MipmapLevel>(), LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm));
    EXPECT_EQ(img->getImageSizes(), nullptr);

    img->assignMemoryData(8);
    EXPECT_EQ(img->getDataSize(), 8u);  // never more than the buffer holds
    EXPECT_EQ(img->getDataBy(1, 1, 0), nullptr);
    img->releaseMemoryData();
    EXPECT_EQ(img->getData(0), nullptr);
    EXPECT_TRUE(img->getMipmapLevels().empty());
}

TEST_F(ImageTest, PixelFormatAndDataTypeRecords) {
    RTTI* pf = RTTI::getRTTI("PixelFormat");
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(pf->getEnumName(121).str(), "RG64Sfloat");
    EXPECT_EQ(pf->getEnumName(122).str(), "");
    EXPECT_EQ(pf->getEnumName(123).str(), "RGB64Sint");
    EXPECT_EQ(pf->getEnumName(203).str(), "PVRTC2_RGBA_4BPP_sRGB");
    EXPECT_EQ(pf->getEnumName(204).str(), "");
    EXPECT_EQ(pf->getEnumName(164).str(), "ASTC_4x4_LDR");
    bool found = false;
    EXPECT_EQ(RTTI::getRTTI("DataType")->getEnumValue(Name("F32"), found), 12);
    EXPECT_TRUE(found);
    Variant format = image()->getRTTI()->getProperty(Name("format"), true)->get(image().get());
    EXPECT_EQ(format.getEnum()->rtti, pf);
    EXPECT_EQ(format.getEnum()->value, 43);
}

TEST_F(ImageTest, PngSourceDataDecodes) {
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 10, 20, 30, 40, 1, 2, 3, 4, 5, 6, 7, 8};
    auto img = image();
    auto source = view(pngOf(3, 2, rgba));
    img->getRTTI()->getProperty(Name("origData"), true)->set(img.get(), Variant(static_cast<Object*>(source.get())));
    EXPECT_EQ(img->getOuterData(), source.get());
    ASSERT_EQ(img->getWidth(), 3);
    ASSERT_EQ(img->getHeight(), 2);
    EXPECT_EQ(img->getFormat(), LTGPixelFormat::RGBA8Unorm);
    ASSERT_EQ(img->getDataSize(), 24u);
    // Default import flags: stored premultiplied by round(c * a / 255).
    const auto* got = static_cast<const uint8_t*>(img->getData(0));
    for (size_t i = 0; i < rgba.size(); ++i) {
        const int a = rgba[i / 4 * 4 + 3];
        const int expected = i % 4 == 3 ? a : int(std::lround(rgba[i] * a / 255.0));
        EXPECT_EQ(got[i], expected) << i;
    }
}

TEST_F(ImageTest, PngAboveTheBudgetIsRefusedFromItsHeader) {
    std::vector<uint8_t> png = pngOf(1, 1, {1, 2, 3, 4});
    // IHDR width and height sit at bytes 16 and 20, big-endian.
    const uint8_t big[4] = {0, 0, 0x13, 0x88};  // 5000
    std::memcpy(&png[16], big, 4);
    std::memcpy(&png[20], big, 4);
    auto img = image();
    EngineLogCapture log;
    img->setOuterData(view(png).get());
    EXPECT_EQ(log.count("5000 x 5000 is above the decode budget"), 1);
    EXPECT_EQ(img->getData(0), nullptr);
    EXPECT_EQ(img->getWidth(), 0);
}

std::vector<uint8_t> pkm(uint16_t type, uint16_t w, uint16_t h, size_t dataBytes) {
    std::vector<uint8_t> out = {'P', 'K', 'M', ' ', '2', '0', uint8_t(type >> 8), uint8_t(type)};
    const uint16_t padded[2] = {uint16_t((w + 3) / 4 * 4), uint16_t((h + 3) / 4 * 4)};
    for (uint16_t v : {padded[0], padded[1], w, h}) {
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    }
    for (size_t i = 0; i < dataBytes; ++i) out.push_back(uint8_t(i));
    return out;
}

TEST_F(ImageTest, PkmSourceDataGivesCompressedImage) {
    auto img = image();
    // 6 x 5 ETC2 RGBA: 2 x 2 blocks of 16 bytes.
    img->setOuterData(view(pkm(3, 6, 5, 64)).get());
    EXPECT_EQ(img->getFormat(), LTGPixelFormat::ETC2_RGBA8Unorm);
    // The extended (block-padded) size is the image's.
    EXPECT_EQ(img->getWidth(), 8);
    EXPECT_EQ(img->getHeight(), 8);
    EXPECT_EQ(img->getDataSize(), 64u);
    ASSERT_NE(img->getImageSizes(), nullptr);
    EXPECT_EQ(*img->getImageSizes(), 64u);
    EXPECT_EQ(img->getDataBy(0, 0, 0), nullptr);
    EXPECT_EQ(static_cast<const uint8_t*>(img->getData(0))[63], 63);

    auto shortData = image();
    EngineLogCapture log;
    shortData->setOuterData(view(pkm(3, 6, 5, 63)).get());
    EXPECT_EQ(shortData->getData(0), nullptr);
    EXPECT_EQ(log.count("needs 64 bytes, the file has 63"), 1);
}

TEST_F(ImageTest, ConstructorAllocatesZeroedPixels) {
    SharePtr<Image> img(new Image(3, 2, LTGPixelFormat::RGB8Unorm, 1, LTGDataType::U8norm, false));
    ASSERT_EQ(img->getDataSize(), 18u);
    EXPECT_EQ(static_cast<const uint8_t*>(img->getData(0))[17], 0);
    EXPECT_FALSE(img->getInnerAlphaPremul());
    EngineLogCapture log;
    SharePtr<Image> compressed(new Image(4, 4, LTGPixelFormat::ETC1_RGB8Unorm, 1, LTGDataType::U8norm, true));
    EXPECT_EQ(compressed->getData(0), nullptr);
    EXPECT_EQ(log.count("LEAssert_Return failed:!isCompressed(pixelFormat)"), 1);
}

}  // namespace
}  // namespace calv_testing
