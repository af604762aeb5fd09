#pragma once
// Result of the laugh-GAN node (result type 72): per face the generated
// laughing image (RGB, rows packed) with its affine matrix.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_LAUGH_GAN = static_cast<AlgorithmResultType>(72);

class LaughGanInfo : public LustrinEngine::RefBase {
public:
    int32_t faceId = -1;
    int32_t width = 0;  // generated image
    int32_t height = 0;
    int32_t imageWidth = 0;  // image the node worked on
    int32_t imageHeight = 0;
    std::vector<float> affine;   // 2 x 3; the node delivers 6
    std::vector<uint8_t> image;  // width x height x 3 bytes
    // The six values as the 4 x 4 that places the image in the frame.
    LustrinEngine::Matrix4x4f affineMatrix;
};

class LaughGanBuffer : public ZaskBuffer {
public:
    LaughGanBuffer() : ZaskBuffer(RESULT_LAUGH_GAN) {}
    std::vector<LustrinEngine::SharePtr<LaughGanInfo>> faces;

protected:
    ~LaughGanBuffer() override = default;
};

}  // namespace Zask
