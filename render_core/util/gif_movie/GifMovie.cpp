#include "render_core/util/gif_movie/GifMovie.h"

#include <new>

#include "foundation/log/VQELog.h"
#include "render_core/util/gif_movie/GifLibHandler.h"
#include "render_core/util/gif_movie/GifLibHandlerManager.h"

namespace VRC {

GifMovie::GifMovie(const char* path, int startTime) : m_path(path ? path : "") {
    auto& manager = GifLibHandlerManager::getInstance();
    std::shared_ptr<GifLibHandler> handler = manager.getOrCreateGifLibHandler(m_path);
    if (handler && handler->hasGif()) {
        m_handler = std::move(handler);
        initInfoData(&m_info);
        setTime(static_cast<unsigned int>(startTime));
        return;
    }
    m_error = handler ? handler->getError() : GifLibHandler::kErrorOpen;
    if (m_error == GifLibHandler::kErrorDecode) {
        VQE_LOGI("%s: Read gif file error, check the gif file.", CALV_FILE_NAME);
    } else {
        VQE_LOGE("%s: Read gif file error, check the gif file.", CALV_FILE_NAME);
    }
    handler.reset();
    manager.removeIfUnused(m_path);
}

GifMovie::~GifMovie() {
    if (m_handler) {
        m_handler.reset();
        GifLibHandlerManager::getInstance().removeIfUnused(m_path);
    }
}

long GifMovie::sharedDataUseCount() const {
    if (!m_handler) return 0;
    // Movies of one path share the manager's cached handler, which holds one more reference.
    const bool cached = GifLibHandlerManager::getInstance().isCached(m_path);
    return m_handler.use_count() - (cached ? 1 : 0);
}

bool GifMovie::initInfoData(MovieInfo* info) {
    if (!info || !m_handler) return false;
    info->duration = m_handler->getGifAnimLimitDuration();
    info->width = m_handler->getGifImageWidth();
    info->height = m_handler->getGifImageHeight();
    info->frameCount = m_handler->getGifImageCounts();
    return true;
}

bool GifMovie::updateTimeData(unsigned int time) {
    if (!m_handler) return false;
    const int count = m_handler->getGifImageCounts();
    if (count <= 0) return false;
    int selected = count - 1;
    unsigned long long end = 0;
    for (int i = 0; i < count; ++i) {
        end += static_cast<unsigned long long>(m_handler->getGifImageLimitDuration(i));
        if (end >= time) {
            selected = i;
            break;
        }
    }
    if (selected == m_targetFrame) {
        m_sameAsPrevious = true;
        return true;
    }
    m_dirty = true;
    m_sameAsPrevious = false;
    m_targetFrame = selected;
    m_currentFrame.setDelay(m_handler->getGifImageLimitDuration(selected));
    m_currentFrame.setIndex(static_cast<uint16_t>(selected));
    return true;
}

ImageFrame* GifMovie::getCurrImageFrame() {
    if (!m_handler || !m_handler->hasGif()) {
        VQE_LOGE("%s: Read gif file error, check the gif file.", CALV_FILE_NAME);
        return nullptr;
    }
    if (m_targetFrame == kNoFrame) return nullptr;
    if (m_dirty) {
        if (!updateImageFrameData(&m_currentFrame)) return nullptr;
        m_dirty = false;
    }
    return &m_currentFrame;
}

bool GifMovie::updateImageFrameData(ImageFrame* frame) {
    if (!m_handler) {
        VQE_LOGE("%s: Invalid gif Data.", CALV_FILE_NAME);
        return false;
    }
    if (!frame) {
        VQE_LOGE("%s: Invalid params.", CALV_FILE_NAME);
        return false;
    }
    const int width = m_handler->getGifImageWidth(), height = m_handler->getGifImageHeight();
    int start = 0;
    if (m_lastComposed == kNoFrame || !m_previous || !frame->getBitmap() || !frame->getBitmap()->isValid()) {
        auto previous = std::make_unique<Bitmap>(width, height);
        auto* canvas = new (std::nothrow) Bitmap(width, height);
        if (!previous->isValid() || !canvas || !canvas->isValid()) {
            VQE_LOGE("%s: out of memory for a %dx%d canvas.", CALV_FILE_NAME, width, height);
            delete canvas;
            return false;
        }
        m_previous = std::move(previous);
        frame->setBitmap(canvas);
        m_lastComposed = kNoFrame;
    } else {
        const int next = m_lastComposed + 1 >= m_handler->getGifImageCounts() ? 0 : m_lastComposed + 1;
        start = m_targetFrame >= next ? next : 0;
    }
    Bitmap& canvas = *frame->getBitmap();
    for (int i = start; i <= m_targetFrame; ++i) {
        m_handler->composeFrame(i, m_targetFrame, canvas, *m_previous, m_fill);
    }
    m_lastComposed = m_targetFrame;
    return true;
}

}  // namespace VRC
