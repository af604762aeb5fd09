#pragma once
// Result of the head-segmentation node (result type 26): one mask per head
// with the affine matrix from the image to the mask and the two scales.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_HEAD_SEG = static_cast<AlgorithmResultType>(26);

class HeadSegInfo : public LustrinEngine::RefBase {
public:
    int32_t face_id = -1;
    std::vector<uint8_t> alpha;  // width x height x channel bytes
    int32_t width = 0;
    int32_t height = 0;
    int32_t srcWidth = 0;  // the frame the mask belongs to
    int32_t srcHeight = 0;
    int32_t channel = 0;
    std::vector<double> matrix;        // 2 x 3 image-to-mask affine, row by row
    std::vector<double> cameraMatrix;  // the same with the frame's scales taken out
    double xScale = 1.0;
    double yScale = 1.0;
};

class HeadSegBuffer : public ZaskBuffer {
public:
    HeadSegBuffer() : ZaskBuffer(RESULT_HEAD_SEG) {}
    std::vector<LustrinEngine::SharePtr<HeadSegInfo>> heads;

protected:
    ~HeadSegBuffer() override = default;
};

}  // namespace Zask
