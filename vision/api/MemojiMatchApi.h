#pragma once
// C functions and records of the memoji-match module.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

// Model kinds of MemojiMatch_LoadModelFromBuff.
enum MemojiMatchModelKind : int32_t {
    MEMOJI_MODEL_HAIR_FEATURE = 0,
    MEMOJI_MODEL_GLASSES = 1,
    MEMOJI_MODEL_FACIAL = 2,
    MEMOJI_MODEL_SUN = 3,
};

struct MemojiMatchArgs {
    const uint8_t* image;
    int32_t pixel_format;
    int32_t width;
    int32_t height;
    int32_t bytes_per_row;
    int32_t rotation;
    int32_t face_id;
    const AIPoint* face_points;  // face 0's 106 points
    int32_t has_face;
    int32_t src_width;
    int32_t src_height;
    int32_t constant;  // always 8
    int32_t gender_flag;  // 1 when the gender score is at most 0.5
    const uint8_t* hair_mask;
    int32_t hair_height;
    int32_t hair_width;
};

constexpr int32_t kMemojiTextBytes = 40;
constexpr int32_t kMemojiTexts = 10;

// 584 bytes.  Scores in the order hair, eye, brow, mouth, nose, face shape;
// texts gender, face shape, nose, skin colour, hair, brow, eye, mouth,
// glasses, beard.
struct MemojiMatchResult {
    uint8_t leading[136];
    float scores[6];
    char texts[kMemojiTexts][kMemojiTextBytes];
    int32_t mouth_color[3];
    int32_t hair_color[3];
};

// A copy of the parsed feature catalogue: its eight tables, owned by the caller.
struct MemojiMatchFeatures {
    const void* tables[8];
};

struct MemojiMatchApi {
    int32_t (*MemojiMatch_CreateHandle)(void** handle);
    int32_t (*MemojiMatch_LoadModelFromBuff)(void* handle, int32_t kind, const char* data, int64_t size);
    int32_t (*MemojiMatch_LoadResourceFeature)(void* handle, MemojiMatchFeatures features);
    int32_t (*MemojiMatch_DO)(void* handle, const MemojiMatchArgs* args, MemojiMatchResult* result);
    int32_t (*MemojiMatch_ReleaseHandle)(void* handle);
};

}  // namespace vision
