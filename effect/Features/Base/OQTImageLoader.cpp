#include "effect/Features/Base/OQTImageLoader.h"

#include <algorithm>

#include "foundation/log/VQELog.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/util/image/Image.h"

namespace VQE {

OQTImageBuffer_st::OQTImageBuffer_st() = default;
OQTImageBuffer_st::~OQTImageBuffer_st() = default;

OQTImageLoader::OQTImageLoader(Decoder decoder) : m_decoder(std::move(decoder)) {
    if (!m_decoder) m_decoder = [](const std::string& path) { return VRC::Image::loadFile(path, 1); };
    m_pool = std::make_unique<ImageLoadPool::Queue>([this] { loadNext(); });
}

OQTImageLoader::~OQTImageLoader() {
    stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_wanted.clear();
    m_buffers.clear();
}

void OQTImageLoader::add(const std::string& path, int64_t) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state.load() != STATE_RUNNING) {
            VQE_LOGW("OQTImageLoader::add %s refused, the loader is stopped", path.c_str());
            return;
        }
        if (!m_wanted.insert(path).second) return;  // queued, decoding or decoded already
        if (m_buffers.count(path)) return;
        m_queue.push_back(path);
    }
    if (!m_pool->post()) VQE_LOGE("OQTImageLoader: %s not decoded, the loading pool is stopped", path.c_str());
}

void OQTImageLoader::remove(const std::string& path, int64_t) {
    std::unique_ptr<OQTImageBuffer_st> released;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wanted.erase(path);
        m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), path), m_queue.end());
        auto it = m_buffers.find(path);
        if (it != m_buffers.end()) {
            released = std::move(it->second);
            m_buffers.erase(it);
        }
        if (m_queue.empty() && !m_decoding) m_idle.notify_all();
    }
    // The texture goes on this (GL) thread, outside the lock.
}

bool OQTImageLoader::isLoaded(const std::string& path, int64_t) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_buffers.count(path) != 0;
}

VRC::Texture* OQTImageLoader::getFrameWithPath(const std::string& path, VRC::RenderEngine* engine, int64_t) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_engine = engine;
    auto it = m_buffers.find(path);
    if (it == m_buffers.end()) return nullptr;
    OQTImageBuffer_st& buffer = *it->second;
    if (buffer.pixels) transImage(buffer);
    return buffer.texture.get();
}

void OQTImageLoader::transImage(OQTImageBuffer_st& buffer) {
    if (!m_engine || !m_engine->getTextureManager()) return;
    VRC::Texture* texture = m_engine->getTextureManager()->createTexture(
        "", VRC::TT_2D, buffer.width, buffer.height, 0, static_cast<VRC::PixelFormat>(buffer.pixelFormat),
        buffer.pixels->getData(), false, true);
    if (!texture) {
        VQE_LOGE("OQTImageLoader: upload of a %ux%u frame failed", buffer.width, buffer.height);
        // Keep nothing that would be retried every frame.
    }
    buffer.texture = texture;
    buffer.pixels.reset();
}

void OQTImageLoader::requestStop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state.load() != STATE_RUNNING) return;
        m_state = STATE_STOP_REQUESTED;
    }
}

void OQTImageLoader::stop() {
    requestStop();
    // Returns once a decode in progress has ended; later runs do nothing.
    m_pool->close();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = STATE_STOPPED;
    for (const std::string& path : m_queue) m_wanted.erase(path);
    m_queue.clear();
    m_idle.notify_all();
}

size_t OQTImageLoader::heldCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_buffers.size();
}

size_t OQTImageLoader::queuedCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

bool OQTImageLoader::waitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait_for(lock, timeout,
                    [&] { return (m_queue.empty() && !m_decoding) || m_state.load() == STATE_STOPPED; });
    return m_queue.empty() && !m_decoding;
}

void OQTImageLoader::loadNext() {
    for (;;) {
        std::string path;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Another run decodes already (it takes this path next), or the
            // path was removed meanwhile.
            if (m_state.load() != STATE_RUNNING || m_decoding || m_queue.empty()) return;
            path = m_queue.front();
            m_queue.pop_front();
            m_decoding = true;
        }
        loadImage(path);
    }
}

void OQTImageLoader::loadImage(const std::string& path) {
    auto buffer = std::make_unique<OQTImageBuffer_st>();
    std::unique_ptr<VRC::Image> image = m_decoder(path);
    if (image && image->getData() && image->getWidth() > 0 && image->getHeight() > 0) {
        buffer->width = static_cast<uint32_t>(image->getWidth());
        buffer->height = static_cast<uint32_t>(image->getHeight());
        buffer->pixelFormat = static_cast<int32_t>(image->getPixelFormat());
        buffer->pixels = std::move(image);
    } else {
        VQE_LOGE("OQTImageLoader: cannot decode %s", path.c_str());
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_decoding = false;
    // Kept only while still wanted; a second decode of a path is dropped.
    if (m_wanted.count(path) && !m_buffers.count(path)) m_buffers.emplace(path, std::move(buffer));
    if (m_queue.empty()) m_idle.notify_all();
}

}  // namespace VQE
