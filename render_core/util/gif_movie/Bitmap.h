#pragma once
// RGBA pixel containers of the GIF player: a colour, a bitmap, a frame (a
// bitmap with its delay and index) and a bundle of frames.

#include <cstdint>
#include <vector>

namespace VRC {

struct Color4Byte {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    bool operator==(const Color4Byte& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4Byte& o) const { return !(*this == o); }
};

// Width x height pixels, rows top to bottom.  A bitmap whose allocation
// failed (or that was never given a size) is not valid and has no pixels.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height);  // pixels uninitialised
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    virtual ~Bitmap();

    bool isValid() const { return m_width != 0 && m_height != 0 && m_pixels != nullptr; }
    // False (nothing changed) unless width x height is positive and memory
    // for it is available; otherwise replaces the pixels (uninitialised).
    bool allocateBuffer(int width, int height);
    Color4Byte* getBuffer() { return isValid() ? m_pixels : nullptr; }
    const Color4Byte* getBuffer() const { return isValid() ? m_pixels : nullptr; }
    int64_t getPixelLength() const { return static_cast<int64_t>(m_width) * m_height; }
    // No range check: callers stay inside the bitmap.
    Color4Byte* getPixelAddress(int x, int y) {
        return isValid() ? m_pixels + static_cast<int64_t>(y) * m_width + x : nullptr;
    }
    const Color4Byte* getPixelAddress(int x, int y) const {
        return isValid() ? m_pixels + static_cast<int64_t>(y) * m_width + x : nullptr;
    }
    void clear(const Color4Byte& colour);
    void swapBuffer(Bitmap* other);
    void releaseBuffer();

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

private:
    int m_width = 0;
    int m_height = 0;
    Color4Byte* m_pixels = nullptr;
};

class ImageFrame {
public:
    ImageFrame() = default;
    ImageFrame(const ImageFrame& other);
    ImageFrame& operator=(const ImageFrame& other);
    virtual ~ImageFrame();

    // The bitmap's pixels, or null without a valid bitmap.
    Color4Byte* getColorBuffer();
    const Color4Byte* getColorBuffer() const;
    // Deletes the bitmap; delay becomes -1 and index 0xFFFF.
    void releaseData();

    Bitmap* getBitmap() const { return m_bitmap; }
    // Takes ownership; deletes the previous bitmap.
    void setBitmap(Bitmap* bitmap);
    int getDelay() const { return m_delay; }
    void setDelay(int delay) { m_delay = delay; }
    uint16_t getIndex() const { return m_index; }
    void setIndex(uint16_t index) { m_index = index; }

private:
    Bitmap* m_bitmap = nullptr;
    int m_delay = -1;
    uint16_t m_index = 0xFFFF;
};

class ImageFrameBundle {
public:
    ImageFrameBundle() = default;
    virtual ~ImageFrameBundle() = default;

    void releaseData();
    // Replaces the content with count empty frames.
    void reset(uint16_t count);

    uint16_t getFrameCount() const { return static_cast<uint16_t>(m_frames.size()); }
    ImageFrame* getFrame(int i) { return i >= 0 && i < static_cast<int>(m_frames.size()) ? &m_frames[i] : nullptr; }
    int getDuration() const { return m_duration; }
    void setDuration(int duration) { m_duration = duration; }

private:
    std::vector<ImageFrame> m_frames;
    int m_duration = 0;
};

}  // namespace VRC
