#pragma once
// Result of the face-GAN node (result type 30): per face the generated image
// with the affine matrix and box that place it in the frame.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_FACE_GAN = static_cast<AlgorithmResultType>(30);

class FaceGanInfo : public LustrinEngine::RefBase {
public:
    int32_t faceID = -1;
    std::vector<uint8_t> data;  // generated image bytes
    float doubleRate = 0.0f;
    float plumpRate = 0.0f;
    int32_t objectType = 0;
    int32_t outWidth = 0;
    int32_t outHeight = 0;
    int32_t outChannel = 0;
    std::vector<float> affine;  // 6 values
    // The six values as the 4 x 4 that places the image in the frame.
    LustrinEngine::Matrix4x4f affineMatrix;
    float x = 0.0f;  // box in pixels
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
};

class FaceGanBuffer : public ZaskBuffer {
public:
    FaceGanBuffer() : ZaskBuffer(RESULT_FACE_GAN) {}
    std::vector<LustrinEngine::SharePtr<FaceGanInfo>> faces;

protected:
    ~FaceGanBuffer() override = default;
};

}  // namespace Zask
