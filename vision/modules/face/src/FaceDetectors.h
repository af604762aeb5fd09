#pragma once
// The face module's box detectors: SSD detectors differing only in their
// anchors, counts and the package model they load.  FaceDetector serves
// video frames; the two still-image detectors trade speed for recall.

#include "vision/core/ssd/Detector.h"

namespace vorpa {
namespace package {
class ModelPackage;
}
namespace face2 {
namespace detect {

class FaceDetector : public private_utils::ssd::Detector {
public:
    // 0; the base detector's code; -1 when the package lacks the model; -5
    // when the model lacks its config or weight.
    int Init(package::ModelPackage& package);
};

class ImageFaceDetector : public private_utils::ssd::Detector {
public:
    int Init(package::ModelPackage& package);
};

class SlowImageFaceDetector : public private_utils::ssd::Detector {
public:
    int Init(package::ModelPackage& package);
};

}  // namespace detect
}  // namespace face2
}  // namespace vorpa
