#ifndef VQE_PIXEL_CONVERT_API_H
#define VQE_PIXEL_CONVERT_API_H
/* Whole-frame pixel conversion on the CPU, for apps that hold camera frames in
 * memory.  Frames are tightly packed (see vqe_pixel_format.h).
 *
 * Layout codes: 5 I420, 6 NV12; 0 to 4 are packed formats and are refused;
 * every other value is taken as NV21.  YUV frames need an even, positive width
 * and height (at most 16384).  The caller's buffers must hold the frames the
 * sizes describe; no call writes past that size, and a call that fails leaves
 * the destination untouched.
 *
 * Results: 0 success, -1 unsupported layout or size, -47 null buffer. */

#include <stdbool.h>

#include "effect/api/vqe_export.h"
#include "effect/api/vqe_pixel_format.h"

/* Scales a YUV frame of src_width x src_height to dst_width x dst_height,
 * converts it to RGBA and then rotates it (1: 90 degrees clockwise, 2: 180
 * degrees, 3: 90 degrees counter-clockwise, anything else: not rotated) and,
 * with `mirror`, mirrors it around its vertical axis.  `dst` receives
 * dst_width * dst_height * 4 bytes; after a quarter turn its rows are
 * dst_height pixels long. */
VQE_EXPORT int cvt_yuv2rgba(const unsigned char* src, unsigned char* dst, int layout, int src_width,
                            int src_height, int dst_width, int dst_height, int rotation,
                            bool mirror);

/* Converts an RGBA frame to the YUV layout at the same size. */
VQE_EXPORT int cvt_rgba2yuv(const unsigned char* src, unsigned char* dst, int layout, int width,
                            int height);

/* Scales an RGBA frame (bilinear) and returns the new pixels, or null on
 * failure.  The pixels belong to the library: they stay valid on the calling
 * thread until that thread calls cvt_resize again or exits. */
VQE_EXPORT unsigned char* cvt_resize(const unsigned char* src, int width, int height, int new_width,
                                     int new_height);

#endif /* VQE_PIXEL_CONVERT_API_H */
