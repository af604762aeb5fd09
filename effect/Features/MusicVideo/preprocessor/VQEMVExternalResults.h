#pragma once
// Algorithm results that the app computed elsewhere (typically on a server)
// for one of its resources and hands to the music-video controller.  The
// preprocessing manager tells the three kinds apart: a mask image, a JSON
// answer, or a video that stands in for a resource of the template.

#include <cstdint>
#include <string>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct vqe_external_algorithm_result : algorithm_internal_result_st {
    std::string resourcePath;   // the user resource the algorithm ran on, as the app names it
    std::string algorithmName;
    std::string key;            // the manager's key: one result per key
    std::string payload;        // file path (images, video) or JSON text

    const char* getClassName() const override { return "vqe_external_algorithm_result"; }
    algorithm_internal_result_st* clone() const override { return new vqe_external_algorithm_result(*this); }
    void clear() override {
        resourcePath.clear();
        algorithmName.clear();
        key.clear();
        payload.clear();
    }
};

// A mask image at `payload`.
struct vqe_external_images_algorithm_result : vqe_external_algorithm_result {
    const char* getClassName() const override { return "vqe_external_images_algorithm_result"; }
    algorithm_internal_result_st* clone() const override { return new vqe_external_images_algorithm_result(*this); }
};

// A JSON answer in `payload`.
struct vqe_external_json_algorithm_result : vqe_external_algorithm_result {
    static constexpr uint64_t CLASS_HASH = 0x7ad8fd8578b8852bULL;
    const char* getClassName() const override { return "vqe_external_json_algorithm_result"; }
    uint64_t GetClassNameHash() const override { return CLASS_HASH; }
    algorithm_internal_result_st* clone() const override { return new vqe_external_json_algorithm_result(*this); }
};

// A video at `payload` that replaces the output resource of the algorithm.
struct vqe_external_video_algorithm_result : vqe_external_algorithm_result {
    static constexpr uint64_t CLASS_HASH = 0x67f518c87b4be741ULL;
    const char* getClassName() const override { return "vqe_external_video_algorithm_result"; }
    uint64_t GetClassNameHash() const override { return CLASS_HASH; }
    algorithm_internal_result_st* clone() const override { return new vqe_external_video_algorithm_result(*this); }
};
