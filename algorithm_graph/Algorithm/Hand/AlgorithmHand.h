#pragma once
// Graph node of the hand module (type 6, output result type 10).  One bit set,
// the detection mode, chooses which models run; each model is loaded the first
// time a bit asks for it and stays loaded.  The module handle and the word of
// loaded models are shared with the hand detection task.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/Common/ZaskSharedHandle.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace vision {
struct HSRingResult;
}

namespace Zask {

class AlgorithmHand : public ZaskAlgorithm {
public:
    explicit AlgorithmHand(ZaskApplication* application);

    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;
    void mergeIntParam(const std::string& key, const std::vector<int64_t>& values, int64_t& out) const override;

    // Loads the models the mode asks for and publishes the handle and the
    // loaded-model word to the shared record.
    uint32_t refreshModel(int64_t mode);
    int32_t initModel(const std::string& name, const std::string& unused, int32_t kind);

    int64_t getDetectMode() const { return m_detectMode; }
    int64_t getLoadedModels() const { return m_loadedModels; }
    int32_t getDelayFrameCount() const { return m_delayFrameCount; }
    int32_t getMaxHandCount() const { return m_maxHandCount; }
    void* getModuleHandle() const { return m_handle; }

protected:
    ~AlgorithmHand() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
    void _doApplyParam(int32_t id, float value) override;

    void _obtainHandle();
    void _retainHandle();
    void _checkHandle();

private:
    void freeRingMemory();

    int64_t m_detectMode = 0;
    int64_t m_loadedModels = 0;
    int32_t m_delayFrameCount = 0;
    int32_t m_maxHandCount = 1;
    int32_t m_ringWidth = 0;
    int32_t m_ringHeight = 0;
    vision::HSRingResult* m_ringMemory = nullptr;
    ZaskSharedHandle m_shared{HAND};
};

}  // namespace Zask
