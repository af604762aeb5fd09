#ifndef VORPA_VISION_TYPES_H
#define VORPA_VISION_TYPES_H
/* The plain types that cross every vision module's C interface: the caller's
 * pixel layout and orientation, and the point, box and key-point records of
 * the results.  Plain C, declared here once; the effect interface's result
 * records and the module tables use these same records.  In C++ every field
 * starts zeroed. */

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
#define VORPA_ZEROED {}
#else
#define VORPA_ZEROED
#endif

/* Layout of the caller's pixel buffer. */
typedef enum PixelFormatType {
    kPixelFormat_RGBA8888 = 0, /* 4 bytes per pixel: red, green, blue, alpha */
    kPixelFormat_BGRA8888 = 1, /* 4 bytes per pixel: blue, green, red, alpha */
    kPixelFormat_BGR888 = 2,   /* 3 bytes per pixel: blue, green, red */
    kPixelFormat_RGB888 = 3,   /* 3 bytes per pixel: red, green, blue */
    kPixelFormat_NV12 = 4,     /* full luma plane, then interleaved half-size U/V plane */
    kPixelFormat_GRAY = 5      /* 1 byte per pixel */
} PixelFormatType;

/* How the frame must be turned clockwise to be upright. */
typedef enum ScreenOrient {
    kClockwiseRotate_0 = 0,
    kClockwiseRotate_90 = 1,
    kClockwiseRotate_180 = 2,
    kClockwiseRotate_270 = 3,
    kClockwiseRotate_Unknown = 99 /* treated as needing no rotation */
} ScreenOrient;

/* Integer box; right and bottom are inclusive (one pixel: left == right). */
typedef struct AIRect {
    int32_t left VORPA_ZEROED;
    int32_t top VORPA_ZEROED;
    int32_t right VORPA_ZEROED;
    int32_t bottom VORPA_ZEROED;
} AIRect;

typedef struct AIPoint {
    float x VORPA_ZEROED;
    float y VORPA_ZEROED;
} AIPoint;

/* One key point in the caller's frame; is_detect is non-zero when found. */
typedef struct AIKeypoint {
    float x VORPA_ZEROED;
    float y VORPA_ZEROED;
    float score VORPA_ZEROED;
    int32_t is_detect VORPA_ZEROED;
} AIKeypoint;

typedef struct ZVKeyPoint {
    float x VORPA_ZEROED;
    float y VORPA_ZEROED;
    bool is_detect VORPA_ZEROED;
} ZVKeyPoint;

#endif
