#pragma once
// A stand-in for the platform's view and its drawable layer, as far as the GL
// devices use them for windows.
//
// Design rules:
//  - A View owns one Layer.  The caller sets the layer's drawable size (the
//    size a window made from it gets); 0×0 until set.
//  - allocateRenderbufferStorage stands where the platform context's
//    "renderbuffer storage from drawable" stands: it gives the renderbuffer
//    bound to GL_RENDERBUFFER an RGBA8 storage of the drawable size.  A 0×0
//    layer refuses (false, nothing allocated).
//  - presentRenderbuffer stands where "present renderbuffer" stands: it reads
//    the renderbuffer bound to GL_RENDERBUFFER into the layer, which keeps the
//    last image presented (RGBA8, top row first) and counts the frames.
//  - Both need a GL context current on the calling thread; they leave the GL
//    bindings as they found them.  The layer is thread-safe: any thread may
//    set its size, read its image or present to it.

#include <cstdint>
#include <mutex>
#include <vector>

namespace platform::mtl {
class Device;
class Drawable;
}  // namespace platform::mtl

namespace platform::ui {

struct LayerImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width × height × 4, top row first
};

class Layer {
public:
    Layer() = default;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    void setDrawableSize(int width, int height);
    int drawableWidth() const;
    int drawableHeight() const;

    // Storage for the bound renderbuffer; false for a 0×0 layer or a GL failure.
    bool allocateRenderbufferStorage(unsigned target);
    // Reads the bound renderbuffer into the layer; false when none is bound or
    // it cannot be read.
    bool presentRenderbuffer(unsigned target);

    LayerImage lastImage() const;
    uint64_t frameCount() const;

    // The Metal-shaped side: a device and pixel format to draw with, and
    // drawables whose textures, once presented, become the layer's image.
    // nextDrawable() gives an autoreleased drawable of the drawable size, or
    // null without a device, for a 0×0 layer or an unsupported format.
    void setDevice(mtl::Device* device);  // retained
    mtl::Device* device() const;
    void setPixelFormat(unsigned pixelFormat);
    unsigned pixelFormat() const;
    mtl::Drawable* nextDrawable();
    // Keeps image as the layer's last image and counts a frame.
    void presentImage(LayerImage image);
    ~Layer();

private:
    mutable std::mutex m_mutex;
    int m_width = 0;
    int m_height = 0;
    LayerImage m_image;
    uint64_t m_frames = 0;
    mtl::Device* m_device = nullptr;
    unsigned m_pixelFormat = 80;  // BGRA8Unorm, the platform's default
};

class View {
public:
    View() = default;
    View(int width, int height) { m_layer.setDrawableSize(width, height); }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    Layer* layer() { return &m_layer; }

private:
    Layer m_layer;
};

}  // namespace platform::ui
