#pragma once
// CPU-backed pixel buffers and a GL texture cache over them, standing where the
// mobile platform's video pixel buffers and its GL texture cache stand.
//
// Design rules:
//  - A PixelBuffer is reference counted (retain/release); create() returns it
//    with one reference held by the caller.  Memory is plain CPU memory with
//    per-plane rows padded to 64 bytes and an optional border of extended
//    pixels around the visible image.
//  - The CPU may touch the memory only between lock() and unlock().
//  - A TextureCache makes GL textures over a buffer's planes.  The texture is
//    filled from the memory when it is made and again on every unlock() that
//    was not read-only; lock() brings GPU writes back into memory.  Both need a
//    context of the cache's share group current on the calling thread;
//    without one the copy is skipped (and logged).
//  - Failures return null / a non-zero status; nothing throws.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::cv {

constexpr uint32_t fourCC(char a, char b, char c, char d) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(d));
}

constexpr uint32_t kPixelFormat32BGRA = fourCC('B', 'G', 'R', 'A');
// 4:2:0 luma plane + interleaved CbCr plane, video and full range.
constexpr uint32_t kPixelFormat420YpCbCr8BiPlanarVideoRange = fourCC('4', '2', '0', 'v');
constexpr uint32_t kPixelFormat420YpCbCr8BiPlanarFullRange = fourCC('4', '2', '0', 'f');
// 4:2:0 three planes (Y, Cb, Cr).
constexpr uint32_t kPixelFormat420YpCbCr8Planar = fourCC('y', '4', '2', '0');
// One-plane formats: 8-bit luminance, RGBA half floats, 32-bit float depth,
// 16-bit float disparity.
constexpr uint32_t kPixelFormatOneComponent8 = fourCC('L', '0', '0', '8');
constexpr uint32_t kPixelFormat64RGBAHalf = fourCC('R', 'G', 'h', 'A');
constexpr uint32_t kPixelFormatDepthFloat32 = fourCC('f', 'd', 'e', 'p');
constexpr uint32_t kPixelFormatDisparityFloat16 = fourCC('h', 'd', 'i', 's');
// 64-bit RGBA, 16-bit unsigned normalised components, little endian.
constexpr uint32_t kPixelFormat64RGBALE = fourCC('l', '6', '4', 'r');

// The YCbCr matrix a buffer is tagged with (none until set).
enum class YCbCrMatrix { None, ITU_R_601_4, ITU_R_709_2, ITU_R_2020, Other };

constexpr int kStatusSuccess = 0;
constexpr int kStatusInvalidArgument = -6661;
constexpr int kStatusInvalidPixelFormat = -6680;
constexpr int kStatusAllocationFailed = -6662;

constexpr uint32_t kLockReadOnly = 1;

struct ExtendedPixels {
    size_t left = 0;
    size_t right = 0;
    size_t top = 0;
    size_t bottom = 0;
};

class TextureCache;

class PixelBuffer {
public:
    // status receives kStatusSuccess or the reason for a null result.
    static PixelBuffer* create(int width, int height, uint32_t pixelFormat,
                               const ExtendedPixels& extended = ExtendedPixels(),
                               int* status = nullptr);

    PixelBuffer* retain();
    void release();
    long retainCount() const;

    int lock(uint32_t flags = 0);
    int unlock(uint32_t flags = 0);
    bool isLocked() const { return m_lockCount > 0; }

    int width() const { return m_width; }
    int height() const { return m_height; }
    uint32_t pixelFormat() const { return m_format; }
    size_t planeCount() const { return m_planes.size(); }
    ExtendedPixels extendedPixels() const { return m_extended; }
    YCbCrMatrix yCbCrMatrix() const { return m_matrix; }
    void setYCbCrMatrix(YCbCrMatrix matrix) { m_matrix = matrix; }

    // Start of the allocated rows (including extended pixels), null when unlocked.
    void* baseAddress() { return baseAddressOfPlane(0); }
    size_t bytesPerRow() const { return bytesPerRowOfPlane(0); }
    void* baseAddressOfPlane(size_t plane);
    size_t bytesPerRowOfPlane(size_t plane) const;
    // Visible size of a plane (chroma planes are half size).
    int widthOfPlane(size_t plane) const;
    int heightOfPlane(size_t plane) const;

private:
    friend class TextureCache;
    struct Plane {
        std::vector<unsigned char> memory;
        size_t bytesPerRow = 0;
        size_t rows = 0;           // allocated rows, extended included
        int width = 0;             // visible
        int height = 0;
        int bytesPerPixel = 1;
        size_t extLeft = 0, extTop = 0;  // in this plane's pixels
    };
    struct View {
        unsigned texture = 0;
        size_t plane = 0;
        unsigned glFormat = 0;
        unsigned glType = 0;
        TextureCache* cache = nullptr;
    };
    PixelBuffer() = default;
    ~PixelBuffer() = default;
    void syncFromGpu();
    void syncToGpu();
    void removeViewsOf(TextureCache* cache);
    void removeView(unsigned texture);

    int m_width = 0;
    int m_height = 0;
    uint32_t m_format = 0;
    ExtendedPixels m_extended;
    YCbCrMatrix m_matrix = YCbCrMatrix::None;
    std::vector<Plane> m_planes;
    long m_refCount = 1;
    int m_lockCount = 0;
    std::vector<View> m_views;
};

// A GL texture over one plane of a pixel buffer.  Reference counted like the
// platform's texture objects; the GL texture lives until the cache is flushed
// after the last release, or the cache goes.
class CacheTexture {
public:
    unsigned name() const { return m_name; }
    unsigned target() const { return m_target; }
    void release();

private:
    friend class TextureCache;
    CacheTexture() = default;
    unsigned m_name = 0;
    unsigned m_target = 0;
    PixelBuffer* m_buffer = nullptr;
    TextureCache* m_cache = nullptr;
    long m_refCount = 1;
};

class TextureCache {
public:
    // A cache for the GL context current on the calling thread; null (status
    // kStatusInvalidArgument) when none is current.
    // Returned with one reference held by the caller.
    static TextureCache* create(int* status = nullptr);
    TextureCache* retain();
    // The last release deletes the GL textures it still has (a context of its
    // group must be current).
    void release();

    // A texture over `plane` of `buffer`, filled from the buffer's memory.
    // target must be GL_TEXTURE_2D; width/height must match the plane.  While
    // the buffer lives, asking again for the same plane and format answers
    // the same texture (with its GL contents, which lock/unlock keep in step
    // with the memory).
    CacheTexture* createTexture(PixelBuffer* buffer, unsigned target, int internalFormat,
                                int width, int height, unsigned glFormat, unsigned glType,
                                size_t plane, int* status = nullptr);
    // Deletes the GL textures whose texture object was released and whose
    // pixel buffer is gone; until then the GL name stays usable.
    void flush();
    size_t liveTextureCount() const { return m_textures.size(); }

private:
    friend class CacheTexture;
    friend class PixelBuffer;
    TextureCache() = default;
    ~TextureCache() = default;
    struct Entry {
        CacheTexture* texture;
        bool released;
        PixelBuffer* buffer;  // not retained; cleared when the buffer goes
    };
    void bufferGone(PixelBuffer* buffer);
    std::vector<Entry> m_textures;
    long m_refCount = 1;
};

}  // namespace platform::cv
