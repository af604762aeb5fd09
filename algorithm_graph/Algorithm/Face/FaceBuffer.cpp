#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"

#include <algorithm>

namespace Zask {

void FaceBuffer::clearRecords() {
    faces.clear();
    extras.clear();
    mouthMasks.clear();
    teethMasks.clear();
    faceMasks.clear();
    occlusions.clear();
}

int32_t FaceMidBuffer::faceCount() const {
    return std::max(0, std::min(faceInfo.face_count, vision::AI_MAX_FACE_NUM));
}

}  // namespace Zask
