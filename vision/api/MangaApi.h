#pragma once
// C functions and records of the manga portrait library.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

struct MangaParam {
    int modelType = 0;
    int backend_type = -1;
    int inputWidth = 320;
    int inputHeight = 320;
    int maxFces = 1;
    int petMaxFces = 0;
    int reserved = 1;  // maximum person faces
    float edgeScale = 1.0f;
    float edgeScale1 = 1.0f;
    float edgeScale2 = 1.0f;
    float edgeScale3 = 1.0f;
    float edgeScale4 = 1.0f;
    float yminScale = 0.8f;
    float yminScale1 = 0.8f;
    float yminScale2 = 0.8f;
    float yminScale3 = 0.8f;
    float yminScale4 = 0.8f;
    int paramVer = 0;
    int rtype = 5;
    float vAlpha = 2.0f / 255.0f;
    float vBeta = -1.0f;
    float boyThreshold = 0.5f;
    bool alignFace = true;
    int selType = 0;
    int numThread = 1;
    int alignType = 0;
    float chinScale = 0.85f;
    float eyeScale = 0.484f;
    float xCenterScale = 0.5f;
};

struct MangaConfig {
    MangaParam param;
    int maxFces = 1;
    int mixedMaxFces = 1;
    int petMaxFces = 0;
    int attrOpt = 0;
    int needBackground = 0;
    int petSupport = 0;
};

// One target of a run: a face (kind 0 girl, 1 boy) or a pet (2, 3).
struct MangaTarget {
    float gender_score;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    float angle;  // degrees
    int32_t model_index;
    int32_t kind;
    const AIPoint* landmarks;  // a face's 106 points; null for pets
};

constexpr int32_t kMangaMaxTargets = 5;

struct MangaInput {
    const uint8_t* image;
    int32_t pixel_format;
    int32_t width;
    int32_t height;
    int32_t reserved0;
    int32_t reserved1;
    int32_t rotation;
    int32_t count;
    const MangaTarget* targets;
};

// The library's result block: slots 0 to 4 for portraits, 5 for the
// background.  The images stay the library's until its next call.
struct MangaRet {
    static constexpr int kSlots = 6;
    static constexpr int kBackgroundSlot = 5;
    const uint8_t* images[kSlots] = {};
    int widths[kSlots] = {};
    int heights[kSlots] = {};
    int channels[kSlots] = {};
    float matrices[kSlots][6] = {};
    int kinds[kSlots] = {};
    int count = 0;
};

struct MangaApi {
    int32_t (*MangaCreate)(void** handle);
    int32_t (*MangaLoadModelFromBuff)(void* handle, const char* cache_dir, const char* data, int64_t size);
    int32_t (*MangaSetParam)(void* handle, const MangaConfig* config);
    int32_t (*MangaDO)(void* handle, const MangaInput* input, MangaRet* result);
    int32_t (*MangaRelease)(void* handle);
};

}  // namespace vision
