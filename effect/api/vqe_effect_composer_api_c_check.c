/* Compiled as C so that the composer header, with its brush records, stays usable from C. */
#include <stddef.h>

#include "effect/api/vqe_effect_composer_api.h"

typedef char vqe_brush2d_names_are_five_slots[sizeof(((vqe_brush2d_param_st*)0)->filterNames) == 5 * 256 ? 1 : -1];
typedef char vqe_brush2d_stroke_ends_with_text[offsetof(brush2d_stroke_st, points) > offsetof(brush2d_stroke_st, count)
                                                   ? 1
                                                   : -1];
typedef int (*vqe_get_strokes_fn)(vqe_effect_handle_t, const char*, vqe_brush2d_redo_undo_st*);
