#pragma once
// Shows a frame input holding an array (width: element size, height:
// element count) as an array buffer, without copying it.

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class ZaskAlgorithmArrayProducer : public ZaskAlgorithm {
public:
    explicit ZaskAlgorithmArrayProducer(ZaskApplication* application);

protected:
    uint32_t _doInit() override { return ZASK_STATUS_SUCCESS; }
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
};

}  // namespace Zask
