#pragma once
// The preloader of one sticker part: a worker thread decodes requested image
// files into CPU images; the frame thread turns a decoded image into a
// texture the first time it asks for it.
//
// Threads: add, remove, isLoaded, getFrameWithPath and destruction run on the
// frame thread (textures are made and freed only there, with the GL context
// current); the worker runs run() and loadImage().  The map and the queue are
// guarded by one mutex; decoding runs outside it.  A file that cannot be
// decoded becomes an entry without pixels or texture: it counts as loaded.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "render_core/core/SharePtr.h"
#include "render_core/util/async/worker/SimpleThread.h"

namespace VRC {
class Image;
class RenderEngine;
class Semaphore;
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
    static constexpr int kStackSize = 131072;
    enum State : int32_t { STATE_RUNNING = 0, STATE_STOP_REQUESTED = 2, STATE_FINISHED = 3 };

    // Starts the worker.
    Sticker2DLoadImage();
    // Stops the worker (waiting for a decode in progress) and frees everything.
    ~Sticker2DLoadImage();
    Sticker2DLoadImage(const Sticker2DLoadImage&) = delete;
    Sticker2DLoadImage& operator=(const Sticker2DLoadImage&) = delete;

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

    // Whether a worker thread runs; for tests.
    bool hasWorker() const { return m_workerStarted; }
    size_t pendingCount();
    size_t imageCount();

private:
    void run();
    void loadImage(const std::string& path);
    VRC::SharePtr<VRC::Texture> transImage(ImageBuffer_t& entry);

    std::unique_ptr<VRC::Semaphore> m_semaphore;
    std::mutex m_mutex;
    // Signalled (under m_mutex) when the worker has finished.
    std::condition_variable m_finished;
    std::unordered_map<std::string, ImageBuffer_t> m_images;
    std::deque<std::string> m_pending;
    std::unique_ptr<SimpleThread<Sticker2DLoadImage>> m_thread;
    std::atomic<int32_t> m_state{STATE_RUNNING};
    bool m_workerStarted = false;
    VRC::RenderEngine* m_engine = nullptr;

    friend class SimpleThread<Sticker2DLoadImage>;
};

}  // namespace VQE
