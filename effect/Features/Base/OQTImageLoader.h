#pragma once
// Background decoder of a looping image sequence's frames.
//
// Paths handed to add() are decoded one at a time, in order, on the shared
// image-loading pool (a few threads for every loader, never one per loader)
// into buffers filed by path; the texture of a buffer is made on the caller's
// (GL) thread the first time getFrameWithPath() asks for it.  remove() gives
// a buffer up (and drops the path from the queue, or the result of a decode
// still running), so a player that keeps only a window of frames holds only
// that window in memory.
//
// stop() lets the decode in progress end, drops whatever is still queued and
// waits for that decode; the destructor stops too.  Threads: add,
// remove, isLoaded and the counters from any thread; getFrameWithPath and the
// destructor on the GL thread (they create and release textures).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "effect/Features/Base/ImageLoadPool.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class Image;
class RenderEngine;
class Texture;
}  // namespace VRC

namespace VQE {

// One decoded frame: the pixels until they are uploaded, then the texture.
struct OQTImageBuffer_st {
    uint32_t width = 0;
    uint32_t height = 0;
    VRC::SharePtr<VRC::Texture> texture;
    int32_t pixelFormat = 0;
    std::unique_ptr<VRC::Image> pixels;  // null once uploaded (or for an unreadable file)
    OQTImageBuffer_st();
    ~OQTImageBuffer_st();
};

class OQTImageLoader {
public:
    enum State : int { STATE_RUNNING = 0, STATE_STOP_REQUESTED = 2, STATE_STOPPED = 3 };

    // Decodes one file; null when it cannot.  The default reads the file
    // with premultiplied alpha.  Replaceable so that tests can hold a decode.
    using Decoder = std::function<std::unique_ptr<VRC::Image>(const std::string& path)>;

    explicit OQTImageLoader(Decoder decoder = nullptr);
    virtual ~OQTImageLoader();
    OQTImageLoader(const OQTImageLoader&) = delete;
    OQTImageLoader& operator=(const OQTImageLoader&) = delete;

    // Queues a path for decoding unless it is queued, decoding or decoded
    // already.  Refused (logged) once the loader stops.
    void add(const std::string& path, int64_t = 0);
    // Forgets the path: out of the queue, its buffer released, a decode of
    // it still running is thrown away when it ends.
    void remove(const std::string& path, int64_t = 0);
    // Whether a buffer exists for the path (an unreadable file counts: it
    // has an empty buffer, so the player does not wait for it forever).
    bool isLoaded(const std::string& path, int64_t = 0);
    // The texture of a decoded path, uploaded on the first call; null for an
    // unknown or unreadable path, or without an engine to upload with.
    VRC::Texture* getFrameWithPath(const std::string& path, VRC::RenderEngine* engine, int64_t = 0);

    // Asks the decodes to end after the current one; does not wait.
    void requestStop();
    // requestStop(), then waits for the decode in progress and drops the queue.
    void stop();
    int getState() const { return m_state.load(); }

    // Decoded buffers held, paths waiting in the queue.
    size_t heldCount();
    size_t queuedCount();
    // Waits until nothing is queued or being decoded; false on timeout or
    // when the loader stopped with work left.
    bool waitIdle(std::chrono::milliseconds timeout);

private:
    // A pool run: decodes queued paths until none is left (one run at a time
    // per loader keeps its decodes in order).
    void loadNext();
    void loadImage(const std::string& path);
    // Uploads the buffer's pixels through the engine; the mutex is held.
    void transImage(OQTImageBuffer_st& buffer);

    Decoder m_decoder;
    std::deque<std::string> m_queue;
    std::atomic<int> m_state{STATE_RUNNING};
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::map<std::string, std::unique_ptr<OQTImageBuffer_st>> m_buffers;
    // Paths added and not removed since: a finished decode is kept only
    // while its path is still wanted.
    std::set<std::string> m_wanted;
    bool m_decoding = false;
    VRC::RenderEngine* m_engine = nullptr;
    std::unique_ptr<ImageLoadPool::Queue> m_pool;  // last: closed before the rest goes
};

}  // namespace VQE
