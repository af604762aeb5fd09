#pragma once
// Wraps a frame input's CPU pixels as a blit image, without copying them.

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class ZaskInputBuffer;

class ZaskAlgorithmImageProducer : public ZaskAlgorithm {
public:
    explicit ZaskAlgorithmImageProducer(ZaskApplication* application);

    // Every enabled BLIT_IMAGE output shows the input buffer's pixels.
    uint32_t processRawImage(ZaskAlgorithmNodeContext& context, const ZaskInputBuffer& input);

protected:
    uint32_t _doInit() override { return ZASK_STATUS_SUCCESS; }
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
};

}  // namespace Zask
