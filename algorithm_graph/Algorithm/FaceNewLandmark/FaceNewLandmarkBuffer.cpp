#include "algorithm_graph/Algorithm/FaceNewLandmark/FaceNewLandmarkBuffer.h"

namespace Zask {

FaceNewLandmarkMidBuffer::~FaceNewLandmarkMidBuffer() {
    if (outline) {
        vision::callModuleVoid(&vision::FaceNewLandmarkApi::FaceNewLandmark_FreeResultMemoryFaceoutline, outline);
    }
}

}  // namespace Zask
