#include "render_core/core/TextureRelease.h"

#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "render_core/core/Material.h"
#include "render_core/core/Referenced.h"
#include "render_core/core/Texture.h"

namespace VRC {

namespace {

struct ReleaseQueues {
    std::mutex lock;
    std::unordered_map<std::thread::id, std::vector<Referenced*>> byThread;
};

ReleaseQueues& queues() {
    static ReleaseQueues* q = new ReleaseQueues();  // never destroyed: releases may come during teardown
    return *q;
}

}  // namespace

void releaseOnThread(Referenced* object, std::thread::id owner) {
    if (!object) return;
    if (owner == std::this_thread::get_id()) {
        object->Unref();
        return;
    }
    ReleaseQueues& q = queues();
    std::lock_guard<std::mutex> lock(q.lock);
    q.byThread[owner].push_back(object);
}

void releaseTextureOnItsThread(Texture* texture) {
    if (texture) releaseOnThread(texture, texture->ownerThread());
}

void releaseMaterialOnItsThread(Material* material) {
    if (material) releaseOnThread(material, material->ownerThread());
}

size_t drainTextureReleases() {
    std::vector<Referenced*> mine;
    {
        ReleaseQueues& q = queues();
        std::lock_guard<std::mutex> lock(q.lock);
        auto found = q.byThread.find(std::this_thread::get_id());
        if (found == q.byThread.end()) return 0;
        mine.swap(found->second);
        q.byThread.erase(found);
    }
    for (Referenced* object : mine) object->Unref();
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
