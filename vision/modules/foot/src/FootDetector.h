#pragma once
// The foot box detector: the SSD detector with the foot network's fixed
// anchors, scaling frames by their longer side to the "detector" slot's width.

#include "vision/core/ssd/Detector.h"
#include "vision/modules/foot/src/FootTypes.h"

namespace vorpa {
namespace module {
namespace foot {

class FootDetector : public private_utils::ssd::DetectorTorch {
public:
    ~FootDetector() override = default;

    int Init();
    // Always loads the "detector" entry whatever the type; 0 or -5.
    int LoadModelFromBuff(FootModelType type, const unsigned char* data, int size);
    int LoadModel(FootModelType type, const char* path);
};

}  // namespace foot
}  // namespace module
}  // namespace vorpa
