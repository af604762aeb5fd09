#ifndef VQE_PIXEL_FORMAT_H
#define VQE_PIXEL_FORMAT_H
/* Pixel formats of the buffer functions (vqe_ai_pixel_format).  Buffers are
 * tightly packed: a row is exactly `width` pixels long.  The YUV layouts are
 * 4:2:0 with chroma at half width and half height, so their width and height
 * must be even. */

typedef int vqe_ai_pixel_format;

enum {
    VQE_AI_PIXEL_FORMAT_RGBA = 0, /* 4 bytes per pixel, R first */
    VQE_AI_PIXEL_FORMAT_BGRA = 1, /* 4 bytes per pixel, B first */
    /* 2 to 4: other packed formats; the buffer functions refuse them */
    VQE_AI_PIXEL_FORMAT_I420 = 5, /* Y plane, U plane, V plane */
    VQE_AI_PIXEL_FORMAT_NV12 = 6, /* Y plane, interleaved U,V */
    VQE_AI_PIXEL_FORMAT_NV21 = 7  /* Y plane, interleaved V,U */
};

#endif /* VQE_PIXEL_FORMAT_H */
