#include "effect/Features/Base/3DBase/base/res/SkyboxImageProcessor.h"

#include <algorithm>

#include "effect/base/ImageManager.h"

namespace VQE {

void SkyboxImageProcessor::initialize(const std::vector<std::vector<std::string>>& faces, float fps,
                                      ImageManager* imageManager) {
    if (m_initialized) return;
    m_frameCount = faces.empty() ? 0 : static_cast<int32_t>(faces.back().size());
    m_rangeLength = m_frameCount;
    m_rangeStart = 0;
    m_rangeEnd = m_frameCount - 1;
    m_faces = faces;
    m_imageManager = imageManager;
    m_fps = fps;
    doPreloadFrame(0, m_direction);
    m_initialized = true;
}

std::vector<std::string> SkyboxImageProcessor::facePaths(int32_t index) const {
    std::vector<std::string> paths;
    if (m_faces.size() != kFaceCount || index < 0) return paths;
    for (const auto& face : m_faces) {
        if (static_cast<size_t>(index) >= face.size()) return {};
        paths.push_back(face[static_cast<size_t>(index)]);
    }
    return paths;
}

VRC::Texture* SkyboxImageProcessor::getFrame(bool) {
    m_frameFetched = true;
    if (m_faces.empty() || !m_appear) return nullptr;
    const std::vector<std::string> paths = facePaths(getRealIndex(m_position));
    if (paths.size() != kFaceCount || !m_imageManager) return nullptr;
    return m_imageManager->getTextureCube(paths, m_premultiplied);
}

void SkyboxImageProcessor::doPreloadFrame(double offset, double step) {
    if (!m_imageManager || m_faces.empty()) return;
    const int32_t n = std::max(0, std::min(static_cast<int32_t>(m_faces.front().size()), m_preloadCount));
    for (int32_t i = 0; i < n; ++i) {
        const std::vector<std::string> paths = facePaths(getRealIndex(i * step + m_position + offset));
        if (paths.size() == kFaceCount) m_imageManager->addCubeTask(paths, m_premultiplied);
    }
}

void SkyboxImageProcessor::doAnimEnd() {
    // Unlike the image player, the clock is not moved back and no message is posted.
    stopAtEnd();
    animEventCallback(VQS::VQE_ANIMATION_END);
}

}  // namespace VQE
