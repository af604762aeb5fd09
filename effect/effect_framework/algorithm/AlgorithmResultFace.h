#pragma once
// The frame's face and cat-face detection records, as the adapters and
// detectors publish them in the frame bundle ("facedetect", "fake_face",
// "catfacedetect").
//
// Face geometry is in pixels (origin top left).  The face record keeps the
// faces twice: in display pixels (face_info) and in the pixels of the image
// the graph read (image_face_info).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "effect/api/vqe_effect_result_types.h"
#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"
#include "render_core/core/Vec2.h"

// AIRect, AIPoint, AIFaceInfoBase, AIFaceInfoExtra and AIFaceInfo (the
// public face record, up to VQE_AI_MAX_FACE_NUM faces) are the vision
// library's records.

// One face's mask: face_mask_size x face_mask_size bytes and the affine map
// from the image into the mask.
struct algorithm_face_mask_entry_st {
    static constexpr int kMaxMaskBytes = 65536;
    int32_t face_mask_size = 0;
    uint8_t mask[kMaxMaskBytes];
    float warp_mat[6];
    int32_t id = 0;
};
static_assert(sizeof(algorithm_face_mask_entry_st) == sizeof(vqe_ai_face_mask_st), "mask entry is the public one");

// A list of per-face masks; entry i belongs to face i of the frame.  The
// entries are owned; clone() deep-copies them.  Copying a list any other way
// is not allowed: records share lists through shared pointers.
struct algorithm_result_face_mask_list_st : algorithm_internal_result_st {
    algorithm_face_mask_entry_st* entries = nullptr;
    int32_t count = 0;     // entries filled
    int32_t capacity = 0;  // entries allocated

    algorithm_result_face_mask_list_st();
    ~algorithm_result_face_mask_list_st() override;
    algorithm_result_face_mask_list_st(const algorithm_result_face_mask_list_st&) = delete;
    algorithm_result_face_mask_list_st& operator=(const algorithm_result_face_mask_list_st&) = delete;

    // At least n zero entries; the contents are not kept when it grows.
    // False (and the list unchanged) when n is not positive or allocation fails.
    bool reserve(int32_t n);
    void clear() override;
    // Takes the other list's header, entries and count (growing as needed).
    void copyFrom(const algorithm_result_face_mask_list_st& other);
};

struct algorithm_result_mouth_mask_info_st : algorithm_result_face_mask_list_st {
    const char* getClassName() const override { return "algorithm_result_mouth_mask_info_st"; }
    algorithm_result_mouth_mask_info_st* clone() const override;
};
struct algorithm_result_teeth_mask_info_st : algorithm_result_face_mask_list_st {
    const char* getClassName() const override { return "algorithm_result_teeth_mask_info_st"; }
    algorithm_result_teeth_mask_info_st* clone() const override;
};
struct algorithm_result_face_mask_info_st : algorithm_result_face_mask_list_st {
    const char* getClassName() const override { return "algorithm_result_face_mask_info_st"; }
    algorithm_result_face_mask_info_st* clone() const override;
};

struct AIFaceOcclusionEntry {
    float prob = 0.0f;
    int32_t id = 0;
};

// A hand entry of the older hand detector; cleared here, filled by nobody.
// Its first word is the hand's action bits; the rectangle and up to ten key
// points (pixels) place stickers on it.
struct AILegacyHandEntry {
    uint64_t action = 0;
    AIRect rect;
    AIPoint key_points[10] = {};
    int32_t key_point_count = 0;
    uint8_t reserved[12] = {};
};
static_assert(sizeof(AILegacyHandEntry) == 120, "the legacy hand entry keeps its size");

struct algorithm_result_face_st : algorithm_internal_result_st {
    static constexpr int kMaxFaces = VQE_AI_MAX_FACE_NUM;

    std::shared_ptr<algorithm_result_mouth_mask_info_st> mouth_mask;
    std::shared_ptr<algorithm_result_teeth_mask_info_st> teeth_mask;
    std::shared_ptr<algorithm_result_face_mask_info_st> face_mask;
    AIFaceInfo face_info;  // display pixels
    AIFaceOcclusionEntry occlusion[kMaxFaces];
    int32_t occlusion_count = 0;
    AILegacyHandEntry legacy_hands[10];
    int32_t legacy_hand_count = 0;
    const uint8_t* image_data = nullptr;  // the graph's blit image, not owned
    int32_t image_width = 0;
    int32_t image_height = 0;
    int32_t image_bytes_per_row = 0;
    int32_t image_pixel_format = 0;
    int32_t image_rotate_mode = 0;
    AIFaceInfo image_face_info;  // blit-image pixels
    double scale_x = 1.0;        // display size over blit-image size
    double scale_y = 1.0;
    bool extra_flag = false;

    algorithm_result_face_st() { clear(); }
    // Copies share the mask lists; clone() gives the copy its own.
    algorithm_result_face_st(const algorithm_result_face_st&) = default;
    algorithm_result_face_st& operator=(const algorithm_result_face_st&) = default;

    const char* getClassName() const override { return "algorithm_result_face_st"; }
    // A new script view of the record; the caller owns it.
    void* generateLuaObject() override;
    algorithm_result_face_st* clone() const override;
    void clear() override;

    // The extra contours of face i, or null when the face is not in the record
    // or has none.
    const AIFaceInfoExtra* extraOf(int i) const {
        if (i < 0 || i >= face_info.face_count || i >= kMaxFaces) return nullptr;
        const AIFaceInfoExtra& extra = face_info.extra_infos[i];
        return extra.eye_count < 0 && extra.eyebrow_count < 0 && extra.lips_count < 0 && extra.iris_count < 0
                   ? nullptr
                   : &extra;
    }
};

// One detected cat face with its 82 key points.
struct vqe_cat_face_st {
    int32_t rect[4] = {0, 0, 0, 0};
    float score = 0.0f;
    VRC::Vec2 points_array[82];
    float extra[2] = {0.0f, 0.0f};  // yaw and roll in degrees, as the module gives them
    int32_t id = 0;
    uint32_t action = 0;  // state bits 1, 2 and 4
};

struct algorithm_result_cat_face_st : algorithm_internal_result_st {
    static constexpr int kMaxFaces = 10;
    vqe_cat_face_st faces[kMaxFaces];
    int32_t face_count = 0;

    const char* getClassName() const override { return "algorithm_result_cat_face_st"; }
    void clear() override {
        for (vqe_cat_face_st& face : faces) face = vqe_cat_face_st();
        face_count = 0;
    }
    algorithm_result_cat_face_st* clone() const override { return new algorithm_result_cat_face_st(*this); }
};
