#pragma once
// The preloader of one sticker part: the shared image-loading pool decodes
// requested image files into CPU images (one pool for every loader, so a
// sticker of many parts never starts a thread per part); the frame thread
// turns a decoded image into a texture the first time it asks for it.
//
// Threads: add, remove, isLoaded, getFrameWithPath and destruction run on the
// frame thread (textures are made and freed only there, with the GL context
// current); pool workers run loadNext() and loadImage().  The map and the queue are
// guarded by one mutex; decoding runs outside it.  A file that cannot be
// decoded becomes an entry without pixels or texture: it counts as loaded.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "effect/Features/Base/ImageLoadPool.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class Image;
class RenderEngine;
class Texture;
}  // namespace VRC

namespace VQE {

struct ImageBuffer_t {
    int32_t width = 0;
    int32_t height = 0;
    VRC::SharePtr<VRC::Texture> texture;
    int32_t format = 0;
    std::unique_ptr<VRC::Image> pixels;  // released once uploaded
};

class Sticker2DLoadImage {
public:
    Sticker2DLoadImage();
    // Stops its decodes (waiting for one in progress) and frees everything.
    ~Sticker2DLoadImage();
    Sticker2DLoadImage(const Sticker2DLoadImage&) = delete;
    Sticker2DLoadImage& operator=(const Sticker2DLoadImage&) = delete;

    // The package folder every path lies in: a file whose real path leaves it
    // (a frame or folder linked outside) is refused, as an unreadable one.
    // Set before the first add(); empty: no confinement.
    void setPackageRoot(const std::string& root) { m_root = root; }
    // Queues a decode; a path decoded already is not decoded again.
    void add(const std::string& path);
    // Frees the path's pixels and texture.
    void remove(const std::string& path);
    // Decoded (uploaded or not, readable or not).
    bool isLoaded(const std::string& path);
    // The path's texture, uploaded through the engine on first use; null
    // while not decoded, for an unreadable file, or without an engine.  The
    // caller shares it: a remove() later frees the entry, not the texture.
    VRC::SharePtr<VRC::Texture> getFrameWithPath(const std::string& path, VRC::RenderEngine* engine);

    // Whether decodes can run; for tests.
    bool hasWorker() const { return m_workerStarted; }
    size_t pendingCount();
    size_t imageCount();

private:
    void loadNext();
    void loadImage(const std::string& path);
    VRC::SharePtr<VRC::Texture> transImage(ImageBuffer_t& entry);

    std::mutex m_mutex;
    std::unordered_map<std::string, ImageBuffer_t> m_images;
    std::deque<std::string> m_pending;
    VRC::RenderEngine* m_engine = nullptr;
    std::string m_root;  // written before the first add(), read by decodes after it
    bool m_workerStarted = true;
    std::unique_ptr<ImageLoadPool::Queue> m_queue;  // last: closed first
};

}  // namespace VQE
