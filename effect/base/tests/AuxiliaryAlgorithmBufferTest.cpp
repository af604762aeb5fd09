// Auxiliary detection sources: sizes, reuse, partial failures and the colour
// of every source layout against the BT.601 formula.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effect/api/YuvConvert.h"
#include "effect/base/AuxiliaryAlgorithmBuffer.h"
#include "effect/base/EffectManager.h"
#include "platform/corevideo/PixelBuffer.h"

namespace {

namespace pcv = platform::cv;

struct Colour {
    uint8_t y, u, v;
};

// Pixel buffers released at the end of the test.
class Buffers {
public:
    ~Buffers() {
        for (auto* b : m_all) b->release();
    }
    // A YUV buffer whose four quadrants hold the four colours (top-left,
    // top-right, bottom-left, bottom-right), chroma in the order of `format`.
    pcv::PixelBuffer* yuv(int32_t format, int w, int h, const Colour (&q)[4]) {
        const uint32_t cv = format == 5 ? pcv::kPixelFormat420YpCbCr8Planar
                                        : pcv::kPixelFormat420YpCbCr8BiPlanarFullRange;
        pcv::PixelBuffer* b = keep(pcv::PixelBuffer::create(w, h, cv));
        b->lock();
        auto quadrant = [&](int x, int y) { return q[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)]; };
        auto* yp = static_cast<uint8_t*>(b->baseAddressOfPlane(0));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) yp[y * b->bytesPerRowOfPlane(0) + x] = quadrant(x, y).y;
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                const Colour c = quadrant(2 * x, 2 * y);
                if (format == 5) {
                    static_cast<uint8_t*>(b->baseAddressOfPlane(1))[y * b->bytesPerRowOfPlane(1) + x] = c.u;
                    static_cast<uint8_t*>(b->baseAddressOfPlane(2))[y * b->bytesPerRowOfPlane(2) + x] = c.v;
                } else {
                    uint8_t* p = static_cast<uint8_t*>(b->baseAddressOfPlane(1)) + y * b->bytesPerRowOfPlane(1) + 2 * x;
                    p[0] = format == 6 ? c.u : c.v;
                    p[1] = format == 6 ? c.v : c.u;
                }
            }
        b->unlock();
        return b;
    }
    // A four-byte-per-pixel buffer filled with one pixel value.
    pcv::PixelBuffer* solid(int w, int h, const uint8_t (&px)[4]) {
        pcv::PixelBuffer* b = keep(pcv::PixelBuffer::create(w, h, pcv::kPixelFormat32BGRA));
        b->lock();
        auto* base = static_cast<uint8_t*>(b->baseAddress());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) std::copy(px, px + 4, base + y * b->bytesPerRow() + 4 * x);
        b->unlock();
        return b;
    }

private:
    pcv::PixelBuffer* keep(pcv::PixelBuffer* b) {
        EXPECT_NE(b, nullptr);
        m_all.push_back(b);
        return b;
    }
    std::vector<pcv::PixelBuffer*> m_all;
};

int clampByte(float v) { return std::min(255, std::max(0, static_cast<int>(std::lround(v)))); }

// BT.601 full range, as the buffer interface defines it.
void expectedRgb(const Colour& c, int rgb[3]) {
    using namespace VQE::yuvcoef;
    const float u = c.u - 128.0f, v = c.v - 128.0f;
    rgb[0] = clampByte(c.y + kRV * v);
    rgb[1] = clampByte(c.y + kGU * u + kGV * v);
    rgb[2] = clampByte(c.y + kBU * u);
}

const Colour kQuadrants[4] = {{200, 90, 170}, {60, 180, 100}, {120, 128, 128}, {30, 70, 200}};

TEST(AuxiliaryBuffers, YuvLayoutsGiveTheFormulasRgba) {
    for (int32_t format : {5, 6, 7}) {
        SCOPED_TRACE(format);
        Buffers buffers;
        VQE::AuxiliarySource source{format, buffers.yuv(format, 32, 16, kQuadrants)};
        VQE::ImageBufferTable table;
        VQE::AuxiliaryScratch scratch;
        // A 32x16 landscape source at algorithm size 8x16 gives 8 rows x 16 columns.
        ASSERT_EQ(VQE::convertAuxiliarySources(&source, 1, 8, 16, table, scratch), 0);
        auto image = table["video_scaled_src_0"];
        ASSERT_TRUE(image);
        ASSERT_EQ(image->height, 8);
        ASSERT_EQ(image->width, 16);
        EXPECT_FLOAT_EQ(image->scaleX, 2.0f);
        EXPECT_FLOAT_EQ(image->scaleY, 2.0f);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                int rgb[3];
                expectedRgb(kQuadrants[(y >= 4 ? 2 : 0) + (x >= 8 ? 1 : 0)], rgb);
                const uint8_t* px = image->data + (y * 16 + x) * 4;
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], rgb[c], 2) << x << "," << y << " channel " << c;
                EXPECT_EQ(px[3], 255);
            }
    }
}

TEST(AuxiliaryBuffers, OddAlgorithmSizeIsConvertedWhole) {
    Buffers buffers;
    const Colour solid[4] = {kQuadrants[0], kQuadrants[0], kQuadrants[0], kQuadrants[0]};
    VQE::AuxiliarySource source{6, buffers.yuv(6, 16, 16, solid)};
    VQE::ImageBufferTable table;
    VQE::AuxiliaryScratch scratch;
    ASSERT_EQ(VQE::convertAuxiliarySources(&source, 1, 5, 7, table, scratch), 0);
    auto image = table["video_scaled_src_0"];
    ASSERT_EQ(image->width, 5);
    ASSERT_EQ(image->height, 7);
    int rgb[3];
    expectedRgb(kQuadrants[0], rgb);
    for (int i = 0; i < 5 * 7; ++i)
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(image->data[i * 4 + c], rgb[c], 2) << i;
}

TEST(AuxiliaryBuffers, RgbaIsResizedAndBgraSwapped) {
    Buffers buffers;
    const uint8_t px[4] = {10, 20, 30, 255};
    for (int32_t format : {0, 1}) {
        VQE::AuxiliarySource source{format, buffers.solid(20, 40, px)};
        VQE::ImageBufferTable table;
        VQE::AuxiliaryScratch scratch;
        ASSERT_EQ(VQE::convertAuxiliarySources(&source, 1, 5, 10, table, scratch), 0);
        auto image = table["video_scaled_src_0"];
        ASSERT_EQ(image->width, 5);
        ASSERT_EQ(image->height, 10);
        const uint8_t want[3] = {format == 0 ? uint8_t(10) : uint8_t(30), 20, format == 0 ? uint8_t(30) : uint8_t(10)};
        for (int i = 0; i < 50; ++i)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(image->data[i * 4 + c], want[c]) << format << " " << i;
    }
}

TEST(AuxiliaryBuffers, OutputOrientationFollowsTheSource) {
    Buffers buffers;
    const Colour grey[4] = {{128, 128, 128}, {128, 128, 128}, {128, 128, 128}, {128, 128, 128}};
    VQE::AuxiliarySource sources[2] = {{5, buffers.yuv(5, 1280, 720, grey)}, {5, buffers.yuv(5, 720, 1280, grey)}};
    VQE::ImageBufferTable table;
    VQE::AuxiliaryScratch scratch;
    ASSERT_EQ(VQE::convertAuxiliarySources(sources, 2, 360, 640, table, scratch), 0);
    auto first = table["video_scaled_src_0"];
    auto second = table["video_scaled_src_1"];
    EXPECT_EQ(first->height, 360);
    EXPECT_EQ(first->width, 640);
    EXPECT_EQ(second->height, 640);
    EXPECT_EQ(second->width, 360);
    EXPECT_EQ(first->name, "video_scaled_src_0");
    // Same sizes again: the same images, refilled.
    first->data[0] = 1;
    ASSERT_EQ(VQE::convertAuxiliarySources(sources, 2, 360, 640, table, scratch), 0);
    EXPECT_EQ(table["video_scaled_src_0"].get(), first.get());
    EXPECT_EQ(table["video_scaled_src_1"].get(), second.get());
    EXPECT_EQ(first->data[0], 128);
    // Another algorithm size: new images.
    ASSERT_EQ(VQE::convertAuxiliarySources(sources, 2, 180, 320, table, scratch), 0);
    EXPECT_NE(table["video_scaled_src_0"].get(), first.get());
    EXPECT_EQ(table["video_scaled_src_0"]->width, 320);
}

TEST(AuxiliaryBuffers, FailuresKeepEarlierSourcesAndRegisterNothingHalfMade) {
    Buffers buffers;
    const Colour grey[4] = {{128, 128, 128}, {128, 128, 128}, {128, 128, 128}, {128, 128, 128}};
    VQE::ImageBufferTable table;
    VQE::AuxiliaryScratch scratch;
    VQE::AuxiliarySource missing[2] = {{5, buffers.yuv(5, 16, 16, grey)}, {5, nullptr}};
    EXPECT_EQ(VQE::convertAuxiliarySources(missing, 2, 8, 8, table, scratch), -1);
    EXPECT_EQ(table.count("video_scaled_src_0"), 1u);
    EXPECT_EQ(table.count("video_scaled_src_1"), 0u);

    struct Case {
        const char* what;
        VQE::AuxiliarySource source;
    } cases[] = {
        {"unknown format", {9, buffers.yuv(5, 16, 16, grey)}},
        {"YUV format on a one-plane buffer", {6, buffers.solid(16, 16, {1, 2, 3, 4})}},
        {"three-plane format on a two-plane buffer", {5, buffers.yuv(6, 16, 16, grey)}},
        {"odd YUV size", {5, buffers.yuv(5, 15, 16, grey)}},
    };
    for (const auto& c : cases) {
        VQE::ImageBufferTable fresh;
        EXPECT_EQ(VQE::convertAuxiliarySources(&c.source, 1, 8, 8, fresh, scratch), -1) << c.what;
        EXPECT_TRUE(fresh.empty()) << c.what;
    }
    VQE::AuxiliarySource ok{5, buffers.yuv(5, 16, 16, grey)};
    EXPECT_EQ(VQE::convertAuxiliarySources(&ok, 1, 0, 8, table, scratch), -1) << "no algorithm size";
    EXPECT_EQ(VQE::convertAuxiliarySources(nullptr, 1, 8, 8, table, scratch), -1);
    EXPECT_EQ(VQE::convertAuxiliarySources(&ok, 0, 8, 8, table, scratch), -1);
}

TEST(AuxiliaryBuffers, EffectManagerNeedsBit82AndCountsTheSources) {
    Buffers buffers;
    const Colour grey[4] = {{128, 128, 128}, {128, 128, 128}, {128, 128, 128}, {128, 128, 128}};
    VQE::EffectManager manager;
    VQE::vqe_src_texture_st sources[2];
    sources[0].pixelFormat = 5;
    sources[0].pixelBuffer = buffers.yuv(5, 64, 32, grey);
    sources[1].pixelFormat = 7;
    sources[1].pixelBuffer = buffers.yuv(7, 32, 64, grey);
    EXPECT_EQ(manager.setAuxiliaryAlgorithmBuffer(sources, 2, nullptr), -1);
    EXPECT_FALSE(manager.getImageBuffer("video_scaled_src_0"));
    EXPECT_FALSE(manager.frameBundle().ContainsKey("video_src_count"));

    VqeRequirement r;
    r.setAlgorithm(82);
    manager.processRequirements(r, true);
    const AlgorithmPreProcessConfig size = manager.getAlgorithmSize();
    ASSERT_GT(size.width, 0);
    EXPECT_EQ(manager.setAuxiliaryAlgorithmBuffer(sources, 2, nullptr), 0);
    auto first = manager.getImageBuffer("video_scaled_src_0");
    ASSERT_TRUE(first);
    EXPECT_TRUE(manager.getImageBuffer("video_scaled_src_1"));
    EXPECT_EQ(manager.frameBundle().GetInt("video_src_count"), 2);

    // One source now, the second without a buffer: -1 and the count stays.
    sources[1].pixelBuffer = nullptr;
    EXPECT_EQ(manager.setAuxiliaryAlgorithmBuffer(sources, 2, nullptr), -1);
    EXPECT_EQ(manager.frameBundle().GetInt("video_src_count"), 2);
    EXPECT_EQ(manager.getImageBuffer("video_scaled_src_0").get(), first.get());
    EXPECT_EQ(manager.setAuxiliaryAlgorithmBuffer(sources, 1, nullptr), 0);
    EXPECT_EQ(manager.frameBundle().GetInt("video_src_count"), 1);
}

}  // namespace
