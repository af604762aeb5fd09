/* Compiled as C so that the public header set stays usable from C. */
#include "effect/api/vqe_effect_api.h"

typedef char vqe_handle_is_pointer_sized[sizeof(vqe_effect_handle_t) == sizeof(void*) ? 1 : -1];
typedef char vqe_feature_handle_is_64_bits[sizeof(vqe_feature_handle_t) == 8 ? 1 : -1];
typedef int (*vqe_create_fn)(vqe_effect_handle_t*, bool);
typedef int (*vqe_process_buffer_fn)(vqe_effect_handle_t, const unsigned char*, int, int, int, int, unsigned char*,
                                     int, double);
typedef int (*vqe_available_features_fn)(char (*)[VQE_FEATURE_NAME_CAPACITY], int*);
typedef char vqe_safe_area_is_plain[sizeof(vqe_safe_area_st) == sizeof(int) + 4 * sizeof(float) ? 1 : -1];
typedef char vqe_hand_result_layout[sizeof(vqe_ai_hand_info_st) == 328 ? 1 : -1];
typedef char vqe_mask_result_layout[offsetof(vqe_ai_face_mask_result_st, count) == 10 * sizeof(vqe_ai_face_mask_st) ? 1 : -1];
