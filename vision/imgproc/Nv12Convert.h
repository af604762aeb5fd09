#pragma once
// NV12 and NV21 frames to four-channel BGRA or RGBA, in the integer
// arithmetic every form of the conversion shares (full-range luma, each
// chroma pair used unchanged for its 2 x 2 block, alpha 255):
//   y1 = (Y * 4194240) >> 16
//   B = clamp((y1 + 111 U - 14176) >> 6)
//   G = clamp((y1 - 22 U - 45 V + 8608) >> 6)
//   R = clamp((y1 + 88 V - 11232) >> 6)
// They sit in namespace cv beside the image library's own functions.  No
// state; any thread.  Plane sizes are the caller's to get right.

namespace cv {

// Full forms: each plane with its own stride in bytes.  0, or -1 for a width
// or height below 1 (nothing written).
int nv12_to_bgra(const unsigned char* y, int y_stride, const unsigned char* uv, int uv_stride, unsigned char* dst,
                 int dst_stride, int width, int height);
int nv12_to_rgba(const unsigned char* y, int y_stride, const unsigned char* uv, int uv_stride, unsigned char* dst,
                 int dst_stride, int width, int height);

// Packed forms: luma of `width` bytes per row, then the chroma plane at byte
// width * height with rows of `width` rounded up to even; the destination
// packed at 4 * width bytes per row.
int nv12_to_bgra(const unsigned char* src, unsigned char* dst, int width, int height);
int nv12_to_rgba(const unsigned char* src, unsigned char* dst, int width, int height);

// The shared row loops; `nv21` takes each chroma pair as V, U.
int nv21_12_to_bgra(const unsigned char* y, int y_stride, const unsigned char* uv, int uv_stride, unsigned char* dst,
                    int dst_stride, int width, int height, bool nv21);
int nv21_12_to_rgba(const unsigned char* y, int y_stride, const unsigned char* uv, int uv_stride, unsigned char* dst,
                    int dst_stride, int width, int height, bool nv21);

}  // namespace cv
