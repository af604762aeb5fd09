#pragma once
// The pet face box detector: the library's single-shot detector with the
// pet network's anchors and thresholds.  Load with InitModel, then set the
// shorter side (176) before the first detection.

#include "vision/core/ssd/Detector.h"

namespace vorpa {
namespace petface {

class PetDetect : public private_utils::ssd::Detector {
public:
    PetDetect();
    // 0 when the constructor's configuration was taken.
    int initCode() const { return m_init_code; }

private:
    int m_init_code = 0;
};

}  // namespace petface
}  // namespace vorpa
