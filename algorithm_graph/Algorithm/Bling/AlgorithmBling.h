#pragma once
// Graph node of sparkle points (type 38): up to 50 stable corners or small
// highlights per frame, normalised with a bottom-left origin.  It owns its
// detector (no model); "bling_detect_mode" picks corners (0) or highlights (1).

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmBling : public ZaskAlgorithm {
public:
    explicit AlgorithmBling(ZaskApplication* application);

protected:
    ~AlgorithmBling() override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    void* m_detector = nullptr;
};

}  // namespace Zask
