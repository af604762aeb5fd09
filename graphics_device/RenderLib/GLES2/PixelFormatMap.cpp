#include "graphics_device/RenderLib/GLES2/PixelFormatMap.h"

#include <cstring>
#include <iterator>

#include "graphics_device/RenderLib/GLES2/GLFunctions.h"

namespace LustrinEngine::GL {

namespace {

constexpr GLenum BGRA_EXT = 0x80E1;
constexpr GLenum SHORT_4444_REV = 0x8365;
constexpr GLenum SHORT_1555_REV = 0x8366;
constexpr GLenum HALF_FLOAT_OES = 0x8D61;
constexpr GLenum DEPTH_COMPONENT24_OES = 0x81A6;
constexpr GLenum DEPTH_STENCIL_OES = 0x84F9;
constexpr GLenum UNSIGNED_INT_24_8_OES = 0x84FA;
constexpr GLenum DEPTH24_STENCIL8_OES = 0x88F0;
constexpr GLenum NO_TYPE = 0;  // compressed: the caller's type stays

// The formats ES2 and ES3 map alike.
constexpr PixelFormatRow COMMON_ROWS[] = {
    {1, GL_ALPHA, GL_UNSIGNED_BYTE, GL_ALPHA},
    {2, GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_LUMINANCE},
    {3, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, GL_LUMINANCE_ALPHA},
    {5, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA4},
    {6, BGRA_EXT, GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA4},
    {7, GL_RGBA, SHORT_4444_REV, GL_RGBA4},
    {8, BGRA_EXT, SHORT_4444_REV, GL_RGBA4},
    {9, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GL_RGB565},
    {11, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, GL_RGB5_A1},
    {12, BGRA_EXT, GL_UNSIGNED_SHORT_5_5_5_1, GL_RGB5_A1},
    {13, GL_RGBA, SHORT_1555_REV, GL_RGB5_A1},
    {14, BGRA_EXT, SHORT_1555_REV, GL_RGB5_A1},
};

// BGRA8 allocates with the unsized GL_BGRA_EXT: Mesa's BGRA8888 extension
// refuses the sized GL_BGRA8_EXT as a glTexImage2D internal format.
constexpr PixelFormatRow ROWS[] = {
    {29, GL_RGB, GL_UNSIGNED_BYTE, GL_RGB},
    {43, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA},
    {50, BGRA_EXT, GL_UNSIGNED_BYTE, BGRA_EXT},
    {96, GL_RGB, HALF_FLOAT_OES, GL_RGB},
    {103, GL_RGBA, HALF_FLOAT_OES, GL_RGBA},
    {130, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, GL_DEPTH_COMPONENT16},
    {131, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, DEPTH_COMPONENT24_OES},
    {133, GL_STENCIL_INDEX8, GL_UNSIGNED_BYTE, GL_STENCIL_INDEX8},
    {135, DEPTH_STENCIL_OES, UNSIGNED_INT_24_8_OES, DEPTH24_STENCIL8_OES},
    {192, GL_RGB, NO_TYPE, 0x8C01},
    {193, GL_RGB, NO_TYPE, 0x8C00},
    {194, GL_RGBA, NO_TYPE, 0x8C03},
    {195, GL_RGBA, NO_TYPE, 0x8C02},
    {198, GL_RGB, NO_TYPE, 0x8A54},
    {199, GL_RGB, NO_TYPE, 0x8A55},
    {200, GL_RGBA, NO_TYPE, 0x8A56},
    {201, GL_RGBA, NO_TYPE, 0x8A57},
    {211, GL_RGB, GL_FLOAT, GL_RGB},
    {212, GL_RGBA, GL_FLOAT, GL_RGBA},
};

int alignmentOf(int rowBytes) {
    if (rowBytes % 4 == 0) return 4;
    if (rowBytes % 2 == 0) return 2;
    return 1;
}

}  // namespace

bool PixelFormatFromRows(const PixelFormatRow* rows, size_t count, LTGPixelFormat pixelFormat, GLenum& format,
                         GLenum& type, GLenum& internalFormat) {
    const int value = static_cast<int>(pixelFormat);
    auto apply = [&](const PixelFormatRow& row) {
        if (row.value != value) return false;
        format = row.format;
        if (row.type != NO_TYPE) type = row.type;
        internalFormat = row.internalFormat;
        return true;
    };
    for (const PixelFormatRow& row : COMMON_ROWS)
        if (apply(row)) return true;
    for (size_t i = 0; i < count; ++i)
        if (apply(rows[i])) return true;
    return false;
}

bool PixelFormatMap(LTGPixelFormat pixelFormat, GLenum& format, GLenum& type, GLenum& internalFormat) {
    return PixelFormatFromRows(ROWS, std::size(ROWS), pixelFormat, format, type, internalFormat);
}

PitchCheckES2::PitchCheckES2(int rowPitch, int width, int bytesPerPixel, bool hasRowLength)
    : m_rowPitch(rowPitch), m_rowBytes(width * bytesPerPixel) {
    GLFunctions::initOnce();
    const bool padded = bytesPerPixel > 0 && rowPitch > m_rowBytes;
    m_alignment = alignmentOf(rowPitch > 0 ? rowPitch : m_rowBytes);
    if (padded && hasRowLength && rowPitch % bytesPerPixel == 0) {
        // With the pitch a whole number of pixels and the alignment dividing
        // the pitch, GL's stride is exactly the pitch.
        glf().glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPitch / bytesPerPixel);
        m_rowLengthSet = true;
    } else if (padded) {
        m_repack = true;
        m_alignment = 1;
    }
    glf().glPixelStorei(GL_UNPACK_ALIGNMENT, m_alignment);
}

PitchCheckES2::~PitchCheckES2() {
    if (m_rowLengthSet) glf().glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glf().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

const void* PitchCheckES2::data(const void* source, int height) {
    if (!m_repack || !source || height <= 0) return source;
    m_packed.resize(static_cast<size_t>(m_rowBytes) * height);
    const auto* from = static_cast<const unsigned char*>(source);
    for (int y = 0; y < height; ++y)
        std::memcpy(m_packed.data() + static_cast<size_t>(y) * m_rowBytes,
                    from + static_cast<size_t>(y) * m_rowPitch, m_rowBytes);
    return m_packed.data();
}

}  // namespace LustrinEngine::GL
