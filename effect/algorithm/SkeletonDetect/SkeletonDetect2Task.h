#pragma once
// One run of the skeleton module on a frame: up to five people into the
// public skeleton record, posted, and one action event per person, with the
// static and sequence action classifiers when they are enabled.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmTask.h"
#include "vision/api/ActionApi.h"

struct SkeletonKeyPoint;

namespace VQE {

class SkeletonDetect2Task : public AlgorithmTask {
public:
    static constexpr int32_t kImageIterations = 3;

    SkeletonDetect2Task() = default;
    SkeletonDetect2Task(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, double timestamp)
        : AlgorithmTask(data, width, height, rotation, timestamp) {}

    int getId() override { return 1; }
    void doExecute() override;
    void setImageData(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, double timestamp) {
        storeImage(data, width, height, rotation, timestamp);
    }
    void setDetector(void* handle) { m_handle = handle; }
    void setActionDetectEnable(uint64_t staticEnabled, uint64_t sequenceEnabled) {
        m_staticEnabled = staticEnabled;
        m_sequenceEnabled = sequenceEnabled;
    }
    void setActionDetector(void* staticHandle, void* sequenceHandle) {
        m_staticHandle = staticHandle;
        m_sequenceHandle = sequenceHandle;
    }
    void setForceDetect(bool force) { m_forceDetect = force; }
    void setImageMode(bool imageMode) override { m_imageMode = imageMode; }
    void setMaxBodyCount(int count);
    void executeActionDetect(const SkeletonKeyPoint* points, int count, int rotation, int index, int id);

    bool hadBody() const { return m_hadBody; }
    int32_t maxBodyCount() const { return m_maxBodyCount; }

private:
    void* m_handle = nullptr;
    uint64_t m_staticEnabled = 0;
    uint64_t m_sequenceEnabled = 0;
    void* m_staticHandle = nullptr;
    void* m_sequenceHandle = nullptr;
    vision::ActionDetectInput m_actionInput{};
    int64_t m_staticResult = 0;
    int64_t m_sequenceResult = 0;
    bool m_forceDetect = false;
    bool m_hadBody = false;
    int32_t m_maxBodyCount = 1;
    bool m_maxBodyCountChanged = true;
    bool m_imageMode = false;
};

}  // namespace VQE
