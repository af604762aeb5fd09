#pragma once
// Portrait matting node (type 12): the portrait's alpha mask and rectangle,
// and, when asked, the snapshot module's verdict on the frame.
// AlgorithmVideoMatting (type 37) is the same node under another type.

#include <cstdint>
#include <string>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmMatting : public ZaskAlgorithm {
public:
    explicit AlgorithmMatting(ZaskApplication* application);

    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;

protected:
    ~AlgorithmMatting() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doPreConfig(const ZaskAlgorithmConfig& config) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
    void _doApplyParam(int32_t id, float value) override;

private:
    // A fresh module for the current model type: 1, or 4 when it cannot be
    // made or its model does not load.
    uint32_t rebuildModule();
    uint32_t switchSnapshot(bool wanted);
    // The kernel folder the package names, when it stays inside the package
    // or the cache directory; else "./".
    std::string kernelBinPath() const;
    void copyState();

    bool m_modelChanged = true;
    int32_t m_modelType = 0;
    bool m_snapshotChanged = true;
    bool m_useSnapshot = false;
    int32_t m_snapshotFrames = 0;
    void* m_snapshotHandle = nullptr;
};

class AlgorithmVideoMatting : public AlgorithmMatting {
public:
    explicit AlgorithmVideoMatting(ZaskApplication* application);

protected:
    ~AlgorithmVideoMatting() override = default;
};

}  // namespace Zask
