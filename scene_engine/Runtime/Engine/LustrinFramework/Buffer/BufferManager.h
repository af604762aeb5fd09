#pragma once
// The engine instance's buffer manager.  With multi renderer device mode on
// it adopts every buffer created (arrivals come from any thread, under a
// mutex), learns which scene uses which buffer, uploads a scene's dirty
// buffers at that scene's sync and frees the buffers that only it still
// holds.  In both modes it destroys, on the render thread, device buffers
// whose owner died on another thread.

#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"

struct handle_DeviceBuffer_t;

namespace LustrinEngine {

class Buffer;
class Quorer;
class Scene;
struct QuorerModuleHooks;

struct BufferCacheInfo {
    int rendererType = 0;
    int size = 0;
    handle_DeviceBuffer_t* handle = nullptr;
    BufferCacheInfo() = default;
    // Takes the buffer's current handle unless it is built for a lookup.
    BufferCacheInfo(Buffer* buffer, bool forLookup);
};

// Made and deleted with the manager; nothing fills it yet.
class DeviceBufferCache {
public:
    ~DeviceBufferCache();
    bool addDeviceBufferToCache(Buffer* buffer);
    // The first record of the buffer's back end whose size is not above the
    // buffer's; the record stays.
    handle_DeviceBuffer_t* getDeviceBufferFromCache(Buffer* buffer) const;
    size_t size() const { return m_records.size(); }

private:
    std::vector<BufferCacheInfo> m_records;
};

class BufferManager {
public:
    BufferManager();
    ~BufferManager();

    // The instance's manager when it is one of these (hooks may install
    // other modules in its slot); null otherwise.
    static BufferManager* of(Quorer* quorer);

    // The hooks an engine instance makes its buffer manager through.
    static QuorerModuleHooks hooks();

    void init();
    void deinit();

    static void onAddObject(void* context, void* object, int event);
    static void onRemoveObject(void* context, void* object, int event);
    void _addBuffer(Buffer* buffer);

    // Kinds 0, 1, 5 and 8; null for any other.
    static SharePtr<Buffer> createBuffer(int type);
    void setBufferScene(Buffer* buffer, Scene* scene);
    void syncResource(Scene* scene);
    void _clearUnusedBuffers(bool releaseNow);
    void _handleNewArrivedBuffers();

    // A device buffer whose owner died off the render thread; destroyed at
    // the next render-thread sync.
    void adoptOrphan(handle_DeviceBuffer_t* handle, RendererType type);
    // Destroys the orphans (render thread only; elsewhere nothing).
    void destroyOrphans();

    bool isActive() const { return m_active; }
    // The pointer is only compared.
    bool isAdopted(Buffer* buffer) const;
    size_t adoptedCount() const;
    size_t arrivalCount() const;
    const std::unordered_set<Buffer*>* sceneSet(Scene* scene) const;
    DeviceBufferCache* getDeviceBufferCache() const { return m_deviceBufferCache; }

private:
    std::unordered_map<int, std::map<Buffer*, SharePtr<Buffer>>> m_buffersByType;
    std::unordered_map<Scene*, std::unordered_set<Buffer*>> m_buffersByScene;
    std::vector<SharePtr<Buffer>> m_releaseList;
    mutable std::mutex m_arrivalMutex;
    std::set<Buffer*> m_arrivals;
    DeviceBufferCache* m_deviceBufferCache = nullptr;
    std::mutex m_orphanMutex;
    std::vector<std::pair<handle_DeviceBuffer_t*, RendererType>> m_orphans;
    bool m_active = false;
};

}  // namespace LustrinEngine
