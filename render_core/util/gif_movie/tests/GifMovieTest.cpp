#include <gtest/gtest.h>

#include <gif_lib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "render_core/testing/LogCapture.h"
#include "render_core/util/gif_movie/GifHelper.h"
#include "render_core/util/gif_movie/GifLibHandler.h"
#include "render_core/util/gif_movie/GifLibHandlerManager.h"
#include "render_core/util/gif_movie/GifMovie.h"

namespace fs = std::filesystem;
using namespace VRC;

namespace {

struct Rgb {
    uint8_t r, g, b;
};

struct GifFrameFixture {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width x height colour indices
    int delay = 0;                // hundredths of a second
    int disposal = 0;
    int transparentIndex = -1;    // -1: no transparency flag
    std::vector<Rgb> localPalette;
    bool controlBlock = true;
};

struct GifFixture {
    int width = 4, height = 4;
    std::vector<Rgb> palette;  // global; empty for none
    int background = 0;
    std::vector<GifFrameFixture> frames;
};

ColorMapObject* makeMap(const std::vector<Rgb>& colours) {
    std::vector<GifColorType> c;
    for (const auto& rgb : colours) c.push_back(GifColorType{rgb.r, rgb.g, rgb.b});
    return GifMakeMapObject(static_cast<int>(c.size()), c.data());
}

// Builds a GIF with giflib's encoder.
void writeGif(const std::string& path, const GifFixture& fixture) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = fixture.palette.empty() ? nullptr : makeMap(fixture.palette);
    ASSERT_EQ(EGifPutScreenDesc(gif, fixture.width, fixture.height, 8, fixture.background, global), GIF_OK);
    for (const auto& f : fixture.frames) {
        if (f.controlBlock) {
            const int t = f.transparentIndex >= 0;
            GifByteType gce[4] = {static_cast<GifByteType>((f.disposal << 2) | t),
                                  static_cast<GifByteType>(f.delay & 0xFF),
                                  static_cast<GifByteType>(f.delay >> 8),
                                  static_cast<GifByteType>(t ? f.transparentIndex : 0)};
            ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce), GIF_OK);
        }
        ColorMapObject* local = f.localPalette.empty() ? nullptr : makeMap(f.localPalette);
        // giflib's encoder drops (without freeing) the previous frame's local
        // map when the next frame has none; free it here so leak checks stay clean.
        if (!local && gif->Image.ColorMap) {
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        ASSERT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, local), GIF_OK);
        std::vector<GifPixelType> px(f.pixels.begin(), f.pixels.end());
        ASSERT_EQ(EGifPutLine(gif, px.data(), static_cast<int>(px.size())), GIF_OK);
        if (local) GifFreeMapObject(local);
    }
    if (global) GifFreeMapObject(global);
    ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
}

GifFrameFixture solid(int left, int top, int w, int h, uint8_t index) {
    GifFrameFixture f;
    f.left = left, f.top = top, f.width = w, f.height = h;
    f.pixels.assign(static_cast<size_t>(w * h), index);
    return f;
}

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};
const Color4Byte cRed{255, 0, 0, 255}, cGreen{0, 255, 0, 255}, cBlue{0, 0, 255, 255},
    cWhite{255, 255, 255, 255}, cClear{0, 0, 0, 0};

std::vector<Color4Byte> pixelsOf(const ImageFrame* frame) {
    const Bitmap* b = frame ? frame->getBitmap() : nullptr;
    if (!b || !b->isValid()) return {};
    return std::vector<Color4Byte>(b->getBuffer(), b->getBuffer() + b->getPixelLength());
}

Color4Byte at(const ImageFrame* frame, int x, int y) { return *frame->getBitmap()->getPixelAddress(x, y); }

class GifMovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::path(CALV_TEST_OUTPUT_DIR) / "gif" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { GifLibHandlerManager::getInstance().clearCaches(); }
    std::string make(const std::string& name, const GifFixture& fixture) {
        const std::string p = (m_dir / name).string();
        writeGif(p, fixture);
        return p;
    }
    fs::path m_dir;
};

GifFixture timedGif(std::vector<int> delays) {
    GifFixture fixture;
    fixture.palette = {kRed, kGreen, kBlue, kWhite};
    uint8_t colour = 0;
    for (int d : delays) {
        auto f = solid(0, 0, 4, 4, colour++ % 4);
        f.delay = d;
        fixture.frames.push_back(f);
    }
    return fixture;
}

}  // namespace

TEST(GifHelper, SuffixAndSignature) {
    EXPECT_TRUE(GifHelper::isGifFileSuffix("a.GiF"));
    EXPECT_TRUE(GifHelper::isGifFileSuffix("dir/x.gif"));
    EXPECT_TRUE(GifHelper::isGifFileSuffix(".gif"));  // four characters are enough
    EXPECT_TRUE(GifHelper::isGifFileSuffix("a.gif"));
    EXPECT_FALSE(GifHelper::isGifFileSuffix("gif"));
    EXPECT_FALSE(GifHelper::isGifFileSuffix("a.gifs"));
    EXPECT_FALSE(GifHelper::isGifFileSuffix("a_gif"));
    EXPECT_FALSE(GifHelper::isGifFileSuffix(nullptr));
    EXPECT_EQ(GifHelper::isGif(nullptr), "");
}

TEST_F(GifMovieTest, FrameTimingTable) {
    GifMovie movie(make("t.gif", timedGif({10, 20, 30})).c_str(), 0);
    ASSERT_TRUE(movie.isValid());
    EXPECT_EQ(movie.getDuration(), 600);
    EXPECT_EQ(movie.getFrameCounts(), 3);
    EXPECT_EQ(movie.getImageWidth(), 4);
    struct Case { unsigned t; int frame; int time; };
    const Case cases[] = {
        {0, 0, 0}, {100, 0, 100}, {101, 1, 101}, {300, 1, 300}, {301, 2, 301},
        {600, 2, 600}, {601, 0, 1}, {1300, 0, 100}, {1000, 2, 400},
    };
    for (const auto& c : cases) {
        movie.setTime(c.t);
        EXPECT_EQ(movie.getCurrentFrameIndex(), c.frame) << c.t;
        ImageFrame* frame = movie.getCurrImageFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getIndex(), c.frame) << c.t;
        EXPECT_EQ(frame->getDelay(), 100 * (c.frame + 1)) << c.t;
        EXPECT_EQ(movie.getTime(), c.time) << c.t;
    }
    movie.setTime(550);
    movie.appendTime(100);  // 650 wraps to 50
    EXPECT_EQ(movie.getTime(), 50);
    EXPECT_EQ(movie.getCurrentFrameIndex(), 0);
}

TEST_F(GifMovieTest, ZeroAndTinyDelaysPlayAs100Ms) {
    GifMovie movie(make("z.gif", timedGif({0, 1, 2, 0})).c_str(), 0);
    EXPECT_EQ(movie.getDuration(), 100 + 100 + 20 + 100);
    GifMovie zeros(make("zeros.gif", timedGif({0, 0, 0})).c_str(), 0);
    EXPECT_EQ(zeros.getDuration(), 300);
    auto handler = GifLibHandlerManager::getInstance().getOrCreateGifLibHandler((m_dir / "z.gif").string());
    EXPECT_EQ(handler->getGifImageDuration(0), 10);   // delay 0 is raised to 1
    EXPECT_EQ(handler->getGifImageLimitDuration(0), 100);
    EXPECT_EQ(handler->getGifImageDuration(2), 20);
    EXPECT_EQ(handler->getGifImageLimitDuration(2), 20);
    EXPECT_EQ(handler->getGifImageLimitDuration(7), 100);  // invalid index
    EXPECT_EQ(handler->getGifAnimDuration(), 50);
}

TEST_F(GifMovieTest, SameFrameTimeDoesNotRecompose) {
    GifMovie movie(make("s.gif", timedGif({10, 20})).c_str(), 0);
    ImageFrame* frame = movie.getCurrImageFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(movie.isSameAsPreFrame());
    *frame->getBitmap()->getPixelAddress(0, 0) = cBlue;  // marker a recomposition would erase
    movie.setTime(50);
    EXPECT_TRUE(movie.isSameAsPreFrame());
    EXPECT_EQ(at(movie.getCurrImageFrame(), 0, 0), cBlue);
    movie.setTime(150);
    EXPECT_FALSE(movie.isSameAsPreFrame());
    EXPECT_EQ(at(movie.getCurrImageFrame(), 0, 0), cGreen);
    EXPECT_EQ(movie.getCurrImageFrame(), frame);  // the frame object is reused
}

TEST_F(GifMovieTest, DisposalToBackground) {
    // Frame 0 opaque green over the screen, frame 1 a blue 2x2 square with
    // disposal 2, frame 2 either fully transparent or opaque white.
    for (bool opaqueCover : {false, true}) {
        GifFixture fixture;
        fixture.palette = {kRed, kGreen, kBlue, kWhite};
        fixture.background = 0;
        fixture.frames.push_back(solid(0, 0, 4, 4, 1));
        auto f1 = solid(1, 1, 2, 2, 2);
        f1.disposal = 2;
        fixture.frames.push_back(f1);
        auto f2 = solid(0, 0, 4, 4, 3);
        if (!opaqueCover) f2.transparentIndex = 3;
        fixture.frames.push_back(f2);
        GifMovie movie(make(opaqueCover ? "d2o.gif" : "d2t.gif", fixture).c_str(), 0);
        movie.setTime(150);
        EXPECT_EQ(at(movie.getCurrImageFrame(), 1, 1), cBlue);
        movie.setTime(250);
        const ImageFrame* frame = movie.getCurrImageFrame();
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const bool inSquare = x >= 1 && x <= 2 && y >= 1 && y <= 2;
                const Color4Byte want = opaqueCover ? cWhite : (inSquare ? cRed : cGreen);
                EXPECT_EQ(at(frame, x, y), want) << x << "," << y << " opaque=" << opaqueCover;
            }
        }
    }
}

TEST_F(GifMovieTest, DisposalToPrevious) {
    GifFixture fixture;
    fixture.palette = {kRed, kGreen, kBlue, kWhite};
    fixture.frames.push_back(solid(0, 0, 4, 4, 1));
    auto f1 = solid(0, 0, 2, 4, 2);
    f1.disposal = 3;
    fixture.frames.push_back(f1);
    auto f2 = solid(3, 3, 1, 1, 3);
    f2.transparentIndex = 0;
    fixture.frames.push_back(f2);
    GifMovie movie(make("d3.gif", fixture).c_str(), 200);
    const ImageFrame* frame = movie.getCurrImageFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(at(frame, 0, 0), cBlue);
    movie.setTime(250);
    frame = movie.getCurrImageFrame();
    EXPECT_EQ(at(frame, 0, 0), cGreen);  // restored to the state before frame 1
    EXPECT_EQ(at(frame, 1, 3), cGreen);
    EXPECT_EQ(at(frame, 3, 3), cWhite);
}

TEST_F(GifMovieTest, FillColourRules) {
    struct Case { const char* name; bool firstTransparent; int background; bool globalPalette; Color4Byte want; };
    const Case cases[] = {
        {"bg.gif", false, 2, true, cBlue},
        {"first_transparent.gif", true, 2, true, cClear},
        {"bg_outside_map.gif", false, 200, true, cClear},
        {"no_global.gif", false, 0, false, cClear},
    };
    for (const auto& c : cases) {
        GifFixture fixture;
        fixture.background = c.background;
        if (c.globalPalette) fixture.palette = {kRed, kGreen, kBlue, kWhite};
        auto f0 = solid(1, 1, 1, 1, 1);  // one green pixel; the rest shows the fill
        if (!c.globalPalette) f0.localPalette = {kRed, kGreen};
        if (c.firstTransparent) f0.transparentIndex = 3;
        fixture.frames.push_back(f0);
        GifMovie movie(make(c.name, fixture).c_str(), 0);
        const ImageFrame* frame = movie.getCurrImageFrame();
        ASSERT_NE(frame, nullptr) << c.name;
        EXPECT_EQ(at(frame, 0, 0), c.want) << c.name;
        EXPECT_EQ(at(frame, 1, 1), cGreen) << c.name;
    }
}

TEST_F(GifMovieTest, FramesOffTheScreenAreClipped) {
    GifFixture fixture;
    fixture.width = 3, fixture.height = 3;
    fixture.palette = {kRed, kGreen, kBlue, kWhite};
    fixture.frames.push_back(solid(0, 0, 3, 3, 1));
    auto f1 = solid(2, 2, 5, 5, 2);  // mostly outside the screen
    f1.disposal = 2;
    fixture.frames.push_back(f1);
    fixture.frames.push_back(solid(10, 10, 2, 2, 3));  // wholly outside
    GifMovie movie(make("clip.gif", fixture).c_str(), 150);
    EXPECT_EQ(at(movie.getCurrImageFrame(), 2, 2), cBlue);
    movie.setTime(250);
    const ImageFrame* frame = movie.getCurrImageFrame();
    EXPECT_EQ(at(frame, 2, 2), cRed);  // disposed to the background
    EXPECT_EQ(at(frame, 1, 1), cGreen);
}

namespace {

// A GIF with every disposal method, transparency, partial frames and a
// local palette, generated from a fixed seed.
GifFixture mixedGif(unsigned seed, int frames) {
    std::mt19937 rng(seed);
    GifFixture fixture;
    fixture.width = 8, fixture.height = 6;
    fixture.palette = {kRed, kGreen, kBlue, kWhite, {10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}};
    fixture.background = 4;
    for (int i = 0; i < frames; ++i) {
        GifFrameFixture f;
        f.left = static_cast<int>(rng() % 6);
        f.top = static_cast<int>(rng() % 4);
        f.width = 1 + static_cast<int>(rng() % (8 - f.left));
        f.height = 1 + static_cast<int>(rng() % (6 - f.top));
        if (i == 0) f.left = f.top = 0, f.width = 8, f.height = 6;
        for (int p = 0; p < f.width * f.height; ++p) f.pixels.push_back(static_cast<uint8_t>(rng() % 8));
        f.disposal = static_cast<int>(rng() % 4);
        if (rng() % 2) f.transparentIndex = static_cast<int>(rng() % 8);
        if (rng() % 5 == 0) f.localPalette = {kWhite, kBlue, kGreen, kRed, {9, 9, 9}, {8, 8, 8}, {7, 7, 7}, {6, 6, 6}};
        f.delay = 5 + static_cast<int>(rng() % 10);
        fixture.frames.push_back(f);
    }
    return fixture;
}

}  // namespace

TEST_F(GifMovieTest, SeekingInAnyOrderEqualsForwardPlay) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        const std::string path = make("mixed" + std::to_string(seed) + ".gif", mixedGif(seed, 12));
        auto handler = GifLibHandlerManager::getInstance().getGifLibHandler(path);
        ASSERT_TRUE(handler->hasGif());
        const int count = handler->getGifImageCounts();

        // Forward play, one frame after the other.
        std::vector<std::vector<Color4Byte>> forward;
        std::vector<unsigned> startOf;
        {
            GifMovie movie(path.c_str(), 0);
            unsigned t = 0;
            for (int i = 0; i < count; ++i) {
                startOf.push_back(t + 1);
                movie.setTime(i == 0 ? 0 : t + 1);
                ASSERT_EQ(movie.getCurrentFrameIndex(), i);
                forward.push_back(pixelsOf(movie.getCurrImageFrame()));
                t += static_cast<unsigned>(handler->getGifImageLimitDuration(i));
            }
        }
        // From scratch, one frame at a time.
        for (int i = 0; i < count; ++i) {
            ImageFrame single;
            ASSERT_TRUE(handler->getSingleImageFrame(&single, i));
            EXPECT_EQ(pixelsOf(&single), forward[i]) << "seed " << seed << " frame " << i;
        }
        // Backward, skipping and wrapping.
        GifMovie movie(path.c_str(), 0);
        std::mt19937 rng(seed);
        for (int step = 0; step < 40; ++step) {
            const int i = static_cast<int>(rng() % count);
            movie.setTime(i == 0 ? 0 : startOf[i]);
            ASSERT_EQ(movie.getCurrentFrameIndex(), i);
            EXPECT_EQ(pixelsOf(movie.getCurrImageFrame()), forward[i]) << "seed " << seed << " frame " << i;
        }
        // Bundles of any range.
        ImageFrameBundle bundle;
        ASSERT_TRUE(handler->getImageFrameBundle(&bundle, 3, count - 1));
        ASSERT_EQ(bundle.getFrameCount(), count - 3);
        int total = 0;
        for (int k = 0; k < bundle.getFrameCount(); ++k) {
            EXPECT_EQ(pixelsOf(bundle.getFrame(k)), forward[3 + k]) << "seed " << seed << " bundle " << k;
            EXPECT_EQ(bundle.getFrame(k)->getIndex(), k);
            EXPECT_EQ(bundle.getFrame(k)->getDelay(), handler->getGifImageDuration(3 + k));
            total += bundle.getFrame(k)->getDelay();
        }
        EXPECT_EQ(bundle.getDuration(), total);
    }
}

TEST_F(GifMovieTest, HandlerArgumentChecks) {
    const std::string path = make("h.gif", timedGif({10, 20}));
    GifLibHandler handler(path.c_str());
    calv_test::LogCapture log;
    ImageFrameBundle bundle;
    EXPECT_FALSE(handler.getImageFrameBundle(nullptr, 0, 1));
    EXPECT_FALSE(handler.getImageFrameBundle(&bundle, 1, 0));
    EXPECT_FALSE(handler.getImageFrameBundle(&bundle, 0, 2));
    EXPECT_FALSE(handler.getImageFrameBundle(&bundle, -1, 0));
    EXPECT_TRUE(log.contains("Invalid index."));
    ImageFrame frame;
    EXPECT_FALSE(handler.getSingleImageFrame(nullptr, 0));
    EXPECT_FALSE(handler.getSingleImageFrame(&frame, 2));
    ASSERT_TRUE(handler.getSingleImageFrame(&frame, 1));
    EXPECT_EQ(frame.getDelay(), 200);
    EXPECT_EQ(frame.getIndex(), 1);
    EXPECT_FALSE(handler.indexValid(2));
    EXPECT_TRUE(handler.indexValid(1));
}

TEST_F(GifMovieTest, LoadFailures) {
    // Truncated inside the image data: decoding fails (-301, info level).
    GifFixture big = mixedGif(9, 3);
    const std::string whole = make("whole.gif", big);
    std::string bytes;
    {
        std::ifstream in(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string truncated = (m_dir / "truncated.gif").string();
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() - 20);
    const std::string png = (m_dir / "image.png").string();
    std::ofstream(png, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

    struct Case { std::string path; int error; int level; const char* line; };
    const Case cases[] = {
        {truncated, GifLibHandler::kErrorDecode, VQEBasic::VQELog::callbackLevel(4), "gifLib load error"},
        {png, GifLibHandler::kErrorOpen, VQEBasic::VQELog::callbackLevel(6), "Not a gif file."},
        {(m_dir / "missing.gif").string(), GifLibHandler::kErrorOpen, VQEBasic::VQELog::callbackLevel(6),
         "File path error."},
    };
    for (const auto& c : cases) {
        calv_test::LogCapture log;
        GifMovie movie(c.path.c_str(), 0);
        EXPECT_FALSE(movie.isValid()) << c.path;
        EXPECT_EQ(movie.getError(), c.error) << c.path;
        EXPECT_EQ(movie.getCurrentFrameIndex(), -1);
        EXPECT_EQ(movie.getDuration(), 0);
        EXPECT_EQ(movie.getCurrImageFrame(), nullptr);
        EXPECT_TRUE(log.contains(c.line)) << c.path;
        EXPECT_EQ(log.levelOf("Read gif file error, check the gif file."), c.level) << c.path;
        // The failed handler is not kept once no movie holds it.
        EXPECT_FALSE(GifLibHandlerManager::getInstance().isCached(c.path));
    }
}

TEST_F(GifMovieTest, MoviesOfOnePathShareOneDecode) {
    const std::string path = make("shared.gif", timedGif({10, 10}));
    auto& manager = GifLibHandlerManager::getInstance();
    std::weak_ptr<GifLibHandler> weak;
    {
        auto a = std::make_unique<GifMovie>(path.c_str(), 0);
        auto b = std::make_unique<GifMovie>(path.c_str(), 150);
        weak = manager.getOrCreateGifLibHandler(path);
        EXPECT_EQ(weak.use_count(), 3);  // cache + two movies
        EXPECT_NE(manager.getGifLibHandler(path), weak.lock());  // uncached copy
        EXPECT_EQ(a->getCurrentFrameIndex(), 0);
        EXPECT_EQ(b->getCurrentFrameIndex(), 1);
        a.reset();
        EXPECT_TRUE(manager.isCached(path));
        EXPECT_FALSE(weak.expired());
    }
    EXPECT_FALSE(manager.isCached(path));
    EXPECT_TRUE(weak.expired());
}

TEST(GifBitmap, CopySwapAndRelease) {
    Bitmap a(2, 2);
    ASSERT_TRUE(a.isValid());
    a.clear(cRed);
    Bitmap b(a);
    EXPECT_EQ(*b.getPixelAddress(1, 1), cRed);
    Bitmap c(3, 1);
    c.clear(cBlue);
    b.swapBuffer(&c);
    EXPECT_EQ(b.getWidth(), 3);
    EXPECT_EQ(*c.getPixelAddress(0, 0), cRed);
    EXPECT_FALSE(b.allocateBuffer(0, 5));
    EXPECT_EQ(b.getWidth(), 3);
    b.releaseBuffer();
    EXPECT_FALSE(b.isValid());
    EXPECT_EQ(b.getBuffer(), nullptr);
    Bitmap empty;
    a = empty;  // an invalid source changes nothing
    EXPECT_TRUE(a.isValid());

    ImageFrame frame;
    frame.setBitmap(new Bitmap(a));
    frame.setDelay(40);
    ImageFrame copy(frame);
    EXPECT_NE(copy.getBitmap(), frame.getBitmap());
    EXPECT_EQ(*copy.getBitmap()->getPixelAddress(0, 0), cRed);
    copy.releaseData();
    EXPECT_EQ(copy.getDelay(), -1);
    EXPECT_EQ(copy.getIndex(), 0xFFFF);
    EXPECT_EQ(copy.getColorBuffer(), nullptr);
}

namespace {

// A GIF of a 2-colour global table and `frames` 1x1 frames on a width x height
// screen, the first frame announced as frameWidth x frameHeight: a few dozen
// bytes that announce as much memory as the sizes make.
std::string announcingGif(int width, int height, int frames, int frameWidth = 1, int frameHeight = 1) {
    std::string s = "GIF89a";
    auto le16 = [&](int v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    le16(width);
    le16(height);
    s += std::string("\x80\x00\x00", 3);           // global table of 2 colours
    s += std::string("\x00\x00\x00\xff\xff\xff", 6);
    for (int i = 0; i < frames; ++i) {
        s += '\x2c';
        le16(0);
        le16(0);
        le16(i == 0 ? frameWidth : 1);
        le16(i == 0 ? frameHeight : 1);
        s += '\x00';
        s += std::string("\x02\x02\x4c\x01\x00", 5);  // LZW: one pixel of colour 1
    }
    s += '\x3b';
    return s;
}

}  // namespace

// The canvas is allocated per composed frame from the announced screen size,
// the index rasters per frame from the frame sizes: both are checked against
// the budgets before giflib decodes anything.
TEST_F(GifMovieTest, GifsAboveTheDecodingBudgetAreRefusedFromTheirBlocks) {
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
    };
    const Case cases[] = {
        {"65534 square screen", announcingGif(65534, 65534, 1), false},
        {"4097 square screen", announcingGif(4097, 4097, 1), false},
        {"frame raster of 65535 square on a 1x1 screen", announcingGif(1, 1, 1, 65535, 65535), false},
        {"2048 square canvas x 17 frames", announcingGif(2048, 2048, 17), false},
        {"2048 square canvas x 15 frames", announcingGif(2048, 2048, 15), true},
        {"4096 square screen", announcingGif(4096, 4096, 1), true},
        {"one pixel", announcingGif(1, 1, 1), true},
    };
    for (const Case& c : cases) {
        const std::string path = (m_dir / "announcing.gif").string();
        std::ofstream(path, std::ios::binary) << c.bytes;
        calv_test::LogCapture log;
        GifLibHandler handler(path.c_str());
        EXPECT_EQ(handler.hasGif(), c.loads) << c.what;
        if (c.loads) {
            ImageFrame frame;
            EXPECT_TRUE(handler.getSingleImageFrame(&frame, 0)) << c.what;
            EXPECT_EQ(at(&frame, 0, 0), cWhite) << c.what;
        } else {
            EXPECT_EQ(handler.getError(), GifLibHandler::kErrorDecode) << c.what;
            EXPECT_EQ(log.levelOf("above the decoding budget"), VQEBasic::VQELog::callbackLevel(6)) << c.what;
        }
    }
}
