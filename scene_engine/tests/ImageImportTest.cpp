#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Files/FileUtils.h"
#include "foundation/Files/MemoryReader.h"
#include "foundation/Files/MemoryStream.h"
#include "foundation/log/LELogSystem.h"
#include "foundation/tests/EngineLogCapture.h"
#include "platform/imageio/ImageDecode.h"
#include "scene_engine/Runtime/Engine/AssetModule/CompressedImageUtil.h"
#include "scene_engine/Runtime/Engine/AssetModule/HalfFloat.h"
#include "scene_engine/Runtime/Engine/AssetModule/Importer/ImageImporters.h"
#include "scene_engine/Runtime/Engine/AssetModule/PngUtil.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/MemoryView.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {
namespace {

using namespace LustrinEngine;

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

std::vector<uint8_t> pngOf(int w, int h, int channels, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    stbi_write_png_to_func(appendBytes, &out, w, h, channels, pixels.data(), w * channels);
    return out;
}

std::vector<uint8_t> jpegOf(int w, int h, const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> out;
    stbi_write_jpg_to_func(appendBytes, &out, w, h, 3, rgb.data(), 95);
    return out;
}

// Overwrites the announced size of a PNG (IHDR at 16) or of a baseline JPEG (SOF0).
void announce(std::vector<uint8_t>& file, uint16_t w, uint16_t h) {
    if (file[0] == 0x89) {
        const uint8_t big[8] = {0, 0, uint8_t(w >> 8), uint8_t(w), 0, 0, uint8_t(h >> 8), uint8_t(h)};
        std::memcpy(&file[16], big, 8);
        return;
    }
    for (size_t i = 2; i + 8 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            file[i + 5] = uint8_t(h >> 8);
            file[i + 6] = uint8_t(h);
            file[i + 7] = uint8_t(w >> 8);
            file[i + 8] = uint8_t(w);
            return;
        }
    FAIL() << "no frame header";
}

std::vector<uint8_t> pkmOf(uint16_t format, uint16_t w, uint16_t h, size_t dataBytes) {
    std::vector<uint8_t> out = {'P', 'K', 'M', ' ', '2', '0', uint8_t(format >> 8), uint8_t(format)};
    for (uint16_t v : {w, h, w, h}) {
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    }
    for (size_t i = 0; i < dataBytes; ++i) out.push_back(uint8_t(i * 7));
    return out;
}

std::vector<uint8_t> vfOf(char kind, int16_t x, int16_t y, int16_t z, const std::vector<float>& values) {
    std::vector<uint8_t> out = {'V', 'F', '_', uint8_t(kind)};
    for (int16_t v : {x, y, z}) {
        out.push_back(uint8_t(uint16_t(v) & 0xFF));
        out.push_back(uint8_t(uint16_t(v) >> 8));
    }
    for (float f : values) {
        uint8_t b[4];
        std::memcpy(b, &f, 4);  // the test machine is little-endian like the format
        out.insert(out.end(), b, b + 4);
    }
    return out;
}

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class ImageImport : public EngineTest {
protected:
    SharePtr<Image> image(bool inner = true, bool outer = false) {
        SharePtr<Image> img(create<Image>());
        img->initInnerAlphaPremul(inner);
        img->initOuterAlphaPremul(outer);
        return img;
    }
    SharePtr<MemoryReader> reader(const std::vector<uint8_t>& bytes) {
        m_keep.push_back(bytes);
        return FileUtils::CreateMemoryReader(m_keep.back().data(), int64_t(m_keep.back().size()));
    }
    // A file under a fresh directory, for the importers' own file reads.
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
        if (m_dir.empty()) {
            char dir[] = "/tmp/calv_import_XXXXXX";
            EXPECT_NE(mkdtemp(dir), nullptr);
            m_dir = dir;
        }
        const std::string path = m_dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }
    void TearDown() override {
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
        EngineTest::TearDown();
    }
    const uint8_t* pixels(Image* img) { return static_cast<const uint8_t*>(img->getData(0)); }
    std::vector<uint16_t> halves(Image* img, size_t n) {
        std::vector<uint16_t> out(n);
        std::memcpy(out.data(), img->getData(0), n * 2);
        return out;
    }

    std::vector<std::vector<uint8_t>> m_keep;
    std::string m_dir;
};

// Debug lines are dropped at the default level; some messages are debug.
struct DebugLevel {
    DebugLevel() : saved(LELogSystem::instance()->GetLogLevel()) { LELogSystem::instance()->SetLogLevel(0, LE_LOG_DEBUG); }
    ~DebugLevel() { LELogSystem::instance()->SetLogLevel(0, saved); }
    int saved;
};

// ---------------------------------------------------------------- half floats

TEST(HalfFloat, PatternsOfTheBitFormula) {
    EXPECT_EQ(Float2Half(1.0f), 0x3C00);
    EXPECT_EQ(Float2Half(-2.0f), 0xC000);
    EXPECT_EQ(Float2Half(0.5f), 0x3800);
    EXPECT_EQ(Float2Half(65504.0f), 0x7BFF);
    EXPECT_EQ(Float2Half(65520.0f), 0);  // rounds up into the infinity pattern
    EXPECT_EQ(Float2Half(INFINITY), 0);
    EXPECT_EQ(Float2Half(NAN), 0);
    EXPECT_EQ(Float2Half(1e10f), 0);
    EXPECT_EQ(Float2Half(-70000.0f), 0);
    // Zeros keep their sign instead of turning into 2.0.
    EXPECT_EQ(Float2Half(0.0f), 0x0000);
    EXPECT_EQ(Float2Half(-0.0f), 0x8000);
    // Rounds half up: 1 + 2^-11 lies halfway between two halves.
    EXPECT_EQ(Float2Half(1.0f + 1.0f / 2048.0f), 0x3C01);
}

TEST(HalfFloat, Half2FloatInvertsNormalHalves) {
    for (float v : {1.0f, -1.5f, 0.000061035156f, 1000.0f, 4e-5f, -4e-5f, 3.14159f}) {
        const float back = Half2Float(Float2Half(v));
        EXPECT_NEAR(back, v, std::fabs(v) / 1024.0f) << v;
    }
    EXPECT_EQ(Half2Float(0x3C00), 1.0f);
    const float posZero = Half2Float(0x0000), negZero = Half2Float(0x8000);
    EXPECT_EQ(posZero, 0.0f);
    EXPECT_FALSE(std::signbit(posZero));
    EXPECT_EQ(negZero, 0.0f);
    EXPECT_TRUE(std::signbit(negZero));
}

// ---------------------------------------------------------------- PNG and JPEG

TEST(PlatformImageDecode, PremultiplyRoundsExactlyForEveryPair) {
    std::vector<uint8_t> px;
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) px.insert(px.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c / 2), uint8_t(a)});
    std::vector<uint8_t> in = px;
    platform::imageio::premultiplyRGBA(px.data(), px.size() / 4);
    for (size_t i = 0; i < px.size(); i += 4)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(px[i + k], int(std::lround(in[i + k] * in[i + 3] / 255.0))) << "c " << int(in[i + k]) << " a "
                                                                                  << int(in[i + 3]);
}

TEST_F(ImageImport, DefaultFlagsPremultiplyInnerOffKeepsStraightAlpha) {
    const std::vector<uint8_t> rgba = {200, 100, 50, 128, 255, 255, 255, 0, 10, 20, 30, 255, 90, 60, 30, 64};
    const std::vector<uint8_t> png = pngOf(2, 2, 4, rgba);

    auto premul = image();
    ASSERT_TRUE(PngUtil::DecodePNG(premul.get(), reader(png).get()));
    EXPECT_EQ(premul->getFormat(), LTGPixelFormat::RGBA8Unorm);
    EXPECT_EQ(premul->getDataType(), LTGDataType::U8norm);
    EXPECT_EQ(premul->getDepth(), 1);
    const std::vector<uint8_t> expected = {100, 50, 25, 128, 0, 0, 0, 0, 10, 20, 30, 255, 23, 15, 8, 64};
    EXPECT_EQ(std::vector<uint8_t>(pixels(premul.get()), pixels(premul.get()) + 16), expected);

    auto straight = image(false, false);
    ASSERT_TRUE(PngUtil::DecodePNG(straight.get(), reader(png).get()));
    EXPECT_EQ(std::vector<uint8_t>(pixels(straight.get()), pixels(straight.get()) + 16), rgba);

    // Already premultiplied in the file, not to be stored so: stb, straight, with a warning.
    auto warned = image(false, true);
    EngineLogCapture log;
    ASSERT_TRUE(PngUtil::DecodePNG(warned.get(), reader(png).get()));
    EXPECT_EQ(log.count("PNG inner data don't need to alpha premultiply, but outer data did alpha premultiply."), 1);
    EXPECT_EQ(log.count("LE_EFFECT_TAG"), 1);
    EXPECT_EQ(std::vector<uint8_t>(pixels(warned.get()), pixels(warned.get()) + 16), rgba);
}

TEST_F(ImageImport, StbChannelTable) {
    struct Case {
        int channels;
        LTGPixelFormat format;
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
    };
    const Case cases[] = {
        {1, LTGPixelFormat::R8Unorm, {7, 200}, {7, 200}},
        {2, LTGPixelFormat::RGBA8Unorm, {7, 80, 200, 255}, {7, 7, 7, 80, 200, 200, 200, 255}},
        {3, LTGPixelFormat::RGB8Unorm, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {4, LTGPixelFormat::RGBA8Unorm, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        auto img = image(false, false);
        ASSERT_TRUE(PngUtil::DecodePNG_STB_API(img.get(), reader(pngOf(2, 1, c.channels, c.in)).get(), false))
            << c.channels;
        EXPECT_EQ(img->getFormat(), c.format) << c.channels;
        EXPECT_EQ(std::vector<uint8_t>(pixels(img.get()), pixels(img.get()) + c.out.size()), c.out) << c.channels;
    }
    // Premultiplication on the stb path: (c * (a + 1)) >> 8.
    auto img = image(false, false);
    ASSERT_TRUE(PngUtil::DecodePNG_STB_API(img.get(), reader(pngOf(1, 1, 4, {200, 100, 50, 128})).get(), true));
    EXPECT_EQ(std::vector<uint8_t>(pixels(img.get()), pixels(img.get()) + 4),
              (std::vector<uint8_t>{200 * 129 >> 8, 100 * 129 >> 8, 50 * 129 >> 8, 128}));
}

TEST_F(ImageImport, AlphaHelpers) {
    auto img = image();
    const uint8_t px[8] = {200, 100, 50, 128, 9, 9, 9, 255};
    ASSERT_TRUE(img->load(px, 2, 1, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm));
    PngUtil::PNGAlphaPremul(img.get());
    EXPECT_EQ(std::vector<uint8_t>(pixels(img.get()), pixels(img.get()) + 8),
              (std::vector<uint8_t>{100, 50, 25, 128, 9, 9, 9, 255}));
    PngUtil::ResetPNGAlpha(img.get(), 0.5f);
    EXPECT_EQ(pixels(img.get())[3], 127);
    EXPECT_EQ(pixels(img.get())[7], 127);
    PngUtil::ResetPNGAlpha(img.get(), 7.0f);
    EXPECT_EQ(pixels(img.get())[3], 255);
    PngUtil::ResetPNGAlpha(img.get(), -1.0f);
    EXPECT_EQ(pixels(img.get())[7], 0);

    const std::pair<LTGPixelFormat, int> comps[] = {
        {LTGPixelFormat::A8Unorm, 1},  {LTGPixelFormat::L8Unorm, 1},    {LTGPixelFormat::R8Unorm, 1},
        {LTGPixelFormat::RG8Unorm, 2}, {LTGPixelFormat::RGB8Unorm, 3},  {LTGPixelFormat::BGR8Unorm, 3},
        {LTGPixelFormat::RGBA8Unorm, 4}, {LTGPixelFormat::BGRA8Unorm, 4},
    };
    for (const auto& c : comps) {
        img->setFormat(c.first);
        EXPECT_EQ(PngUtil::convertPFToComp(img.get()), c.second) << int(c.first);
    }
    EngineLogCapture log;
    img->setFormat(LTGPixelFormat::RGB16Sfloat);
    EXPECT_EQ(PngUtil::convertPFToComp(img.get()), 0);
    EXPECT_EQ(log.count("pixelFormat: [96] Unknow perPixelSize!"), 1);
}

TEST_F(ImageImport, HeaderAbove5000SquaredIsRefusedOnEveryRoad) {
    std::vector<uint8_t> png = pngOf(1, 1, 4, {1, 2, 3, 4});
    std::vector<uint8_t> jpeg = jpegOf(8, 8, std::vector<uint8_t>(8 * 8 * 3, 90));
    announce(png, 5000, 5000);
    announce(jpeg, 5000, 5000);
    for (const auto* bytes : {&png, &jpeg}) {
        for (bool inner : {true, false}) {
            auto img = image(inner, false);
            EngineLogCapture log;
            EXPECT_FALSE(PngUtil::DecodePNG(img.get(), reader(*bytes).get()));
            EXPECT_EQ(log.count("5000 x 5000 is above the decode budget"), 1) << "inner " << inner;
            EXPECT_EQ(img->getData(0), nullptr);
            EXPECT_EQ(img->getWidth(), 0);
        }
    }
}

TEST_F(ImageImport, BrokenPicturesFailWithTheirLines) {
    EngineLogCapture log;
    auto img = image();
    EXPECT_FALSE(PngUtil::DecodePNG(img.get(), reader(bytesOf("not a picture")).get()));
    EXPECT_EQ(log.count("the data of png is null, DecodePNG failed!"), 1);
    EXPECT_FALSE(PngUtil::DecodePNG_STB_API(img.get(), reader({}).get(), false));
    EXPECT_EQ(log.count("LEAssert_Return failed:size > 0"), 1);
    EXPECT_FALSE(PngUtil::DecodePNG_STB_API(img.get(), reader(bytesOf("garbage!")).get(), false));
    EXPECT_EQ(log.count("LEAssert_Return failed:w > 0 && h > 0"), 1);
    // A truncated PNG: signature and header, no data.
    std::vector<uint8_t> png = pngOf(4, 4, 4, std::vector<uint8_t>(64, 1));
    png.resize(40);
    EXPECT_FALSE(PngUtil::DecodePNG(img.get(), reader(png).get()));
    EXPECT_EQ(img->getData(0), nullptr);
}

TEST_F(ImageImport, JpegThroughThePlatformDecoderIsOpaqueRGBA) {
    const std::vector<uint8_t> rgb(16 * 16 * 3, 128);
    auto img = image();
    ASSERT_TRUE(PngImporter().Load(img.get(), file("photo.jpg", jpegOf(16, 16, rgb)).c_str()));
    EXPECT_EQ(img->getFormat(), LTGPixelFormat::RGBA8Unorm);
    EXPECT_EQ(img->getWidth(), 16);
    EXPECT_NEAR(pixels(img.get())[0], 128, 3);
    EXPECT_EQ(pixels(img.get())[3], 255);
}

TEST_F(ImageImport, ImportersLogTheirTimeAndRefuseWhatIsNoImage) {
    DebugLevel debug;
    const std::string png = file("a.png", pngOf(1, 1, 4, {1, 2, 3, 255}));
    EngineLogCapture log;
    auto img = image();
    EXPECT_TRUE(PngImporter().Load(img.get(), png.c_str()));
    EXPECT_EQ(log.count("Timecost of load '" + png + "' :"), 1);
    EXPECT_FALSE(PngImporter().Load(img.get(), (m_dir + "/missing.png").c_str()));
    EXPECT_FALSE(CompressedImagePKMImporter().Load(img.get(), (m_dir + "/missing.pkm").c_str()));
    // The target must be an image.
    SharePtr<MemoryView> notImage(create<MemoryView>());
    EXPECT_FALSE(PngImporter().Load(notImage.get(), png.c_str()));
    EXPECT_FALSE(PngImporter().Load(nullptr, png.c_str()));
}

// ---------------------------------------------------------------- PKM

TEST_F(ImageImport, PkmDecodesEtc2RgbaAtItsExtendedSize) {
    auto img = image();
    ASSERT_TRUE(CompressedImageUtil::DecodePKM(img.get(), reader(pkmOf(3, 8, 4, 32)).get()));
    EXPECT_EQ(img->getFormat(), LTGPixelFormat::ETC2_RGBA8Unorm);
    EXPECT_EQ(img->getDataType(), LTGDataType::U8norm);
    EXPECT_EQ(img->getWidth(), 8);
    EXPECT_EQ(img->getHeight(), 4);
    EXPECT_EQ(img->getDataSize(), 32u);
    EXPECT_EQ(pixels(img.get())[31], uint8_t(31 * 7));
}

TEST_F(ImageImport, PkmRefusals) {
    DebugLevel debug;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line;  // "" for none
    };
    std::vector<uint8_t> wrongMagic = pkmOf(3, 4, 4, 16);
    wrongMagic[4] = '1';
    const Case cases[] = {
        {"format 1", pkmOf(1, 4, 4, 8), "CompressedImage::initWithFileData error: pixelFormat: 1 not support."},
        {"16 bytes", pkmOf(3, 4, 4, 0), ""},
        {"6 bytes", bytesOf("PKM 20"), ""},
        {"magic PKM 10", wrongMagic, ""},
        {"short blocks", pkmOf(3, 8, 8, 63), "needs 64 bytes, the file has 63"},
        {"above budget", pkmOf(3, 65532, 65532, 16), "65532 x 65532 is refused"},
    };
    for (const Case& c : cases) {
        auto img = image();
        EngineLogCapture log;
        EXPECT_FALSE(CompressedImageUtil::DecodePKM(img.get(), reader(c.bytes).get())) << c.what;
        if (*c.line) EXPECT_EQ(log.count(c.line), 1) << c.what;
        if (!*c.line) EXPECT_EQ(log.count("LE_GAME_TAG"), 0) << c.what;
        EXPECT_EQ(img->getData(0), nullptr) << c.what;
    }
    EXPECT_FALSE(CompressedImageUtil::DecodePKM(image().get(), nullptr));
}

TEST_F(ImageImport, IsPkmKeepsThePosition) {
    auto r = reader(pkmOf(3, 4, 4, 16));
    ASSERT_TRUE(r->Seek(0));
    EXPECT_TRUE(CompressedImageUtil::isPKM(r.get()));
    EXPECT_EQ(r->Tell(), 0);
    ASSERT_TRUE(r->Seek(1));
    EXPECT_FALSE(CompressedImageUtil::isPKM(r.get()));
    EXPECT_EQ(r->Tell(), 1);
}

TEST_F(ImageImport, EncodePkmRoundTripsAndRefusesOtherFormats) {
    auto img = image();
    ASSERT_TRUE(CompressedImageUtil::DecodePKM(img.get(), reader(pkmOf(3, 4, 8, 32)).get()));
    SharePtr<MemoryStream> stream(new MemoryStream());
    SharePtr<MemoryWriter> writer = FileUtils::CreateMemoryWriter(stream.get());
    ASSERT_TRUE(CompressedImageUtil::EncodePKM(img.get(), writer.get()));
    writer->Flush();
    const std::vector<uint8_t> written(stream->data(), stream->data() + stream->size());
    EXPECT_EQ(written, pkmOf(3, 4, 8, 32));

    DebugLevel debug;
    auto rgba = image();
    const uint8_t px[4] = {1, 2, 3, 4};
    ASSERT_TRUE(rgba->load(px, 1, 1, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm));
    SharePtr<MemoryStream> empty(new MemoryStream());
    SharePtr<MemoryWriter> emptyWriter = FileUtils::CreateMemoryWriter(empty.get());
    EngineLogCapture log;
    EXPECT_FALSE(CompressedImageUtil::EncodePKM(rgba.get(), emptyWriter.get()));
    EXPECT_EQ(log.count("Image EncodePKM: pixelFormat: 43 not support."), 1);
    EXPECT_EQ(empty->size(), 0);
}

// ---------------------------------------------------------------- FGA

TEST_F(ImageImport, FgaOneDigitGridAndScaledVectors) {
    // 2 x 1 x 1 cells; the sixth bound (max Z) is -4, so values divide by 4.
    const std::string text = "2,1,1,-1,-1,-1,1,1,-4,1,2,-3,0.5,-0.25,4,99,";
    auto img = image();
    ASSERT_TRUE(FgaImporter::DecodeFGA(img.get(), reader(bytesOf(text)).get()));
    EXPECT_EQ(img->getWidth(), 2);
    EXPECT_EQ(img->getHeight(), 1);
    EXPECT_EQ(img->getDepth(), 1);
    EXPECT_EQ(img->getFormat(), LTGPixelFormat::RGB16Sfloat);
    EXPECT_EQ(img->getDataType(), LTGDataType::S16);
    // Values past X·Y·Z·3 (99) are ignored.
    EXPECT_EQ(halves(img.get(), 6), (std::vector<uint16_t>{Float2Half(0.25f), Float2Half(0.5f), Float2Half(-0.75f),
                                                           Float2Half(0.125f), Float2Half(-0.0625f), Float2Half(1.0f)}));
}

TEST_F(ImageImport, FgaEightCubedGridOpenCellsAndTrailingValue) {
    // Values start right after the third comma whatever the digits; the
    // value after the last comma never completes; missing cells stay 0.
    const std::string text = "8,8,8,0,0,0,1,1,2,2,-2,1,7";
    auto img = image();
    ASSERT_TRUE(FgaImporter::DecodeFGA(img.get(), reader(bytesOf(text)).get()));
    EXPECT_EQ(img->getWidth(), 8);
    EXPECT_EQ(img->getHeight(), 8);
    EXPECT_EQ(img->getDepth(), 8);
    ASSERT_EQ(img->getDataSize(), 8u * 8 * 8 * 3 * 2);
    const std::vector<uint16_t> h = halves(img.get(), 8 * 8 * 8 * 3);
    EXPECT_EQ(h[0], Float2Half(1.0f));
    EXPECT_EQ(h[1], Float2Half(-1.0f));
    EXPECT_EQ(h[2], Float2Half(0.5f));
    for (size_t i = 3; i < h.size(); ++i) ASSERT_EQ(h[i], 0) << i;
}

TEST_F(ImageImport, FgaRefusals) {
    const char* cases[] = {"8,8", "", "0,4,4,", "4,0,4,", "70000,70000,70000,", "99999999999999,1,1,"};
    for (const char* text : cases) {
        auto img = image();
        EXPECT_FALSE(FgaImporter::DecodeFGA(img.get(), reader(bytesOf(text)).get())) << text;
        EXPECT_EQ(img->getData(0), nullptr) << text;
    }
    EngineLogCapture log;
    EXPECT_FALSE(FgaImporter::DecodeFGA(nullptr, reader(bytesOf("1,1,1,")).get()));
    EXPECT_FALSE(FgaImporter::DecodeFGA(image().get(), nullptr));
    EXPECT_EQ(log.count("LEAssert_Return failed:image"), 1);
    EXPECT_EQ(log.count("LEAssert_Return failed:archive"), 1);
}

// ---------------------------------------------------------------- VF

TEST_F(ImageImport, VfVectorAndScalarVolumes) {
    auto vec = image();
    ASSERT_TRUE(VfImporter::DecodeVF(vec.get(), reader(vfOf('V', 1, 2, 1, {1, 2, 3, 1e-6f, -1e-6f, 0})).get()));
    EXPECT_EQ(vec->getFormat(), LTGPixelFormat::RGB16Sfloat);
    EXPECT_EQ(vec->getDataType(), LTGDataType::S16);
    EXPECT_EQ(vec->getWidth(), 1);
    EXPECT_EQ(vec->getHeight(), 2);
    EXPECT_EQ(vec->getDepth(), 1);
    EXPECT_EQ(halves(vec.get(), 6), (std::vector<uint16_t>{Float2Half(1), Float2Half(2), Float2Half(3),
                                                          Float2Half(4e-5f), Float2Half(-4e-5f), 0}));

    auto scalar = image();
    ASSERT_TRUE(VfImporter::DecodeVF(scalar.get(), reader(vfOf('S', 2, 1, 1, {-0.0f, 0.5f})).get()));
    EXPECT_EQ(scalar->getFormat(), LTGPixelFormat::R16Sfloat);
    EXPECT_EQ(halves(scalar.get(), 2), (std::vector<uint16_t>{0x0000, 0x3800}));  // a zero stays +0
}

TEST_F(ImageImport, VfRefusals) {
    std::vector<uint8_t> longer = vfOf('S', 1, 1, 2, {1, 2});
    longer.push_back(0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line;
    };
    const Case cases[] = {
        {"one byte longer", longer, "LEAssert_Return failed:size == requiredLength"},
        {"one value short", vfOf('S', 1, 1, 2, {1}), "LEAssert_Return failed:size == requiredLength"},
        {"9 bytes", std::vector<uint8_t>(9, 0), "LEAssert_Return failed:size >= 10"},
        // Two negatives multiply to a positive count that would pass the length check.
        {"negative sizes", vfOf('S', -1, -1, 1, {1}), "refused"},
        {"zero size", vfOf('S', 0, 1, 1, {}), "refused"},
        {"above budget", vfOf('V', 32767, 32767, 32767, {}), "above the decode budget"},
    };
    for (const Case& c : cases) {
        auto img = image();
        EngineLogCapture log;
        EXPECT_FALSE(VfImporter::DecodeVF(img.get(), reader(c.bytes).get())) << c.what;
        EXPECT_EQ(log.count(c.line), 1) << c.what;
        EXPECT_EQ(img->getData(0), nullptr) << c.what;
    }
}

TEST_F(ImageImport, VolumeImportersReadTheirFiles) {
    auto vf = image();
    ASSERT_TRUE(VfImporter().Load(vf.get(), file("v.vf", vfOf('V', 1, 1, 1, {1, 2, 3})).c_str()));
    EXPECT_EQ(vf->getDepth(), 1);
    auto fga = image();
    ASSERT_TRUE(FgaImporter().Load(fga.get(), file("f.fga", bytesOf("1,1,1,0,0,0,1,1,1,1,1,1,")).c_str()));
    EXPECT_EQ(halves(fga.get(), 3), (std::vector<uint16_t>{0x3C00, 0x3C00, 0x3C00}));
    auto pkm = image();
    ASSERT_TRUE(CompressedImagePKMImporter().Load(pkm.get(), file("p.pkm", pkmOf(3, 4, 4, 16)).c_str()));
    EXPECT_EQ(pkm->getFormat(), LTGPixelFormat::ETC2_RGBA8Unorm);
}

TEST_F(ImageImport, FactoryMakesTheImageImporters) {
    for (ImporterType t : {IMPORTER_PNG, IMPORTER_JPEG}) {
        SharePtr<Importer> i(ImporterFactory::createImporter(t, nullptr));
        EXPECT_NE(dynamic_cast<PngImporter*>(i.get()), nullptr) << t;
    }
    SharePtr<Importer> pkm(ImporterFactory::createImporter(IMPORTER_PKM, nullptr));
    EXPECT_NE(dynamic_cast<CompressedImagePKMImporter*>(pkm.get()), nullptr);
    SharePtr<Importer> vf(ImporterFactory::createImporter(IMPORTER_VF, nullptr));
    EXPECT_NE(dynamic_cast<VfImporter*>(vf.get()), nullptr);
    SharePtr<Importer> fga(ImporterFactory::createImporter(IMPORTER_FGA, nullptr));
    EXPECT_NE(dynamic_cast<FgaImporter*>(fga.get()), nullptr);
    EXPECT_EQ(fga->getRefCount(), 1);  // handed out at 0, the caller took the first reference
    for (int t : {0, 9, 10, 13, -1}) EXPECT_EQ(ImporterFactory::createImporter(ImporterType(t), nullptr), nullptr) << t;
}

}  // namespace
}  // namespace calv_testing
