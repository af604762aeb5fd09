#pragma once
// Process-wide cache of decoded GIFs by path, so every movie of a file shares
// one decode.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace VRC {

class GifLibHandler;

class GifLibHandlerManager {
public:
    static GifLibHandlerManager& getInstance();

    // The cached handler of the path, or a new one (cached even when loading failed).
    std::shared_ptr<GifLibHandler> getOrCreateGifLibHandler(const std::string& path);
    // Always a new, uncached handler.
    std::shared_ptr<GifLibHandler> getGifLibHandler(const std::string& path);
    // Drops the cached handler when the cache holds its only reference.
    void removeIfUnused(const std::string& path);
    void clearCaches();
    bool isCached(const std::string& path);

private:
    GifLibHandlerManager() = default;

    std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<GifLibHandler>> m_handlers;
};

}  // namespace VRC
