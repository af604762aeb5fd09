#pragma once
// Result kinds that scripts subscribe to but that no adapter of this system
// posts yet: they carry the record header only (object tracking adds its
// tracked box).  Plain data: copies are flat.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

#define CALV_HEADER_ONLY_RESULT(Name)                                       \
    struct Name : algorithm_internal_result_st {                           \
        const char* getClassName() const override { return #Name; }       \
        Name* clone() const override { return new Name(*this); }           \
        void clear() override {                                            \
            header[0] = header[1] = 0;                                     \
            timestamp = 0.0;                                               \
        }                                                                  \
    }

CALV_HEADER_ONLY_RESULT(algorithm_result_avatar3d_st);
CALV_HEADER_ONLY_RESULT(algorithm_result_async_blockgan_event_st);
CALV_HEADER_ONLY_RESULT(algorithm_result_cloth_mesh_st);

#undef CALV_HEADER_ONLY_RESULT

// The face swapper's record and its event: scripts see only that one arrived.
struct algorithm_result_swapper_me_st : algorithm_internal_result_st {
    const char* getClassName() const override { return "algorithm_result_swapper_me_st"; }
    void* generateLuaObject() override;
    algorithm_result_swapper_me_st* clone() const override { return new algorithm_result_swapper_me_st(*this); }
    void clear() override {
        header[0] = header[1] = 0;
        timestamp = 0.0;
    }
};

struct algorithm_result_swapper_me_st_event : algorithm_internal_result_st {
    const char* getClassName() const override { return "algorithm_result_swapper_me_st_event"; }
    void* generateLuaObject() override;
    algorithm_result_swapper_me_st_event* clone() const override {
        return new algorithm_result_swapper_me_st_event(*this);
    }
    void clear() override {
        header[0] = header[1] = 0;
        timestamp = 0.0;
    }
};

// One tracked object: the base record's timestamp is the video time in seconds.
struct algorithm_result_object_tracking_st : algorithm_internal_result_st {
    int32_t status = 0;
    float center_x = 0.0f;  // view pixels
    float center_y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float rotate_angle = 0.0f;  // degrees

    const char* getClassName() const override { return "algorithm_result_object_tracking_st"; }
    algorithm_result_object_tracking_st* clone() const override {
        return new algorithm_result_object_tracking_st(*this);
    }
    void clear() override { *this = algorithm_result_object_tracking_st(); }
};
