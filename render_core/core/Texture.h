#pragma once
// The render core's handle on a GPU texture: kind, format, size, GL name,
// named sub-rectangles (frames) for atlases, and the occupy count through which
// the texture manager lends pooled textures for the duration of a frame.
//
// The GL classes of each version implement the virtual operations.  A texture
// whose storage was released to save memory recreates it (without contents)
// the next time its GL name is asked for.  GL thread only; the reference count
// is atomic.
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "render_core/core/RenderEnums.h"
#include "render_core/core/Resource.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec4.h"

namespace platform::cv {
class PixelBuffer;
class TextureCache;
}  // namespace platform::cv

namespace VRC {

class Image;

// 8-bit colour-space code of the engine; 255 means not set.
using ColorSpace = uint8_t;
constexpr ColorSpace COLOR_SPACE_UNSET = 255;

class Texture : public Resource {
public:
    struct Frame {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        bool rotated = false;
        Vec2 size;  // pixels; zero means: compute from the coordinates
        Vec2 offset;
        Vec2 sourceSize;
        Frame() = default;
        Frame(float l, float t, float r, float b, bool rot)
            : left(l), top(t), right(r), bottom(b), rotated(rot) {}
        Vec4 toVec4() const { return Vec4(left, top, right, bottom); }
    };

    // Filter and wrap modes last sent to GL for this object's GL texture.
    // They belong to the GL texture object, so they are forgotten whenever the
    // object gets a new GL name or new storage.
    struct SamplerRecord {
        unsigned glName = 0;
        int minFilter = 0, magFilter = 0;
        int wrapS = 0, wrapT = 0, wrapR = 0;
    };

    explicit Texture(const std::string& name) : Resource(name) {}
    ~Texture() override;

    // The thread the texture was made on: its GL thread.
    std::thread::id ownerThread() const { return m_ownerThread; }

    virtual unsigned getWidth() const { return 0; }
    virtual unsigned getHeight() const { return 0; }
    virtual unsigned getDepth() const { return 0; }
    virtual bool initWithImage(Image* image, PixelFormat format, bool mipmap);
    virtual bool initWithData(const void* data, PixelFormat format, unsigned width,
                              unsigned height, bool mipmap, unsigned depth);
    virtual bool isValid();
    virtual void releaseHWTexture() {}
    virtual void recreateHWTexture() {}
    virtual void setDepth(unsigned) {}
    virtual bool initWithDataList(const std::vector<void*>& faces, unsigned long count,
                                  PixelFormat format, unsigned size);
    virtual void setWidth(unsigned) {}
    virtual void setHeight(unsigned) {}

    // Recreates released storage first; every binder goes through it.
    unsigned getTextureId();
    // Sets the GL name without touching GL (for wrapped host textures).
    void setTextureId(unsigned id) { m_texture = id; }
    // Points the texture at a GL name that another renderer owns: the name
    // this texture owned before is freed (once), the new one is never deleted
    // by this texture.
    virtual void adoptExternalTexture(unsigned id, unsigned width, unsigned height, PixelFormat format);

    TextureType getTextureType() const { return m_textureType; }
    PixelFormat getPixelFormat() const { return m_pixelFormat; }
    void setPixelFormat(PixelFormat format) {
        m_pixelFormat = format;
        checkCompressed();
    }
    bool isMipmapped() const { return m_mipmapped; }
    bool isCompressed() const { return m_compressed; }
    bool checkCompressed();
    static bool isFormatCompressed(PixelFormat format);
    const std::string& getSourcePath() const { return m_sourcePath; }
    bool needsRecreate() const { return m_needsRecreate; }

    void addFrame(unsigned short index, const Frame& frame);
    void addUVFrame(unsigned short index, const Vec4& uv);
    Frame getFrame(unsigned short index) const;
    // How many frames were added (0 for a plain texture).
    size_t getFrameCount() const { return m_frames.size(); }
    Vec2 getFrameSize(unsigned short index);
    Vec2 getFrameSizeUnit() const;

    // Keeps a reference on the buffer (dropping the one on the buffer before),
    // so a caller may release its own right after handing the buffer over.
    // A 'BGRA' buffer holds its pixels in B, G, R, A order, the engine's own
    // as an app's.
    void setNativeBuffer(platform::cv::PixelBuffer* buffer);
    // Makes a texture that wraps a host's GL texture read from and draw into
    // the host's 'BGRA' buffer instead: the texture keeps the buffer and takes
    // the GL texture its texture cache holds over it (lock() on the buffer
    // then shows what was drawn).  False, with no buffer kept and the GL name
    // unchanged, for a null buffer, one not of this texture's size or not
    // 'BGRA', or a texture without a texture cache.
    bool attachNativeBuffer(platform::cv::PixelBuffer* buffer);
    platform::cv::PixelBuffer* getNativeBuffer() const { return m_nativeBuffer; }
    // Holds a reference on the cache, so a texture may outlive its manager.
    void setTextureCache(platform::cv::TextureCache* cache);

    void addOccupy() { ++m_occupyCount; }
    void reduceOccupy() {
        if (m_occupyCount > 0) --m_occupyCount;
    }
    int occupyCount() const { return m_occupyCount; }
    void setOccupyCount(int count) { m_occupyCount = count < 0 ? 0 : count; }

    SamplerRecord& samplerRecord() { return m_sampler; }

    // Native pixel buffers.  A pixel buffer of the size and four-character
    // format, filled from tightly packed R, G, B, A `pixels` when given.
    static platform::cv::PixelBuffer* createCVPixelBuffer(int width, int height,
                                                          unsigned pixelFormatType,
                                                          const void* pixels);
    // Writes tightly packed R, G, B, A rows into a 'BGRA' buffer in the
    // buffer's own order (the texture over it then shows them as given).
    static void writeRgbaIntoNativeBuffer(platform::cv::PixelBuffer* buffer, const void* pixels);
    unsigned texIdFromNativeBuffer(platform::cv::PixelBuffer* buffer, int width, int height,
                                   int internalFormat, unsigned format, unsigned type,
                                   size_t planeIndex);
    // A GL texture over a 'BGRA' buffer with the given GL parameters, or 0.
    // Shaders read it in R, G, B, A order; what is drawn into it reaches the
    // buffer in B, G, R, A order.
    unsigned createTextureFromNativeBuffer(platform::cv::PixelBuffer* buffer, unsigned minFilter,
                                           unsigned magFilter, unsigned wrapS, unsigned wrapT);

protected:
    TextureType m_textureType = TT_2D;
    PixelFormat m_pixelFormat = PF_RGBA8;
    bool m_compressed = false;
    bool m_mipmapped = false;
    std::string m_sourcePath;
    unsigned m_texture = 0;
    std::map<unsigned short, Frame> m_frames;
    Vec2 m_frameSize;
    platform::cv::PixelBuffer* m_nativeBuffer = nullptr;
    platform::cv::TextureCache* m_textureCache = nullptr;
    bool m_ownsTexture = false;
    int m_occupyCount = 0;
    bool m_needsRecreate = false;
    SamplerRecord m_sampler;
    std::thread::id m_ownerThread = std::this_thread::get_id();
};

// Marks a pooled texture as in use for as long as the guard (or a copy) lives.
class TextureReuseGuard {
public:
    explicit TextureReuseGuard(Texture* texture);
    TextureReuseGuard(const TextureReuseGuard& other);
    TextureReuseGuard& operator=(const TextureReuseGuard&) = delete;
    ~TextureReuseGuard();
    Texture* get() const { return m_texture.get(); }

private:
    SharePtr<Texture> m_texture;
};

}  // namespace VRC
