#pragma once
// Per engine instance, while it is bound to a graphics device: a registry
// that names raw device textures (so engine objects can refer to textures the
// host or the effect layer owns) and a cache of shared device textures that
// the render system borrows as intermediate render targets and gives back
// after the frame, into which the host can also place external textures.
// Render thread only: no lock.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceTexture.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

// The request for a shared render target, and its match key (without the
// wrap and filter modes, which are re-applied on reuse).
struct LTGSharedRTDesc {
    ImageType imageType = ImageType::Texture2D;
    LTGPixelFormat pixelFormat = LTGPixelFormat::RGBA8Unorm;
    int32_t width = 0;
    int32_t height = 0;
    LTGWrapMode wrapModeS = LTGWrapMode::CLAMP;
    LTGWrapMode wrapModeT = LTGWrapMode::CLAMP;
    LTGFilterMode filterModeMag = LTGFilterMode::LINEAR;
    LTGFilterMode filterModeMin = LTGFilterMode::LINEAR;
};

// A device texture the cache owns: destroying it unregisters its name and
// destroys the texture on its back end's device.
class SharedDeviceTexture : public Object {
    LTG_DECLARE_RTTI(SharedDeviceTexture)
public:
    SharedDeviceTexture() = default;
    explicit SharedDeviceTexture(DeviceTexture texture);

    DeviceTexture getDeviceTexture() const { return m_texture; }
    RendererType getRendererType() const { return m_rendererType; }
    bool isInUse() const { return m_inUse; }
    void setInUse(bool on) { m_inUse = on; }

protected:
    ~SharedDeviceTexture() override;

private:
    RendererType m_rendererType = RendererType::Null;
    DeviceTexture m_texture;
    bool m_inUse = false;
};

class DeviceTextureManager : public RefBase {
public:
    DeviceTextureManager();

    bool registerTexture(const std::string& name, DeviceTexture texture);
    // Removes the entry only when the name maps to an equal texture.
    bool unregisterTexture(const std::string& name, DeviceTexture texture);
    DeviceTexture getTexture(const std::string& name) const;
    std::string getTextureName(DeviceTexture texture) const;
    bool hasTexture(DeviceTexture texture) const;
    bool renameTexture(const std::string& newName, DeviceTexture texture);

    // A shared texture marked in use, reused or made; null when the device
    // makes none.
    SharePtr<SharedDeviceTexture> getSharedRTFromRTDesc(const LTGSharedRTDesc& desc);
    SharePtr<SharedDeviceTexture> getSharedTexture(LTGPixelFormat format, int width, int height, ImageType type);
    void releaseSharedTexture(const SharePtr<SharedDeviceTexture>& texture);
    // Drops every entry not in use or held by the cache alone.
    void cleanTextureCache();
    // The texture belongs to the cache from now on; returns its name.
    std::string addExternalTextureToCache(DeviceTexture texture);
    bool removeExternalTextureInCache(const std::string& name);
    void deinit();

    size_t getCacheSize() const { return m_cache.size(); }
    size_t getRegistrySize() const { return m_registry.size(); }

protected:
    ~DeviceTextureManager() override;

private:
    std::vector<SharePtr<SharedDeviceTexture>> m_cache;
    std::unordered_map<std::string, DeviceTexture> m_registry;
    int32_t m_internalCounter = 0;
};

}  // namespace LustrinEngine
