#pragma once
// Results of the new-landmark node (result type 104): a 92-point outline per
// face, and as intermediate buffer the module's outline memory, which the
// head-fitting node reads.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"
#include "vision/api/FaceNewLandmarkApi.h"

namespace Zask {

class FaceNewLandmarkInfo : public LustrinEngine::RefBase {
public:
    int32_t faceID = -1;
    std::vector<LustrinEngine::Vector2f> points;
};

class FaceNewLandmarkBuffer : public ZaskBuffer {
public:
    FaceNewLandmarkBuffer() : ZaskBuffer(RESULT_FACE_NEW_LANDMARK) {}
    std::vector<LustrinEngine::SharePtr<FaceNewLandmarkInfo>> landmarks;

protected:
    ~FaceNewLandmarkBuffer() override = default;
};

class FaceNewLandmarkMidBuffer : public ZaskMidBuffer {
public:
    FaceNewLandmarkMidBuffer() : ZaskMidBuffer(RESULT_FACE_NEW_LANDMARK) {}
    // Module memory, freed with the buffer by the function of the module that
    // made it (kept from when it was made: the buffer may outlive the module's
    // registration, and the memory must not then be lost).
    vision::FaceOutlineResult* outline = nullptr;
    void (*freeOutline)(vision::FaceOutlineResult*) = nullptr;

protected:
    ~FaceNewLandmarkMidBuffer() override;
};

}  // namespace Zask
