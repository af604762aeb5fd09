#include "vision/modules/petface/src/PetDetect.h"

namespace vorpa {
namespace petface {

PetDetect::PetDetect() {
    // Three levels at strides 8, 16 and 32; anchors 1.2 times as tall as wide.
    m_init_code = Init({12, 24, 48}, {4, 16, 32}, {8, 16, 32}, {{1.4142f, 2}, {1.4142f, 2}, {1.4142f, 2, 2.8284f}},
                       {{1.2f}, {1.2f}, {1.2f}}, 1000, 100, 0.3f, 0.3f, 8, private_utils::ssd::kMinSide);
}

}  // namespace petface
}  // namespace vorpa
