#include "effect/Features/Base/2DBase/StickerUtil/Process/Sticker2DLoadImage.h"

#include "foundation/log/VQELog.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/util/image/Image.h"

namespace VQE {

Sticker2DLoadImage::Sticker2DLoadImage()
    : m_queue(std::make_unique<ImageLoadPool::Queue>([this] { loadNext(); })) {
    m_images.max_load_factor(1.0f);
}

Sticker2DLoadImage::~Sticker2DLoadImage() {
    // A decode in progress finishes first: its entry is freed below.
    m_queue->close();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.clear();
    m_images.clear();
}

void Sticker2DLoadImage::add(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(path);
    }
    // One run of loadNext() per queued path, in the order they were asked for.
    if (!m_queue->post()) m_workerStarted = false;
}

void Sticker2DLoadImage::remove(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_images.erase(path);
}

bool Sticker2DLoadImage::isLoaded(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_images.count(path) != 0;
}

VRC::SharePtr<VRC::Texture> Sticker2DLoadImage::getFrameWithPath(const std::string& path,
                                                                  VRC::RenderEngine* engine) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_engine = engine;
    auto it = m_images.find(path);
    if (it == m_images.end()) return VRC::SharePtr<VRC::Texture>();
    return transImage(it->second);
}

size_t Sticker2DLoadImage::pendingCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending.size();
}

size_t Sticker2DLoadImage::imageCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_images.size();
}

VRC::SharePtr<VRC::Texture> Sticker2DLoadImage::transImage(ImageBuffer_t& entry) {
    if (entry.pixels && m_engine && m_engine->getTextureManager()) {
        entry.texture = VRC::SharePtr<VRC::Texture>(m_engine->getTextureManager()->createTexture(
            "", VRC::TT_2D, static_cast<unsigned>(entry.width), static_cast<unsigned>(entry.height), 0,
            static_cast<VRC::PixelFormat>(entry.format), entry.pixels->getData(), false));
        entry.pixels.reset();
    }
    return entry.texture;
}

void Sticker2DLoadImage::loadImage(const std::string& path) {
    ImageBuffer_t entry;
    std::unique_ptr<VRC::Image> image =
        m_root.empty() ? VRC::Image::loadFile(path, 1) : VRC::Image::loadPackageFile(m_root, path, 1);
    if (image && image->isValid() && image->getWidth() > 0 && image->getHeight() > 0) {
        entry.width = image->getWidth();
        entry.height = image->getHeight();
        entry.format = static_cast<int32_t>(image->getPixelFormat());
        entry.pixels = std::move(image);
    } else {
        VQE_LOGI("SeqFrame: %s cannot be decoded", path.c_str());
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_images.emplace(path, std::move(entry));  // an entry already there stays
}

void Sticker2DLoadImage::loadNext() {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pending.empty()) return;
        path = std::move(m_pending.front());
        m_pending.pop_front();
    }
    loadImage(path);
}

}  // namespace VQE
