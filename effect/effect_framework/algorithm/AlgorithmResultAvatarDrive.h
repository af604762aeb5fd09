#pragma once
// The frame's avatar-drive record as the avatar-drive adapter publishes it
// ("avatarDrive") and posts it: up to three faces' avatar coefficients and
// matrices, with the blit-image size and its ratio to the display.
// Plain data: copies are flat.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct AvatarDriveEntry {
    static constexpr int kAlpha = 75;
    static constexpr int kBeta = 52;
    static constexpr int kLandmarks = 240;
    float alpha[kAlpha] = {};
    float beta[kBeta] = {};
    float landmarks[kLandmarks][2] = {};
    float rot[3] = {};
    float mvp[16] = {};
    float mv[16] = {};
    float affine_mat[9] = {};
    int32_t succ = 0;
    int32_t ID = 0;
    int32_t action = 0;
};

struct algorithm_result_avatar_drive_st : algorithm_internal_result_st {
    static constexpr int kMaxEntries = 3;

    AvatarDriveEntry entries[kMaxEntries];
    // The source frame's time is the base record's timestamp.
    int32_t width = 0;  // blit-image size
    int32_t height = 0;
    int32_t stride = 0;
    int32_t count = 0;
    double scale_x = 1.0;  // display size over blit-image size
    double scale_y = 1.0;

    const char* getClassName() const override { return "algorithm_result_avatar_drive_st"; }
    // A new script view of the record; the caller owns it.
    void* generateLuaObject() override;
    algorithm_result_avatar_drive_st* clone() const override { return new algorithm_result_avatar_drive_st(*this); }
    void clear() override {
        header[0] = header[1] = 0;
        for (AvatarDriveEntry& entry : entries) entry = AvatarDriveEntry();
        timestamp = 0.0;
        width = height = stride = count = 0;
        scale_x = scale_y = 1.0;
    }
};
