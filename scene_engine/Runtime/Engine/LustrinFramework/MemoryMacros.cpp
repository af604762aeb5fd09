#include "scene_engine/Runtime/Engine/LustrinFramework/MemoryMacros.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/MemoryManager/MemoryManager.h"
#include "foundation/MemoryManager/MemoryPool.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"

namespace LustrinEngine {

namespace {
Quorer* current() { return Quorer::current(); }

// The current instance's manager while its pool switch is on.
MemoryManager* labelledManager() {
    Quorer* q = current();
    return q && q->m_memoryManagerEnabled ? q->getMemoryManager() : nullptr;
}

// The current instance's manager when it holds the block, whatever the switch
// says now: a block goes back to the allocator it came from.
MemoryManager* holderOf(void* p) {
    Quorer* q = current();
    MemoryManager* mm = q ? q->getMemoryManager() : nullptr;
    return mm && p && mm->getAllocatorContainingPtr(p) ? mm : nullptr;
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

void* MallocInternal(size_t size, int align, int label, const char* file, int line) {
    if (MemoryManager* mm = labelledManager()) return mm->allocate(size, align, label, file, line);
    return std::malloc(size);
}

void* CallocInternal(size_t count, size_t size, int align, int label, const char* file, int line) {
    if (size != 0 && count > SIZE_MAX / size) {
        LE_LOGE("CallocInternal: %zu x %zu bytes overflow", count, size);
        return nullptr;
    }
    MemoryManager* mm = labelledManager();
    if (!mm) return std::calloc(count, size);
    void* p = mm->allocate(count * size, align, label, file, line);
    if (p) std::memset(p, 0, count * size);
    return p;
}

void* ReallocInternal(void* p, size_t size, int align, int label, const char* file, int line) {
    if (!p) return MallocInternal(size, align, label, file, line);
    if (MemoryManager* mm = holderOf(p)) return mm->reallocate(p, size, align, label, file, line);
    return std::realloc(p, size);
}

void FreeInternal(void* p) {
    if (!p) return;
    if (MemoryManager* mm = holderOf(p)) {
        mm->deallocate(p);
        return;
    }
    std::free(p);
}

void FreeAllocInternal(void* p, int label) {
    if (!p) return;
    if (MemoryManager* mm = holderOf(p)) {
        mm->deallocate(p, label);
        return;
    }
    std::free(p);
}

}  // namespace LustrinEngine
