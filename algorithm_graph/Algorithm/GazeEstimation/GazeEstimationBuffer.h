#pragma once
// Result of the gaze node (result type 66): head pose and eye gaze per face.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class GazeEstimationInfo : public LustrinEngine::RefBase {
public:
    int32_t face_id = -1;
    bool valid = false;
    float head_r[3] = {};
    float head_t[3] = {};
    float leye_pos[3] = {};
    float reye_pos[3] = {};
    float leye_gaze[3] = {};
    float reye_gaze[3] = {};
    float mid_gaze[3] = {};
    float leye_pos2d[2] = {};
    float reye_pos2d[2] = {};
    float leye_gaze2d[2] = {};
    float reye_gaze2d[2] = {};
};

class GazeEstimationBuffer : public ZaskBuffer {
public:
    GazeEstimationBuffer() : ZaskBuffer(RESULT_GAZE_ESTIMATION) {}
    std::vector<LustrinEngine::SharePtr<GazeEstimationInfo>> infos;

protected:
    ~GazeEstimationBuffer() override = default;
};

}  // namespace Zask
