#include "effect/base/ImageManager.h"

#include "foundation/log/VQELog.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

namespace {
int64_t bytesOf(const VRC::Image* image) { return image ? image->getDataSize() : 0; }

int64_t bytesOf(const std::vector<VRC::SharePtr<VRC::Image>>& images) {
    int64_t total = 0;
    for (const auto& image : images) total += bytesOf(image.get());
    return total;
}
}  // namespace

ImageManager::ImageManager(ImageDecoder decoder)
    : m_decoder(decoder ? std::move(decoder) : ImageDecoder(&ImageLoadingTask::decodeFile)) {
    auto thread = std::make_unique<SimpleThread<ImageManager>>(this, &ImageManager::asyncLoad);
    if (thread->start(kThreadStackSize)) {
        m_thread = std::move(thread);
    } else {
        VQE_LOGF("imagemanager create loading thread failure");
    }
}

ImageManager::~ImageManager() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        // Holders of queued tasks learn that nothing will decode them.
        for (auto& task : m_queue) task->cancel();
        m_condition.notify_all();
        m_idle.notify_all();
    }
    if (m_thread) {
        m_thread->join();
        m_thread.reset();
    }
    m_textures2D.clear();
    m_texturesCube.clear();
    m_queue.clear();
    m_finished.clear();
    m_current.reset();
}

void ImageManager::setMemoryLimit(int megabytes) {
    m_memoryLimit = megabytes > 0 ? static_cast<int64_t>(megabytes) << 20 : 0;
    VQE_LOGA("set imagemanager memory limit %d", megabytes);
}

void ImageManager::asyncLoad() {
    for (;;) {
        std::shared_ptr<ImageLoadingTask> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_condition.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            if (m_stop) {
                m_idle.notify_all();
                return;
            }
            while (!m_queue.empty()) {
                std::shared_ptr<ImageLoadingTask> next = std::move(m_queue.front());
                m_queue.pop_front();
                if (next->getStatus() == ImageLoadingTask::STATUS_QUEUED && !next->isCancelled()) {
                    task = std::move(next);
                    break;
                }
            }
            if (!task) {
                m_idle.notify_all();
                continue;
            }
            // One decode serves every queued request for the same files.
            for (auto& other : m_queue)
                if (other->getPaths() == task->getPaths()) other->cancel();
            task->setStatus(ImageLoadingTask::STATUS_DECODING);
            m_current = task;
        }
        task->run();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (task->getStatus() == ImageLoadingTask::STATUS_DECODED) m_finished.push_back(task);
        m_current.reset();
        m_idle.notify_all();
    }
}

void ImageManager::waitForIdle() {
    if (!m_thread) return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [&] { return m_stop || (m_queue.empty() && !m_current); });
}

void ImageManager::enqueue(const std::shared_ptr<ImageLoadingTask>& task) {
    if (!m_thread) {
        // Nobody would ever decode it.
        task->cancel();
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    while (m_queue.size() > kMaxQueued) {
        m_queue.front()->cancel();
        m_queue.pop_front();
    }
    m_queue.push_back(task);
    m_condition.notify_one();
}

size_t ImageManager::getQueuedCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

const ImageManager::WrappedTexture* ImageManager::getEntry2D(const std::string& path) const {
    auto it = m_textures2D.find(path);
    return it == m_textures2D.end() ? nullptr : it->second.get();
}

VRC::Texture* ImageManager::create2D(const std::string& path, VRC::Image* image, bool mipmap) {
    if (!m_textureManager || !image) return nullptr;
    return m_textureManager->createTexture(path, VRC::TT_2D, static_cast<unsigned>(image->getWidth()),
                                           static_cast<unsigned>(image->getHeight()), 0,
                                           image->getPixelFormat(), image->getData(), mipmap, true);
}

VRC::Texture* ImageManager::createCube(const std::vector<VRC::SharePtr<VRC::Image>>& images) {
    if (!m_textureManager) return nullptr;
    return m_textureManager->createTextureCubeByImages(images);
}

void ImageManager::addEntry(Table& table, const std::string& key, VRC::Texture* texture, int64_t size) {
    auto entry = std::make_unique<WrappedTexture>();
    entry->texture = texture;
    entry->size = size;
    entry->used = 1;
    table[key] = std::move(entry);
    m_memoryUsed += size;
}

void ImageManager::convertImageToTexture() {
    std::vector<std::shared_ptr<ImageLoadingTask>> finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        finished.swap(m_finished);
    }
    for (auto& task : finished) {
        if (task->getStatus() != ImageLoadingTask::STATUS_DECODED) continue;
        const std::string& first = task->getPaths().front();
        std::vector<VRC::SharePtr<VRC::Image>> images = task->get();
        if (images.size() == 6) {
            if (m_texturesCube.count(first)) continue;
            VRC::Texture* texture = createCube(images);
            if (!texture) {
                VQE_LOGE("ImageManager::convertImageToTexture create texture cube failed %s", first.c_str());
                continue;
            }
            task->setTexture(texture);
            addEntry(m_texturesCube, first, texture, bytesOf(images));
            task->takeImages();
        } else if (images.size() == 1) {
            if (m_textures2D.count(first)) continue;
            VRC::Texture* texture = create2D(first, images[0].get(), task->getMipmap());
            if (!texture) {
                VQE_LOGE("ImageManager::convertImageToTexture create texture 2d failed %s", first.c_str());
                continue;
            }
            task->setTexture(texture);
            addEntry(m_textures2D, first, texture, bytesOf(images[0].get()));
            task->takeImages();
        }
    }
}

std::vector<VRC::SharePtr<VRC::Image>> ImageManager::syncLoadImage(const std::vector<std::string>& paths) {
    std::shared_ptr<ImageLoadingTask> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_current && m_current->getPaths() == paths) held = m_current;
        for (auto& task : m_queue)
            if (task->getPaths() == paths) task->cancel();
    }
    if (!held) return {};
    if (m_syncWaitHook && held->getStatus() == ImageLoadingTask::STATUS_DECODING) m_syncWaitHook();
    return held->get();
}

VRC::Texture* ImageManager::getTexture2D(const std::string& path, bool mipmap, bool premultiply) {
    convertImageToTexture();
    auto it = m_textures2D.find(path);
    if (it != m_textures2D.end()) {
        it->second->used = 1;
        return it->second->texture.get();
    }
    if (!m_textureManager) return nullptr;  // nothing could be uploaded: do not decode
    std::vector<VRC::SharePtr<VRC::Image>> images = syncLoadImage({path});
    VRC::SharePtr<VRC::Image> image = images.size() == 1 ? images[0] : m_decoder(path, premultiply);
    if (!image) return nullptr;
    VRC::Texture* texture = create2D(path, image.get(), mipmap);
    if (!texture) return nullptr;
    addEntry(m_textures2D, path, texture, bytesOf(image.get()));
    return texture;
}

VRC::Texture* ImageManager::getTextureCube(const std::vector<std::string>& paths, bool premultiply) {
    if (paths.size() != 6) return nullptr;
    convertImageToTexture();
    auto it = m_texturesCube.find(paths.front());
    if (it != m_texturesCube.end()) {
        it->second->used = 1;
        return it->second->texture.get();
    }
    if (!m_textureManager) return nullptr;
    std::vector<VRC::SharePtr<VRC::Image>> images = syncLoadImage(paths);
    if (images.size() != 6) {
        images.clear();
        for (const std::string& path : paths) {
            VRC::SharePtr<VRC::Image> image = m_decoder(path, premultiply);
            if (!image) return nullptr;
            images.push_back(image);
        }
    }
    VRC::Texture* texture = createCube(images);
    if (!texture) return nullptr;
    addEntry(m_texturesCube, paths.front(), texture, bytesOf(images));
    return texture;
}

std::shared_ptr<ImageLoadingTask> ImageManager::add2DTask(const std::string& path, bool premultiply) {
    convertImageToTexture();
    auto task = std::make_shared<ImageLoadingTask>(std::vector<std::string>{path}, premultiply, m_decoder);
    auto it = m_textures2D.find(path);
    if (it != m_textures2D.end()) {
        task->setTexture(it->second->texture.get());
        task->setStatus(ImageLoadingTask::STATUS_DECODED);
        return task;
    }
    enqueue(task);
    return task;
}

void ImageManager::addCubeTask(const std::vector<std::string>& paths, bool premultiply) {
    convertImageToTexture();
    if (paths.size() != 6 || m_texturesCube.count(paths.front())) return;
    enqueue(std::make_shared<ImageLoadingTask>(paths, premultiply, m_decoder));
}

void ImageManager::sweep(Table& table, bool limitReached) {
    for (auto it = table.begin(); it != table.end();) {
        WrappedTexture& entry = *it->second;
        const bool heldElsewhere = entry.texture && entry.texture->getRefCount() > 1;
        if (!limitReached || entry.used != 0 || heldElsewhere) {
            entry.used = 0;
            ++it;
            continue;
        }
        m_memoryUsed -= entry.size;
        it = table.erase(it);
    }
}

void ImageManager::doFrameEndCleanUp() {
    // Decided once: reaching the limit evicts every unused entry of this
    // frame, also after the count has fallen below the limit during the walk.
    const bool limitReached = m_memoryUsed >= m_memoryLimit;
    sweep(m_textures2D, limitReached);
    sweep(m_texturesCube, limitReached);
}

void ImageManager::forceCleanUp() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& task : m_queue) task->cancel();
        m_queue.clear();
        m_finished.clear();
        m_idle.notify_all();
    }
    for (Table* table : {&m_textures2D, &m_texturesCube}) {
        for (auto it = table->begin(); it != table->end();) {
            WrappedTexture& entry = *it->second;
            if (!entry.texture || entry.texture->getRefCount() <= 1) {
                m_memoryUsed -= entry.size;
                it = table->erase(it);
            } else {
                ++it;
            }
        }
    }
}

}  // namespace VQE
