#include "effect/Features/FaceDistortionV2/FaceDistortionV2Types.h"

#include <cstring>

namespace VQE {

namespace {

// Words holding integers; the others are floats.
bool isIntWord(int kind) {
    switch (kind) {
        case 0: case 1: case 2: case 3: case 6: case 7: case 8: case 10: case 11: case 12:
        case 14: case 15: case 16: case 21: case 22: case 24: case 25: case 26:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool vqe_face_distortionV2_item_st::setWord(int kind, float value) {
    if (kind < 1 || kind >= kWords) return false;
    unsigned char* base = reinterpret_cast<unsigned char*>(this) + static_cast<size_t>(kind) * 4;
    if (isIntWord(kind)) {
        const int32_t v = static_cast<int32_t>(value);
        std::memcpy(base, &v, 4);
    } else {
        std::memcpy(base, &value, 4);
    }
    return true;
}

bool distortionIndicesValid(const vqe_face_distortionV2_item_st& item, int pointCount) {
    const auto in = [pointCount](int32_t i) { return i >= 0 && i < pointCount; };
    if (!in(item.c_idx1) || !in(item.c_idx2) || !in(item.c_idx3)) return false;
    if (!in(item.rx_idx1) || !in(item.rx_idx2) || !in(item.ry_idx1) || !in(item.ry_idx2)) return false;
    if (item.angle_type != 0 && (!in(item.angle_dir_start_idx) || !in(item.angle_dir_end_idx))) return false;
    if (item.type == 8) return in(item.t_idx1) && in(item.t_idx2) && in(item.t_idx3);
    if (item.type == 3) {
        if (item.t_idx1 >= pointCount || item.t_idx2 >= pointCount) return false;
        // The target is interpolated only when both first indices name points.
        if (item.t_idx1 >= 0 && item.t_idx2 >= 0) return in(item.t_idx3);
        // Without a target point the direction comes from the angle landmarks.
        if (item.angle_type != 0) return in(item.angle_dir_start_idx) && in(item.angle_dir_end_idx);
    }
    return true;
}

}  // namespace VQE
