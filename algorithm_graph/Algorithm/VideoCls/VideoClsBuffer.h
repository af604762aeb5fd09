#pragma once
// Result of the video classifier (result type 40): per class its score, its
// own threshold, whether the score reached it, and its name.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_VIDEO_CLS = static_cast<AlgorithmResultType>(40);

class VideoClsInfo : public LustrinEngine::RefBase {
public:
    int32_t classIndex = 0;
    float score = 0.0f;
    float threshold = 0.0f;
    bool satisfied = false;
    std::string name;
};

class VideoClsBuffer : public ZaskBuffer {
public:
    VideoClsBuffer() : ZaskBuffer(RESULT_VIDEO_CLS) {}
    std::vector<LustrinEngine::SharePtr<VideoClsInfo>> classes;

protected:
    ~VideoClsBuffer() override = default;
};

}  // namespace Zask
