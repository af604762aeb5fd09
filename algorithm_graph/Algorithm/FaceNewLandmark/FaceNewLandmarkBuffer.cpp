#include "algorithm_graph/Algorithm/FaceNewLandmark/FaceNewLandmarkBuffer.h"

namespace Zask {

FaceNewLandmarkMidBuffer::~FaceNewLandmarkMidBuffer() {
    if (outline && freeOutline) freeOutline(outline);
}

}  // namespace Zask
