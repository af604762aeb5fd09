#pragma once
// The instance's store of named textures and values that the app, the C
// interface, the effect manager and the features exchange ("RenderCacheCap").
//
// Design rules:
// - It owns the instance's RenderCache and holds every texture result it made
//   alive (kept results) until the key is replaced or removed.
// - Texture requests (path, resize-safe path, buffer) may come from any
//   thread: they are copied into their queue under the request mutex.  The
//   frame thread drains the queues once per frame in processRenderCacheCommands,
//   holding the mutex only to take a request off a queue, never while it
//   creates textures.  Requests between two frames are carried out at the next
//   one: path requests first, then resize-safe ones, then buffers.
// - The immediate texture operations run on the frame thread (GL context).
// - Values go to the render cache's general data, which has its own lock.
// - Every texture set or removed here is announced on the instance's event
//   bus as an RCValueChangedEvent; failures are logged and leave the key as
//   it was.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "effect/api/vqe_image_types.h"
#include "effect/base/RCResultTexture.h"
#include "effect/base/RenderCache.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderEnums.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class Texture;
class TextureManager;
}  // namespace VRC

namespace VQE {

// An owned copy of an app image.  RGBA (0) becomes PF_RGBA8, RGB (3) PF_RGB8,
// any other format PF_UNKNOWN.  The rows are packed tightly on copy
// (stride = width x bytes per pixel), so uploads need no row length.
struct vqe_image_buffer_t {
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    VRC::PixelFormat format = VRC::PF_UNKNOWN;
    int32_t orientation = 0;

    vqe_image_buffer_t() = default;
    // A null image gives an empty buffer with every number 0.
    explicit vqe_image_buffer_t(const vqe_image_t* image);
    vqe_image_buffer_t(vqe_image_buffer_t&&) = default;
    vqe_image_buffer_t& operator=(vqe_image_buffer_t&&) = default;
};

class RenderCacheCap {
public:
    static constexpr int32_t kDefaultMaxTextureSize = 2000;

    RenderCacheCap();
    virtual ~RenderCacheCap();
    RenderCacheCap(const RenderCacheCap&) = delete;
    RenderCacheCap& operator=(const RenderCacheCap&) = delete;

    virtual RenderCache* getRenderCache();
    // The texture of the result under the key when it is a texture result, else null.
    virtual VRC::Texture* getRenderCacheTexture(const std::string& key);
    // A new empty RGBA texture of that size under the key; null on failure.
    virtual VRC::Texture* createRenderCacheTexture(const std::string& key, int32_t width, int32_t height);
    // 1 and the texture's GL id and size; otherwise 0 with id, width and height cleared.
    virtual int32_t getRenderCacheTextureParam(const std::string& key, ::vqe_texture_param_st* param);

    // ---- Texture requests (any thread; carried out at the next frame)
    // An empty path asks for removal.
    void setRenderCacheTexture(const std::string& key, const std::string& path);
    // As above; images larger than the maximum texture size are scaled down.
    void setRenderCacheTextureResizeSafe(const std::string& key, const std::string& path);
    // Copies the image.  An image without pixels asks for removal.  An image
    // with pixels must be RGBA or RGB with positive sizes and a stride of at
    // least a row; otherwise it is refused (false, logged) and nothing is queued.
    // A null image is ignored (true).
    bool setRenderCacheTextureWithBuffer(const std::string& key, const vqe_image_t* image);
    // One request per pair, in order, under one hold of the mutex; nothing is
    // queued when the lengths differ or any image is refused.
    bool setRenderCacheTextureWithBufferMultiple(const std::vector<std::string>& keys,
                                                 const std::vector<const vqe_image_t*>& images);

    // ---- Frame step: drains the three queues (frame thread).
    void processRenderCacheCommands();

    // ---- Immediate texture operations (frame thread)
    // 0 when the app's GL texture was entered under the key; -1 for an empty
    // key, a zero id or size, or when no texture manager is there.
    int32_t addExternalTextureToRenderCache(const std::string& key, uint32_t textureId, int32_t width,
                                            int32_t height);
    void removeExternalTextureFromRenderCache(const std::string& key);
    // The rectangle of the texture result under the key; zeros when there is none.
    vqe_rectf_t getRenderCacheSize(const std::string& key);
    // Takes the size only when it is greater than 2000.
    void setMaxTextureSize(int32_t size);
    int32_t getMaxTextureSize() const { return m_maxTextureSize; }
    // Decodes an RGBA or RGB image file (scaled down to the maximum texture
    // size when `resize`) and queues it as a buffer request; false on failure.
    bool convertRenderCacheOfFileToBuffer(const std::string& key, const std::string& path, bool resize);

    // ---- Values (a missing key reads as 0, 0.0 or empty)
    void setRenderCacheIntValue(const std::string& key, int32_t value);
    int32_t getRenderCacheIntValue(const std::string& key);
    void setRenderCacheFloat(const std::string& key, float value);
    float getRenderCacheFloat(const std::string& key);
    void setRenderCacheStringValue(const std::string& key, const std::string& value);
    std::string getRenderCacheStringValue(const std::string& key);
    void setRenderCacheBundle(const std::string& key, const VRC::CBundle& value);
    VRC::CBundle getRenderCacheBundle(const std::string& key);
    void setRenderCacheFloatArray(const std::string& key, const std::vector<float>& value);
    // Stored as floats; read back with each element truncated to int.
    void setRenderCacheIntArray(const std::string& key, const std::vector<int32_t>& value);
    std::vector<int32_t> getRenderCacheIntArray(const std::string& key);

    // Queue lengths (diagnostic).
    size_t pendingRequestCount();

private:
    using Request = std::pair<std::string, std::string>;
    // Pops the oldest request of a queue under the mutex; false when empty.
    template <class T>
    bool popRequest(std::deque<T>& queue, T& out);
    void removeKey(const std::string& key);
    // Stores a texture result of the whole texture under the key and notifies.
    RCResultTexture* storeTexture(const std::string& key, VRC::Texture* texture);
    void processPathRequest(VRC::TextureManager& textures, const Request& request);
    void processResizeRequest(const Request& request);
    void processBufferRequest(VRC::TextureManager& textures, const std::string& key, const vqe_image_buffer_t& buffer);

    VRC::SharePtr<RenderCache> m_renderCache;
    std::deque<Request> m_pathRequests;
    std::deque<Request> m_resizeRequests;
    std::deque<std::pair<std::string, vqe_image_buffer_t>> m_bufferRequests;
    std::unordered_map<std::string, VRC::SharePtr<RCResultBase>> m_keptResults;
    std::mutex m_requestMutex;
    int32_t m_maxTextureSize = kDefaultMaxTextureSize;
};

// Announces a change of a render-cache key on the current instance's event
// bus (the key is cut to 127 bytes).
void notifyRenderCacheChange(const std::string& key, int32_t type, int32_t status);

}  // namespace VQE
