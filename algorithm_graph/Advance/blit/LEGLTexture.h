#pragma once
// The GL texture record of the blit device and the tables that translate the
// device's formats, filters and wrap modes into GL values.  Formats 0, 1 and 4
// share RGBA8 storage; red/blue order and gray packing are handled when drawing.

#include <cstdint>

#include "algorithm_graph/Base/blit/LEBlitTypes.h"

namespace Zask {

extern const uint32_t LEFilterModeMap[2];
extern const uint32_t LEWrapModeMap[2];

// Callers preset the three outputs to GL_INVALID_VALUE; they stay so on failure.
bool LEPixelFormatMap(LEPixelFormat format, uint32_t& glFormat, uint32_t& glType, uint32_t& glInternalFormat);

struct LEGLTexture : LEBlitTexture {
    bool externalRenderTarget = false;
    bool externalFlipped = false;
    bool external = false;
    uint32_t glName = 0;
    uint32_t glWrapS;
    uint32_t glWrapT;
    uint32_t glWrapR;
    uint32_t glMinFilter;
    uint32_t glMagFilter;
    uint32_t glInternalFormat;
    uint8_t flags = 0;

    LEGLTexture();
    // A texture with its own storage; false (logged) for an unsupported format,
    // in which case no GL texture is made.
    bool init(const LETextureDescriptor& descriptor);
    // Wraps a caller's texture; its filters and wraps are read from GL.
    bool init(const LEExternalTextureDescriptor& descriptor);
    bool update(uint32_t x, uint32_t y, uint32_t width, uint32_t height, LEPixelFormat format, const void* data);
};

}  // namespace Zask
