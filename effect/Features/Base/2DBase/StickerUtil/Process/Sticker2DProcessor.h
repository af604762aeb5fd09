#pragma once
// Plays one sticker part's image sequence: builds the frame paths, decides
// which frame each draw call shows, keeps a bounded number of frames decoded
// ahead through its own preloader, drops shown frames when the sequence
// streams, and posts the played-through message (18) once per pass when told
// to.
//
// Every image stays on screen for two advancing draw calls: the second call
// after an advance shows the same frame again.  A frame not decoded in time
// holds the previous image (nothing when streaming); the sequence never
// skips it.  The drawing filters read and update the part's play state
// through getStickerObject().  Frame thread only; the preloader's worker is
// the only other thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DRecords.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class RenderEngine;
class Texture;
}  // namespace VRC

namespace VQE {

class Sticker2DLoadImage;

class Sticker2DProcessor {
public:
    // Render-core message posted when the sequence has played through.
    static constexpr int MSG_PLAYED_THROUGH = 18;

    Sticker2DProcessor();
    ~Sticker2DProcessor();
    Sticker2DProcessor(const Sticker2DProcessor&) = delete;
    Sticker2DProcessor& operator=(const Sticker2DProcessor&) = delete;

    // Once; an invalid part leaves the processor uninitialised (never drawn).
    void init(const vqe_2dsticker_object_st& part);
    // The streaming step: requests at most one more frame ahead.
    void refresh();
    VRC::Texture* getFrame(VRC::RenderEngine* engine) { return getFrame(engine, true); }
    // advance false: the frame on screen, nothing changes (a further face of
    // the same part in the same draw).
    VRC::Texture* getFrame(VRC::RenderEngine* engine, bool advance);
    int32_t getCurFrameIndex() const { return m_curFrameIndex; }
    // Rewinds the sequence to its first frame.
    void restart();
    void reset();
    void shouldSendNotification() { m_notify = true; }
    vqe_2dsticker_object_st& getStickerObject() { return m_stickerObject; }

    bool isInitialized() const { return m_initialized; }
    bool isAdvanced() const { return m_advanced; }
    int32_t getNextFrame() const { return m_nextFrame; }
    const std::vector<std::string>& getFramePaths() const { return m_framePaths; }
    // Frames requested from the preloader and not yet dropped.
    int32_t requestedCount();
    bool isRequested(int32_t index);
    Sticker2DLoadImage* getLoader() const { return m_loader.get(); }

private:
    void buildFrameInfo();
    int32_t frameIndexOf(int32_t running) const;

    bool m_initialized = false;
    bool m_advanced = false;
    std::string m_name;
    std::string m_resourceDir;
    int32_t m_preloadCount = 0;
    int32_t m_frameCount = 0;
    int32_t m_nextFrame = 0;
    int32_t m_curFrameIndex = -1;
    int32_t m_preloadCursor = 0;
    // Shared with the preloader: its entry may go while the frame is shown.
    VRC::SharePtr<VRC::Texture> m_currentTexture;
    std::unique_ptr<Sticker2DLoadImage> m_loader;
    vqe_2dsticker_object_st m_stickerObject;
    std::vector<std::string> m_framePaths;
    std::vector<uint8_t> m_requested;  // empty: not allocated
    bool m_notify = false;
    std::mutex m_mutex;
};

}  // namespace VQE
