#pragma once
// Copies a frame-input record (texture or pixels) into the graph.

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class ZaskAlgorithmExtTextureProducer : public ZaskAlgorithm {
public:
    explicit ZaskAlgorithmExtTextureProducer(ZaskApplication* application);

protected:
    uint32_t _doInit() override { return ZASK_STATUS_SUCCESS; }
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
};

}  // namespace Zask
