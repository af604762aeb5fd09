#pragma once
// Records the commands of one command buffer.  Public operations forward to
// the protected underscore operations that back ends override.

#include "algorithm_graph/Base/blit/LEBlitTypes.h"

namespace Zask {

class LECommandEncoder {
public:
    virtual ~LECommandEncoder() = default;

    void readTexture(const LETextureReadDescriptor& descriptor) { _readTexture(descriptor); }
    void readImageData(const LEImageReadDescriptor& descriptor) { _readImageData(descriptor); }
    void blitTexture(const LETexureBlitDescriptor& descriptor) { _blitTexture(descriptor); }
    // All of the source over all of the destination.
    void blitTexture(_LETexture* source, _LETexture* destination, LEPixelFormat format, LEFlipMode flip,
                     LERotateMode rotate, LEFilterMode filter) {
        _plainBlitTexture(source, destination, format, flip, rotate, filter);
    }
    void endEncoding() { _endEncoding(); }

protected:
    virtual void _readTexture(const LETextureReadDescriptor& descriptor) = 0;
    virtual void _readImageData(const LEImageReadDescriptor& descriptor) = 0;
    virtual void _blitTexture(const LETexureBlitDescriptor& descriptor) = 0;
    virtual void _plainBlitTexture(_LETexture* source, _LETexture* destination, LEPixelFormat format,
                                   LEFlipMode flip, LERotateMode rotate, LEFilterMode filter) = 0;
    virtual void _endEncoding() = 0;
};

}  // namespace Zask
