#include "scene_engine/Runtime/Engine/LustrinFramework/MemoryMacros.h"

#include <new>

#include "foundation/MemoryManager/MemoryManager.h"
#include "foundation/MemoryManager/MemoryPool.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"

namespace LustrinEngine {

namespace {
Quorer* current() {
    QuorerManager* m = QuorerManager::instance();
    return m ? m->getThreadQuorer() : nullptr;
}
}  // namespace

int RegisterReservedPool(const char* name, int blockSize, int bubbleSize, int label) {
    return MemoryManager::registerReservedPoolInfo(name, blockSize, bubbleSize, label);
}

int CreateMemoryPool(const char* name, int blockSize, int bubbleSize, int label) {
    Quorer* q = current();
    MemoryManager* mm = q ? q->getMemoryManager() : nullptr;
    return mm ? mm->createMemoryPool(name, blockSize, bubbleSize, label) : -1;
}

MemoryPool* GetMemoryPool(int key) {
    Quorer* q = current();
    MemoryManager* mm = q ? q->getMemoryManager() : nullptr;
    return mm ? mm->getMemoryPool(key) : nullptr;
}

void* PooledAllocInternal(int key, size_t size) {
    Quorer* q = current();
    if (!q || !q->m_memoryManagerEnabled || !q->getMemoryManager()) return ::operator new(size, std::nothrow);
    MemoryPool* pool = q->getMemoryManager()->getMemoryPool(key);
    if (!pool) {
        LE_LOGE("The key %d pool has not init!", key);
        return nullptr;
    }
    void* block = pool->allocate(size);
    if (!block && size > size_t(pool->getBlockSize()))
        LE_LOGE("The key %d pool hands out %d-byte blocks, %zu asked", key, pool->getBlockSize(), size);
    return block;
}

bool PooledDeallocInternal(int key, void* block) {
    if (!block) return false;
    QuorerManager* m = QuorerManager::instance();
    return m && m->deallocateToLivePool(key, block);
}

}  // namespace LustrinEngine
