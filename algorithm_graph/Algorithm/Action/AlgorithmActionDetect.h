#pragma once
// Graph node of the action-detection module (type 72, output result type 64):
// each person of the skeleton node goes to a static-pose and a
// motion-sequence model, each through its own module handle.

#include <cstdint>
#include <string>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmActionDetect : public ZaskAlgorithm {
public:
    explicit AlgorithmActionDetect(ZaskApplication* application);

    void* getStaticHandle() const { return m_staticHandle; }
    void* getSequenceHandle() const { return m_sequenceHandle; }

protected:
    ~AlgorithmActionDetect() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

    uint32_t _loadModel(void*& handle, bool& needsLoading, int32_t kind, const std::string& key,
                        const std::string& fallback);

private:
    bool m_staticEnabled = false;
    bool m_sequenceEnabled = false;
    bool m_staticNeedsLoading = true;
    bool m_sequenceNeedsLoading = true;
    void* m_staticHandle = nullptr;
    void* m_sequenceHandle = nullptr;
};

}  // namespace Zask
