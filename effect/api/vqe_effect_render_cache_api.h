#ifndef VQE_EFFECT_RENDER_CACHE_API_H
#define VQE_EFFECT_RENDER_CACHE_API_H
/* The app's side of the exchange with an effect instance's render cache
 * (named integers, strings and textures that effects read) and with its text
 * effects (typed text, keyboard, language, font, subtitles, bitmap drawing).
 *
 * Results: 0 success; -5 null handle; -6 the handle names no live instance;
 * -1 a required key, path, value or pointer is null, an image is refused, or
 * (getters) nothing is there.  Texture requests are carried out at the next
 * processed frame; the setters copy what they need, so the caller's memory may
 * be reused at once. */

#include <stdbool.h>

#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_export.h"
#include "effect/api/vqe_image_types.h"

/* ----------------------------------------------------------- render cache */

VQE_EXPORT int vqe_effect_set_render_cache_int_value(vqe_effect_handle_t handle, const char* key, int value);
/* The key "MemojiMatchScanResult" takes JSON with the float arrays
 * "hair_color" and "mouth_color_rgb"; each is stored under its own name
 * (-1 when the value is not JSON). */
VQE_EXPORT int vqe_effect_set_render_cache_string_value(vqe_effect_handle_t handle, const char* key,
                                                        const char* value);
/* Stores the orientation as the integer "<key>_orientation". */
VQE_EXPORT int vqe_effect_set_render_cache_texture_orientation(vqe_effect_handle_t handle, const char* key,
                                                               int orientation);
/* An image with pixels (RGBA or RGB, positive sizes, `stride` of at least a
 * row) becomes the texture under the key; an image without pixels removes it.
 * A refused image queues nothing (-1). */
VQE_EXPORT int vqe_effect_set_render_cache_texture_with_buffer(vqe_effect_handle_t handle, const char* key,
                                                               const vqe_image_t* image);
/* `count` keys and images (a null image is skipped); -1 and nothing queued
 * for a count below 1, a null key or a refused image. */
VQE_EXPORT int vqe_effect_set_render_cache_texture_with_buffer_multiple(vqe_effect_handle_t handle,
                                                                        const char** keys,
                                                                        const vqe_image_t** images, int count);
/* A texture from an image file; an empty path removes it.  The resize-safe
 * form scales images larger than the maximum texture size (2000) down. */
VQE_EXPORT int vqe_effect_set_render_cache_texture(vqe_effect_handle_t handle, const char* key, const char* path);
VQE_EXPORT int vqe_effect_set_render_cache_texture_resize_safe(vqe_effect_handle_t handle, const char* key,
                                                               const char* path);
/* The GL texture under the key: 0 and its id and size, or -1 with them cleared. */
VQE_EXPORT int vqe_effect_get_render_cache_texture(vqe_effect_handle_t handle, const char* key,
                                                   vqe_texture_param_st* param);

/* ------------------------------------------------------------------- text */

VQE_EXPORT int vqe_effect_set_input_text(vqe_effect_handle_t handle, const char* text, int a, int b,
                                         const char* extra);
VQE_EXPORT int vqe_effect_notify_keyboard_hide(vqe_effect_handle_t handle, bool hidden);
/* The texts of the running text effects; -47 for a null record.  Give the
 * record's memory back with vqe_effect_free_text_content. */
VQE_EXPORT int vqe_effect_get_text_content(vqe_effect_handle_t handle, vqe_text_content_st* content);
VQE_EXPORT int vqe_effect_free_text_content(vqe_text_content_st* content);
/* The sum of the text effects' maximum character counts (-1 without a
 * render side); -1 for a null pointer. */
VQE_EXPORT int vqe_effect_get_text_max_count(vqe_effect_handle_t handle, int* count);
VQE_EXPORT int vqe_effect_set_language(vqe_effect_handle_t handle, const char* language);
VQE_EXPORT int vqe_effect_set_font_path(vqe_effect_handle_t handle, const char* path, int face_index);
/* Copies the subtitles into the slot the text effects take next. */
VQE_EXPORT int vqe_effect_set_srt_utf32(vqe_effect_handle_t handle, const vqe_srt_data_st* data);
VQE_EXPORT int vqe_effect_set_generate_bitmap_func(vqe_effect_handle_t handle, vqe_generate_bitmap_func utf8,
                                                   vqe_generate_bitmap_utf32_func utf32, void* user_data);
VQE_EXPORT int vqe_effect_set_generate_text_bitmap_func(vqe_effect_handle_t handle, vqe_generate_bitmap_func utf8,
                                                        void* user_data);

/* The simplified interface's forms of the texture setters. */
VQE_EXPORT int vqe_effect_ai_set_render_cache_texture_with_buffer(vqe_effect_handle_t handle, const char* key,
                                                                  const vqe_image_t* image);
VQE_EXPORT int vqe_effect_ai_set_render_cache_texture(vqe_effect_handle_t handle, const char* key,
                                                      const char* path);

/* ------------------------------------------------------- photo detection */

/* Runs the named detection ("face", "sky", "hair", "petdogface",
 * "petcatface", "petallface") once on a still RGBA image and writes what it
 * found to *count (an unknown name runs nothing and leaves *count alone).
 * The image's own pixel-format field is not read: the pixels are taken as
 * RGBA.  -47 for a null image, name or count. */
VQE_EXPORT int vqe_effect_detect_photo_content_with_num(vqe_effect_handle_t handle, const vqe_image_t* image,
                                                        const char* algorithm_name, int* count);
/* The same, answering whether anything was found. */
VQE_EXPORT int vqe_effect_detect_photo_content(vqe_effect_handle_t handle, const vqe_image_t* image,
                                               const char* algorithm_name, bool* found);

#endif /* VQE_EFFECT_RENDER_CACHE_API_H */
