#pragma once
// C functions and records of the face part beauty module.

#include <cstddef>
#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

constexpr int32_t kFaceFeatureLength = 256;
constexpr int32_t kFacePartScores = 5;

// The face records first, then their features, then the count: record i and
// feature i belong to face i.
struct AIFaceFeatureInfo {
    AIFaceInfoBase faces[AI_MAX_FACE_NUM];
    float features[AI_MAX_FACE_NUM][kFaceFeatureLength];
    int32_t face_count;  // faces with features
};

static_assert(sizeof(AIFaceInfoBase) == 1320, "face records of 1320 bytes");
static_assert(offsetof(AIFaceFeatureInfo, features) == 13200, "features after the ten records");
static_assert(offsetof(AIFaceFeatureInfo, face_count) == 23440, "count after the ten features");

// Best part (0 brow, 1 eye, 2 nose, 3 mouth, 4 chin), then the five scores.
struct AIFacePartBeautyInfo {
    int32_t beauty_id;
    int32_t beauty_score[kFacePartScores];
};

struct FacePartBeautyApi {
    // Creates the module from a model file (the node passes 2 as config).
    int32_t (*FPBS_CreateHandler)(const char* path, int32_t config, void** handle);
    int32_t (*FPBS_DoExtractFeature)(void* handle, const uint8_t* pixels, int32_t pixel_format, int32_t width,
                                     int32_t height, int32_t bytes_per_row, int32_t orientation, const AIFaceInfo* faces,
                                     AIFaceFeatureInfo* out);
    int32_t (*FPBS_FaceBeautyPart)(const float* feature, AIFacePartBeautyInfo* out);
    int32_t (*FPBS_ReleaseHandle)(void* handle);
};

}  // namespace vision
