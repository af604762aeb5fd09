#ifndef VQE_IMAGE_TYPES_H
#define VQE_IMAGE_TYPES_H
/* Records the app exchanges with an effect instance's render cache, text
 * capability and image capturer: CPU images, texture descriptions, subtitles,
 * text layouts and the texts of text effects.  Plain C. */

#include <stdbool.h>
#include <stdint.h>

/* Pixel formats of CPU images (vqe_image_t). */
typedef int32_t vqe_pixel_format;
enum {
    VQE_PIXEL_FORMAT_RGBA = 0, /* 4 bytes per pixel, R first */
    VQE_PIXEL_FORMAT_BGRA = 1, /* 4 bytes per pixel, B first */
    VQE_PIXEL_FORMAT_BGR = 2,  /* 3 bytes per pixel, B first */
    VQE_PIXEL_FORMAT_RGB = 3,  /* 3 bytes per pixel, R first */
    VQE_PIXEL_FORMAT_GRAY = 4  /* 1 byte per pixel */
};

/* A CPU image: `stride` bytes from one row to the next. */
typedef struct vqe_image_t {
    unsigned char* data;
    int32_t width;
    int32_t height;
    int32_t stride;
    vqe_pixel_format format;
    int32_t orientation;
} vqe_image_t;

/* The GL texture the render cache holds under a key. */
typedef struct vqe_texture_param_st {
    uint32_t texture;
    int32_t width;
    int32_t height;
    void* native_buffer;
    uint32_t usage;
} vqe_texture_param_st;

/* One subtitle: its index, start and end in milliseconds and its text as
 * `length` UTF-32 code points. */
typedef struct vqe_srt_entry_st {
    int32_t index;
    int32_t start_ms;
    int32_t end_ms;
    const uint32_t* text;
    int32_t length;
} vqe_srt_entry_st;

typedef struct vqe_srt_data_st {
    vqe_srt_entry_st* entries;
    int32_t count;
} vqe_srt_data_st;

/* How a text bitmap is laid out; handed to the app's bitmap functions
 * unchanged.  The meaning of each value beyond its name is the app's. */
typedef struct vqe_text_layout_st {
    int32_t charSize;      /* pixels */
    int32_t letterSpacing;
    int32_t lineWidth;     /* pixels */
    float lineHeight;
    int32_t textAlign;
    int32_t textIndent;
    int32_t split;
    int32_t lineCount;
    const char* familyName; /* NUL-terminated, or null */
    uint32_t textColor;
    uint32_t backColor;
    bool isPlaceholder;
} vqe_text_layout_st;

/* The texts of the running text effects: `count` UTF-8 strings and their
 * lengths in bytes.  Given back with vqe_effect_free_text_content. */
typedef struct vqe_text_content_st {
    int32_t* lengths;
    char** texts;
    int32_t count;
} vqe_text_content_st;

/* The app draws `text` (UTF-8 or UTF-32, `length` units) into a bitmap it
 * allocates with malloc (the engine releases it with free), and reports its
 * width, height and a count n that the engine stores with the result; the
 * meaning of n is the app's.  The loose text forms expect one 8-bit alpha
 * value per pixel, the full layout form RGBA (4 bytes per pixel), rows packed
 * top row first. */
typedef int (*vqe_generate_bitmap_func)(void* user_data, unsigned char** bitmap, int* width, int* height,
                                        int* extra, const char* text, int length, vqe_text_layout_st layout);
typedef int (*vqe_generate_bitmap_utf32_func)(void* user_data, unsigned char** bitmap, int* width, int* height,
                                              int* extra, const uint32_t* text, int length,
                                              vqe_text_layout_st layout);

#endif /* VQE_IMAGE_TYPES_H */
