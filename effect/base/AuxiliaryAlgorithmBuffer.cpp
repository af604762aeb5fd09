#include "effect/base/AuxiliaryAlgorithmBuffer.h"

#include <opencv2/imgproc.hpp>

#include <cstdio>

#include "effect/api/YuvConvert.h"
#include "foundation/log/VQELog.h"
#include "platform/corevideo/PixelBuffer.h"

namespace VQE {

namespace {

enum : int32_t { kRgba = 0, kBgra = 1, kI420 = 5, kNv12 = 6, kNv21 = 7 };

// A locked pixel buffer, unlocked when the scope ends.
class LockedBuffer {
public:
    explicit LockedBuffer(platform::cv::PixelBuffer* buffer) : m_buffer(buffer) {
        m_locked = buffer && buffer->lock(platform::cv::kLockReadOnly) == platform::cv::kStatusSuccess;
    }
    ~LockedBuffer() {
        if (m_locked) m_buffer->unlock(platform::cv::kLockReadOnly);
    }
    bool locked() const { return m_locked; }

private:
    platform::cv::PixelBuffer* m_buffer;
    bool m_locked = false;
};

// Whether the buffer's planes hold a w x h image of the format.
bool planesFit(platform::cv::PixelBuffer& b, int32_t format, int w, int h) {
    auto fits = [&](size_t plane, int pw, int ph, size_t bytesPerPixel) {
        return plane < b.planeCount() && b.baseAddressOfPlane(plane) && b.widthOfPlane(plane) >= pw &&
               b.heightOfPlane(plane) >= ph && b.bytesPerRowOfPlane(plane) >= static_cast<size_t>(pw) * bytesPerPixel;
    };
    switch (format) {
        case kRgba:
        case kBgra: return fits(0, w, h, 4);
        case kI420: return w % 2 == 0 && h % 2 == 0 && fits(0, w, h, 1) && fits(1, w / 2, h / 2, 1) &&
                           fits(2, w / 2, h / 2, 1);
        case kNv12:
        case kNv21: return w % 2 == 0 && h % 2 == 0 && fits(0, w, h, 1) && fits(1, w / 2, h / 2, 2);
        default: return false;
    }
}

// Nearest-neighbour scaling of the YUV planes into a packed I420 image of an
// even size, converted by the shared YUV kernels.
void convertYuv(platform::cv::PixelBuffer& b, int32_t format, int w, int h, int rows, int cols, uint8_t* out,
                AuxiliaryScratch& s) {
    const int ew = cols + (cols & 1);
    const int eh = rows + (rows & 1);
    const size_t ySize = static_cast<size_t>(ew) * eh;
    const size_t cSize = static_cast<size_t>(ew / 2) * (eh / 2);
    s.yuv.resize(ySize + 2 * cSize);
    s.columns.resize(ew);
    for (int x = 0; x < ew; ++x) {
        const int sx = static_cast<int>(static_cast<int64_t>(x) * w / cols);
        s.columns[x] = sx < w ? sx : w - 1;
    }
    const auto* yBase = static_cast<const uint8_t*>(b.baseAddressOfPlane(0));
    const size_t yStride = b.bytesPerRowOfPlane(0);
    uint8_t* yOut = s.yuv.data();
    uint8_t* uOut = yOut + ySize;
    uint8_t* vOut = uOut + cSize;
    for (int y = 0; y < eh; ++y) {
        int sy = static_cast<int>(static_cast<int64_t>(y) * h / rows);
        if (sy >= h) sy = h - 1;
        const uint8_t* row = yBase + sy * yStride;
        uint8_t* dst = yOut + static_cast<size_t>(y) * ew;
        for (int x = 0; x < ew; ++x) dst[x] = row[s.columns[x]];
    }
    const auto* c1 = static_cast<const uint8_t*>(b.baseAddressOfPlane(1));
    const size_t c1Stride = b.bytesPerRowOfPlane(1);
    const auto* c2 = format == kI420 ? static_cast<const uint8_t*>(b.baseAddressOfPlane(2)) : nullptr;
    const size_t c2Stride = format == kI420 ? b.bytesPerRowOfPlane(2) : 0;
    for (int cy = 0; cy < eh / 2; ++cy) {
        int sy = static_cast<int>(static_cast<int64_t>(2 * cy) * h / rows);
        if (sy >= h) sy = h - 1;
        sy /= 2;
        uint8_t* uRow = uOut + static_cast<size_t>(cy) * (ew / 2);
        uint8_t* vRow = vOut + static_cast<size_t>(cy) * (ew / 2);
        for (int cx = 0; cx < ew / 2; ++cx) {
            const int sx = s.columns[2 * cx] / 2;
            if (format == kI420) {
                uRow[cx] = c1[sy * c1Stride + sx];
                vRow[cx] = c2[sy * c2Stride + sx];
            } else {
                const uint8_t* pair = c1 + sy * c1Stride + 2 * sx;
                uRow[cx] = format == kNv12 ? pair[0] : pair[1];
                vRow[cx] = format == kNv12 ? pair[1] : pair[0];
            }
        }
    }
    Yuv420ConstPlanes planes;
    planes.y = yOut;
    planes.u = uOut;
    planes.v = vOut;
    planes.yStride = ew;
    planes.uvStride = ew / 2;
    planes.uvStep = 1;
    if (ew == cols && eh == rows) {
        yuv420ToRgba(planes, ew, eh, out, static_cast<size_t>(cols) * 4);
        return;
    }
    s.rgba.resize(ySize * 4);
    yuv420ToRgba(planes, ew, eh, s.rgba.data(), static_cast<size_t>(ew) * 4);
    for (int y = 0; y < rows; ++y)
        std::copy_n(s.rgba.data() + static_cast<size_t>(y) * ew * 4, static_cast<size_t>(cols) * 4,
                    out + static_cast<size_t>(y) * cols * 4);
}

}  // namespace

std::string auxiliaryBufferName(int index) {
    char name[64];
    std::snprintf(name, sizeof(name), "%s_%d", "video_scaled_src", index);
    return name;
}

int convertAuxiliarySources(const AuxiliarySource* sources, int count, int algWidth, int algHeight,
                            ImageBufferTable& table, AuxiliaryScratch& scratch) {
    if (!sources || count <= 0 || algWidth <= 0 || algHeight <= 0) return -1;
    for (int i = 0; i < count; ++i) {
        platform::cv::PixelBuffer* pb = sources[i].pixelBuffer;
        LockedBuffer lock(pb);
        if (!lock.locked()) {
            VQE_LOG(6, "setAuxiliaryAlgorithmBuffer: source %d has no readable pixel buffer", i);
            return -1;
        }
        const int w = pb->width();
        const int h = pb->height();
        const int32_t format = sources[i].pixelFormat;
        if (w <= 0 || h <= 0 || w > kMaxFrameDimension || h > kMaxFrameDimension) return -1;
        if (!planesFit(*pb, format, w, h)) {
            VQE_LOG(6, "setAuxiliaryAlgorithmBuffer: source %d: format %d does not fit its %d x %d buffer", i, format,
                    w, h);
            return -1;
        }
        // Landscape sources give landscape images.
        const float aspect = static_cast<float>(w) / static_cast<float>(h);
        const bool landscape = aspect > static_cast<float>(algWidth) / static_cast<float>(algHeight) && aspect > 1.0f;
        const int rows = landscape ? algWidth : algHeight;
        const int cols = landscape ? algHeight : algWidth;

        if (scratch.names.size() <= static_cast<size_t>(i)) scratch.names.push_back(auxiliaryBufferName(i));
        const std::string& name = scratch.names[i];
        LustrinEngine::SharePtr<CpuImageBuffer> image;
        auto found = table.find(name);
        if (found != table.end() && found->second && found->second->width == cols && found->second->height == rows &&
            found->second->ownsData)
            image = found->second;
        if (!image) {
            image = CpuImageBuffer::createOwned(cols, rows, 4);
            if (!image) return -1;
        }
        image->orientation = 0;
        image->pixelFormat = 0;
        image->name = name;

        const auto* base = static_cast<const uint8_t*>(pb->baseAddressOfPlane(0));
        if (format == kRgba || format == kBgra) {
            const cv::Mat src(h, w, CV_8UC4, const_cast<uint8_t*>(base), pb->bytesPerRowOfPlane(0));
            cv::Mat dst(rows, cols, CV_8UC4, image->data);
            cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_LINEAR);
            if (format == kBgra) cv::cvtColor(dst, dst, cv::COLOR_BGRA2RGBA);
        } else {
            convertYuv(*pb, format, w, h, rows, cols, image->data, scratch);
        }
        image->scaleX = static_cast<float>(w) / static_cast<float>(cols);
        image->scaleY = static_cast<float>(h) / static_cast<float>(rows);
        table[name] = image;
    }
    return 0;
}

}  // namespace VQE
