#include "plane_slam/api/TarnSlamMath.h"

#include <cmath>
#include <cstring>

bool tarnSlamPoseUsable(const TarnSLAM_Pose& pose) {
    if (pose.status != 1) return false;
    for (float t : pose.T) {
        if (!std::isfinite(t)) return false;
    }
    const double length =
        std::sqrt(double(pose.T[0]) * pose.T[0] + double(pose.T[1]) * pose.T[1] + double(pose.T[2]) * pose.T[2]);
    return length <= 100.0;
}

void tarnSlamPerspectiveFromIntrinsics(float fx, float fy, float cx, float cy, float width, float height,
                                       float nearPlane, float farPlane, float out[16]) {
    if (!out) return;
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = 2.0f * fx / width;
    out[2] = 1.0f - 2.0f * cx / width;
    out[5] = 2.0f * fy / height;
    out[6] = 2.0f * cy / height - 1.0f;
    out[10] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    out[11] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    out[14] = -1.0f;
}
