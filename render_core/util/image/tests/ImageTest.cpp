#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <filesystem>
#include <sys/resource.h>

#include <fstream>
#include <memory>
#include <vector>

#include "render_core/testing/LogCapture.h"
#include "render_core/util/file/FileResource.h"
#include "render_core/util/image/Image.h"

namespace fs = std::filesystem;
using namespace VRC;

namespace {

using Bytes = std::vector<unsigned char>;

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    auto* p = static_cast<unsigned char*>(data);
    out->insert(out->end(), p, p + size);
}

Bytes encodePng(const Bytes& pixels, int w, int h, int channels) {
    Bytes out;
    stbi_write_png_to_func(appendBytes, &out, w, h, channels, pixels.data(), w * channels);
    return out;
}

Bytes encodeJpg(const Bytes& pixels, int w, int h, int channels) {
    Bytes out;
    stbi_write_jpg_to_func(appendBytes, &out, w, h, channels, pixels.data(), 100);
    return out;
}

// A PKM 2.0 header followed by `payload` bytes of blocks.
Bytes pkm(int type, int paddedW, int paddedH, size_t payload, const char* magic = "PKM 20") {
    Bytes out(magic, magic + 6);
    auto be16 = [&](int v) {
        out.push_back(static_cast<unsigned char>(v >> 8));
        out.push_back(static_cast<unsigned char>(v & 0xFF));
    };
    be16(type);
    be16(paddedW);
    be16(paddedH);
    be16(paddedW);
    be16(paddedH);
    for (size_t i = 0; i < payload; ++i) out.push_back(static_cast<unsigned char>(i * 7));
    return out;
}

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::path(CALV_TEST_OUTPUT_DIR) / "image" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string p = (m_dir / name).string();
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    fs::path m_dir;
};

}  // namespace

TEST_F(ImageTest, DecodedChannelsGiveFormats) {
    struct Case { const char* name; bool jpeg; int channels; PixelFormat format; };
    const Case cases[] = {
        {"grey.png", false, 1, PF_L8}, {"grey_alpha.png", false, 2, PF_LA8},
        {"rgb.png", false, 3, PF_RGB8}, {"rgba.png", false, 4, PF_RGBA8},
        {"rgb.jpg", true, 3, PF_RGB8},  // stb's JPEG writer always writes three components
    };
    for (const auto& c : cases) {
        const int w = 3, h = 2;
        Bytes pixels(static_cast<size_t>(w * h * c.channels), 200);
        const Bytes file = c.jpeg ? encodeJpg(pixels, w, h, c.channels) : encodePng(pixels, w, h, c.channels);
        auto image = Image::loadFromBuffer(file.data(), static_cast<int>(file.size()), c.name, 0);
        ASSERT_TRUE(image) << c.name;
        ASSERT_TRUE(image->isValid()) << c.name;
        EXPECT_EQ(image->getPixelFormat(), c.format) << c.name;
        EXPECT_EQ(image->getBytePerPixel(), c.channels) << c.name;
        EXPECT_EQ(image->getWidth(), w);
        EXPECT_EQ(image->getHeight(), h);
        EXPECT_EQ(image->getDataSize(), w * h * c.channels);
        EXPECT_EQ(image->getPath(), c.name);
        EXPECT_EQ(image->getName(), c.name);
        EXPECT_NEAR(image->getData()[0], 200, c.jpeg ? 3 : 0) << c.name;
    }
}

TEST_F(ImageTest, PremultiplicationFollowsTheFlag) {
    // Rows top to bottom: pixel (0,0) red at alpha 128, (1,0) at 255, (0,1) at 0, (1,1) at 1.
    const Bytes rgba = {255, 100, 7, 128, 255, 100, 7, 255, 255, 100, 7, 0, 255, 255, 255, 1};
    const Bytes file = encodePng(rgba, 2, 2, 4);
    auto on = Image::loadFromBuffer(file.data(), static_cast<int>(file.size()), "a.png", 1);
    auto off = Image::loadFromBuffer(file.data(), static_cast<int>(file.size()), "a.png", 0);
    ASSERT_TRUE(on && on->isValid() && off && off->isValid());
    const Bytes expectOn = {(255 * 129) >> 8, (100 * 129) >> 8, (7 * 129) >> 8, 128,
                            255, 100, 7, 255,
                            0, 0, 0, 0,
                            (255 * 2) >> 8, (255 * 2) >> 8, (255 * 2) >> 8, 1};
    EXPECT_EQ(Bytes(on->getData(), on->getData() + 16), expectOn);
    EXPECT_EQ(on->getData()[0], 128);
    EXPECT_EQ(Bytes(off->getData(), off->getData() + 16), rgba);
}

TEST_F(ImageTest, RawPixels) {
    struct Case { int size; int bpp; PixelFormat format; bool ok; };
    const Case cases[] = {
        {4, 1, PF_A8, true}, {12, 3, PF_RGB8, true}, {16, 4, PF_RGBA8, true},
        {8, 2, PF_UNKNOWN, false}, {17, 4, PF_RGBA8, true}, {3, 0, PF_UNKNOWN, false},
    };
    for (const auto& c : cases) {
        Bytes data(static_cast<size_t>(c.size), 255);
        data[3 % c.size] = 0;
        CommonImage image;
        calv_test::LogCapture log;
        EXPECT_EQ(image.initWithData("raw", data.data(), c.size, 2, 2), c.ok) << c.size;
        EXPECT_EQ(image.getBytePerPixel(), c.bpp) << c.size;
        EXPECT_EQ(image.getPixelFormat(), c.format) << c.size;
        EXPECT_TRUE(image.isValid());  // the copied data stays even when unsupported
        EXPECT_EQ(Bytes(image.getData(), image.getData() + c.size), data);  // never premultiplied
        EXPECT_EQ(image.getName(), "raw");
        EXPECT_EQ(log.contains("not support."), !c.ok) << c.size;
    }
    CommonImage image;
    calv_test::LogCapture log;
    const unsigned char one = 1;
    EXPECT_FALSE(image.initWithData("x", nullptr, 4, 2, 2));
    EXPECT_FALSE(image.initWithData("x", &one, 1, 0, 1));
    EXPECT_TRUE(log.contains("CommonImage::initWithData error: data is invalid."));
    EXPECT_FALSE(image.isValid());
}

TEST_F(ImageTest, CompressedContainer) {
    struct Case { const char* name; Bytes file; bool valid; const char* line; };
    const Case cases[] = {
        {"ok 8x4", pkm(3, 8, 4, 32), true, nullptr},
        {"ok 6x6 pads to 2x2 blocks", pkm(3, 6, 6, 64), true, nullptr},
        {"short payload", pkm(3, 8, 8, 63), false, "needs 64 bytes"},
        {"header only", pkm(3, 8, 8, 0), false, "file buffer is error 1."},
        {"type 1", pkm(1, 4, 4, 16), false, "pixelFormat: 256 not support."},
        {"zero width", pkm(3, 0, 4, 16), false, "needs"},
    };
    for (const auto& c : cases) {
        calv_test::LogCapture log;
        auto image = Image::loadFromBuffer(c.file.data(), static_cast<int>(c.file.size()), "x.pkm", 1);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->isValid(), c.valid) << c.name;
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line)) << c.name;
        }
        if (c.valid) {
            EXPECT_EQ(image->getPixelFormat(), PF_ETC2_RGBA8);
            EXPECT_EQ(image->getBytePerPixel(), 1);
            EXPECT_EQ(image->getDataSize(), static_cast<int>(c.file.size()) - 16);
            EXPECT_EQ(image->getData()[1], 7);
        }
    }
    CompressedImage tiny;
    calv_test::LogCapture log;
    const Bytes shortHeader(10, 'P');
    EXPECT_FALSE(tiny.initWithFileData(shortHeader.data(), 10));
    EXPECT_TRUE(log.contains("file buffer is error."));
    EXPECT_FALSE(tiny.initWithFileData(nullptr, 10));
    EXPECT_TRUE(log.contains("file buffer is null."));
}

TEST_F(ImageTest, UnknownEncodingsAreRefused) {
    struct Case { const char* name; Bytes bytes; };
    const Case cases[] = {
        {"gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}},
        {"pkm 1.0", pkm(3, 4, 4, 16, "PKM 10")},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
    };
    for (const auto& c : cases) {
        calv_test::LogCapture log;
        EXPECT_EQ(Image::loadFromBuffer(c.bytes.data(), static_cast<int>(c.bytes.size()), c.name, 1), nullptr);
        EXPECT_TRUE(log.contains("error: unkown encode type.")) << c.name;
    }
    EXPECT_EQ(Image::loadFromBuffer(nullptr, 5, "null", 1), nullptr);
}

TEST_F(ImageTest, UndecodablePngGivesInvalidImage) {
    Bytes file = encodePng(Bytes(12, 9), 2, 2, 3);
    file.resize(20);  // signature intact, data cut
    auto image = Image::loadFromBuffer(file.data(), static_cast<int>(file.size()), "cut.png", 1);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->isValid());
    EXPECT_EQ(image->getPath(), "");
}

TEST_F(ImageTest, CompressedSiblingIsPreferred) {
    const Bytes png = encodePng(Bytes(16, 50), 2, 2, 4);
    const std::string pngPath = write("a.png", png);
    write("a.pkm", pkm(3, 4, 4, 16));
    auto image = Image::loadFile(pngPath, 1);
    ASSERT_TRUE(image && image->isValid());
    EXPECT_NE(dynamic_cast<CompressedImage*>(image.get()), nullptr);
    EXPECT_EQ(image->getPath(), pngPath);
    EXPECT_EQ(image->getName(), pngPath);

    // An empty sibling falls back to the file itself.
    const std::string bPath = write("b.png", png);
    write("b.pkm", Bytes{});
    auto b = Image::loadFile(bPath, 0);
    ASSERT_TRUE(b && b->isValid());
    EXPECT_NE(dynamic_cast<CommonImage*>(b.get()), nullptr);
    EXPECT_EQ(b->getData()[3], 50);

    // Through a resource (premultiplied).
    FileResource resource("file://" + bPath);
    auto r = Image::loadResource(&resource);
    ASSERT_TRUE(r && r->isValid());
    EXPECT_EQ(r->getData()[0], (50 * 51) >> 8);
    EXPECT_EQ(Image::loadResource(nullptr), nullptr);
}

TEST_F(ImageTest, ShortPathsAndMissingFiles) {
    // "ab" has no three characters to drop: its sibling is "abpkm".
    const fs::path cwd = fs::current_path();
    fs::current_path(m_dir);
    write("abpkm", pkm(3, 4, 4, 16));
    auto image = Image::loadFile("ab", 1);
    fs::current_path(cwd);
    ASSERT_TRUE(image && image->isValid());
    EXPECT_EQ(image->getPixelFormat(), PF_ETC2_RGBA8);

    calv_test::LogCapture log;
    EXPECT_EQ(Image::loadFile((m_dir / "none.png").string(), 1), nullptr);
    EXPECT_TRUE(log.contains("Image::loadFile error: file data"));
    write("empty.png", Bytes{});
    EXPECT_EQ(Image::loadFile((m_dir / "empty.png").string(), 1), nullptr);
}

TEST(ImageSignatures, Table) {
    const unsigned char png[9] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0};
    const unsigned char jpg[5] = {0xFF, 0xD8, 0xFF, 0xE0, 0};
    const unsigned char pkm20[7] = {'P', 'K', 'M', ' ', '2', '0', 0};
    EXPECT_TRUE(Image::isPng(png, 9));
    EXPECT_FALSE(Image::isPng(png, 8));  // the size must exceed the signature
    EXPECT_TRUE(Image::isJpg(jpg, 5));
    EXPECT_FALSE(Image::isJpg(jpg, 4));
    EXPECT_TRUE(Image::isPKM(pkm20, 7));
    EXPECT_FALSE(Image::isPKM(pkm20, 6));
    EXPECT_FALSE(Image::isPng(nullptr, 100));
}

namespace {

// A PNG whose header announces width x height, followed by a few bytes of
// image data: enough for a header reader, far too little for the picture.
Bytes pngHeader(uint32_t width, uint32_t height) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
    };
    be32(13);
    out.insert(out.end(), {'I', 'H', 'D', 'R'});
    be32(width);
    be32(height);
    out.insert(out.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    be32(0);                                 // CRC (not checked by the decoder)
    be32(8);
    out.insert(out.end(), {'I', 'D', 'A', 'T', 0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02});
    be32(0);
    be32(0);
    out.insert(out.end(), {'I', 'E', 'N', 'D'});
    be32(0);
    return out;
}

long peakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

// A few bytes of header can announce gigabytes of pixels: the header is read
// first and pictures above the decoding budget are refused before anything is
// allocated for them.
TEST_F(ImageTest, PicturesAboveTheDecodingBudgetAreRefusedFromTheirHeader) {
    struct Case {
        const char* what;
        Bytes file;
        int width;  // 0: refused
        bool budgetLine = true;  // refused by the budget, not by the decoder's own header checks
    };
    const Case cases[] = {
        // Small in pixels: decoded here, refused where its texture is created.
        {"16385 x 1", encodePng(Bytes(16385, 7), 16385, 1, 1), 16385},
        {"2^24 square", pngHeader(1u << 24, 1u << 24), 0, false},
        {"16384 square", pngHeader(16384, 16384), 0},
        {"4096 x 4097", pngHeader(4096, 4097), 0},
        {"4096 square", encodePng(Bytes(size_t(4096) * 4096, 7), 4096, 4096, 1), 4096},
    };
    for (const Case& c : cases) {
        calv_test::LogCapture log;
        std::unique_ptr<Image> image = Image::loadFile(write("budget.png", c.file), 1);
        if (c.width == 0) {
            EXPECT_TRUE(!image || !image->isValid()) << c.what;
            if (c.budgetLine) {
                EXPECT_EQ(log.levelOf("above the decoding budget"), VQEBasic::VQELog::callbackLevel(6)) << c.what;
            }
        } else {
            ASSERT_TRUE(image && image->isValid()) << c.what;
            EXPECT_EQ(image->getWidth(), c.width) << c.what;
            EXPECT_FALSE(log.contains("above the decoding budget")) << c.what;
        }
    }
    // Nothing above the budget was ever held (the 4096 square is 16 MB).
    EXPECT_LT(peakResidentKb(), 1024L * 1024) << "peak resident size in KB";
}
