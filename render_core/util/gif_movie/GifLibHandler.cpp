#include "render_core/util/gif_movie/GifLibHandler.h"

#include <gif_lib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>

#include "foundation/log/VQELog.h"
#include "render_core/util/gif_movie/GifHelper.h"

namespace VRC {

namespace {

constexpr int kControlFunction = GRAPHICS_EXT_FUNC_CODE;  // 0xF9

int readFromFile(GifFileType* gif, GifByteType* buffer, int length) {
    FILE* file = static_cast<FILE*>(gif->UserData);
    if (!file || length <= 0) return 0;
    return static_cast<int>(fread(buffer, 1, static_cast<size_t>(length), file));
}

struct Rect {
    int left, top, right, bottom;  // right and bottom exclusive
};

Rect rectOf(const SavedImage& image) {
    const GifImageDesc& d = image.ImageDesc;
    return {d.Left, d.Top, d.Left + d.Width, d.Top + d.Height};
}

bool contains(const Rect& outer, const Rect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

}  // namespace

GifLibHandler::GifLibHandler(const char* path, ReadFunc read) {
    const char* file = CALV_FILE_NAME;
    FILE* fp = GifHelper::openFileWithBinary(path);
    if (!fp) {
        VQE_LOGE("%s: File path error.", file);
        m_error = kErrorOpen;
        return;
    }
    if (GifHelper::isGif(fp).empty()) {
        VQE_LOGE("%s: Not a gif file.", file);
        fclose(fp);
        m_error = kErrorOpen;
        return;
    }
    if (!GifHelper::fitsDecodeBudget(fp)) {
        VQE_LOGE("%s: gif file is above the decoding budget.", file);
        fclose(fp);
        m_error = kErrorDecode;
        return;
    }
    int openError = 0;
    GifFileType* gif = DGifOpen(fp, read ? read : &readFromFile, &openError);
    if (!gif) {
        VQE_LOGE("%s: giflib open error.", file);
        fclose(fp);
        m_error = kErrorOpen;
        return;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        const char* text = GifErrorString(gif->Error);
        VQE_LOGE("%s: gifLib load error: %s", file, text ? text : "");
        m_error = kErrorDecode;
        fclose(fp);
        int closeError = 0;
        DGifCloseFile(gif, &closeError);
        return;
    }
    fclose(fp);
    gif->UserData = nullptr;
    m_gif = gif;

    m_frames.resize(static_cast<size_t>(std::max(0, gif->ImageCount)));
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        FrameInfo& info = m_frames[i];
        info.delay = getImageFrameDelayTime(&image);
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function != kControlFunction || block.ByteCount != 4 || !block.Bytes) continue;
            const int packed = block.Bytes[0];
            info.transparent = (packed & 0x01) != 0;
            info.disposal = (packed >> 2) & 0x07;
            if (info.transparent) info.transparentIndex = block.Bytes[3];
            if (info.disposal == 2 || info.disposal == 3) info.dueToBeCleared = true;
        }
    }
}

GifLibHandler::~GifLibHandler() {
    if (m_gif) {
        int error = 0;
        DGifCloseFile(m_gif, &error);
    }
}

int GifLibHandler::getGifImageCounts() const { return m_gif ? std::max(0, m_gif->ImageCount) : 0; }
int GifLibHandler::getGifImageWidth() const { return m_gif ? m_gif->SWidth : 0; }
int GifLibHandler::getGifImageHeight() const { return m_gif ? m_gif->SHeight : 0; }
bool GifLibHandler::indexValid(int index) const { return m_gif && index >= 0 && index < getGifImageCounts(); }

int GifLibHandler::getImageFrameDelayTime(const SavedImage* image) {
    if (!image) return 1;
    for (int e = 0; e < image->ExtensionBlockCount; ++e) {
        const ExtensionBlock& block = image->ExtensionBlocks[e];
        if (block.Function != kControlFunction) continue;
        if (block.ByteCount < 4 || !block.Bytes) return 1;
        const int delay = block.Bytes[1] | (block.Bytes[2] << 8);
        return std::max(1, delay);
    }
    return 1;
}

int GifLibHandler::getGifImageDuration(int index) const {
    return indexValid(index) ? 10 * m_frames[index].delay : 0;
}

int GifLibHandler::getGifImageLimitDuration(int index) const {
    const int duration = getGifImageDuration(index);
    return duration <= 10 ? 100 : duration;
}

int GifLibHandler::getGifAnimDuration() const {
    long long sum = 0;
    for (int i = 0; i < getGifImageCounts(); ++i) sum += getGifImageDuration(i);
    return static_cast<int>(std::min<long long>(sum, INT_MAX));
}

int GifLibHandler::getGifAnimLimitDuration() const {
    long long sum = 0;
    for (int i = 0; i < getGifImageCounts(); ++i) sum += getGifImageLimitDuration(i);
    return static_cast<int>(std::min<long long>(sum, INT_MAX));
}

Color4Byte GifLibHandler::backgroundFill() const {
    // Frame 0 with transparency, no global table, or a background index
    // outside the table all give transparent black.
    if (m_frames.empty() || m_frames[0].transparent) return Color4Byte{};
    const ColorMapObject* map = m_gif->SColorMap;
    if (!map || !map->Colors) return Color4Byte{};
    const int index = m_gif->SBackGroundColor;
    if (index < 0 || index >= map->ColorCount) return Color4Byte{};
    const GifColorType& c = map->Colors[index];
    return Color4Byte{c.Red, c.Green, c.Blue, 255};
}

void GifLibHandler::composeFrame(int i, int drawFrom, Bitmap& canvas, Bitmap& previous, Color4Byte& fill) const {
    if (!indexValid(i)) return;
    if (i == 0) {
        fill = backgroundFill();
        canvas.clear(fill);
        previous.clear(fill);
    } else {
        const FrameInfo& before = m_frames[i - 1];
        const FrameInfo& current = m_frames[i];
        const Rect beforeRect = rectOf(m_gif->SavedImages[i - 1]);
        const Rect currentRect = rectOf(m_gif->SavedImages[i]);
        const bool disposalVisible = current.transparent || !contains(currentRect, beforeRect);
        if (disposalVisible && before.disposal == 2) {
            const int left = std::max(0, beforeRect.left), top = std::max(0, beforeRect.top);
            const int right = std::min(canvas.getWidth(), beforeRect.right);
            const int bottom = std::min(canvas.getHeight(), beforeRect.bottom);
            for (int y = top; y < bottom; ++y) {
                Color4Byte* row = canvas.getPixelAddress(0, y);
                if (row) std::fill(row + left, row + std::max(left, right), fill);
            }
        } else if (disposalVisible && before.disposal == 3) {
            canvas.swapBuffer(&previous);
        }
        if (current.disposal == 3) previous = canvas;
    }
    if (i < drawFrom && m_frames[i].dueToBeCleared) return;
    drawFrame(i, canvas);
}

void GifLibHandler::drawFrame(int i, Bitmap& canvas) const {
    const SavedImage& image = m_gif->SavedImages[i];
    const GifImageDesc& desc = image.ImageDesc;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : m_gif->SColorMap;
    if (!map || !map->Colors || map->BitsPerPixel < 1 || map->BitsPerPixel > 8 ||
        map->ColorCount != (1 << map->BitsPerPixel))
        return;
    if (!image.RasterBits || desc.Width <= 0 || desc.Height <= 0 || !canvas.isValid()) return;

    const int transparentIndex = m_frames[i].transparentIndex;
    const int width = canvas.getWidth(), height = canvas.getHeight();
    for (int row = 0; row < desc.Height; ++row) {
        const int y = desc.Top + row;
        if (y < 0 || y >= height) continue;
        const GifByteType* src = image.RasterBits + static_cast<size_t>(row) * desc.Width;
        Color4Byte* dst = canvas.getPixelAddress(0, y);
        for (int col = 0; col < desc.Width; ++col) {
            const int x = desc.Left + col;
            if (x < 0 || x >= width) continue;
            const int index = src[col];
            if (index == transparentIndex) continue;
            const GifColorType& c = map->Colors[index < map->ColorCount ? index : 0];
            dst[x] = Color4Byte{c.Red, c.Green, c.Blue, 255};
        }
    }
}

bool GifLibHandler::getSingleImageFrame(ImageFrame* frame, int index) const {
    const char* file = CALV_FILE_NAME;
    if (!m_gif) VQE_LOGE("%s: Invalid gif Data.", file);
    if (!frame) {
        VQE_LOGE("%s: Invalid param:(ImageFrame *frame).", file);
        return false;
    }
    if (!indexValid(index)) {
        VQE_LOGE("%s: Invalid index.", file);
        return false;
    }
    auto* canvas = new (std::nothrow) Bitmap(getGifImageWidth(), getGifImageHeight());
    Bitmap previous(getGifImageWidth(), getGifImageHeight());
    if (!canvas || !canvas->isValid() || !previous.isValid()) {
        VQE_LOGE("%s: out of memory for a %dx%d canvas.", file, getGifImageWidth(), getGifImageHeight());
        delete canvas;
        return false;
    }
    frame->setDelay(10 * m_frames[index].delay);
    frame->setIndex(static_cast<uint16_t>(index));
    frame->setBitmap(canvas);
    Color4Byte fill;
    for (int i = 0; i <= index; ++i) composeFrame(i, index, *canvas, previous, fill);
    return true;
}

bool GifLibHandler::getImageFrameBundle(ImageFrameBundle* bundle, int first, int last) const {
    const char* file = CALV_FILE_NAME;
    if (!m_gif) {
        VQE_LOGE("%s: Invalid gif Data.", file);
        return false;
    }
    if (!bundle) {
        VQE_LOGE("%s: Invalid param: ImageFrames *frames", file);
        return false;
    }
    // The bundle counts frames in 16 bits.
    if (!(0 <= first && first <= last && last < getGifImageCounts()) || last - first + 1 > 0xFFFF) {
        VQE_LOGE("%s: Invalid index.", file);
        return false;
    }
    const int width = getGifImageWidth(), height = getGifImageHeight();
    Bitmap canvas(width, height), previous(width, height);
    if (!canvas.isValid() || !previous.isValid()) {
        VQE_LOGE("%s: out of memory for a %dx%d canvas.", file, width, height);
        return false;
    }
    const int count = last - first + 1;
    bundle->reset(static_cast<uint16_t>(count));
    long long duration = 0;
    for (int k = 0; k < count; ++k) {
        ImageFrame* frame = bundle->getFrame(k);
        auto* bitmap = new (std::nothrow) Bitmap(width, height);
        if (!bitmap || !bitmap->isValid()) {
            delete bitmap;
            VQE_LOGE("%s: out of memory for a %dx%d canvas.", file, width, height);
            bundle->releaseData();
            return false;
        }
        frame->setBitmap(bitmap);
        frame->setDelay(10 * m_frames[first + k].delay);
        frame->setIndex(static_cast<uint16_t>(k));
        duration += frame->getDelay();
    }
    bundle->setDuration(static_cast<int>(std::min<long long>(duration, INT_MAX)));

    Color4Byte fill;
    for (int i = 0; i <= last; ++i) {
        composeFrame(i, first, canvas, previous, fill);
        if (i >= first) *bundle->getFrame(i - first)->getBitmap() = canvas;
    }
    return true;
}

}  // namespace VRC
