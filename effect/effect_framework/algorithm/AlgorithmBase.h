#pragma once
// Base of the detector wrappers.  A concrete wrapper supplies init, release,
// getHandleKey and generateTask; the base runs the protocol: synchronous runs
// on the frame thread into the read slot, asynchronous runs on the system's
// worker into the write slot, frame-task runs, parameter files, model names,
// camera intrinsics and the load report.
//
// Asynchronous runs: each wrapper has at most one task in flight.  It queues
// a new one (first in, first out on the shared worker) only once its own last
// task has finished, and only then exchanges its slots, so the worker never
// fills the record the frame thread publishes and no wrapper starves another.
// One detection runs at a time across a system (its asynchronous lock).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/effect_framework/algorithm/AlgorithmInterface.h"
#include "effect/effect_framework/algorithm/CalibratedIntrinsic.h"
#include "effect/effect_framework/algorithm/InFlightFlag.h"
#include "effect/effect_framework/luasystem/LuaEventBase.h"
#include "render_core/core/CBundle.h"

struct cJSON;
class ModelLoadInfo;

namespace VRC {
class Task;
}

// Parsed parameter file of a wrapper; concrete wrappers derive their own.
struct algorithm_internal_param_st {
    virtual ~algorithm_internal_param_st() = default;
    // Back to defaults before a new file is parsed.
    virtual void reset() {}
    std::string configPath;
};

class AdditionalResourceRequired {
public:
    virtual ~AdditionalResourceRequired() = default;
    // Points `list` at the names of extra resources the wrapper loads; returns their count.
    virtual int getAdditionalResources(const char* const*& list) = 0;
};

namespace VQE {

class AlgorithmTask;
class AlgorithmSystem;

class AlgorithmBase : public AlgorithmInterface, public LuaEventBase, public AdditionalResourceRequired {
public:
    AlgorithmBase();
    ~AlgorithmBase() override;
    const char* getClassName() const override { return "AlgorithmBase"; }

    int initWithMonitor(ResourceFinder* finder) override;
    VRC::CBundle* getAlgorithmConfig() override { return &m_algorithmConfig; }
    void setAlgorithmIntParam(const std::string&, int) override {}
    int getAlgorithmIntParam(const std::string&) override { return 0; }
    void clearAlgorithmConfig() override { m_algorithmConfig.Clear(); }
    void setDeviceName(const std::string& name) override { m_deviceName = name; }
    void setSync(bool sync) override { m_sync = sync; }
    int enableAlgorithm(VqeRequirement requirement) override;
    VqeRequirement isAlgorithmEnable() override { return m_enabled; }
    int process(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, int32_t pixelFormat,
                VRC::CBundle& bundle, float scaleX, float scaleY, EffectInterface* effect) override;
    void dealMessage(AlgorithmMessage&) override {}
    void allRelease() override;
    void attachWorker(VRC::Worker* worker) override { m_worker = worker; }
    algorithm_internal_result_st* getResult(int slot) override;
    AlgorithmBits getType() override { return m_type; }
    void setChangeMsg(int, bool) override {}
    int64_t getExecuteTime() override;
    void setAlgorithmExtParam(VqeAlgorithmArrayExtParam* param) override { m_extParam = param; }
    void setAlgorithmRuntimeParam(int64_t, float) override {}
    bool isAlgorithmUsePreprocessedBuffer() override { return false; }
    void setAlgorithmRuntimeParam(int64_t, const std::vector<int>&) override {}
    bool isSupportFrontFacing() const override { return true; }
    int processTask(AlgorithmFrameTask* frameTask, EffectInterface* effect, CpuImageBuffer* image) override;
    std::string getAlgorithmName() override { return std::string(); }
    void setAlgorithmSystem(AlgorithmSystemInterface* system) override { m_algorithmSystem = system; }
    void setHandleManager(Zask::ZaskAlgorithmHandleManager* manager) override { m_handleManager = manager; }
    void setDisplaySize(uint32_t width, uint32_t height) override {
        m_displayWidth = width;
        m_displayHeight = height;
    }
    int getAdditionalResources(const char* const*& list) override {
        list = nullptr;
        return 0;
    }

    virtual std::string getResultStream(algorithm_internal_result_st*) { return std::string(); }
    virtual void setResultStream(AlgorithmFrameTask*, const std::string&) {}
    virtual void setType(const AlgorithmBits& type) { m_type = type; }
    virtual AlgorithmTask* generateTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                        VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY) = 0;
    virtual std::shared_ptr<VRC::Task> generateSynTask(const uint8_t*, int32_t, int32_t, int32_t, VRC::CBundle&,
                                                       double, float, float) {
        return nullptr;
    }
    virtual void SetResult(VRC::CBundle& bundle);
    virtual void SetResult(VRC::CBundle& bundle, const char* key);
    virtual std::unique_ptr<algorithm_internal_result_st> copyResultBuffer();
    virtual std::unique_ptr<algorithm_internal_result_st> copyResultBufferByIndex(int) { return nullptr; }
    virtual void excuteFinish() {}
    virtual std::string modelnameMap(unsigned index);
    virtual void resetHandleIfAssignedModelNamesChanged(std::vector<std::string>*) {}
    virtual void initIntrinsicBuffer(ResourceFinder* finder);
    virtual void flipResult(algorithm_internal_result_st*) {}
    virtual void parseParam(cJSON*, algorithm_internal_param_st*) {}
    virtual void onParamChanged(const algorithm_internal_param_st*) {}
    virtual std::string getRequirementTag() const { return std::string(); }

    void swapResultBuffer() { std::swap(m_readSlot, m_writeSlot); }
    void updateCameraPosition(VRC::CBundle* bundle);
    // Reads the parameter file the bundle names for this wrapper when the path changed.
    bool updateParamIfNeed(VRC::CBundle* bundle);

    // Test and diagnostic access.
    int readSlot() const { return m_readSlot; }
    int writeSlot() const { return m_writeSlot; }
    bool inFlight() const { return m_inFlight->load(); }
    bool frontCamera() const { return m_frontCamera; }
    bool cameraChanged() const { return m_cameraChanged; }
    const vqe_calibrated_intrinsic_st& intrinsic() const { return m_intrinsic; }
    const std::shared_ptr<ModelLoadInfo>& modelLoadInfo() const { return m_modelLoadInfo; }

protected:
    // The system's stored extra parameters when the effect manager says they changed.
    void refreshExtParam(EffectInterface* effect);
    AlgorithmSystemInterface* systemFor(EffectInterface* effect) const;

    uint32_t m_displayWidth = 0;
    uint32_t m_displayHeight = 0;
    AlgorithmSystemInterface* m_algorithmSystem = nullptr;
    Zask::ZaskAlgorithmHandleManager* m_handleManager = nullptr;
    std::vector<std::unique_ptr<algorithm_internal_result_st>> m_results;
    AlgorithmFrameTask* m_lastFrameTask = nullptr;
    AlgorithmSystemInterface* m_cachedSystem = nullptr;
    AlgorithmBits m_type;
    int m_readSlot = 0;
    int m_writeSlot = 1;
    bool m_sync = true;
    VqeRequirement m_enabled;
    VRC::Worker* m_worker = nullptr;
    std::string m_deviceName;
    VqeAlgorithmArrayExtParam* m_extParam = nullptr;
    int64_t m_executeTimeSum = 0;
    uint32_t m_executeCount = 0;
    int32_t m_samplingCounter = 0;
    VRC::CBundle m_algorithmConfig;
    bool m_frontCamera = false;
    bool m_cameraChanged = false;
    std::unique_ptr<algorithm_internal_param_st> m_param;
    std::shared_ptr<ModelLoadInfo> m_modelLoadInfo;
    std::vector<std::string> m_defaultModelNames;
    std::vector<std::string> m_assignedModelNames;
    bool m_useAssignedModelNames = false;
    vqe_calibrated_intrinsic_st m_intrinsic;
    // Set while this wrapper's queued task has not finished; shared with the
    // task so it outlives a wrapper destroyed while the worker still runs.
    std::shared_ptr<InFlightFlag> m_inFlight = std::make_shared<InFlightFlag>();
};

}  // namespace VQE
