#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "effect/effect_framework/algorithm/FaceDisplaySize.h"

algorithm_result_face_mask_list_st::algorithm_result_face_mask_list_st() {
    entries = new algorithm_face_mask_entry_st[1]();
    capacity = 1;
}

algorithm_result_face_mask_list_st::~algorithm_result_face_mask_list_st() { delete[] entries; }

bool algorithm_result_face_mask_list_st::reserve(int32_t n) {
    if (n <= 0) return false;
    if (capacity >= n) return true;
    auto* grown = new (std::nothrow) algorithm_face_mask_entry_st[static_cast<size_t>(n)]();
    if (!grown) return false;
    delete[] entries;
    entries = grown;
    capacity = n;
    return true;
}

void algorithm_result_face_mask_list_st::clear() { count = 0; }

void algorithm_result_face_mask_list_st::copyFrom(const algorithm_result_face_mask_list_st& other) {
    header[0] = other.header[0];
    header[1] = other.header[1];
    if (other.capacity > 0 && reserve(other.capacity)) {
        std::memcpy(entries, other.entries, sizeof(algorithm_face_mask_entry_st) * static_cast<size_t>(other.capacity));
        // Never more entries than the copy holds.
        count = other.count < other.capacity ? other.count : other.capacity;
    } else {
        count = 0;
    }
}

algorithm_result_mouth_mask_info_st* algorithm_result_mouth_mask_info_st::clone() const {
    auto* copy = new algorithm_result_mouth_mask_info_st();
    copy->copyFrom(*this);
    return copy;
}

algorithm_result_teeth_mask_info_st* algorithm_result_teeth_mask_info_st::clone() const {
    auto* copy = new algorithm_result_teeth_mask_info_st();
    copy->copyFrom(*this);
    return copy;
}

algorithm_result_face_mask_info_st* algorithm_result_face_mask_info_st::clone() const {
    auto* copy = new algorithm_result_face_mask_info_st();
    copy->copyFrom(*this);
    return copy;
}

namespace {
template <class List>
std::shared_ptr<List> deepCopy(const std::shared_ptr<List>& list) {
    return list ? std::shared_ptr<List>(list->clone()) : nullptr;
}
}  // namespace

algorithm_result_face_st* algorithm_result_face_st::clone() const {
    auto* copy = new algorithm_result_face_st(*this);
    copy->mouth_mask = deepCopy(mouth_mask);
    copy->teeth_mask = deepCopy(teeth_mask);
    copy->face_mask = deepCopy(face_mask);
    return copy;
}

void algorithm_result_face_st::clear() {
    if (mouth_mask) mouth_mask->clear();
    if (teeth_mask) teeth_mask->clear();
    if (face_mask) face_mask->clear();
    face_info = AIFaceInfo();
    for (auto& entry : occlusion) entry = AIFaceOcclusionEntry();
    occlusion_count = 0;
    for (auto& hand : legacy_hands) hand = AILegacyHandEntry();
    legacy_hand_count = 0;
    image_data = nullptr;
    image_width = image_height = image_bytes_per_row = image_pixel_format = image_rotate_mode = 0;
    image_face_info = AIFaceInfo();
    scale_x = scale_y = 0.0;
}

namespace VQE {

namespace {

int32_t displaySize(int32_t imageSize, double scale) {
    if (imageSize <= 0) return 0;
    if (!(scale > 0.0)) return imageSize;
    // The scale is the display size over the image size in single precision
    // (0.8 for 512 over 640): rounding gives the display size back.
    const double size = std::round(static_cast<double>(imageSize) * scale);
    return size >= static_cast<double>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                             : static_cast<int32_t>(size);
}

}  // namespace

int32_t faceDisplayWidth(const algorithm_result_face_st& faces) { return displaySize(faces.image_width, faces.scale_x); }
int32_t faceDisplayHeight(const algorithm_result_face_st& faces) {
    return displaySize(faces.image_height, faces.scale_y);
}

}  // namespace VQE
