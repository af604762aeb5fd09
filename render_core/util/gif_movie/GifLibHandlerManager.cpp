#include "render_core/util/gif_movie/GifLibHandlerManager.h"

#include "render_core/util/gif_movie/GifLibHandler.h"

namespace VRC {

GifLibHandlerManager& GifLibHandlerManager::getInstance() {
    static GifLibHandlerManager instance;
    return instance;
}

std::shared_ptr<GifLibHandler> GifLibHandlerManager::getOrCreateGifLibHandler(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_handlers.find(path);
    if (it != m_handlers.end()) return it->second;
    auto handler = std::make_shared<GifLibHandler>(path.c_str());
    m_handlers.emplace(path, handler);
    return handler;
}

std::shared_ptr<GifLibHandler> GifLibHandlerManager::getGifLibHandler(const std::string& path) {
    return std::make_shared<GifLibHandler>(path.c_str());
}

void GifLibHandlerManager::removeIfUnused(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_handlers.find(path);
    if (it != m_handlers.end() && it->second.use_count() == 1) m_handlers.erase(it);
}

void GifLibHandlerManager::clearCaches() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers.clear();
}

bool GifLibHandlerManager::isCached(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handlers.count(path) != 0;
}

}  // namespace VRC
