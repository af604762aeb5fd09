#pragma once
// Reads one anchor point of a sticker part.

struct cJSON;

namespace VQE {

struct vqe_detect_point_st;

class ParsePointUtil {
public:
    // "index" (int), "x" and "y" (floats), in that order; reading stops at the
    // first missing key and the fields not read stay 0.  Always true: a point
    // is appended even when only part of it was given.
    static bool parsePoint(const cJSON* node, vqe_detect_point_st& point);
};

}  // namespace VQE
