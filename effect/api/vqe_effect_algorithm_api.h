#ifndef VQE_EFFECT_ALGORITHM_API_H
#define VQE_EFFECT_ALGORITHM_API_H
/* Frame entry points on textures, native buffers and device textures, and
 * the calls that steer detection: requirements, detection-only input,
 * timing, extra and run-time parameters and model assignment.  Plain C.
 *
 * Requirements.  The engine's requirement is a 128-bit algorithm set and a
 * 64-bit flag word.  The 64-bit form is one word used as bits 0 to 63 and as
 * the flags; the two-word form gives the bits 0 to 63 and the flags apart;
 * the array form (VqeRequirementNew_ST) adds the numbers of further bits. */

#include <stdbool.h>
#include <stdint.h>

#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_image_types.h"

/* ------------------------------------------------------------ records */

typedef struct VqeRequirementNew_ST {
    uint64_t requirement; /* algorithm bits 0 to 63 */
    uint64_t flags;
    int32_t count;        /* how many numbers `bits` holds */
    int32_t* bits;        /* algorithm bit numbers (0 to 127); numbers out of range set nothing */
} VqeRequirementNew_ST;

/* Two words of a requirement: algorithm bits 0 to 63 and the flags. */
typedef struct vqe_requirement_words_st {
    uint64_t requirement;
    uint64_t flags;
} vqe_requirement_words_st;

/* One source of a detection or several-input run (seven 8-byte words). */
typedef struct vqe_src_texture_st {
    uint32_t texture;            /* GL texture name */
    int32_t width;
    int32_t height;
    int32_t format;              /* vqe_pixel_format of `native_buffer` */
    const unsigned char* buffer; /* the frame as RGBA on the CPU (width x height x 4), or NULL */
    void* native_buffer;         /* the platform pixel buffer of an auxiliary source, or NULL */
    int64_t reserved[3];
} vqe_src_texture_st;

/* The same record with a device texture (a DeviceTexture of the graphics
 * device layer) in place of the texture name. */
typedef struct vqe_src_device_texture_st {
    const void* device_texture;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t reserved0;
    const unsigned char* buffer;
    void* native_buffer;
    int64_t reserved[2];
} vqe_src_device_texture_st;

/* Parameters of one detection run. */
typedef struct vqe_algorithm_param_st {
    double timestamp;
    bool force;
    int64_t frame_sequence;
    int32_t skin_unified_input_index;
    bool force_draw;
} vqe_algorithm_param_st;

/* Extra algorithm parameters: the parts mirror the engine's own record field
 * for field. */
typedef struct vqe_ext_face_param_st {
    int32_t detect_interval;
    bool multi_face;
    bool image_mode;
    bool use_fast_model;
    int32_t max_face_num;
} vqe_ext_face_param_st;

typedef struct vqe_ext_code_scan_param_st {
    float roi_left, roi_top, roi_width, roi_height; /* fractions of the frame */
    bool roi_enabled;
    bool synchronous;
    uint8_t reserved0[6];
    bool hint;
    uint8_t reserved1[2];
} vqe_ext_code_scan_param_st;

typedef struct vqe_ext_hand_param_st {
    int32_t low_power_mode;
    int32_t mode;
    int32_t max_num;
    int32_t frequency;
} vqe_ext_hand_param_st;

typedef struct vqe_ext_hair_color_param_st {
    bool no_use_tracking;
    bool no_use_blur;
    int32_t min_side_length;
} vqe_ext_hair_color_param_st;

typedef struct vqe_ext_hdrnet_param_st {
    int32_t model_type;
    bool use_external_model;
    char model_path[1024];
} vqe_ext_hdrnet_param_st;

typedef struct vqe_ext_pet_face_param_st {
    bool use_image_mode;
} vqe_ext_pet_face_param_st;

typedef struct vqe_ext_matting_param_st {
    bool use_large_model, use_contour, use_skeleton;
    int32_t contour_width, contour_height, density, contour_thickness, contour_type;
    float contour_stable;
    bool support_npu, use_no_real_time_mode, use_subject_model;
} vqe_ext_matting_param_st;

/* The 64-bit form: one requirement word (bits 0 to 63) where the engine
 * keeps its requirement, so every later part sits 24 bytes earlier. */
typedef struct vqe_algorithm_ext_param_st {
    vqe_ext_face_param_st face;
    uint64_t requirement;
    vqe_ext_code_scan_param_st code_scan;
    vqe_ext_hand_param_st hand;
    int32_t force_detect;
    vqe_ext_hair_color_param_st hair_color;
    vqe_ext_hdrnet_param_st hdrnet;
    vqe_ext_pet_face_param_st pet_face;
    vqe_ext_matting_param_st matting;
    const char* graph_config_path; /* may be NULL */
} vqe_algorithm_ext_param_st;

/* The array form: every part at the engine record's own offset. */
typedef struct vqe_algorithm_array_ext_param_st {
    vqe_ext_face_param_st face;
    VqeRequirementNew_ST requirement;
    vqe_ext_code_scan_param_st code_scan;
    vqe_ext_hand_param_st hand;
    int32_t force_detect;
    vqe_ext_hair_color_param_st hair_color;
    vqe_ext_hdrnet_param_st hdrnet;
    vqe_ext_pet_face_param_st pet_face;
    vqe_ext_matting_param_st matting;
    const char* graph_config_path;
} vqe_algorithm_array_ext_param_st;

/* ------------------------------------------------ texture processing */

VQE_EXPORT int vqe_effect_process_texture(vqe_effect_handle_t handle, unsigned int src, unsigned int dst,
                                          double timestamp);
VQE_EXPORT int vqe_effect_process_texture_with_loading_timeout(vqe_effect_handle_t handle, unsigned int src,
                                                               unsigned int dst, int timeout_us, double timestamp);
/* Either buffer NULL: the textures alone. */
VQE_EXPORT int vqe_effect_process_texture_with_native_buffer(vqe_effect_handle_t handle, unsigned int src,
                                                             void* src_buffer, unsigned int dst, void* dst_buffer,
                                                             double timestamp);
VQE_EXPORT int vqe_effect_process_textures_with_native_buffers(vqe_effect_handle_t handle,
                                                               const vqe_src_texture_st* sources, unsigned int count,
                                                               const vqe_src_texture_st* dst, double timestamp);
/* Retired: -6 for every handle. */
VQE_EXPORT int vqe_effect_process_textures_with_extra_infos(vqe_effect_handle_t handle,
                                                            const vqe_src_texture_st* sources, unsigned int count,
                                                            const vqe_src_texture_st* dst, int rotation,
                                                            void* extra, double timestamp);
VQE_EXPORT int vqe_effect_process_texture_mimo(vqe_effect_handle_t handle, const vqe_texture_param_st* params,
                                               unsigned int count, double timestamp);
VQE_EXPORT int vqe_effect_process_texture_with_detection_data(vqe_effect_handle_t handle, unsigned int src,
                                                              unsigned int dst, int rotation, void* effect_info);
VQE_EXPORT int vqe_effect_process_texture_with_detection_data_and_timestamp(vqe_effect_handle_t handle,
                                                                            unsigned int src, unsigned int dst,
                                                                            int rotation, void* effect_info,
                                                                            double timestamp);
VQE_EXPORT int vqe_effect_process_texture_with_extra_info(vqe_effect_handle_t handle, unsigned int src,
                                                          void* src_buffer, unsigned int dst, void* dst_buffer,
                                                          int rotation, void* effect_info, double timestamp);
VQE_EXPORT int vqe_effect_algorithm_multi_texture(vqe_effect_handle_t handle, const vqe_src_texture_st* sources,
                                                  unsigned int count, int force, double timestamp);
VQE_EXPORT int vqe_effect_algorithm_multi_texture_with_params(vqe_effect_handle_t handle,
                                                              const vqe_src_texture_st* sources, unsigned int count,
                                                              const vqe_algorithm_param_st* param);
/* Texture 0 takes the name out again. */
VQE_EXPORT int vqe_effect_set_auxiliary_texture(vqe_effect_handle_t handle, unsigned int texture, const char* name,
                                                int width, int height);
VQE_EXPORT int vqe_effect_set_auxiliary_algorithm_buffer(vqe_effect_handle_t handle,
                                                         const vqe_src_texture_st* sources, int count);
VQE_EXPORT int vqe_effect_set_algorithm_replay_mode(vqe_effect_handle_t handle, int mode, const char* name);
VQE_EXPORT int vqe_effect_load_algorithm(vqe_effect_handle_t handle, uint64_t requirement);
VQE_EXPORT int vqe_effect_load_gpu_resource(vqe_effect_handle_t handle);

/* Device-texture variants: `src` and `dst` point to DeviceTexture values. */
VQE_EXPORT int vqe_effect_process_texture_device_texture(vqe_effect_handle_t handle, const void* src,
                                                         const void* dst, double timestamp);
VQE_EXPORT int vqe_effect_process_texture_with_native_buffer_device_texture(vqe_effect_handle_t handle,
                                                                            const void* src, const void* dst,
                                                                            double timestamp);
VQE_EXPORT int vqe_effect_process_texture_with_detection_data_device_texture(vqe_effect_handle_t handle,
                                                                             const void* src, const void* dst,
                                                                             int rotation, void* effect_info);
VQE_EXPORT int vqe_effect_process_texture_with_extra_info_device_texture(vqe_effect_handle_t handle,
                                                                         const void* src, const void* dst,
                                                                         int rotation, void* effect_info,
                                                                         double timestamp);
VQE_EXPORT int vqe_effect_process_textures_with_native_buffers_device_texture(
    vqe_effect_handle_t handle, const vqe_src_device_texture_st* sources, unsigned int count,
    const vqe_src_device_texture_st* dst, double timestamp);
/* Records whose `texture` field holds a DeviceTexture pointer instead of a name
 * are not representable in C; the MIMO variant takes DeviceTexture pointers
 * and the sizes of the inputs and outputs apart. */
VQE_EXPORT int vqe_effect_process_texture_mimo_device_texture(vqe_effect_handle_t handle, const void* const* textures,
                                                              const vqe_texture_param_st* params, unsigned int count,
                                                              double timestamp);
VQE_EXPORT int vqe_effect_algorithm_multi_texture_with_params_device_texture(
    vqe_effect_handle_t handle, const vqe_src_device_texture_st* sources, unsigned int count,
    const vqe_algorithm_param_st* param);
/* A NULL device texture takes the name out again. */
VQE_EXPORT int vqe_effect_set_auxiliary_texture_device_texture(vqe_effect_handle_t handle, const void* texture,
                                                               const char* name, int width, int height);

/* ------------------------------------------------------- requirements */

VQE_EXPORT int vqe_effect_refresh_algorithm(vqe_effect_handle_t handle, uint64_t requirement, bool merge);
VQE_EXPORT int vqe_effect_refresh_new_algorithm(vqe_effect_handle_t handle, uint64_t requirement, uint64_t flags,
                                                bool merge);
VQE_EXPORT int vqe_effect_refresh_algorithm_array(vqe_effect_handle_t handle, const VqeRequirementNew_ST* requirement,
                                                  bool merge);
VQE_EXPORT int vqe_effect_set_external_algorithm(vqe_effect_handle_t handle, uint64_t requirement);
VQE_EXPORT int vqe_effect_set_external_new_algorithm(vqe_effect_handle_t handle, uint64_t requirement,
                                                     uint64_t flags);
VQE_EXPORT int vqe_effect_set_external_algorithm_array(vqe_effect_handle_t handle,
                                                       const VqeRequirementNew_ST* requirement);
/* All ones for an unknown handle. */
VQE_EXPORT uint64_t vqe_effect_get_requirment(vqe_effect_handle_t handle);
/* Both words 0 for an unknown handle. */
VQE_EXPORT vqe_requirement_words_st vqe_effect_get_new_requirment(vqe_effect_handle_t handle);
VQE_EXPORT vqe_requirement_words_st vqe_effect_get_external_requirement(vqe_effect_handle_t handle);
/* `bits` is pointed at the engine's own buffer of 64 numbers (bits 64 to 127),
 * valid until the next call on the handle; never free it.  -5 unknown handle,
 * -47 NULL record. */
VQE_EXPORT int vqe_effect_get_requirment_array(vqe_effect_handle_t handle, VqeRequirementNew_ST* requirement);

/* ------------------------------------------------- detection input */

VQE_EXPORT int vqe_effect_algorithm_texture_force(vqe_effect_handle_t handle, int texture, int force,
                                                  double timestamp);
VQE_EXPORT int vqe_effect_algorithm_texture(vqe_effect_handle_t handle, int texture, double timestamp);
VQE_EXPORT int vqe_effect_algorithm_texture_device_texture(vqe_effect_handle_t handle, const void* texture,
                                                           double timestamp);
VQE_EXPORT int vqe_effect_algorithm_buffer(vqe_effect_handle_t handle, int width, int height,
                                           const unsigned char* pixels, vqe_pixel_format format, double timestamp);

/* ------------------------------------------- parameters and timing */

VQE_EXPORT int vqe_algorithm_get_size(vqe_effect_handle_t handle, int* width, int* height);
VQE_EXPORT void vqe_effect_set_algorithm_change_msg(vqe_effect_handle_t handle, int message, bool value);
VQE_EXPORT bool vqe_effect_get_algorithm_change_msg(vqe_effect_handle_t handle, int message);
/* -1 for an unknown handle. */
VQE_EXPORT int64_t vqe_effect_get_algorithm_execute_time(vqe_effect_handle_t handle, uint64_t requirement);
VQE_EXPORT int64_t vqe_effect_get_new_algorithm_execute_time(vqe_effect_handle_t handle, uint64_t requirement);
/* The requirement word, else the first bit number; -47 when the record names neither. */
VQE_EXPORT int64_t vqe_effect_get_one_algorithm_execute_time(vqe_effect_handle_t handle,
                                                             const VqeRequirementNew_ST* requirement);
/* -1.0 for an unknown handle. */
VQE_EXPORT float vqe_effect_get_frame_per_second(vqe_effect_handle_t handle);
VQE_EXPORT int vqe_effect_set_algorithm_ext_param(vqe_effect_handle_t handle, const vqe_algorithm_ext_param_st* param);
VQE_EXPORT int vqe_effect_set_algorithm_array_ext_param(vqe_effect_handle_t handle,
                                                        const vqe_algorithm_array_ext_param_st* param);
VQE_EXPORT int vqe_effect_set_algorithm_runtime_param(vqe_effect_handle_t handle, int64_t key, float value);
VQE_EXPORT int vqe_effect_set_algorithm_force_detect(vqe_effect_handle_t handle, bool force);
VQE_EXPORT int vqe_effect_set_algorithm_pre_config(vqe_effect_handle_t handle, unsigned int width,
                                                   unsigned int height);
/* Retired switch: false. */
VQE_EXPORT bool vqe_effect_paldow_skyseg_enable(vqe_effect_handle_t handle, bool enable);
/* `models[i]` lists the model files of `names[i]`, separated by ";". */
VQE_EXPORT int vqe_effect_set_assigned_model_names(vqe_effect_handle_t handle, const char** names,
                                                   const char** models, int count);
VQE_EXPORT int vqe_effect_set_assigned_model_names_with_priority(vqe_effect_handle_t handle, const char** names,
                                                                 const char** models, const int* priorities,
                                                                 int count);

/* --------------------------------------------- model files of names */

/* The model files the requirement names need: a list released with
 * vqe_effect_free_peek_resources_result (the names themselves are constant).
 * 0; -47 without out-pointers. */
VQE_EXPORT int vqe_effect_peek_resources_needed_by_requirements(const char** names, int count, const char*** paths,
                                                                int* path_count);
VQE_EXPORT void vqe_effect_free_peek_resources_result(const char** paths, int count);

/* ---------------------------------------------- retired (answer 0) */

VQE_EXPORT int vqe_effect_style_algorithm(vqe_effect_handle_t handle, bool on);
VQE_EXPORT int vqe_effect_use_ZV_facedetect(vqe_effect_handle_t handle, bool on);
VQE_EXPORT int vqe_effect_update_algorithm_cache(vqe_effect_handle_t handle);
VQE_EXPORT int vqe_effect_active_jn_algorithm_config(vqe_effect_handle_t handle, const char* config);
VQE_EXPORT int vqe_effect_set_jn_low_memory_mode(vqe_effect_handle_t handle, bool on);
VQE_EXPORT int vqe_effect_get_jn_local_edit_param(vqe_effect_handle_t handle, void* param);

#endif /* VQE_EFFECT_ALGORITHM_API_H */
