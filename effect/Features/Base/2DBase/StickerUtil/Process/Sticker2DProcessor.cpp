#include "effect/Features/Base/2DBase/StickerUtil/Process/Sticker2DProcessor.h"

#include "effect/Features/Base/2DBase/StickerUtil/Process/Sticker2DLoadImage.h"
#include "effect/base/BaseParser.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Texture.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

Sticker2DProcessor::Sticker2DProcessor() : m_loader(new Sticker2DLoadImage()) {}

Sticker2DProcessor::~Sticker2DProcessor() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::string& path : m_framePaths) m_loader->remove(path);
    m_loader.reset();
    m_framePaths.clear();
    m_preloadCursor = m_preloadCount;
    m_nextFrame = 0;
    m_requested.clear();
}

void Sticker2DProcessor::init(const vqe_2dsticker_object_st& part) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_initialized) return;
    if (!part.isValid()) {
        VQE_LOGE("SeqFrame: Error: invalid config %s !!!!!!", part.name.c_str());
        return;
    }
    // A count this large is broken content, not a sequence to allocate for.
    if (part.frameCount > static_cast<int32_t>(BaseParser::kMaxExpandedPaths)) {
        VQE_LOGE("SeqFrame: Error: %s has %d frames, more than %u", part.name.c_str(), part.frameCount,
                 BaseParser::kMaxExpandedPaths);
        return;
    }
    m_stickerObject = part;
    m_name = part.name;
    m_frameCount = part.frameCount;
    m_resourceDir = part.resourceDir;
    if (!m_resourceDir.empty() && m_resourceDir.back() != '/') m_resourceDir += '/';
    m_loader->setPackageRoot(m_resourceDir);
    m_preloadCount = part.preloadFrameCount;
    m_preloadCursor = part.preloadFrameCount;
    m_nextFrame = 0;
    if (m_requested.empty()) m_requested.assign(static_cast<size_t>(m_frameCount), 0);
    buildFrameInfo();
    m_initialized = true;
}

void Sticker2DProcessor::buildFrameInfo() {
    m_framePaths.clear();
    m_framePaths.reserve(static_cast<size_t>(m_frameCount));
    for (int32_t i = 0; i < m_frameCount; ++i) m_framePaths.push_back(m_resourceDir + m_stickerObject.framePath(i));
    for (int32_t i = 0; i < m_preloadCount && i < m_frameCount; ++i) {
        m_loader->add(m_framePaths[static_cast<size_t>(i)]);
        m_requested[static_cast<size_t>(i)] = 1;
    }
}

int32_t Sticker2DProcessor::frameIndexOf(int32_t running) const {
    if (m_frameCount == 0) return running;
    if (m_frameCount == -1) return 0;
    return running % m_frameCount;
}

void Sticker2DProcessor::refresh() {
    if (!m_initialized || m_advanced) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_preloadCount >= m_frameCount) return;
    m_preloadCursor %= m_frameCount;
    const int32_t lookAhead = (m_frameCount + m_preloadCursor - frameIndexOf(m_nextFrame)) % m_frameCount;
    if (lookAhead > m_preloadCount || m_preloadCursor < 0 ||
        m_preloadCursor >= static_cast<int32_t>(m_framePaths.size()) || m_requested.empty())
        return;
    uint8_t& mark = m_requested[static_cast<size_t>(m_preloadCursor)];
    if (!mark) m_loader->add(m_framePaths[static_cast<size_t>(m_preloadCursor)]);
    mark = 1;
    ++m_preloadCursor;
}

VRC::Texture* Sticker2DProcessor::getFrame(VRC::RenderEngine* engine, bool advance) {
    if (!m_initialized) return nullptr;
    if (!advance) return m_currentTexture.get();
    if (m_advanced) {
        m_advanced = false;
        return m_currentTexture.get();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const int32_t index = frameIndexOf(m_nextFrame);
    if (index >= 0 && index < static_cast<int32_t>(m_framePaths.size()) && !m_requested.empty() && m_loader) {
        const std::string& path = m_framePaths[static_cast<size_t>(index)];
        if (m_loader->isLoaded(path)) {
            const bool streaming = m_preloadCount < m_frameCount;
            if (streaming) m_currentTexture = VRC::SharePtr<VRC::Texture>();
            // Shared: removing the entry below (the same one for a single
            // frame) leaves the texture with us.
            VRC::SharePtr<VRC::Texture> texture = m_loader->getFrameWithPath(path, engine);
            if (streaming) {
                // Drop the frame shown before: a frame is marked exactly while
                // its path is queued or decoded.
                const int32_t previous = (m_frameCount + frameIndexOf(m_nextFrame) - 1) % m_frameCount;
                m_loader->remove(m_framePaths[static_cast<size_t>(previous)]);
                m_requested[static_cast<size_t>(previous)] = 0;
            }
            if (m_nextFrame == m_frameCount && m_notify)
                VRC::MessageCenter::postMessage(MSG_PLAYED_THROUGH, 5, 0, m_resourceDir.c_str());
            m_currentTexture = texture;
            m_curFrameIndex = index;
            ++m_nextFrame;
        }
        m_advanced = true;
    }
    return m_currentTexture.get();
}

void Sticker2DProcessor::restart() {
    if (!m_initialized) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nextFrame = 0;
        m_preloadCursor = 0;
        m_advanced = false;
    }
    refresh();
}

void Sticker2DProcessor::reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_preloadCursor = m_preloadCount;
    m_nextFrame = 0;
    m_requested.clear();
}

int32_t Sticker2DProcessor::requestedCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    int32_t n = 0;
    for (uint8_t mark : m_requested) n += mark;
    return n;
}

bool Sticker2DProcessor::isRequested(int32_t index) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return index >= 0 && index < static_cast<int32_t>(m_requested.size()) && m_requested[static_cast<size_t>(index)];
}

}  // namespace VQE
