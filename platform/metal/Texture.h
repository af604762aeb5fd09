#pragma once
// Textures: GL textures described in the platform's terms.
//
// Design rules:
//  - Storage is made on the device's worker when the texture is created;
//    replaceRegion and getBytes run there too and return once done (so they
//    see every command buffer committed before them that has completed).
//  - Rows cross the CPU boundary top row first (row 0 is the top, as for the
//    render targets of the device's upper-left convention), in the format's
//    platform byte order (see GlFormat).
//  - Out-of-range regions, levels or slices are refused with a log line.
//  - What GL ES cannot read back is read another way: depth, stencil,
//    signed-normalised and shared-exponent formats through a draw into a
//    float or integer target (2D, 2D-array and 3D textures; cube textures of
//    these formats are refused; 24-bit depth comes back through a float and
//    may differ in its lowest two bits), compressed formats from a copy of the blocks
//    written to them (GL cannot read compressed storage at all).
//  - A texture may wrap a GL texture owned by someone else (a texture cache):
//    then it never deletes it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/metal/Object.h"
#include "platform/metal/PixelFormat.h"

namespace platform::mtl {

class Device;

enum class TextureType : unsigned {
    Type1D = 0,
    Type1DArray = 1,
    Type2D = 2,
    Type2DArray = 3,
    Type2DMultisample = 4,
    TypeCube = 5,
    TypeCubeArray = 6,
    Type3D = 7,
    // Width texels in a GL buffer object (GL_TEXTURE_BUFFER): one row, one
    // level, no rendering; uncompressed colour formats GL accepts for it.
    TypeTextureBuffer = 9,
};

enum TextureUsage : unsigned {
    TextureUsageUnknown = 0,
    TextureUsageShaderRead = 1,
    TextureUsageShaderWrite = 2,
    TextureUsageRenderTarget = 4,
    TextureUsagePixelFormatView = 16,
};

struct TextureDescriptor {
    TextureType textureType = TextureType::Type2D;
    unsigned pixelFormat = PixelFormatRGBA8Unorm;
    int width = 1;
    int height = 1;
    int depth = 1;
    int mipmapLevelCount = 1;
    int sampleCount = 1;
    int arrayLength = 1;
    unsigned usage = TextureUsageShaderRead;

    static TextureDescriptor texture2D(unsigned pixelFormat, int width, int height, bool mipmapped);
    static TextureDescriptor textureCube(unsigned pixelFormat, int size, bool mipmapped);
};

struct Origin {
    int x = 0, y = 0, z = 0;
};
struct Size {
    int width = 0, height = 0, depth = 1;
};
struct Region {
    Origin origin;
    Size size;
    static Region make2D(int x, int y, int width, int height) { return Region{{x, y, 0}, {width, height, 1}}; }
};

class Texture : public Object {
public:
    static Texture* create(Device* device, const TextureDescriptor& descriptor);
    // A view of an existing 2D GL texture of the device's share group, made
    // with the GL storage `gl` (which may differ from the format's own, e.g.
    // GL_BGRA_EXT).  onDestroy runs when the view goes.
    static Texture* wrapGl(Device* device, unsigned glName, unsigned pixelFormat, int width, int height,
                           const GlFormat& gl, std::function<void()> onDestroy);

    // slice: array layer, or cube face (arrays of cubes: layer × 6 + face).
    bool replaceRegion(const Region& region, int level, int slice, const void* bytes, size_t bytesPerRow,
                       size_t bytesPerImage = 0);
    bool replaceRegion(const Region& region, int level, const void* bytes, size_t bytesPerRow) {
        return replaceRegion(region, level, 0, bytes, bytesPerRow, 0);
    }
    bool getBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const Region& region, int level, int slice);
    bool getBytes(void* bytes, size_t bytesPerRow, const Region& region, int level) {
        return getBytes(bytes, bytesPerRow, 0, region, level, 0);
    }

    Device* device() const { return m_device; }
    TextureType textureType() const { return m_desc.textureType; }
    unsigned pixelFormat() const { return m_desc.pixelFormat; }
    int width() const { return m_desc.width; }
    int height() const { return m_desc.height; }
    int depth() const { return m_desc.depth; }
    int mipmapLevelCount() const { return m_desc.mipmapLevelCount; }
    int arrayLength() const { return m_desc.arrayLength; }
    int sampleCount() const { return m_desc.sampleCount; }
    unsigned usage() const { return m_desc.usage; }
    const GlFormat& glFormat() const { return m_gl; }
    size_t allocatedSize() const;

    // Worker side.
    unsigned glName() const { return m_glName; }
    unsigned glTarget() const { return m_glTarget; }
    // Layers a slice covers in the GL texture (cube faces are layers of a cube array; 3D depth slices are layers).
    int layerCount() const;
    // Worker side: a blit copy between compressed textures keeps the block copy in step.
    void copyCompressed(Texture* source, int sourceLayer, int sourceLevel, int x, int y, int width, int height,
                        int destinationLayer, int destinationLevel, int destX, int destY);

protected:
    ~Texture() override;

private:
    Texture(Device* device, const TextureDescriptor& descriptor, const GlFormat& gl);
    bool allocate();
    bool checkRegion(const char* what, const Region& region, int level, int slice) const;
    bool getCompressedBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const Region& region, int level,
                            int slice);
    // Worker side: the blocks written to a compressed texture, per level and layer.
    std::vector<uint8_t>& shadowOf(int level, int layer);
    void keepCompressed(const uint8_t* packed, const Region& region, int level, int slice);

    Device* m_device;
    TextureDescriptor m_desc;
    GlFormat m_gl;
    unsigned m_glName = 0;
    unsigned m_glTarget = 0;
    bool m_ownsGl = true;
    std::function<void()> m_onDestroy;
    std::unordered_map<size_t, std::vector<uint8_t>> m_compressedShadow;
    unsigned m_glBuffer = 0;  // storage of a texture buffer
};

}  // namespace platform::mtl
