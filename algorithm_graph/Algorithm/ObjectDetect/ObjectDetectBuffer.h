#pragma once
// Result of the object-detection node (result type 22).

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_OBJECT_DETECT = static_cast<AlgorithmResultType>(22);

class ObjectDetectInfo : public LustrinEngine::RefBase {
public:
    // Normalised box: x, y (bottom-left origin), width, height.
    float rect[4] = {};
    int32_t Id = 1;
    float score = 0.0f;
    // The detector the node ran ("object_detect_object_type": 1, 2 or 4).
    int32_t kind = 0;
};

class ObjectDetectBuffer : public ZaskBuffer {
public:
    ObjectDetectBuffer() : ZaskBuffer(RESULT_OBJECT_DETECT) {}
    std::vector<LustrinEngine::SharePtr<ObjectDetectInfo>> objects;

protected:
    ~ObjectDetectBuffer() override = default;
};

}  // namespace Zask
