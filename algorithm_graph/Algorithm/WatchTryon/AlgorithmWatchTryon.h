#pragma once
// Watch try-on node (type 129): per wrist the pose, the side and the wrist
// mesh for placing a watch.

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace vision {
struct WatchTryonResult;
}

namespace Zask {

class AlgorithmWatchTryon : public ZaskAlgorithm {
public:
    explicit AlgorithmWatchTryon(ZaskApplication* application);

protected:
    ~AlgorithmWatchTryon() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
    void _doApplyParam(int32_t id, float value) override;

private:
    vision::WatchTryonResult* m_res = nullptr;
};

}  // namespace Zask
