#pragma once
// One run of the hand module on a frame, filling the public hand record and
// posting a copy of it.  The ring result memory is made by the module handle
// the task runs on and must be freed through that handle while it lives: the
// wrapper frees it before it gives the handle up or moves to another one.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmTask.h"
#include "vision/api/HandApi.h"

namespace VQE {

class AlgorithmSmoother;

class HandDetectTask : public AlgorithmTask {
public:
    HandDetectTask() = default;
    HandDetectTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, double timestamp)
        : AlgorithmTask(data, width, height, rotation, timestamp) {}
    ~HandDetectTask() override;

    int getId() override { return 1; }
    void doExecute() override;

    void setImageData(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, double timestamp) {
        storeImage(data, width, height, rotation, timestamp);
    }
    // The module handle; ring memory made by another handle is freed first.
    void setHandler(void* handle);
    void setSmoother(AlgorithmSmoother* smoother) { m_smoother = smoother; }
    void setDetectMode(int64_t mode) { m_detectMode = mode; }
    void setDelayFrameCount(int32_t count) { m_delayFrameCount = count; }
    int32_t delayFrameCount() const { return m_delayFrameCount; }
    int64_t detectMode() const { return m_detectMode; }
    // The box through the smoother (window of left, top, right, bottom).
    void smoothBoundingBox(AIRect& box);
    // Frees the ring memory through the handle that made it.
    void freeRingMemory();

private:
    void* m_handle = nullptr;
    vision::HSHandResult m_hands{};
    vision::HSHandExtraResult m_extra{};
    vision::HSRingResult* m_ringMemory = nullptr;
    int32_t m_ringWidth = 0;
    int32_t m_ringHeight = 0;
    int32_t m_delayFrameCount = 4;
    int64_t m_detectMode = 0;
    AlgorithmSmoother* m_smoother = nullptr;
};

}  // namespace VQE
