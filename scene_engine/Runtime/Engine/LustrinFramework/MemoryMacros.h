#pragma once
// The engine's pooled allocation: every reflected class reserves a pool under
// its registered name, and each engine instance with pooled memory switched
// on serves the reservation of key k from its pool k.  Without a current
// instance, or with its pools off, allocation falls back to the heap.

#include <cstddef>

namespace LustrinEngine {

class MemoryPool;

// Appends a reservation to the process-wide list and returns its key; an
// identical reservation made again answers the key it already has.
int RegisterReservedPool(const char* name, int blockSize, int bubbleSize, int label);
// A new pool in the current instance's memory manager, or -1 without one.
int CreateMemoryPool(const char* name, int blockSize, int bubbleSize, int label);
MemoryPool* GetMemoryPool(int key);
// A block of the current instance's pool `key` (null, logged, when it has no
// such pool or the pool's blocks are smaller than `size`), or heap memory.
void* PooledAllocInternal(int key, size_t size);
// Gives the block back to the live instance whose pool holds it (also after
// that instance's pool switch went off); false when no pool holds it (the
// caller frees it on the heap).
bool PooledDeallocInternal(int key, void* block);

// Labelled heap memory: through the current instance's memory manager while
// its pool switch is on, else the C heap.  A block is freed by the same
// allocator that gave it, whichever is asked: a pointer the current
// instance's manager does not hold goes to the C heap.
void* MallocInternal(size_t size, int align, int label, const char* file, int line);
// Zero-filled count x size bytes; null (nothing touched) when the product
// overflows or no memory is had.
void* CallocInternal(size_t count, size_t size, int align, int label, const char* file, int line);
void* ReallocInternal(void* p, size_t size, int align, int label, const char* file, int line);
void FreeInternal(void* p);
void FreeAllocInternal(void* p, int label);

}  // namespace LustrinEngine
