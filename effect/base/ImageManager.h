#pragma once
// The image texture cache of a render manager.
//
// Textures made from image files (image sequences, sticker frames, sky-box
// cube maps) are kept by path, so that a file is decoded and uploaded once
// while it is in use.  Files can be queued for decoding ahead of need on the
// cache's own loading thread; textures are created only on the frame thread,
// which owns the GL context.
//
// Threads: every public operation runs on the frame thread.  The loading
// thread only decodes.  The mutex guards the queue, the current task and the
// finished list; the cache tables and memory counters belong to the frame
// thread.  Memory is counted in decoded image bytes; at every frame end,
// once the count has reached the limit, entries not used in that frame and
// held by the cache alone are evicted.
//
// Paths are used as given: callers resolve package names against their
// package root (with VQEBasic::PackagePath) before asking.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/base/ImageLoadingTask.h"
#include "render_core/util/async/worker/SimpleThread.h"

namespace VRC {
class TextureManager;
}

namespace VQE {

class ImageManager {
public:
    static constexpr int kThreadStackSize = 1024 * 1024;
    // Waiting tasks beyond this are dropped, oldest first, before a new one is queued.
    static constexpr size_t kMaxQueued = 50;

    struct WrappedTexture {
        VRC::SharePtr<VRC::Texture> texture;
        int64_t size = 0;  // decoded bytes, summed over the faces of a cube
        int used = 1;      // set when created or looked up, reset at every frame end
    };

    // The decoder is for tests; the default decodes with VRC::Image::loadFile.
    explicit ImageManager(ImageDecoder decoder = nullptr);
    ~ImageManager();
    ImageManager(const ImageManager&) = delete;
    ImageManager& operator=(const ImageManager&) = delete;

    void setTextureManager(VRC::TextureManager* manager) { m_textureManager = manager; }
    VRC::TextureManager* getTextureManager() const { return m_textureManager; }
    // The limit in MiB; negative values count as 0.
    void setMemoryLimit(int megabytes);
    int64_t getMemoryLimit() const { return m_memoryLimit; }
    int64_t getMemoryUsed() const { return m_memoryUsed; }

    // The cached texture of the file, decoded and uploaded now when missing
    // (sharing a background decode of the same file that is under way).  Null
    // when the file cannot be decoded or no texture can be made.
    VRC::Texture* getTexture2D(const std::string& path, bool mipmap, bool premultiply);
    // The same for a cube map of six faces, keyed by the first face's path.
    VRC::Texture* getTextureCube(const std::vector<std::string>& paths, bool premultiply);

    // Queues a background decode of the file; a cached file gives a task that
    // is already decoded (status 2) and carries the texture.
    std::shared_ptr<ImageLoadingTask> add2DTask(const std::string& path, bool premultiply);
    // Queues the six faces of a cube map; anything but six paths, or a cube
    // already cached, is ignored.
    void addCubeTask(const std::vector<std::string>& paths, bool premultiply);

    // The images of the background decode of exactly these paths, waiting for
    // it when it is under way; empty when none is.  Queued duplicates are cancelled.
    std::vector<VRC::SharePtr<VRC::Image>> syncLoadImage(const std::vector<std::string>& paths);
    // Turns finished background decodes into cache entries.
    void convertImageToTexture();

    void doFrameEndCleanUp();
    // Drops every queued and finished task and evicts every entry nobody else holds.
    void forceCleanUp();

    bool hasTexture2D(const std::string& path) const { return m_textures2D.count(path) != 0; }
    bool hasTextureCube(const std::string& firstPath) const { return m_texturesCube.count(firstPath) != 0; }
    const WrappedTexture* getEntry2D(const std::string& path) const;
    size_t getQueuedCount();
    bool hasLoadingThread() const { return m_thread != nullptr; }
    // Blocks until the loading thread has nothing queued and nothing in hand.
    void waitForIdle();

    // Test hook: called on the frame thread just before it waits for a
    // background decode that a synchronous lookup shares.
    void setSyncWaitHook(std::function<void()> hook) { m_syncWaitHook = std::move(hook); }

private:
    using Table = std::unordered_map<std::string, std::unique_ptr<WrappedTexture>>;

    void asyncLoad();
    void enqueue(const std::shared_ptr<ImageLoadingTask>& task);
    VRC::Texture* create2D(const std::string& path, VRC::Image* image, bool mipmap);
    VRC::Texture* createCube(const std::vector<VRC::SharePtr<VRC::Image>>& images);
    void addEntry(Table& table, const std::string& key, VRC::Texture* texture, int64_t size);
    void sweep(Table& table, bool limitReached);

    VRC::TextureManager* m_textureManager = nullptr;
    Table m_textures2D;
    Table m_texturesCube;
    std::deque<std::shared_ptr<ImageLoadingTask>> m_queue;
    std::shared_ptr<ImageLoadingTask> m_current;
    std::vector<std::shared_ptr<ImageLoadingTask>> m_finished;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::condition_variable m_idle;
    bool m_stop = false;
    int64_t m_memoryLimit = 0;
    int64_t m_memoryUsed = 0;
    ImageDecoder m_decoder;
    std::function<void()> m_syncWaitHook;
    std::unique_ptr<SimpleThread<ImageManager>> m_thread;
};

}  // namespace VQE
