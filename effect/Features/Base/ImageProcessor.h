#pragma once
// Image-sequence player over image files decoded by the image texture cache.
//
// Time maps to a position (in frames) inside a play range that may wrap past
// the last frame or run backwards; the player loops a whole number of times
// plus a fraction of the range.  A small window of coming frames is queued
// for background decoding; a decoded frame within the error margin of the
// wanted one is shown rather than waiting, and tasks that leave the window
// are cancelled.  Frame thread only; decoding runs on the cache's thread.

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect/Features/Base/ImageBaseProcessor.h"

namespace VQE {

class ImageLoadingTask;
class ImageManager;

class ImageProcessor : public ImageBaseProcessor {
public:
    // Message posted at the end of play: (5, 0, folder of the first frame).
    static constexpr int MSG_SEQUENCE_END = 18;

    ImageProcessor();
    ~ImageProcessor() override;

    // Once only; the image manager may be null (no frames are then given).
    void initialize(const std::vector<std::string>& paths, float fps, ImageManager* imageManager);

    void stepBy(double seconds) override { stepTo(m_lastTime + seconds); }
    void stepTo(double t) override;
    void gotoFrame(int32_t index) override;
    void gotoTimeStamp(double t) override;
    VRC::Texture* getFrame(bool flag) override;
    void setPlay(float times) override;
    void setReset() override;
    bool isInfiniteLoop() const override { return m_loopCount <= 0 && m_lastLoopFraction <= 0; }
    void setFps(float fps) override;
    void setDuration(double seconds) override;
    void updateImagePaths(const std::vector<std::string>& paths) override;

    void playFromTo(int32_t from, int32_t to, float times, bool reverse);
    void setPreloadErrMargin(float margin);
    void setPreloadCount(int32_t count) { m_preloadCount = count; }
    void setPremultiplied(bool premultiplied) { m_premultiplied = premultiplied; }

    virtual void doPreloadFrame(double offset, double step);
    virtual void doAnimEnd();
    virtual void animEventCallback(VQS::VQE_ANIMATION_EVENT_CODE code) { emitAnimEvent(code); }

    // Frame arithmetic, exposed for the filters' debugging and for tests.
    int32_t getRealIndex(double position) const;
    double getPreloadIndexError(int32_t index, double position) const;

    double getPosition() const { return m_position; }
    int32_t getLoopsDone() const { return m_loopsDone; }
    double getLastLoopFraction() const { return m_lastLoopFraction; }
    int32_t getRangeStart() const { return m_rangeStart; }
    int32_t getRangeEnd() const { return m_rangeEnd; }
    int32_t getRangeLength() const { return m_rangeLength; }
    int32_t getDirection() const { return m_direction; }
    int32_t getChosenFrameIndex() const { return m_chosenFrame.first; }
    float getPreloadErrMargin() const { return m_preloadErrMargin; }
    std::vector<int32_t> getPreloadIndices() const;
    std::shared_ptr<ImageLoadingTask> getPreloadTask(int32_t index) const {
        auto it = m_preloadTasks.find(index);
        return it == m_preloadTasks.end() ? nullptr : it->second;
    }
    const std::vector<std::string>& getImagePaths() const { return m_imagePaths; }

protected:
    // End of play without the time stamp, the message or the event: the
    // position and loop count of the last frame; playing stops; hidden when
    // asked to hide at the end.
    void stopAtEnd();
    void decidePreloadFrameToUse();
    void dropAllTasks();
    double rate() const { return m_fps > 0 ? m_fps : 30.0; }

    std::vector<std::string> m_imagePaths;
    int32_t m_preloadCount = 1;
    float m_preloadMarginAt30 = 1.5f;
    float m_preloadErrMargin = 1.5f;
    std::map<int32_t, std::shared_ptr<ImageLoadingTask>> m_preloadTasks;
    std::pair<int32_t, std::shared_ptr<ImageLoadingTask>> m_chosenFrame{-1, nullptr};
    std::deque<double> m_stepHistory;
    int32_t m_frameCount = 0;
    ImageManager* m_imageManager = nullptr;
    double m_position = 0.0;
    int32_t m_loopsDone = 0;
    double m_lastLoopFraction = 0.0;
    int32_t m_rangeStart = 0;
    int32_t m_rangeEnd = 0;
    int32_t m_rangeLength = 0;
    int32_t m_direction = 1;
    bool m_premultiplied = true;
};

}  // namespace VQE
