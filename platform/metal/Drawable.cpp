#include "platform/metal/Drawable.h"

#include <cstdio>

#include "platform/metal/CommandBuffer.h"
#include "platform/metal/Device.h"
#include "platform/metal/RenderPass.h"
#include "platform/metal/Texture.h"
#include "platform/ui/View.h"

namespace platform::mtl {

Drawable::Drawable(ui::Layer* layer, Texture* texture) : m_layer(layer), m_texture(texture) { m_texture->retain(); }

Drawable::~Drawable() { m_texture->release(); }

void Drawable::presentOnWorker() {
    if (m_presented) return;
    ui::LayerImage image;
    image.width = m_texture->width();
    image.height = m_texture->height();
    image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
    if (!m_texture->getBytes(image.rgba.data(), static_cast<size_t>(image.width) * 4,
                             Region::make2D(0, 0, image.width, image.height), 0)) {
        std::fprintf(stderr, "[mtl] drawable cannot be read: not presented\n");
        return;
    }
    // Layer images are RGBA; the drawable's bytes are in its format's order.
    if (m_texture->glFormat().swapRedBlue)
        for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) std::swap(image.rgba[i], image.rgba[i + 2]);
    m_presented = true;
    m_layer->presentImage(std::move(image));
}

// Encoders and presentation of command buffers live here, beside the types
// they make.
RenderCommandEncoder* CommandBuffer::renderCommandEncoder(const RenderPassDescriptor& descriptor) {
    if (status() >= CommandBufferStatus::Committed || m_encoderOpen) {
        std::fprintf(stderr, "[mtl] render encoder refused: buffer committed or another encoder open\n");
        return nullptr;
    }
    m_encoderOpen = true;
    return autoreleased(new RenderCommandEncoder(this, descriptor));
}

BlitCommandEncoder* CommandBuffer::blitCommandEncoder() {
    if (status() >= CommandBufferStatus::Committed || m_encoderOpen) {
        std::fprintf(stderr, "[mtl] blit encoder refused: buffer committed or another encoder open\n");
        return nullptr;
    }
    m_encoderOpen = true;
    return autoreleased(new BlitCommandEncoder(this));
}

void CommandBuffer::presentDrawable(Drawable* drawable) {
    if (!drawable) return;
    drawable->retain();
    auto held = std::shared_ptr<Drawable>(drawable, [](Drawable* d) { d->release(); });
    record([held] { held->presentOnWorker(); });
}

}  // namespace platform::mtl
