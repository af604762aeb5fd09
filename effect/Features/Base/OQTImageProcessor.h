#pragma once
// A simple looping image-sequence player with its own loading thread.
//
// Frames are image files decoded in the background by an OQTImageLoader;
// getFrame() advances through them by the given frame rate (or one frame per
// refresh when the rate is 0 or less), keeps showing the last frame while the
// next one is still decoding, and keeps only a window of coming frames (plus
// the one on screen) decoded, so memory does not grow with the length of the
// sequence.  Frames that fall out of the window are given back to the loader
// and decoded again when the loop comes round.
//
// GL thread only (getFrame uploads textures); the loader decodes on its own thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "effect/Features/Base/OQTImageLoader.h"

namespace VRC {
class RenderEngine;
class Texture;
}  // namespace VRC

namespace VQE {

class OQTImageProcessor {
public:
    static constexpr uint64_t kDefaultPreloadWindow = 10;

    explicit OQTImageProcessor(OQTImageLoader::Decoder decoder = nullptr);
    ~OQTImageProcessor();
    OQTImageProcessor(const OQTImageProcessor&) = delete;
    OQTImageProcessor& operator=(const OQTImageProcessor&) = delete;

    // Once only; queues the first window of frames.
    void init(const std::vector<std::string>& paths);
    void init(const std::vector<std::string>& paths, uint64_t totalCount);
    // Frames kept decoded ahead (at least 1); takes effect at init.
    void setPreloadWindow(uint64_t window) { m_preloadWindow = window < 1 ? 1 : window; }
    // The frame is refreshed on every n-th getFrame call (n < 1 counts as 1);
    // the next call refreshes.
    void setRefreshInterval(int32_t n);

    // The texture to draw now; null before init and until the first frame
    // is decoded.  A time of exactly 0 with fps > 0 restarts the loop.
    VRC::Texture* getFrame(VRC::RenderEngine* engine, float fps, double time);

    uint64_t getCurFrameIndex() const { return m_currentIndex; }
    // The position within the loop, 0 without paths.
    uint64_t getNextFrameSeq() const { return m_pathCount ? m_position % m_pathCount : 0; }
    // Set once the position has run past the last frame.
    bool isFrameEnd() const { return m_frameEnd; }
    // How often the position has run past the last frame.
    uint64_t getFrameEndCount() const { return m_frameEndCount; }
    uint64_t getPreloadWindow() const { return m_preloadWindow; }
    uint64_t getTotalCount() const { return m_totalCount; }
    OQTImageLoader& getLoader() { return *m_loader; }

private:
    // Hands the window of coming frames (and the one shown) to the loader
    // and gives back every other frame it holds for us.
    void preloadCacheImage();

    bool m_initialized = false;
    bool m_frameEnd = false;
    uint64_t m_frameEndCount = 0;
    int32_t m_refreshInterval = 1;
    int32_t m_refreshCounter = 1;
    double m_lastSwitchTime = -1.0;
    uint64_t m_totalCount = 0;
    uint64_t m_position = 0;
    uint64_t m_currentIndex = 0;
    uint64_t m_pathCount = 0;
    uint64_t m_preloadWindow = kDefaultPreloadWindow;
    VRC::Texture* m_lastFrame = nullptr;
    std::string m_lastFramePath;
    std::unique_ptr<OQTImageLoader> m_loader;
    std::vector<std::string> m_paths;
    // Paths handed to the loader and not given back since.
    std::set<std::string> m_queued;
    std::mutex m_mutex;
};

}  // namespace VQE
