#pragma once
// Detector wrapper of requirement bit 11: up to five people tracked by the
// skeleton module, and on request each person's static pose and movement
// classified by the action-detection module.  Its modules are its own; it
// shares nothing with the graph's skeleton node.  Action handles, once made,
// live until release; the enabled words follow each requirement.

#include <cstdint>
#include <memory>
#include <string>

#include "effect/algorithm/SkeletonDetect/SkeletonDetect2Task.h"
#include "effect/effect_framework/algorithm/AlgorithmBase.h"

class FileResource;

namespace VQE {

class SkeletonDetect2Algorithm : public AlgorithmBase {
public:
    static constexpr int kCreateFailed = -29;
    static constexpr int kModelFailed = -30;
    static constexpr int64_t kForceDetectKey = 105;

    SkeletonDetect2Algorithm();
    ~SkeletonDetect2Algorithm() override;
    const char* getClassName() const override { return "SkeletonDetect2Algorithm"; }

    // Registers the creator for requirement bit 11; returns 1.
    static int registerAlgorithm();

    int init(ResourceFinder* finder) override;
    int enableAlgorithm(VqeRequirement requirement) override;
    void release() override;
    void setAlgorithmRuntimeParam(int64_t key, float value) override;
    using AlgorithmBase::setAlgorithmRuntimeParam;
    const std::string getHandleKey() override { return "skeletondetect"; }
    int getAdditionalResources(const char* const*& list) override;
    AlgorithmTask* generateTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY) override;
    std::shared_ptr<VRC::Task> generateSynTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                               VRC::CBundle& bundle, double timestamp, float scaleX,
                                               float scaleY) override;
    void disableActionDetect() {
        m_staticEnabled = 0;
        m_sequenceEnabled = 0;
    }

    void* detector() const { return m_handle; }
    void* staticActionDetector() const { return m_staticHandle; }
    void* sequenceActionDetector() const { return m_sequenceHandle; }
    uint64_t staticEnabled() const { return m_staticEnabled; }
    uint64_t sequenceEnabled() const { return m_sequenceEnabled; }
    bool forceDetect() const { return m_forceDetect; }

private:
    void fill(SkeletonDetect2Task& task, VRC::CBundle& bundle, float scaleX, float scaleY);
    // Makes and loads one action classifier; false switches classification off.
    void enableAction(void*& handle, const std::shared_ptr<FileResource>& resource, const char* name, int64_t kind);

    void* m_handle = nullptr;
    bool m_forceDetect = false;
    uint64_t m_staticEnabled = 0;
    uint64_t m_sequenceEnabled = 0;
    void* m_staticHandle = nullptr;
    void* m_sequenceHandle = nullptr;
    std::shared_ptr<FileResource> m_staticModel;
    std::shared_ptr<FileResource> m_sequenceModel;
    std::shared_ptr<SkeletonDetect2Task> m_synTask;
};

}  // namespace VQE
