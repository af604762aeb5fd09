#pragma once
// The app's answer to whether the platform's own plane tracking is
// available, registered through the C interface; null until registered.

#include <atomic>

namespace VQE {

struct SlamCameraFactory {
    // Nonzero: the platform tracks planes itself.
    using SupportChecker = int (*)();
    static inline std::atomic<SupportChecker> supportChecker{nullptr};
};

}  // namespace VQE
