#pragma once
// The engine instance's texture manager: with multi renderer device mode on
// it adopts textures as they are created (arrivals from any thread, under a
// mutex), tracks which scene uses which texture, synchronises a scene's
// textures before it renders and releases those only it still holds.  In
// both modes it destroys, on the render thread, device textures whose owner
// died on another thread.  Also the cache of reusable device textures.

#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceTexture.h"

namespace LustrinEngine {

class Quorer;
class Scene;
class Texture;
enum class LTGTextureType : int;
struct QuorerModuleHooks;

struct TextureCacheInfo {
    int rendererType = 0;
    int type = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    int mipLevelCount = 0;
    int internalFormat = 0;
    DeviceTexture handle;
    TextureCacheInfo() = default;
    // Takes the texture's handle unless it is built for a lookup.
    TextureCacheInfo(Texture* texture, bool forLookup);
    // The seven values only; the handle takes no part.
    bool operator==(const TextureCacheInfo& o) const;
};

class DeviceTextureCache {
public:
    ~DeviceTextureCache();
    bool addDeviceTextureToCache(Texture* texture);
    // The first equal entry's handle (the entry stays), or the null handle.
    DeviceTexture getDeviceTextureFromCache(Texture* texture) const;

private:
    std::vector<TextureCacheInfo> m_entries;
};

class TextureManager {
public:
    TextureManager();
    ~TextureManager();

    static QuorerModuleHooks hooks();
    // The instance's manager when it is one of these; null otherwise.
    static TextureManager* of(Quorer* quorer);

    void init();
    void deinit();
    static void onAddObject(void* context, void* object, int event);
    static void onRemoveObject(void* context, void* object, int event);
    void _addTexture(Texture* texture);
    void setTextureScene(Texture* texture, Scene* scene);
    void syncResource(Scene* scene);
    void _clearUnusedTextures(bool releaseNow);
    void _handleNewArrivedTextures();
    // Null for the kinds whose classes this library does not have.
    static SharePtr<Texture> createTexture(LTGTextureType type);

    void adoptOrphan(DeviceTexture handle, RendererType type);
    void destroyOrphans();

    bool isActive() const { return m_active; }
    // The pointer is only compared.
    bool isTracked(Texture* texture) const;
    size_t arrivalCount() const;
    const std::unordered_set<Texture*>* sceneSet(Scene* scene) const;
    DeviceTextureCache* getDeviceTextureCache() const { return m_cache; }

private:
    std::unordered_map<int, std::map<Texture*, SharePtr<Texture>>> m_byType;
    std::unordered_map<Scene*, std::unordered_set<Texture*>> m_byScene;
    std::vector<SharePtr<Texture>> m_pendingRelease;
    DeviceTextureCache* m_cache = nullptr;
    mutable std::mutex m_mutex;
    std::set<Texture*> m_arrivals;
    std::mutex m_orphanMutex;
    std::vector<std::pair<DeviceTexture, RendererType>> m_orphans;
    bool m_active = false;
};

}  // namespace LustrinEngine
