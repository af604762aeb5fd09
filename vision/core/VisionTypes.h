#ifndef VORPA_VISION_TYPES_H
#define VORPA_VISION_TYPES_H
/* The plain types that cross every vision module's C interface: the caller's
 * pixel layout and orientation, the point, box and key-point records of the
 * results, and the face landmark records.  Plain C, declared here once; the effect interface's result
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

/* ------------------------------------------------------------------ faces */

#define VORPA_AI_MAX_FACE_NUM 10
#define VORPA_AI_FACE_POINT_NUM 106

/* One face with its 106 landmarks. */
typedef struct AIFaceInfoBase {
    AIRect rect;
    float score VORPA_ZEROED;
    AIPoint points_array[VORPA_AI_FACE_POINT_NUM];
    float visible_array[VORPA_AI_FACE_POINT_NUM] VORPA_ZEROED;
    float yaw VORPA_ZEROED; /* degrees */
    float pitch VORPA_ZEROED;
    float roll VORPA_ZEROED;
    float eye_dist VORPA_ZEROED; /* pixels: distance of landmarks 74 and 77 */
    int32_t id VORPA_ZEROED;
    uint32_t action VORPA_ZEROED;
    int32_t tracking_cnt VORPA_ZEROED;
} AIFaceInfoBase;

/* One face's extra contours; a count of 0 or below means the contour is
 * absent (-1: no extra landmarks for the face). */
typedef struct AIFaceInfoExtra {
    int32_t eye_count VORPA_ZEROED;
    int32_t eyebrow_count VORPA_ZEROED;
    int32_t lips_count VORPA_ZEROED;
    int32_t iris_count VORPA_ZEROED;
    AIPoint eye_left[22];
    AIPoint eye_right[22];
    AIPoint eyebrow_left[13];
    AIPoint eyebrow_right[13];
    AIPoint lips[64];
    AIPoint left_iris[20];
    AIPoint right_iris[20];
} AIFaceInfoExtra;

/* The faces of a frame: entries 0 .. face_count - 1 are filled. */
typedef struct AIFaceInfo {
    AIFaceInfoBase base_infos[VORPA_AI_MAX_FACE_NUM];
    AIFaceInfoExtra extra_infos[VORPA_AI_MAX_FACE_NUM];
    int32_t face_count VORPA_ZEROED;
} AIFaceInfo;

#ifdef __cplusplus
/* C callers and the module tables read these records by offset. */
static_assert(sizeof(AIFaceInfoBase) == 16 + 4 + 106 * 8 + 106 * 4 + 7 * 4, "face entry layout");
static_assert(sizeof(AIFaceInfoExtra) == 4 * 4 + 174 * 8, "extra contour layout");
static_assert(sizeof(AIFaceInfo) == 10 * sizeof(AIFaceInfoBase) + 10 * sizeof(AIFaceInfoExtra) + 4,
              "10 faces, 10 contour sets, then the count");
#endif

#endif
