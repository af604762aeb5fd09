#pragma once
// Detector wrapper of requirement bit 10: hands, their gestures, key points,
// segmentation, 3D key points, side and ring pose, with the hand module
// shared with the graph's hand node.  Models are loaded lazily, one mode bit
// at a time, and only ever added while the module lives; the record's model
// flag tells both participants which ones the shared module holds.
//
// The detection interval drops to 2 while the wanted number of hands is found
// and goes back to the configured one when a hand leaves; each change reaches
// the module once.

#include <cstdint>
#include <memory>
#include <string>

#include "algorithm_graph/Algorithm/Common/ZaskSharedHandle.h"
#include "effect/algorithm/HandDetect/HandDetectTask.h"
#include "effect/effect_framework/algorithm/AlgorithmBase.h"
#include "effect/effect_framework/algorithm/AlgorithmSmoother.h"

namespace VQE {

class HandDetectAlgorithmBase : public AlgorithmBase {
public:
    static constexpr int kCreateFailed = -26;
    static constexpr int kBaseMode = 3;

    HandDetectAlgorithmBase();
    ~HandDetectAlgorithmBase() override;
    const char* getClassName() const override { return "HandDetectAlgorithmBase"; }

    // Registers the creator for requirement bit 10; returns 1.
    static int registerAlgorithm();

    int init(ResourceFinder* finder) override;
    int enableAlgorithm(VqeRequirement requirement) override;
    void release() override;
    const std::string getHandleKey() override { return "handdetect"; }
    int getAdditionalResources(const char* const*& list) override;
    AlgorithmTask* generateTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY) override;
    std::shared_ptr<VRC::Task> generateSynTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                               VRC::CBundle& bundle, double timestamp, float scaleX,
                                               float scaleY) override;

    virtual void _obtainHandle();
    virtual void _checkHandle();
    virtual void _retainHandle();

    // Loads the model of mode bit `bit` into the module; 0 or a failure code.
    int setHandMode(int64_t bit);
    // Adjusts the module's detection interval; 0, or -1 when no interval was found.
    int setFrequencyParam(const VRC::CBundle& bundle);

    void* detector() const { return m_handle; }
    int32_t maxHandCount() const { return m_maxHandCount; }
    int64_t detectMode() const { return m_detectMode; }
    int64_t loadedModels() const { return m_loadedModels; }
    bool intervalLowered() const { return m_intervalLowered; }

private:
    void fill(HandDetectTask& task, const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
              VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY);
    // Sends interval `interval` unless `last` already holds it.
    void sendInterval(int32_t interval, int32_t& last);
    void setParam(int32_t id, float value);

    int32_t m_maxHandCount = 1;
    int32_t m_baseDetectMode = kBaseMode;
    int32_t m_lastExtInterval = 0;
    int32_t m_lastFileInterval = 1;
    bool m_intervalLowered = false;
    int64_t m_loadedModels = 0;
    int64_t m_detectMode = 0;
    void* m_handle = nullptr;
    std::unique_ptr<AlgorithmSmoother> m_smoother;
    std::string m_modelPaths[8];
    ResourceFinder* m_finder = nullptr;
    Zask::ZaskSharedHandle m_shared{Zask::HAND};
    std::shared_ptr<HandDetectTask> m_synTask;
};

}  // namespace VQE
