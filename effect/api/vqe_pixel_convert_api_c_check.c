/* Compiled as C so that the public conversion header stays usable from C. */
#include "effect/api/vqe_pixel_convert_api.h"

typedef int (*vqe_cvt_yuv2rgba_fn)(const unsigned char*, unsigned char*, int, int, int, int, int, int,
                                   bool);
typedef char vqe_pixel_format_is_int[sizeof(vqe_ai_pixel_format) == sizeof(int) ? 1 : -1];
