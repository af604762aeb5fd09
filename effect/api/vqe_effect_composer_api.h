#ifndef VQE_EFFECT_COMPOSER_API_H
#define VQE_EFFECT_COMPOSER_API_H
/* Composer: an effect built from several sub-effect packages ("nodes").
 *
 * A node entry is "path", "path;tag" or "path;tag;value" (":" may stand for
 * ";").  The tag names a parameter of the node; the value sets it.  Lists
 * are recorded at once and take effect on the next frames: each node's
 * package is loaded on the frame thread and drawn once every node has
 * loaded.
 *
 * Results: 0 success; -5 null handle; -1 a handle without an engine (the
 * dumps answer -6), a null path or a refused parameter; -47 a null entry or
 * tag array with a positive count, a null entry inside one, or a null
 * out-pointer (nothing is written then); -3 the retired calls.  Other codes
 * come from the engine unchanged.
 *
 * Append, remove and replace read the current list, edit it and write it
 * back as one step per handle: concurrent calls on one handle lose no edit.
 * Remove and replace match a listed entry that equals the given text or
 * starts with it followed by "/" or ";" (so "/p/dir/" removes the nodes
 * below that folder, not "/p/dirx"). */

#include <stdbool.h>
#include <stdint.h>

#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_export.h"

/* Parameters of a 2D brush.  validMask says which fields are meant (bit 0
 * strokeSize ... bit 10 colour, 11-13 the three image paths, 14 the names). */
typedef struct vqe_brush2d_param_st {
    float strokeSize;
    float strokeStep;
    float featherSize;
    bool extraFlag; /* the stroke size is relative to the canvas width */
    float speedInfluence;
    float noiseInfluence;
    float orient; /* radians */
    bool useOrientation;
    int32_t brushType; /* 1 sampler, 2 mask, 4 sticker; 8 and above erase */
    int32_t curveType; /* 1 quadratic */
    float colour[4];
    const char* samplerPath;
    const char* maskPath;
    const char* stickerPath;
    char filterNames[5][256];
    int32_t filterNameCount;
    uint32_t validMask;
} vqe_brush2d_param_st;

/* One exported stroke.  `points` is the sample text: a five-character run
 * count, five characters per run start, then one 49-character cell per
 * sample.  Noise influence, orientation and curve type are not exported. */
typedef struct brush2d_stroke_st {
    float strokeSize;
    float strokeStep;
    float featherSize;
    bool extraFlag;
    float speedInfluence;
    bool useOrientation;
    int32_t brushType;
    float colour[4];
    const char* samplerPath; /* not used */
    const char* maskPath;    /* not used */
    float noiseInfluence;
    float orient;
    int32_t curveType;
    float alpha;
    int32_t count; /* samples */
    char* points;
} brush2d_stroke_st;

/* The undo/redo state of a brush.  Get fills `state` and `active`: both
 * texts come from malloc and the app releases them with free() (a get frees
 * the texts already in the record first, so start from a zeroed record).
 * Set reads `state` and `strokes[0..count-1]` and takes no ownership; more
 * than 500 strokes are refused. */
typedef struct vqe_brush2d_redo_undo_st {
    char* state;
    brush2d_stroke_st active;
    brush2d_stroke_st* strokes;
    int32_t count;
} vqe_brush2d_redo_undo_st;

/* Filled by vqe_effect_composer_dump_nodes, emptied by
 * vqe_effect_composer_release_dump_result (the only way to free it). */
typedef struct vqe_composer_dump_result_st {
    char** nodes;  /* node entries */
    char** texts;  /* the tag text given with each node ("" without) */
    int32_t count;
} vqe_composer_dump_result_st;

/* Loads an effect package as the active effect (as vqe_effect_set_effect). */
VQE_EXPORT int vqe_effect_set_composer(vqe_effect_handle_t handle, const char* path);
/* Composer mode (0 off, 1 on) and order type (0 or 1); other values -1. */
VQE_EXPORT int vqe_effect_composer_set_mode(vqe_effect_handle_t handle, int mode, int order_type);
/* Null mode or order pointer: -47, checked before the handle. */
VQE_EXPORT int vqe_effect_composer_dump_mode(vqe_effect_handle_t handle, int* mode, int* order_type);

/* ---- node lists.  Set keeps the first of equal entries; reload rebuilds the
 * nodes' effects; a count of 0 or below sets an empty list (set) or does
 * nothing (the others).  The tag arrays hold one tag text per entry. */
VQE_EXPORT int vqe_effect_composer_set_nodes(vqe_effect_handle_t handle, const char** paths, int count);
VQE_EXPORT int vqe_effect_composer_set_nodes_with_tags(vqe_effect_handle_t handle, const char** paths, int count,
                                                       const char** tags);
VQE_EXPORT int vqe_effect_composer_reload_nodes(vqe_effect_handle_t handle, const char** paths, int count);
VQE_EXPORT int vqe_effect_composer_reload_nodes_with_tags(vqe_effect_handle_t handle, const char** paths, int count,
                                                          const char** tags);
/* An appended entry replaces a listed one with the same "path;tag" and goes
 * to the end. */
VQE_EXPORT int vqe_effect_composer_append_nodes(vqe_effect_handle_t handle, const char** paths, int count);
VQE_EXPORT int vqe_effect_composer_append_nodes_with_tags(vqe_effect_handle_t handle, const char** paths, int count,
                                                          const char** tags);
/* Removing "path;tag" sets that parameter back to 0 ("path;tag;value": to
 * the value) before the entry goes. */
VQE_EXPORT int vqe_effect_composer_remove_nodes(vqe_effect_handle_t handle, const char** paths, int count);
VQE_EXPORT int vqe_effect_composer_replace_nodes(vqe_effect_handle_t handle, const char** old_paths, int old_count,
                                                 const char** new_paths, int new_count);
VQE_EXPORT int vqe_effect_composer_replace_nodes_with_tags(vqe_effect_handle_t handle, const char** old_paths,
                                                           int old_count, const char** new_paths, int new_count,
                                                           const char** new_tags);

/* ---- single nodes and queries */
VQE_EXPORT int vqe_effect_composer_update_node(vqe_effect_handle_t handle, const char* path, const char* tag,
                                               float value);
VQE_EXPORT int vqe_effect_composer_update_multiple_nodes(vqe_effect_handle_t handle, int count, const char** paths,
                                                         const char** tags, const float* values);
/* -1 when the node has no loaded effect or no feature knows the tag; the
 * value is written only on success. */
VQE_EXPORT int vqe_effect_composer_get_node_value(vqe_effect_handle_t handle, const char* path, const char* tag,
                                                  float* value);
/* The listed entries joined by "," in a buffer from malloc: release it with
 * free().  An empty list leaves *paths unchanged. */
VQE_EXPORT int vqe_effect_composer_get_node_paths(vqe_effect_handle_t handle, char** paths);
VQE_EXPORT int vqe_effect_composer_dump_nodes(vqe_effect_handle_t handle, vqe_composer_dump_result_st* result);
/* Frees what a dump filled; safe on an empty or already released result. */
VQE_EXPORT int vqe_effect_composer_release_dump_result(vqe_composer_dump_result_st* result);
/* -1: the new node loses against the old one; 1: they share a scene key and
 * the new one does not lose; 0: nothing to compare. */
VQE_EXPORT int vqe_effect_composer_exclusion_compare(vqe_effect_handle_t handle, const char* new_path,
                                                     const char* old_path, const char* tag, int* result);
/* -1: the node loses against what is shown; 1: a conflict it wins or ties; 0: none. */
VQE_EXPORT int vqe_effect_composer_check_node_exclusion(vqe_effect_handle_t handle, const char* path,
                                                        const char* tag, int* result);

/* ---- the 2D brush inside a node ("path;key" names the brush "key") */
VQE_EXPORT int vqe_effect_composer_set_brush2d_enabled(vqe_effect_handle_t handle, const char* path, bool enabled);
VQE_EXPORT int vqe_effect_composer_set_brush2d_param(vqe_effect_handle_t handle, const char* path,
                                                     const vqe_brush2d_param_st* param);
VQE_EXPORT int vqe_effect_composer_get_brush2d_param(vqe_effect_handle_t handle, const char* path,
                                                     vqe_brush2d_param_st* param);
VQE_EXPORT int vqe_effect_composer_clear_brush2d_strokes(vqe_effect_handle_t handle, const char* path);
VQE_EXPORT int vqe_effect_composer_undo_brush2d_stroke(vqe_effect_handle_t handle, const char* path);
VQE_EXPORT int vqe_effect_composer_redo_brush2d_stroke(vqe_effect_handle_t handle, const char* path);
/* point: the rectangle x0, y0, x1, y1 in 0..1 of the canvas (four floats);
 * overlapped: whether a stroke sample lies strictly inside it. */
VQE_EXPORT int vqe_effect_composer_get_image_brush_overlapped(vqe_effect_handle_t handle, const char* path,
                                                              float* point, bool* overlapped);
/* These three keep their historical spelling; the path is a plain package path. */
VQE_EXPORT int vqe_effct_composer_get_brush2d_strokes(vqe_effect_handle_t handle, const char* path,
                                                      vqe_brush2d_redo_undo_st* state);
VQE_EXPORT int vqe_effct_composer_set_brush2d_strokes(vqe_effect_handle_t handle, const char* path,
                                                      vqe_brush2d_redo_undo_st* state, bool apply);
/* alphas: the colour r, g, b, a of every stroke; fewer than four values are refused. */
VQE_EXPORT int vqe_effct_composer_set_strokes_rgba(vqe_effect_handle_t handle, const char* path, float* alphas,
                                                   int64_t count);

/* ---- retired: -3 */
VQE_EXPORT int vqe_effect_composer_set_states(vqe_effect_handle_t handle, const char* states);
VQE_EXPORT int vqe_effect_get_custom_algo_data(vqe_effect_handle_t handle, void* data);
VQE_EXPORT int vqe_effect_set_custom_algo_data(vqe_effect_handle_t handle, const void* data);

/* ---- simplified interface */
VQE_EXPORT int vqe_effect_ai_set_composer(vqe_effect_handle_t handle, const char* path);
VQE_EXPORT int vqe_effect_ai_composer_set_mode(vqe_effect_handle_t handle, int mode, int order_type);
VQE_EXPORT int vqe_effect_ai_composer_set_nodes(vqe_effect_handle_t handle, const char** paths, int count);
VQE_EXPORT int vqe_effect_ai_composer_set_nodes_with_tags(vqe_effect_handle_t handle, const char** paths,
                                                          const char** tags, int count);
VQE_EXPORT int vqe_effect_ai_composer_append_nodes(vqe_effect_handle_t handle, const char** paths, int count);
VQE_EXPORT int vqe_effect_ai_composer_append_nodes_with_tags(vqe_effect_handle_t handle, const char** paths,
                                                             const char** tags, int count);
VQE_EXPORT int vqe_effect_ai_composer_remove_nodes(vqe_effect_handle_t handle, const char** paths, int count);
VQE_EXPORT int vqe_effect_ai_composer_update_node(vqe_effect_handle_t handle, const char* path, const char* tag,
                                                  float value);

#endif /* VQE_EFFECT_COMPOSER_API_H */
