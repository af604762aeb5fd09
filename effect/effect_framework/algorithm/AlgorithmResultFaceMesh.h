#pragma once
// The frame's fitted 3D face meshes ("3dfacemesh").  The arrays belong to
// the face-fitting node and stay valid until it runs again; copies of the
// record copy the pointers, not the arrays.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

namespace vision {
struct FaceFittingResult;
}

struct face_fitting_mesh_info_st {
    int32_t id = 0;
    const float* vertex = nullptr;  // x, y, z per vertex
    int32_t vertex_count = 0;       // floats
    const float* landmark = nullptr;
    int32_t landmark_count = 0;
    const float* param = nullptr;
    int32_t param_count = 0;
    float mvp[16] = {};
    float model[16] = {};
    const float* normal = nullptr;  // vertex_count floats each
    const float* tangent = nullptr;
    const float* bitangent = nullptr;
    // The node's own data, carried unchanged.
    float rvec[3] = {};
    float tvec[3] = {};
};

struct face_fitting_mesh_config_st {
    int32_t version_code = 0;
    const float* uv = nullptr;  // two per vertex
    int32_t uv_count = 0;
    const uint16_t* flist = nullptr;
    int32_t flist_count = 0;
    const uint16_t* landmark_triangle = nullptr;
    int32_t landmark_triangle_count = 0;
    int32_t num_vertex = 0;
    int32_t num_flist = 0;
    int32_t mum_landmark = 0;
    int32_t num_param = 0;
};

struct algorithm_result_face_mesh_st : algorithm_internal_result_st {
    static constexpr int kMaxFaces = 6;
    face_fitting_mesh_info_st face_mesh_info[kMaxFaces];
    int32_t face_mesh_info_count = 0;
    const face_fitting_mesh_config_st* face_mesh_cfg = nullptr;
    const void* face_detect_result = nullptr;
    int32_t view_width = 0;
    int32_t view_height = 0;
    // Set by the detection wrapper: the fitting model (1: 1220 vertices,
    // 0: 845 vertices) and the module result memory the meshes live in.
    int32_t mode = 0;
    const vision::FaceFittingResult* result_memory = nullptr;

    const char* getClassName() const override { return "algorithm_result_face_mesh_st"; }
    algorithm_result_face_mesh_st* clone() const override { return new algorithm_result_face_mesh_st(*this); }
    void clear() override {
        for (auto& mesh : face_mesh_info) mesh = face_fitting_mesh_info_st();
        face_mesh_info_count = 0;
        face_mesh_cfg = nullptr;
        face_detect_result = nullptr;
        view_width = view_height = 0;
        mode = 0;
        result_memory = nullptr;
    }
};
