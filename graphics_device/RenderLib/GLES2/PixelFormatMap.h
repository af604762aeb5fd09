#pragma once
// Device pixel formats as OpenGL ES formats, and the scoped unpack state of
// one upload.

#include <cstddef>
#include <vector>

#include <GLES3/gl3.h>

#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"

namespace LustrinEngine::GL {

// Fills GL format, type and internal format of `pixelFormat` and returns true;
// an unknown format returns false and leaves the outputs as they were.
// Compressed formats set format and internal format only.
bool PixelFormatMap(LTGPixelFormat pixelFormat, GLenum& format, GLenum& type, GLenum& internalFormat);

// One row of a pixel-format table: the device format's value and its GL
// format, type (0 for compressed formats: the caller's type stays) and
// internal format.
struct PixelFormatRow {
    int value;
    GLenum format;
    GLenum type;
    GLenum internalFormat;
};

// PixelFormatMap over the formats ES2 and ES3 map alike (alpha, luminance and
// the packed 16-bit formats) and then the `count` rows of `rows`.
bool PixelFormatFromRows(const PixelFormatRow* rows, size_t count, LTGPixelFormat pixelFormat, GLenum& format,
                         GLenum& type, GLenum& internalFormat);

// Unpack state for one upload of rows `rowPitch` bytes apart (0: tightly
// packed).  Rows padded beyond width × pixel size are read with their real
// stride: through GL_UNPACK_ROW_LENGTH when the context has it, else by
// repacking them (`data`).  Afterwards the unpack alignment is 4 and the row
// length 0, whatever the upload needed.
class PitchCheckES2 {
public:
    PitchCheckES2(int rowPitch, int width, int bytesPerPixel, bool hasRowLength);
    ~PitchCheckES2();
    PitchCheckES2(const PitchCheckES2&) = delete;
    PitchCheckES2& operator=(const PitchCheckES2&) = delete;

    int alignment() const { return m_alignment; }
    // The pixels to hand to GL for `height` rows of `source`.
    const void* data(const void* source, int height);

private:
    int m_rowPitch;
    int m_rowBytes;
    int m_alignment = 4;
    bool m_rowLengthSet = false;
    bool m_repack = false;
    std::vector<unsigned char> m_packed;
};

}  // namespace LustrinEngine::GL
