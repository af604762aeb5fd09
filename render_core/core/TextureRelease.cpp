#include "render_core/core/TextureRelease.h"

#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "render_core/core/Texture.h"

namespace VRC {

namespace {

struct ReleaseQueues {
    std::mutex lock;
    std::unordered_map<std::thread::id, std::vector<Texture*>> byThread;
};

ReleaseQueues& queues() {
    static ReleaseQueues* q = new ReleaseQueues();  // never destroyed: releases may come during teardown
    return *q;
}

}  // namespace

void releaseTextureOnItsThread(Texture* texture) {
    if (!texture) return;
    if (texture->ownerThread() == std::this_thread::get_id()) {
        texture->Unref();
        return;
    }
    ReleaseQueues& q = queues();
    std::lock_guard<std::mutex> lock(q.lock);
    q.byThread[texture->ownerThread()].push_back(texture);
}

size_t drainTextureReleases() {
    std::vector<Texture*> mine;
    {
        ReleaseQueues& q = queues();
        std::lock_guard<std::mutex> lock(q.lock);
        auto found = q.byThread.find(std::this_thread::get_id());
        if (found == q.byThread.end()) return 0;
        mine.swap(found->second);
        q.byThread.erase(found);
    }
    for (Texture* texture : mine) texture->Unref();
    return mine.size();
}

size_t pendingTextureReleases() {
    ReleaseQueues& q = queues();
    std::lock_guard<std::mutex> lock(q.lock);
    size_t n = 0;
    for (const auto& entry : q.byThread) n += entry.second.size();
    return n;
}

}  // namespace VRC
