#pragma once
// Vocabulary of the graph's blit device: enumerations, texture records and
// the descriptors of textures and operations.
//
// Plain records only; the device, queue, command and blitter interfaces that
// take them live beside this file.

#include <cstdint>

namespace Zask {

enum LEPixelFormat : int32_t {
    LE_PIXEL_FORMAT_INVALID = -1,
    LE_PIXEL_FORMAT_RGBA8 = 0,
    LE_PIXEL_FORMAT_BGRA8 = 1,
    // Four gray pixels packed into one four-channel texel.
    LE_PIXEL_FORMAT_GRAY8 = 4,
};

enum LEFlipMode : int32_t {
    LE_FLIP_NONE = 0,
    LE_FLIP_VERTICAL = 1,    // top and bottom exchanged
    LE_FLIP_HORIZONTAL = 2,  // left and right exchanged
    LE_FLIP_BOTH = 3,
};

// Quarter turns.
enum LERotateMode : int32_t {
    LE_ROTATE_0 = 0,
    LE_ROTATE_90 = 1,
    LE_ROTATE_180 = 2,
    LE_ROTATE_270 = 3,
};

enum LEFilterMode : int32_t {
    LE_FILTER_NEAREST = 0,
    LE_FILTER_LINEAR = 1,
};

enum LEWrapMode : int32_t {
    LE_WRAP_REPEAT = 0,
    LE_WRAP_CLAMP_TO_EDGE = 1,
};

enum LETextureType : int32_t {
    LE_TEXTURE_TYPE_INVALID = -1,
    LE_TEXTURE_2D = 0,
};

// Identifies the rendering context a blitter works for.  Type: 0 none, 1 an
// OpenGL ES 2 context, 2 an OpenGL ES 3 context, 3 served by the OpenGL ES 3
// device, 4 and 5 accepted without a device; others unsupported.
struct LEBlitterDescriptor {
    int32_t type = 0;
    uintptr_t context = 0;
    uint64_t reserved = 0;
};

inline bool operator==(const LEBlitterDescriptor& a, const LEBlitterDescriptor& b) {
    return a.type == b.type && a.context == b.context && a.reserved == b.reserved;
}
inline bool operator!=(const LEBlitterDescriptor& a, const LEBlitterDescriptor& b) { return !(a == b); }

// The opaque texture handle callers hold.
struct _LETexture {
    virtual ~_LETexture() = default;
};

// Every texture the device hands out is one of these (extended by the back end).
struct LEBlitTexture : _LETexture {
    LETextureType type = LE_TEXTURE_TYPE_INVALID;
    LEPixelFormat pixelFormat = LE_PIXEL_FORMAT_INVALID;
    uint32_t width = 0;
    uint32_t height = 0;
    // Carried from the creation descriptor; not interpreted by the GL back end.
    int32_t depth = 0;
    int32_t mipmapLevels = 1;
    bool renderTarget = true;
    LEWrapMode wrapS = LE_WRAP_CLAMP_TO_EDGE;
    LEWrapMode wrapT = LE_WRAP_CLAMP_TO_EDGE;
    LEWrapMode wrapR = LE_WRAP_CLAMP_TO_EDGE;
    LEFilterMode magFilter = LE_FILTER_NEAREST;
    LEFilterMode minFilter = LE_FILTER_NEAREST;
};

// Creates a texture with storage.
struct LETextureDescriptor {
    LETextureType type = LE_TEXTURE_2D;
    LEPixelFormat pixelFormat = LE_PIXEL_FORMAT_INVALID;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t depth = 0;
    int32_t mipmapLevels = 1;
    bool renderTarget = true;
    LEWrapMode wrapS = LE_WRAP_CLAMP_TO_EDGE;
    LEWrapMode wrapT = LE_WRAP_CLAMP_TO_EDGE;
    LEWrapMode wrapR = LE_WRAP_CLAMP_TO_EDGE;
    LEFilterMode magFilter = LE_FILTER_NEAREST;
    LEFilterMode minFilter = LE_FILTER_NEAREST;
    const void* data = nullptr;  // initial pixels, may be null
};

// Wraps a GL texture the caller owns.
struct LEExternalTextureDescriptor {
    uint64_t textureId = 0;
    LETextureType type = LE_TEXTURE_2D;
    LEPixelFormat pixelFormat = LE_PIXEL_FORMAT_INVALID;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t depth = 0;
    bool renderTarget = false;
    bool flipped = false;
};

// A native platform texture; the GL device refuses it.
struct LEExternalNativeTextureDescriptor {
    void* nativeTexture = nullptr;
    LEPixelFormat pixelFormat = LE_PIXEL_FORMAT_INVALID;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Reads a texture region into caller memory (outputWidth x outputHeight texels of four bytes).
struct LETextureReadDescriptor {
    _LETexture* source = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
    LEPixelFormat outputFormat = LE_PIXEL_FORMAT_INVALID;  // invalid: the read does nothing
    LEFlipMode flip = LE_FLIP_NONE;
    LERotateMode rotate = LE_ROTATE_0;
    LEFilterMode filter = LE_FILTER_NEAREST;
    void* output = nullptr;
};

// Uploads a CPU image and reads it back transformed.  Rotate comes before flip here.
struct LEImageReadDescriptor {
    const void* source = nullptr;
    LEPixelFormat sourceFormat = LE_PIXEL_FORMAT_INVALID;  // invalid: the read does nothing
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
    LEPixelFormat outputFormat = LE_PIXEL_FORMAT_INVALID;  // invalid: the read does nothing
    LERotateMode rotate = LE_ROTATE_0;
    LEFlipMode flip = LE_FLIP_NONE;
    LEFilterMode filter = LE_FILTER_NEAREST;
    void* output = nullptr;
};

// Draws a texture region into a viewport of another texture.
struct LETexureBlitDescriptor {
    _LETexture* source = nullptr;
    _LETexture* destination = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t viewportX = 0;
    int32_t viewportY = 0;
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    LEFlipMode flip = LE_FLIP_NONE;
    LERotateMode rotate = LE_ROTATE_0;
    LEFilterMode filter = LE_FILTER_NEAREST;
};

}  // namespace Zask
