#pragma once
// Copies textures back to CPU memory.  Effects and the app capture a texture
// or a bitmap under a key, and the app later collects the image by that key
// (taking ownership of its pixels); readers ask for a texture's pixels in one
// of five pixel formats at a scale.
//
// Design rules:
// - Stored images are guarded by the mutex, so the app may collect from its
//   thread while the frame thread captures.  Every read of a texture runs on
//   the frame thread (GL context current).
// - Viewports are in texture pixels with the origin at the bottom left; the
//   result's first row is the viewport's top row in the texture's memory
//   order (the row order of the pixels it was made from).
// - Reads go through the texture's native pixel buffer when it has a 'BGRA'
//   one and the scale is 1, and through a GPU read-back otherwise.
// - Failures give 0 or an image without pixels; nothing is stored then.
//   Pixels handed out are malloc'ed: the caller frees them with free().

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "effect/api/vqe_image_types.h"
#include "render_core/core/Viewport.h"

namespace VRC {
class Texture;
}

namespace VQE {

class RenderManager;

// -1 unless the texture has a native 'BGRA' pixel buffer; otherwise the order
// a direct copy of it has (1 BGRA: this platform's buffers carry no RGBA mark).
int32_t getCVPixelFormat(VRC::Texture* texture);

class ImageCapturer {
public:
    static constexpr int kImageCapturedMessage = 69;

    ImageCapturer() = default;
    ~ImageCapturer();
    ImageCapturer(const ImageCapturer&) = delete;
    ImageCapturer& operator=(const ImageCapturer&) = delete;

    // The current context's render manager, or null.
    static RenderManager* getRenderManager();

    // 1 when the viewport of an RGBA texture was read and stored under the key.
    // An empty viewport means the whole texture; a viewport with a negative
    // origin or reaching beyond the texture is refused (0).
    int32_t captureTexture(const std::string& key, VRC::Texture* texture, const VRC::Viewport& viewport);
    // 1 when width x height RGBA pixels were copied and stored under the key;
    // 0 for an empty key, null pixels, a format other than RGBA (0), sizes
    // that are not positive or a byte count that does not fit in memory.
    int32_t captureBitmap(const std::string& key, const unsigned char* pixels, int32_t width, int32_t height,
                          int32_t format);
    // Stores the image (taking its pixels; an image under the key is replaced)
    // and tells the app with message 69 carrying the key.
    void addImage(const std::string& key, const vqe_image_t& image);
    // Hands out the image under the key (record and pixels become the
    // caller's) and forgets it; *out is null when there is none.
    void getCapturedImageWithKey(const char* key, vqe_image_t** out);
    void clearAllCapturedImages();
    size_t capturedImageCount();

    // The read paths (frame thread).  The results' pixels are the caller's.
    static vqe_image_t readCVPixelBuffer(RenderManager* manager, VRC::Texture* texture, const VRC::Viewport& viewport);
    static vqe_image_t readPixels(RenderManager* manager, VRC::Texture* texture, const VRC::Viewport& viewport,
                                  float scale);
    // The viewport (scaled texture pixels; empty: all of it) in the format
    // (vqe_pixel_format); an image without pixels on failure.
    static vqe_image_t readTexBuffer(RenderManager* manager, VRC::Texture* texture, int32_t format, float scale,
                                     const VRC::Viewport& viewport);

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, vqe_image_t> m_images;
};

}  // namespace VQE
