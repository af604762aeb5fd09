#pragma once
// Creates textures of the engine's GL version, keeps a registry by name and
// runs the reuse pool of intermediate render textures.
//
// Design rules: the manager is owned by its engine and used only on the
// engine's GL thread.  create* functions return new textures at reference
// count 0 that the caller must wrap (unless the text says the registry or the
// pool keeps them); failures are logged and return null, and a null result is
// never registered or pooled.  Pooled textures are lent for a frame through
// their occupy count (see TextureReuseGuard).
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "render_core/core/SharePtr.h"
#include "render_core/core/Texture.h"

namespace VRC {

class Image;

// What the texture manager needs of its engine: a colour clear of a texture
// scheduled for the next render.
class TextureManagerHost {
public:
    virtual ~TextureManagerHost() = default;
    virtual void clearTextureAtNextRender(Texture* texture) = 0;
};

class TextureManager {
public:
    static constexpr const char* kPoolTag = "shared_render_texture";
    static constexpr const char* kGrabFrameTag = "grabframefilter";

    TextureManager();
    virtual ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    virtual void flushTextureCache() {}
    // A new, empty texture of the GL class for the type, or null.
    virtual Texture* doCreate(const std::string& name, TextureType type, PixelFormat format) = 0;

    void setRenderEngine(TextureManagerHost* engine) { m_engine = engine; }

    static bool s_enable_create_texture_fail_fallback;

    // Registry.
    Texture* getTexture(const std::string& name) const;
    void removeTexture(const std::string& name);
    void clear();
    void addTexture(const SharePtr<Texture>& texture);
    size_t getTextureCount() const { return m_textures.size(); }
    // The registered texture whose GL name is glId, or null: a GL name from
    // outside is only trusted while a registered texture holds it.
    Texture* findRegisteredTexture(unsigned glId) const;

    // Creation.
    Texture* createTexture(const std::string& name, TextureType type, unsigned width,
                           unsigned height, unsigned depth, PixelFormat format, const void* data,
                           bool mipmap, bool unused = false);
    Texture* createTextureWithAB(const std::string& name, TextureType type, unsigned width,
                                 unsigned height, unsigned depth, PixelFormat format,
                                 const void* data, bool mipmap, bool unused = false);
    // Wraps an existing GL texture without touching GL.
    Texture* createTexture(const std::string& name, unsigned glId, TextureType type,
                           unsigned width, unsigned height, PixelFormat format);
    Texture* getOrCreate(const std::string& name, TextureType type, unsigned width,
                         unsigned height, unsigned depth, PixelFormat format, bool mipmap);
    Texture* getOrCreate(const std::string& name, unsigned glId, TextureType type, unsigned width,
                         unsigned height, PixelFormat format);
    bool copyTexture(Texture* dst, Texture* src);

    Texture* createTexture2DByFile(const std::string& path, int colorSpace = 0);
    // An image a package holds, read through Image::loadPackageFile: one whose
    // real path leaves `root` (empty: the folder holding `path`) is refused
    // (logged) and null is answered.
    Texture* createTexture2DByPackageFile(const std::string& root, const std::string& path, int colorSpace = 0);
    Texture* createTexture2DByImage(Image* image, bool mipmap, int colorSpace = 0);
    Texture* createTexture2DByFileWithTag(const std::string& path, const std::string& tag);
    Texture* createTexture2DByImageWithTag(Image* image, bool mipmap, const std::string& tag);
    Texture* createTexture2DByBuffer(const unsigned char* data, int size);
    // A lookup table stored as a 2D image, uploaded as width x height x depth.
    Texture* createTexture3DByImage(Image* image, int width, int height, int depth, bool mipmap);
    Texture* createTexture3DByFile(const std::string& path, int width, int height, int depth);
    Texture* createTextureCubeByImages(const std::vector<Image*>& images);
    Texture* createTextureCubeByImages(const std::vector<SharePtr<Image>>& images);
    Texture* createTextureCubeByFile(const std::vector<std::string>& paths);
    Texture* createTextureCubeByBuffers(const std::vector<void*>& buffers, const std::string& name,
                                        PixelFormat format, unsigned size);
    Texture* createHDRTexture2DBySDRTexture(Texture* sdr, const std::string& name,
                                            TextureType type, int unused);
    void convert2HDRTexture(Texture*, Texture*, int) {}
    // Copies the picture of `src` into `dst` (same size; dst must have GL
    // storage) on the current context.  Pictures are copied as they stand:
    // no transfer between colour spaces is defined, and a copy keeps the
    // picture where a guessed transfer could only shift it.  False when a
    // texture is missing, sizes differ or GL refused the copy.
    bool convertTexture(Texture* src, ColorSpace srcColorSpace, Texture* dst, ColorSpace dstColorSpace);

    // Reuse pool.
    Texture* fetchTextureFromPool(const std::string& name, TextureType type, unsigned width,
                                  unsigned height, unsigned depth, bool clear, PixelFormat format,
                                  bool mipmap);
    Texture* findValidTextureFromPool(TextureType type, unsigned width, unsigned height,
                                      unsigned depth, PixelFormat format, bool mipmap);
    // The caller owns the result (reference count 0 when it came from the pool).
    Texture* retainTextureFromPool(TextureType type, unsigned width, unsigned height,
                                   unsigned depth, bool clear, PixelFormat format, bool mipmap);
    void clearTexturePool();
    void releaseHWTexturePool();
    std::list<SharePtr<Texture>> findAllValidTextureFromPool() const;
    void checkoutOccupyCount();
    size_t getPoolSize() const { return m_texturePool.size(); }

protected:
    static bool matches(Texture* t, TextureType type, unsigned width, unsigned height,
                        unsigned depth, PixelFormat format, bool mipmap);

    std::unordered_map<std::string, SharePtr<Texture>> m_textures;
    std::list<SharePtr<Texture>> m_texturePool;
    TextureManagerHost* m_engine = nullptr;
};

}  // namespace VRC
