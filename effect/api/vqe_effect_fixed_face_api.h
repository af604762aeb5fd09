#ifndef VQE_EFFECT_FIXED_FACE_API_H
#define VQE_EFFECT_FIXED_FACE_API_H
/* Fixed faces for tools that show effects on a known picture.
 *
 * vqe_effect_use_fixed_faces gives a created, not yet initialised handle an
 * algorithm side that runs no detector: it publishes the face of face_file
 * (106 landmarks of the picture, JSON as the face fixtures of the makeup
 * tests, with an optional "action") and the body of body_file (18 key points
 * of the picture), each scaled to the frame.  Either file may be null or
 * empty; both empty changes nothing.
 *
 * Results: 0 success, -5 null handle, -6 unknown handle, -1 a file that
 * cannot be read or is not a face (body) file (a log line says which). */

#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_export.h"

VQE_EXPORT int vqe_effect_use_fixed_faces(vqe_effect_handle_t handle, const char* face_file, const char* body_file);

#endif
