#include "effect/base/ImageLoadingTask.h"

namespace VQE {

VRC::SharePtr<VRC::Image> ImageLoadingTask::decodeFile(const std::string& path, bool premultiply) {
    std::unique_ptr<VRC::Image> image = VRC::Image::loadPackageFile(std::string(), path, premultiply ? 1 : 0);
    if (!image || !image->isValid()) return nullptr;
    return VRC::SharePtr<VRC::Image>(image.release());
}

ImageLoadingTask::ImageLoadingTask(const std::vector<std::string>& paths, bool premultiply, ImageDecoder decoder)
    : m_paths(paths),
      m_premultiply(premultiply),
      m_decoder(decoder ? std::move(decoder) : ImageDecoder(&ImageLoadingTask::decodeFile)),
      m_work([this] { doTask(); }),
      m_done(m_work.get_future().share()) {}

void ImageLoadingTask::run() {
    try {
        m_work();
    } catch (const std::future_error&) {
        // Already run: nothing left to do.
    }
}

void ImageLoadingTask::doTask() {
    if (getStatus() != STATUS_DECODING) return;
    if (m_paths.size() != 1 && m_paths.size() != 6) return;
    std::vector<VRC::SharePtr<VRC::Image>> decoded;
    for (const std::string& path : m_paths) {
        VRC::SharePtr<VRC::Image> image = m_decoder(path, m_premultiply);
        if (!image) {
            setStatus(STATUS_FAILED);
            return;
        }
        decoded.push_back(image);
    }
    {
        std::lock_guard<std::mutex> lock(m_imagesMutex);
        m_images.swap(decoded);
    }
    setStatus(STATUS_DECODED);
}

std::vector<VRC::SharePtr<VRC::Image>> ImageLoadingTask::get() {
    if (getStatus() == STATUS_DECODING) m_done.wait();
    if (getStatus() != STATUS_DECODED) return {};
    std::lock_guard<std::mutex> lock(m_imagesMutex);
    return m_images;
}

std::vector<VRC::SharePtr<VRC::Image>> ImageLoadingTask::takeImages() {
    std::lock_guard<std::mutex> lock(m_imagesMutex);
    std::vector<VRC::SharePtr<VRC::Image>> out;
    out.swap(m_images);
    return out;
}

}  // namespace VQE
