#include "effect/Features/Base/OQTImageProcessor.h"

#include <cmath>

#include "foundation/log/VQELog.h"

namespace VQE {

namespace {
// A step of 0.999999 frames is one frame: times that are whole multiples of
// the frame period do not always multiply back to whole numbers.
constexpr double kStepEpsilon = 1e-6;
}  // namespace

OQTImageProcessor::OQTImageProcessor(OQTImageLoader::Decoder decoder)
    : m_loader(std::make_unique<OQTImageLoader>(std::move(decoder))) {}

OQTImageProcessor::~OQTImageProcessor() {
    for (const std::string& path : m_queued) m_loader->remove(path);
    m_loader.reset();
}

void OQTImageProcessor::init(const std::vector<std::string>& paths) { init(paths, paths.size()); }

void OQTImageProcessor::init(const std::vector<std::string>& paths, uint64_t totalCount) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_initialized) return;
    m_paths = paths;
    m_pathCount = paths.size();
    if (m_pathCount < m_preloadWindow) m_preloadWindow = m_pathCount;
    m_totalCount = totalCount;
    m_position = 0;
    m_queued.clear();
    m_initialized = true;
    preloadCacheImage();
}

void OQTImageProcessor::setRefreshInterval(int32_t n) {
    if (n < 1) n = 1;
    m_refreshInterval = n;
    m_refreshCounter = n;
}

VRC::Texture* OQTImageProcessor::getFrame(VRC::RenderEngine* engine, float fps, double time) {
    if (!m_initialized) return nullptr;
    if (m_refreshCounter < m_refreshInterval) {
        ++m_refreshCounter;
        return m_lastFrame;
    }
    m_refreshCounter = 1;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pathCount == 0) return m_lastFrame;
    if (fps > 0 && time == 0.0) {
        m_position = 0;
        m_lastSwitchTime = 0.0;
    }
    const std::string& path = m_paths[m_position % m_pathCount];
    if (m_loader->isLoaded(path)) {
        m_lastFrame = m_loader->getFrameWithPath(path, engine);
        m_lastFramePath = path;
        m_currentIndex = m_position % m_pathCount;
        if (m_lastSwitchTime < 0) m_lastSwitchTime = time;
        if (fps > 0) {
            const double steps = (time - m_lastSwitchTime) * fps;
            if (steps >= 1.0 - kStepEpsilon) {
                m_position += static_cast<uint64_t>(std::floor(steps + kStepEpsilon));
                m_lastSwitchTime = time;
            }
        } else {
            m_position += 1;
        }
        if (m_position >= m_pathCount) {
            m_frameEnd = true;
            ++m_frameEndCount;
            m_lastSwitchTime = time;
        }
        m_position %= m_pathCount;
    } else {
        m_currentIndex = m_position;
    }
    preloadCacheImage();
    return m_lastFrame;
}

void OQTImageProcessor::preloadCacheImage() {
    if (m_pathCount == 0) return;
    std::set<std::string> window;
    for (uint64_t i = 0; i < m_preloadWindow; ++i) window.insert(m_paths[(m_position + i) % m_pathCount]);
    // The frame on screen stays until another one replaces it.
    if (!m_lastFramePath.empty()) window.insert(m_lastFramePath);
    for (auto it = m_queued.begin(); it != m_queued.end();) {
        if (window.count(*it)) {
            ++it;
            continue;
        }
        m_loader->remove(*it);
        it = m_queued.erase(it);
    }
    for (uint64_t i = 0; i < m_preloadWindow; ++i) {
        const std::string& path = m_paths[(m_position + i) % m_pathCount];
        if (m_queued.insert(path).second) m_loader->add(path);
    }
}

}  // namespace VQE
