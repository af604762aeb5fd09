#pragma once
// Result of the HDR-net node (result type 77): the frame's colour transform
// (colour matrix, tone curves, channel mix) and its bilateral grid.

#include <array>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_HDR_NET = static_cast<AlgorithmResultType>(77);

class HdrNetInfo : public LustrinEngine::RefBase {
public:
    std::vector<float> grid;
    std::vector<float> ccm;       // 9
    std::vector<float> ccmBias;   // 3
    std::vector<float> shifts;    // 48
    std::vector<float> slopes;    // 48
    std::vector<std::array<float, 3>> channelMixWeight;
    float channelMixBias = 0.0f;
};

class HdrNetBuffer : public ZaskBuffer {
public:
    HdrNetBuffer() : ZaskBuffer(RESULT_HDR_NET) {}
    LustrinEngine::SharePtr<HdrNetInfo> info;

protected:
    ~HdrNetBuffer() override = default;
};

}  // namespace Zask
