#pragma once
// Pure point geometry of the makeup meshes: small primitives, the engine's
// Catmull-Rom resampler, the converters between landmark layouts (106, 240,
// the 180-point layout and its 295-point interpolation) and the builders that
// grow rings of points around the eyes and brows.
//
// Every function reads its inputs and writes only its outputs.  A violated
// size precondition is a programming error of the caller and is raised as
// OpenCV's assertion error (cv::Exception, code -215, the condition as text);
// the resampler alone reports bad input through its result instead.

#include <vector>

#include "render_core/core/Vec2.h"

// Integer pixel rectangle (edges truncated towards zero).
typedef struct vqe_rect_t {
    int left;
    int top;
    int right;
    int bottom;
} vqe_rect_t;

namespace VQE {
namespace MakeupV2 {

using VRC::Vec2;

enum CatmullRomType : int { CENTRIPETAL = 0, UNIFORM = 1, CHORDAL = 2 };

// Primitives.
float distance(const Vec2& a, const Vec2& b);
Vec2 midPoint(const Vec2& a, const Vec2& b);
// v / |v|; the zero vector stays as it is.
Vec2 normalize(const Vec2& v);
// o + u (p - o) + v * (p - o) turned a quarter turn.
Vec2 pointAsAxis(const Vec2& o, const Vec2& p, float u, float v);
// A point at `angle` whole degrees from a -> b, at scale * |b - a| * k with
// k = 1.2 - 0.5 squint; flip mirrors it across the line.
Vec2 interPoint(const Vec2& a, const Vec2& b, float scale, int angle, bool flip, float squint);
// As interPoint with k = 1.1 - 0.25 squint.
Vec2 interPoint2(const Vec2& a, const Vec2& b, float scale, int angle, bool flip, float squint);
Vec2 centroid(const std::vector<Vec2>& points);
// Indices outside the list are skipped.
std::vector<Vec2> getSubArray(const std::vector<Vec2>& points, const std::vector<int>& indices);
// Bounds of the first max(n, 1) points; an empty list gives an empty rectangle.
vqe_rect_t boundingRect(const std::vector<Vec2>& points, int n);

// Resampler: counts[i] steps on segment i, sum(counts) + 1 points.  -1 (out
// untouched) for fewer than 3 points, fewer counts than segments or a count
// below 1; the value form then returns a copy of the input.
int catmullromInterpolate(const std::vector<Vec2>& points, const std::vector<int>& counts, int type, bool closed,
                          std::vector<Vec2>& out);
std::vector<Vec2> catmullromInterpolate(const std::vector<Vec2>& points, const std::vector<int>& counts, int type,
                                        bool closed);
void getControlPoints(const std::vector<Vec2>& points, int segment, bool closed, float xs[4], float ys[4],
                      float ts[4]);
float interpolate(const float values[4], const float knots[4], float t);

// Layout converters (at least 106 points in).
std::vector<Vec2> cvtEye106to240(const std::vector<Vec2>& landmarks);    // 44
std::vector<Vec2> cvtBrow106to240(const std::vector<Vec2>& landmarks);   // 26
std::vector<Vec2> cvtMouth106to240(const std::vector<Vec2>& landmarks);  // 64
// 106 landmarks without any flag, or 240 / 280 points whose flagged groups
// are taken as they are; out gets 180 points.
void convertToBE180(const std::vector<Vec2>& landmarks, std::vector<Vec2>& out, bool eyeLv2, bool browLv2,
                    bool mouthLv2);
// Extends exactly 180 points to 295.
void interpolateBE180(std::vector<Vec2>& points);
void interpolateBE180(const std::vector<Vec2>& in, std::vector<Vec2>& out);
void convertToBE180Interpolation(const std::vector<Vec2>& landmarks, bool eyeLv2, bool browLv2, bool mouthLv2,
                                 std::vector<Vec2>& out);

// Eye and brow builders.
std::vector<Vec2> calEyeOuterContour(const std::vector<Vec2>& eyes);       // 44 in, 164 out
// The same ring written into out, whose storage is reused.
void calEyeOuterContour(const std::vector<Vec2>& eyes, std::vector<Vec2>& out);
std::vector<Vec2> calDenseEyeOuterContour(const std::vector<Vec2>& eyes);  // 44 in, 188 out
// One eye, 87 points: the first eye (0-21) when first, else the second (22-43).
std::vector<Vec2> calEyeOuterContourPomel(const std::vector<Vec2>& eyes, bool first);
void calcEyeInterpolationFromBE180(const std::vector<Vec2>& landmarks, std::vector<Vec2>& out);
void calcDenseEyeInterpolationFromBE180(const std::vector<Vec2>& landmarks, std::vector<Vec2>& out);
// 26 brow points in, out must hold 68.
void calBrowOuterContour(const std::vector<Vec2>& brows, std::vector<Vec2>& browLandmark);
// 13 brow points in, out must hold at least 34.
void calBrowContour2(const Vec2* brow, bool isLeft, Vec2* out);
void calcBrowInterpolationFromWholeFace(const std::vector<Vec2>& wholeLandmarks, std::vector<Vec2>& out);

// Lid gap over eye width of eye 0 or 1 of a 44-point eye list; 0 for any
// other eye or a zero-width eye.  width (optional) gets the eye width.
float getEyeOpenDegree240(const std::vector<Vec2>& eyes, int eye, float* width = nullptr);
float getEyeOpenDegreePomel(const std::vector<Vec2>& eyes, int eye, float* width = nullptr);

}  // namespace MakeupV2
}  // namespace VQE
