#include "graphics_device/RenderLib/GraphicDevice/SharedResourceManager.h"

namespace LustrinEngine {

class SharedResourceManagerImpl {
public:
    DeviceTexture createTexture(const tex_create_info*, RendererType) { return DeviceTexture(); }
    DeviceTexture createFriendTexture(DeviceTexture, RendererType) { return DeviceTexture(); }
    bool releaseTexture(DeviceTexture) { return false; }
    void releaseCache() {}
};

SharedResourceManager::SharedResourceManager() : m_impl(new SharedResourceManagerImpl()) {}

SharedResourceManager::~SharedResourceManager() { delete m_impl; }

DeviceTexture SharedResourceManager::createTexture(const tex_create_info* info, RendererType type) {
    return m_impl->createTexture(info, type);
}

DeviceTexture SharedResourceManager::createFriendTexture(DeviceTexture texture, RendererType type) {
    return m_impl->createFriendTexture(texture, type);
}

bool SharedResourceManager::releaseTexture(DeviceTexture texture) { return m_impl->releaseTexture(texture); }

void SharedResourceManager::releaseCache() { m_impl->releaseCache(); }

}  // namespace LustrinEngine
