#pragma once
// Device pixel formats as OpenGL ES 3 formats (sized internal formats,
// integer and float rows, ETC2/EAC), the uniform kinds of GLES3 programs and
// the scoped unpack state of one GLES3 upload.

#include <GLES3/gl3.h>

#include "graphics_device/RenderLib/GLES2/PixelFormatMap.h"
#include "graphics_device/RenderLib/GLES2/SymbolTypes.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"

namespace LustrinEngine::GL {

// Identity swizzle: red, green, blue, alpha in the nibbles from the lowest.
constexpr unsigned kIdentitySwizzle = 0x3210;

// Fills GL format, type, internal format and swizzle of `pixelFormat` and
// returns true; unknown formats return false and leave the outputs alone.
// Compressed rows keep the caller's type.
bool PixelFormatMapES3(LTGPixelFormat pixelFormat, GLenum& format, GLenum& type, GLenum& internalFormat,
                       unsigned& swizzle);

// GL component of a swizzle nibble (0 to 5: red, green, blue, alpha, zero, one).
GLenum swizzleComponent(unsigned nibble);

// The kind and element size of a GLES3 uniform type (samplers of every GLES3
// kind included); Unknown/0 for the rest.
SymbolTypeInfo SymbolTypeMapES3(GLenum glType);

// Unpack state of one GLES3 upload: padded rows are read through
// GL_UNPACK_ROW_LENGTH (pitch ÷ pixel size) for the scope, back to 0 after.
class PitchCheckES3 : public PitchCheckES2 {
public:
    PitchCheckES3(int rowPitch, int width, int bytesPerPixel) : PitchCheckES2(rowPitch, width, bytesPerPixel, true) {}
};

}  // namespace LustrinEngine::GL
