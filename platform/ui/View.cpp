#include "platform/ui/View.h"

#include <GLES3/gl3.h>

#include <cstring>

namespace platform::ui {

void Layer::setDrawableSize(int width, int height) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_width = width > 0 ? width : 0;
    m_height = height > 0 ? height : 0;
}

int Layer::drawableWidth() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_width;
}

int Layer::drawableHeight() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_height;
}

bool Layer::allocateRenderbufferStorage(unsigned target) {
    int width = 0, height = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        width = m_width;
        height = m_height;
    }
    if (target != GL_RENDERBUFFER || width <= 0 || height <= 0) return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (bound == 0) return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    return glGetError() == GL_NO_ERROR;
}

bool Layer::presentRenderbuffer(unsigned target) {
    if (target != GL_RENDERBUFFER) return false;
    GLint renderbuffer = 0, width = 0, height = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    if (renderbuffer == 0) return false;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    if (width <= 0 || height <= 0) return false;

    GLint previousRead = 0, packAlignment = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              static_cast<GLuint>(renderbuffer));
    std::vector<uint8_t> pixels;
    const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        pixels.resize(static_cast<size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glDeleteFramebuffers(1, &framebuffer);
    if (!complete) return false;

    // GL reads bottom row first; the layer keeps the top row first.
    LayerImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(pixels.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.rgba.data() + row * y, pixels.data() + row * (height - 1 - y), row);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_image = std::move(image);
    ++m_frames;
    return true;
}

LayerImage Layer::lastImage() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_image;
}

uint64_t Layer::frameCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

}  // namespace platform::ui

// The Metal-shaped side of the layer.
#include "platform/metal/Device.h"
#include "platform/metal/Drawable.h"
#include "platform/metal/Texture.h"

namespace platform::ui {

Layer::~Layer() {
    if (m_device) m_device->release();
}

void Layer::setDevice(mtl::Device* device) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (device == m_device) return;
    if (device) device->retain();
    if (m_device) m_device->release();
    m_device = device;
}

mtl::Device* Layer::device() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_device;
}

void Layer::setPixelFormat(unsigned pixelFormat) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pixelFormat = pixelFormat;
}

unsigned Layer::pixelFormat() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pixelFormat;
}

mtl::Drawable* Layer::nextDrawable() {
    mtl::Device* device;
    mtl::TextureDescriptor d;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        device = m_device;
        d.pixelFormat = m_pixelFormat;
        d.width = m_width;
        d.height = m_height;
    }
    if (!device || d.width <= 0 || d.height <= 0) return nullptr;
    d.usage = mtl::TextureUsageRenderTarget | mtl::TextureUsageShaderRead;
    mtl::Texture* texture = device->newTexture(d);
    if (!texture) return nullptr;
    auto* drawable = new mtl::Drawable(this, texture);
    texture->release();
    return mtl::autoreleased(drawable);
}

void Layer::presentImage(LayerImage image) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_image = std::move(image);
    ++m_frames;
}

}  // namespace platform::ui
