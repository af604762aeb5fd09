#pragma once
// The frame's pet faces in display pixels as the pet-face adapter publishes
// them ("petfacedetect") and posts them.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"

struct AIFacePetInfo {
    int32_t face_pet_type = 0;
    AIRect rect;
    float score = 0.0f;
    AIPoint points_array[90];
    float yaw = 0.0f;  // degrees
    float pitch = 0.0f;
    float roll = 0.0f;
    int32_t id = 0;
    int32_t action = 0;
};

struct algorithm_result_pet_face_st : algorithm_internal_result_st {
    static constexpr int kMaxFaces = 10;
    AIFacePetInfo faces[kMaxFaces];
    int32_t face_count = 0;

    const char* getClassName() const override { return "algorithm_result_pet_face_st"; }
    // A new script view of the record; the caller owns it.
    void* generateLuaObject() override;
    algorithm_result_pet_face_st* clone() const override { return new algorithm_result_pet_face_st(*this); }
    void clear() override {
        for (auto& face : faces) face = AIFacePetInfo();
        face_count = 0;
    }
};
