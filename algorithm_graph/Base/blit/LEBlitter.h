#pragma once
// The facade through which the graph reads, uploads and copies textures.
// Operations ending in Sync run on the caller's thread before returning; the
// others run on a worker thread, and the caller waits on the result.
// Failures: null textures, -1 types and formats, 0 sizes, empty results.

#include <cstdint>

#include "algorithm_graph/Base/blit/LEBlitResult.h"
#include "algorithm_graph/Base/blit/LEBlitTypes.h"

namespace Zask {

class LEBlitter {
public:
    virtual ~LEBlitter() = default;
    virtual _LETexture* createTexture(const LETextureDescriptor& descriptor) = 0;
    virtual _LETexture* createTexture(const LEExternalTextureDescriptor& descriptor) = 0;
    virtual bool hasTexture(_LETexture* texture) = 0;
    virtual void destroyTexture(_LETexture* texture) = 0;
    virtual LETextureType getImageType(_LETexture* texture) = 0;
    virtual LEPixelFormat getPixelFormat(_LETexture* texture) = 0;
    virtual uint32_t getWidth(_LETexture* texture) = 0;
    virtual uint32_t getHeight(_LETexture* texture) = 0;
    virtual LEBlitResult readTextureSync(const LETextureReadDescriptor& descriptor) = 0;
    virtual LEBlitResult readTexture(const LETextureReadDescriptor& descriptor) = 0;
    virtual LEBlitResult readImageSync(const LEImageReadDescriptor& descriptor) = 0;
    virtual LEBlitResult readImage(const LEImageReadDescriptor& descriptor) = 0;
    virtual LEBlitResult blitTextureSync(_LETexture* source, _LETexture* destination, LEPixelFormat format,
                                         LEFlipMode flip, LERotateMode rotate, LEFilterMode filter) = 0;
    virtual LEBlitResult blitTexture(_LETexture* source, _LETexture* destination, LEPixelFormat format,
                                     LEFlipMode flip, LERotateMode rotate, LEFilterMode filter) = 0;
    virtual LEBlitResult blitTextureSync(const LETexureBlitDescriptor& descriptor) = 0;
    virtual LEBlitResult blitTexture(const LETexureBlitDescriptor& descriptor) = 0;
    virtual bool updateTexture(_LETexture* texture, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                               LEPixelFormat format, const void* data) = 0;
};

}  // namespace Zask
