#pragma once
// A reference-counted CPU image: the CPU copy of an algorithm input or an
// auxiliary source.  Shared through LustrinEngine::SharePtr; the pixels are
// freed with the last reference when the buffer owns them.

#include <cstdint>
#include <string>

#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace VQE {

class CpuImageBuffer : public LustrinEngine::RefBase {
public:
    CpuImageBuffer() = default;
    CpuImageBuffer(const CpuImageBuffer&) = delete;
    CpuImageBuffer& operator=(const CpuImageBuffer&) = delete;

    // A buffer that owns width * height * bytesPerPixel zeroed bytes; null
    // for a non-positive size or when memory runs out.
    static LustrinEngine::SharePtr<CpuImageBuffer> createOwned(int width, int height, int bytesPerPixel,
                                                               int pixelFormat = 0);
    // A buffer that points at the caller's pixels without owning them.
    static LustrinEngine::SharePtr<CpuImageBuffer> wrap(uint8_t* data, int width, int height, int pixelFormat = 0);

    int width = 0;
    int height = 0;
    int orientation = 0;
    int pixelFormat = 0;
    // Read back with both scales made the smaller one (the centre is cut).
    bool equalizeScales = false;
    float scaleX = 1.0f;  // source width / width
    float scaleY = 1.0f;  // source height / height
    uint8_t* data = nullptr;
    bool ownsData = false;
    // Frame tasks still reading the pixels; the pool hands the buffer out only at 0.
    int inUseCount = 0;
    std::string name;

protected:
    ~CpuImageBuffer() override;
};

}  // namespace VQE
