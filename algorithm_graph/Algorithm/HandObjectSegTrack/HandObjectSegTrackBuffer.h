#pragma once
// Result of the hand-object node (result type 108): the segmentation mask of
// hands and held objects, and one tracked box per object.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_HAND_OBJECT_SEG_TRACK = static_cast<AlgorithmResultType>(108);

class HandObjectSegInfo : public LustrinEngine::RefBase {
public:
    int32_t mask_width = 0;
    int32_t mask_height = 0;
    std::vector<uint8_t> mask;  // width x height x the module's channels
};

class ObjectTrackInfo : public LustrinEngine::RefBase {
public:
    float centerX = 0.0f;  // normalised by the image size
    float centerY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float rotateAngle = 0.0f;
};

class HandObjectSegTrackBuffer : public ZaskBuffer {
public:
    HandObjectSegTrackBuffer() : ZaskBuffer(RESULT_HAND_OBJECT_SEG_TRACK) {}
    std::vector<LustrinEngine::SharePtr<ObjectTrackInfo>> objects;
    LustrinEngine::SharePtr<HandObjectSegInfo> seg;  // null until the first successful frame

protected:
    ~HandObjectSegTrackBuffer() override = default;
};

}  // namespace Zask
