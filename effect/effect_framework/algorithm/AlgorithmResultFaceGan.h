#pragma once
// The frame's generated face images as the face-GAN adapter publishes them
// ("facegan").

#include <cstdint>
#include <cstring>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct FaceGanEntry {
    static constexpr size_t kDataBytes = 49152;

    int32_t faceID = 0;
    uint8_t data[kDataBytes] = {};  // generated image bytes
    float doubleRate = 0.0f;
    float plumpRate = 0.0f;
    int32_t objectType = 0;  // 0 to 8
    int32_t outWidth = 0;
    int32_t outHeight = 0;
    int32_t outChannel = 0;
    float affine[6] = {};
    int32_t rect[4] = {};  // left, top, right, bottom in pixels
};

struct algorithm_result_face_gan_st : algorithm_internal_result_st {
    static constexpr int kMaxFaces = 20;

    FaceGanEntry faces[kMaxFaces];
    int32_t face_count = 0;
    int32_t image_width = 0;
    int32_t image_height = 0;

    const char* getClassName() const override { return "algorithm_result_face_gan_st"; }
    algorithm_result_face_gan_st* clone() const override { return new algorithm_result_face_gan_st(*this); }
    // The whole record, header included.
    void clear() override {
        header[0] = header[1] = 0;
        std::memset(static_cast<void*>(faces), 0, sizeof(faces));
        face_count = image_width = image_height = 0;
    }
};
