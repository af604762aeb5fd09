#pragma once
// A GIF decoded once by giflib, and the frame composition shared by every
// player of it: disposal methods, transparency and the background fill.
// Decoded data is read-only after loading and may be shared between movies
// (one thread at a time per composition target).

#include <memory>
#include <vector>

#include "render_core/util/gif_movie/Bitmap.h"

struct GifFileType;
struct SavedImage;

namespace VRC {

class GifLibHandler {
public:
    static constexpr int kErrorDecode = -301;  // opened as a GIF, decoding failed
    static constexpr int kErrorOpen = -302;    // path, signature or open error

    // giflib's input function type.
    using ReadFunc = int (*)(GifFileType*, unsigned char*, int);

    // A null reader reads from the opened file.
    GifLibHandler(const char* path, ReadFunc read = nullptr);
    virtual ~GifLibHandler();
    GifLibHandler(const GifLibHandler&) = delete;
    GifLibHandler& operator=(const GifLibHandler&) = delete;

    bool hasGif() const { return m_gif != nullptr; }
    int getError() const { return m_error; }

    int getGifImageCounts() const;
    int getGifImageWidth() const;
    int getGifImageHeight() const;
    bool indexValid(int index) const;

    // Delay of a frame in hundredths of a second, at least 1.
    static int getImageFrameDelayTime(const SavedImage* image);
    // 10 x the delay in ms; 0 for an invalid index.
    int getGifImageDuration(int index) const;
    // As getGifImageDuration, but 100 when that is 10 or less.
    int getGifImageLimitDuration(int index) const;
    int getGifAnimDuration() const;
    int getGifAnimLimitDuration() const;

    // Composes frame index from scratch into frame (delay, index, new bitmap).
    bool getSingleImageFrame(ImageFrame* frame, int index) const;
    // Composes frames first..last into the bundle, one canvas copy each.
    bool getImageFrameBundle(ImageFrameBundle* bundle, int first, int last) const;

    // One composition step: disposes of frame i - 1 as frame i requires and
    // draws frame i onto the canvas.  Frames before drawFrom that are due to be
    // cleared are not drawn.  canvas and previous are screen-sized; fill is
    // decided at frame 0.
    void composeFrame(int i, int drawFrom, Bitmap& canvas, Bitmap& previous, Color4Byte& fill) const;

private:
    struct FrameInfo {
        bool transparent = false;   // flag of the last 4-byte control block
        int disposal = 0;           // method of the last 4-byte control block
        int transparentIndex = -1;  // of the last control block with the flag set
        bool dueToBeCleared = false;
        int delay = 1;
    };

    void drawFrame(int i, Bitmap& canvas) const;
    Color4Byte backgroundFill() const;

    GifFileType* m_gif = nullptr;
    int m_error = 0;
    std::vector<FrameInfo> m_frames;
};

}  // namespace VRC
