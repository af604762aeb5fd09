#include "effect/base/RCResultTexture.h"

#include "effect/base/SceneEnginePort.h"
#include "render_core/core/Texture.h"

namespace VQE {

RCResultTexture::RCResultTexture(const std::string& name, const vqe_rectf_t& region, float width,
                                 float height)
    : RCResultBase(name), m_region(region), m_width(width), m_height(height) {}

RCResultTexture::~RCResultTexture() {
    SceneEnginePort* port = nullptr;
    LustrinEngine::Quorer* instance = nullptr;
    if (m_registered && currentSceneEngine(port, instance)) releaseTexture();
    m_texture.reset();
}

VRC::SharePtr<VRC::Texture> RCResultTexture::getTexturePtr() {
    SceneEnginePort* port = nullptr;
    LustrinEngine::Quorer* instance = nullptr;
    if (!currentSceneEngine(port, instance)) return m_texture;
    if (!m_registered) {
        m_registered = true;
        VRC::Texture* texture = m_texture.get();
        setTexture(texture, texture ? texture->getPixelFormat() : m_format);
        return m_texture;
    }
    // Another producer in the engine (a scene rendering under this name)
    // replaces what the features read: the render-core texture follows it.
    const DeviceTextureHandle found = instance ? port->findTexture(instance, getName()) : 0;
    if (found != 0 && found != m_deviceTexture) {
        releaseTexture();
        m_deviceTexture = found;
        if (m_texture) {
            uint32_t glId = 0;
            int32_t width = 0;
            int32_t height = 0;
            int32_t deviceFormat = 0;
            port->describeTexture(found, glId, width, height, deviceFormat);
            // The engine owns that GL name; the texture only points at it.
            m_texture->adoptExternalTexture(glId, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                            static_cast<VRC::PixelFormat>(fromDeviceFormat(deviceFormat)));
            m_format = m_texture->getPixelFormat();
        }
    }
    return m_texture;
}

void RCResultTexture::setTexture(VRC::Texture* texture, VRC::PixelFormat format) {
    SceneEnginePort* port = nullptr;
    LustrinEngine::Quorer* instance = nullptr;
    if (currentSceneEngine(port, instance)) {
        if (!port->hasRendererDevice(instance)) {
            m_registered = false;
        } else {
            m_registered = true;
            if (texture) {
                DeviceTextureDesc desc;
                desc.glId = texture->getTextureId();
                desc.width = static_cast<int32_t>(texture->getWidth());
                desc.height = static_cast<int32_t>(texture->getHeight());
                desc.imageType = 3;
                desc.pixelFormat = toDeviceFormat(static_cast<int>(format));
                const DeviceTextureHandle wrapper = port->wrapExternalTexture(instance, desc);
                if (wrapper != m_deviceTexture) {
                    releaseTexture();
                    m_deviceTexture = wrapper;
                }
            }
            if (m_deviceTexture != 0) {
                port->registerTexture(instance, getName(), m_deviceTexture);
                if (m_userTexture) port->addUserTexture(instance, getName(), m_deviceTexture);
            }
        }
    }
    m_format = format;
    m_texture = texture;
}

void RCResultTexture::releaseTexture() {
    SceneEnginePort* port = nullptr;
    LustrinEngine::Quorer* instance = nullptr;
    if (m_deviceTexture != 0 && currentSceneEngine(port, instance) && instance) {
        // Unregister first, then ask: the device texture manager decides
        // whether the texture is still one of its own.
        port->unregisterTexture(instance, getName(), m_deviceTexture);
        if (port->hasTexture(instance, m_deviceTexture)) port->destroyTexture(instance, m_deviceTexture);
    }
    m_deviceTexture = 0;
}

void RCResultTexture::aliasRCResult(const std::string& newName) {
    SceneEnginePort* port = nullptr;
    LustrinEngine::Quorer* instance = nullptr;
    if (!currentSceneEngine(port, instance)) return;
    setName(newName);
    // The old registration stays; the device texture is also known by the new name.
    if (m_deviceTexture != 0 && instance) port->registerTexture(instance, newName, m_deviceTexture);
}

int RCResultTexture::toDeviceFormat(int renderCoreFormat) {
    switch (renderCoreFormat) {
        case 3: return 43;
        case 7: return 1;
        default: return 29;
    }
}

int RCResultTexture::fromDeviceFormat(int deviceFormat) {
    switch (deviceFormat) {
        case 43: return 3;
        case 1: return 7;
        default: return 4;
    }
}

}  // namespace VQE
