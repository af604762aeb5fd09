#ifndef VQE_EFFECT_FEATURE_API_H
#define VQE_EFFECT_FEATURE_API_H
/* Single features by feature handle: the display size, adding, finding and
 * deleting features, the feature object behind a handle and its intensity.
 * A feature handle carries the instance's slot in its low 32 bits. */

#include <stdint.h>

#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_export.h"

/* 0; -5 null handle; -6 unknown handle. */
VQE_EXPORT int vqe_effect_beautify_set_width_height(vqe_effect_handle_t handle, int width, int height);
/* A built-in feature by name ("Face_Beauty", "FaceReshape", "SkinTone",
 * "Filter", "FaceMakeupV2", "Hdrnet"); the same handle on a second call.
 * -1 not a built-in name, -5 null handle or out handle, -6, -8 not made. */
VQE_EXPORT int vqe_effect_add_feature(vqe_effect_handle_t handle, const char* name, uint64_t* featureHandle);
/* The first feature of the type; -7 (and 0 written) when there is none. */
VQE_EXPORT int vqe_effect_get_feature(vqe_effect_handle_t handle, const char* type, uint64_t* featureHandle);
/* Takes the feature out of the chain and its effect, then deletes it; a
 * handle naming no live feature does nothing. */
VQE_EXPORT void vqe_effect_delete_feature(uint64_t featureHandle);
/* The feature object (an engine-internal pointer, valid only until the
 * feature is deleted); 0 found, -8 none (null written), -7 handle 0, -6
 * unknown instance, -5 null out pointer. */
VQE_EXPORT int vexod_get_feature_pointer_by_handle(uint64_t featureHandle, void** feature);
/* Intensity by type: 1, 2 and 9 on the built-in beauty feature, 3, 4 and 5 on
 * the built-in reshape feature, 10 and 11 on any feature.  A feature of
 * another kind, an absent feature or another type changes nothing and still
 * answers 0; -7 handle 0; -6 unknown instance. */
VQE_EXPORT int vqe_effect_set_param(uint64_t featureHandle, int type, float value);

#endif /* VQE_EFFECT_FEATURE_API_H */
