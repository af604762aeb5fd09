#pragma once
// The texture object of every back end and the value handle that carries it
// across the device interface.  TextureBase, DeviceWrapper and DeviceTexture are
// global names; LustrinEngine::DeviceTexture refers to the same type.

#include <cstdint>

#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"

namespace LustrinEngine {
class GPDevice;
}

// Abstract texture object; each back end derives its own.
class TextureBase {
public:
    virtual ~TextureBase() = default;
    // Native name: the GL texture name or the Metal texture object.
    virtual uint64_t getId() const = 0;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    // Depth of 3D textures, else the array length.
    virtual int getDepth() const = 0;
    virtual LustrinEngine::ImageType getImageType() const = 0;
    virtual LustrinEngine::LTGPixelFormat getPixelFormat() const = 0;
    virtual bool isTextureYFlip() const = 0;
    virtual bool isRtYFlip() const = 0;
    // The pixel buffer the texture was made from, or null.
    virtual void* getNativeBuffer() const = 0;
    virtual LustrinEngine::RendererType getRendererType() const = 0;
    virtual LustrinEngine::GPDevice* getGPDevice() const = 0;
    virtual LustrinEngine::LTGWrapMode getWrapModeU() const = 0;
    virtual LustrinEngine::LTGWrapMode getWrapModeV() const = 0;
    virtual LustrinEngine::LTGWrapMode getWrapModeW() const = 0;
    virtual LustrinEngine::LTGFilterMode getFilterModeMag() const = 0;
    virtual LustrinEngine::LTGFilterMode getFilterModeMin() const = 0;
    virtual LustrinEngine::LTGFilterMipmapMode getFilterModeMip() const = 0;
};

// Public face of a back-end object: non-virtual getters that forward to it.
// A DeviceWrapper<T>* is the object's T part; deleting it destroys the object.
template <class T>
class DeviceWrapper;

template <>
class DeviceWrapper<TextureBase> {
public:
    static DeviceWrapper* of(TextureBase* texture) { return reinterpret_cast<DeviceWrapper*>(texture); }

    uint64_t getId() const { return impl()->getId(); }
    int getWidth() const { return impl()->getWidth(); }
    int getHeight() const { return impl()->getHeight(); }
    int getDepth() const { return impl()->getDepth(); }
    LustrinEngine::ImageType getImageType() const { return impl()->getImageType(); }
    LustrinEngine::LTGPixelFormat getPixelFormat() const { return impl()->getPixelFormat(); }
    bool isTextureYFlip() const { return impl()->isTextureYFlip(); }
    bool isRtYFlip() const { return impl()->isRtYFlip(); }
    void* getNativeBuffer() const { return impl()->getNativeBuffer(); }
    LustrinEngine::RendererType getRendererType() const { return impl()->getRendererType(); }
    LustrinEngine::GPDevice* getGPDevice() const { return impl()->getGPDevice(); }
    LustrinEngine::LTGWrapMode getWrapModeU() const { return impl()->getWrapModeU(); }
    LustrinEngine::LTGWrapMode getWrapModeV() const { return impl()->getWrapModeV(); }
    LustrinEngine::LTGWrapMode getWrapModeW() const { return impl()->getWrapModeW(); }
    LustrinEngine::LTGFilterMode getFilterModeMag() const { return impl()->getFilterModeMag(); }
    LustrinEngine::LTGFilterMode getFilterModeMin() const { return impl()->getFilterModeMin(); }
    LustrinEngine::LTGFilterMipmapMode getFilterModeMip() const { return impl()->getFilterModeMip(); }

    // Destroys the whole texture object through its virtual destructor; the
    // wrapper's own operator delete frees nothing (the destructor did).
    ~DeviceWrapper() { delete impl(); }
    static void operator delete(void*) {}

    DeviceWrapper() = delete;
    DeviceWrapper(const DeviceWrapper&) = delete;
    DeviceWrapper& operator=(const DeviceWrapper&) = delete;

private:
    const TextureBase* impl() const { return reinterpret_cast<const TextureBase*>(this); }
    TextureBase* impl() { return reinterpret_cast<TextureBase*>(this); }
};

// Texture pointer plus a tag of its native id and image type, so that a value
// that outlived its texture never matches a new texture at the same address.
struct DeviceTexture {
    TextureBase* texture = nullptr;
    uint64_t tag = 0;

    DeviceTexture() = default;
    DeviceTexture(TextureBase* t) : texture(t), tag(tagOf(t)) {}
    DeviceTexture& operator=(TextureBase* t) {
        texture = t;
        tag = tagOf(t);
        return *this;
    }

    static uint64_t tagOf(const TextureBase* t) {
        if (!t) return 0;
        return (t->getId() << 16) | (static_cast<uint64_t>(t->getImageType()) & 0xFFFFu);
    }

    bool isNull() const { return texture == nullptr; }
    DeviceWrapper<TextureBase>* wrapper() const { return DeviceWrapper<TextureBase>::of(texture); }

    bool operator==(const DeviceTexture& o) const { return texture == o.texture && tag == o.tag; }
    bool operator!=(const DeviceTexture& o) const { return !(*this == o); }
};

namespace LustrinEngine {
using ::DeviceTexture;
using ::DeviceWrapper;
using ::TextureBase;
}  // namespace LustrinEngine
