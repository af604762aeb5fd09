#include "effect/Features/FaceMakeupV2/algorithm/MakeupGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <opencv2/core.hpp>

#include "effect/algorithm/FaceMesh/FacePointOperation.h"
#include "effect/algorithm/FaceMesh/FaceZV106.h"
#include "effect/algorithm/FaceMesh/FaceZV295.h"

namespace VQE {
namespace MakeupV2 {

namespace {

using Op = FacePointOperation;

// Raised as OpenCV's own assertion error so that callers see the same
// exception type and code (-215) as any other violated precondition.
#define MAKEUP_REQUIRE(cond, text)                                                          \
    do {                                                                                    \
        if (!(cond)) cv::error(cv::Error::StsAssert, text, __func__, "Dudaza180", __LINE__); \
    } while (0)

Vec2 angular(const Vec2& a, const Vec2& b, float scale, int angle, bool flip, float k) {
    const float theta = static_cast<float>(angle) * Op::DEG_TO_RAD;
    const float s = std::sin(theta) * scale * k;
    return pointAsAxis(a, b, std::cos(theta) * scale * k, flip ? -s : s);
}

// Angles computed from the eye's opening are cut to whole degrees.
int deg(float angle) { return static_cast<int>(angle); }

bool validSpline(const std::vector<Vec2>& points, const std::vector<int>& counts) {
    const size_t n = points.size();
    if (n < 3 || counts.size() < n - 1) return false;
    for (size_t i = 0; i + 1 < n; ++i)
        if (counts[i] < 1) return false;
    return true;
}

enum class EyeKind { Standard, Pomel, Dense };

// The rings every eye contour shares: O0 to O66.
void commonEyeRing(const Vec2* E, bool flip, float f, EyeKind kind, Vec2* O) {
    const float h = f / 2.0f;
    const float A = distance(E[0], E[2]) / distance(E[0], E[5]);
    const float g = 0.4f - h;
    for (int i = 0; i < 22; ++i) O[i] = E[i];
    O[22] = interPoint2(E[0], E[5], (h + 0.8f) * A, 180, flip, f);
    const Vec2 q = interPoint(E[11], E[6], (f + 0.6f) * A, 150, flip, f);
    O[23] = interPoint2(q, E[11], 0.5f, 90, !flip, f);
    O[24] = interPoint2(O[22], E[0], 0.5f, 90, flip, h + 0.2f);
    const float r3Scale = 2.0f - (0.4f - f);
    switch (kind) {
        case EyeKind::Standard:
            O[25] = interPoint2(O[22], E[0], r3Scale, deg((0.4f - f) * 50.0f + 90.0f), flip, 0.4f);
            break;
        case EyeKind::Pomel:
            O[25] = interPoint2(O[22], E[0], r3Scale, 90, flip, 0.4f);
            break;
        case EyeKind::Dense:
            O[25] = interPoint2(O[22], E[0], r3Scale, 100, flip, 0.25f);
            break;
    }
    O[26] = interPoint2(O[22], E[0], 1.8f, 135, flip, h + 0.2f);
    for (int m = 0; m <= 9; ++m) {
        const float fm = static_cast<float>(m);
        O[27 + m] = interPoint(E[m], E[m + 2], 0.07f * g * (0.3f * fm - 10.0f) + 1.0f,
                               deg(g * (130.0f - 26.0f * fm) + 60.0f), flip, 0.4f);
    }
    for (int k = 0; k <= 9; ++k) {
        const float fk = static_cast<float>(k);
        O[37 + k] = interPoint(E[11 + k], E[12 + k], 2.0f * (1.3f - 0.15f * g * (10.0f - fk)),
                               deg(g * (130.0f - 26.0f * fk) + 60.0f), flip, 0.4f);
    }
    // The same construction as O22: the ring closes on itself.
    O[47] = interPoint2(E[0], E[5], (h + 0.8f) * A, 180, flip, f);
    for (int m = 0; m <= 7; ++m) O[48 + m] = interPoint(O[27 + m], O[28 + m], 1.0f, 60, flip, h + 0.2f);
    for (int m = 0; m <= 9; ++m) O[56 + m] = interPoint(O[36 + m], O[37 + m], 1.0f, 60, flip, h + 0.2f);
    O[66] = interPoint(O[47], O[64], 1.3f, kind == EyeKind::Pomel ? 60 : 90, !flip, f);
}

// The four eye-rectangle corners and the midpoint of the first and last.
void eyeRect(const Vec2* E, bool flip, float f, Vec2* O) {
    O[0] = interPoint(E[11], E[0], 1.0f, 120, !flip, f);
    O[1] = interPoint(E[11], E[0], 1.0f, 120, flip, f);
    O[2] = interPoint(E[0], E[11], 1.5f, 120, !flip, f);
    O[3] = interPoint(E[0], E[11], 1.5f, 140, flip, f);
    O[4] = midPoint(O[0], O[3]);
}

float clampedDegree(const std::vector<Vec2>& eyes, int eye) {
    return std::min(std::max(getEyeOpenDegree240(eyes, eye), 0.0f), 0.4f);
}

void standardEye(const std::vector<Vec2>& eyes, int eye, Vec2* O) {
    static constexpr float kUV[10][2] = {{1.18f, -0.285f}, {1.16f, -0.4275f}, {0.97f, -0.551f},  {0.67f, -0.7315f},
                                         {0.33f, -0.7315f}, {0.03f, -0.6175f}, {-0.16f, -0.5225f}, {-0.28f, -0.4275f},
                                         {-0.5f, -0.5225f},  {-0.7f, -0.2375f}};
    const Vec2* E = eyes.data() + 22 * eye;
    const bool flip = eye == 0;
    const float s = flip ? 1.0f : -1.0f;
    const float f = clampedDegree(eyes, eye);
    commonEyeRing(E, flip, f, EyeKind::Standard, O);
    for (int i = 0; i < 10; ++i) O[67 + i] = pointAsAxis(E[0], E[11], kUV[i][0], s * kUV[i][1]);
    eyeRect(E, flip, f, O + 77);
}

void denseEye(const std::vector<Vec2>& eyes, int eye, Vec2* O) {
    const Vec2* E = eyes.data() + 22 * eye;
    const bool flip = eye == 0;
    const float f = clampedDegree(eyes, eye);
    const float h = f / 2.0f;
    const float G = h + 0.3f;
    const float k = h + 0.2f;
    commonEyeRing(E, flip, f, EyeKind::Dense, O);
    O[67] = interPoint(O[24], O[27], 0.8f, 60, flip, G);
    O[68] = interPoint(O[67], O[48], 0.7f, 60, flip, G);
    for (int m = 0; m <= 6; ++m) O[69 + m] = interPoint(O[48 + m], O[49 + m], 0.7f, 60, flip, G);
    for (int m = 0; m <= 6; ++m) O[76 + m] = interPoint(O[68 + m], O[69 + m], 0.6f, 60, flip, k);
    O[83] = interPoint(O[35], O[36], 0.8f, 70, flip, k);
    O[84] = interPoint(O[55], O[83], 0.8f, 80, flip, k);
    O[85] = interPoint(O[75], O[84], 0.8f, 80, flip, k);
    O[86] = interPoint(O[83], O[55], 0.8f, 110, !flip, k);
    O[87] = interPoint(O[84], O[75], 0.8f, 80, !flip, k);
    O[88] = interPoint(O[84], O[86], 0.8f, 60, flip, k);
    eyeRect(E, flip, f, O + 89);
}

void requireEyes(const std::vector<Vec2>& eyes) { MAKEUP_REQUIRE(eyes.size() >= 44, "eyes.size() >= 44"); }

}  // namespace

float distance(const Vec2& a, const Vec2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

Vec2 midPoint(const Vec2& a, const Vec2& b) { return Op::midPoint(a, b); }

Vec2 normalize(const Vec2& v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    return len > 0.0f ? Vec2(v.x / len, v.y / len) : v;
}

Vec2 pointAsAxis(const Vec2& o, const Vec2& p, float u, float v) { return Op::pointAsAxis(o, p, u, v); }

Vec2 interPoint(const Vec2& a, const Vec2& b, float scale, int angle, bool flip, float squint) {
    return angular(a, b, scale, angle, flip, 1.2f - 0.5f * squint);
}

Vec2 interPoint2(const Vec2& a, const Vec2& b, float scale, int angle, bool flip, float squint) {
    return angular(a, b, scale, angle, flip, 1.1f - 0.25f * squint);
}

Vec2 centroid(const std::vector<Vec2>& points) {
    if (points.empty()) return Vec2();
    return Op::centroid(points);
}

std::vector<Vec2> getSubArray(const std::vector<Vec2>& points, const std::vector<int>& indices) {
    return Op::getSubArray(points, indices);
}

vqe_rect_t boundingRect(const std::vector<Vec2>& points, int n) {
    vqe_rect_t r{0, 0, 0, 0};
    if (points.empty()) return r;
    const size_t count = std::min(points.size(), static_cast<size_t>(std::max(n, 1)));
    float left = points[0].x, top = points[0].y, right = points[0].x, bottom = points[0].y;
    for (size_t i = 1; i < count; ++i) {
        left = std::min(left, points[i].x);
        top = std::min(top, points[i].y);
        right = std::max(right, points[i].x);
        bottom = std::max(bottom, points[i].y);
    }
    r.left = static_cast<int>(left);
    r.top = static_cast<int>(top);
    r.right = static_cast<int>(right);
    r.bottom = static_cast<int>(bottom);
    return r;
}

int catmullromInterpolate(const std::vector<Vec2>& points, const std::vector<int>& counts, int type, bool closed,
                          std::vector<Vec2>& out) {
    if (!validSpline(points, counts)) return -1;
    Op::catmullromInterpolate(points, counts, type, closed, out);
    return 0;
}

std::vector<Vec2> catmullromInterpolate(const std::vector<Vec2>& points, const std::vector<int>& counts, int type,
                                        bool closed) {
    return Op::catmullromInterpolate(points, counts, type, closed);
}

void getControlPoints(const std::vector<Vec2>& points, int segment, bool closed, float xs[4], float ys[4],
                      float ts[4]) {
    Op::getControlPoints(points, segment, closed, xs, ys, ts);
}

float interpolate(const float values[4], const float knots[4], float t) { return Op::interpolate(values, knots, t); }

std::vector<Vec2> cvtEye106to240(const std::vector<Vec2>& landmarks) {
    MAKEUP_REQUIRE(landmarks.size() >= 106, "landmarks.size() >= 106");
    std::vector<Vec2> out(44);
    FaceZV106().cvtEye106to240(landmarks, out);
    return out;
}

std::vector<Vec2> cvtBrow106to240(const std::vector<Vec2>& landmarks) {
    MAKEUP_REQUIRE(landmarks.size() >= 106, "landmarks.size() >= 106");
    std::vector<Vec2> out(26);
    FaceZV106().cvtBrow106to240(landmarks, out);
    return out;
}

std::vector<Vec2> cvtMouth106to240(const std::vector<Vec2>& landmarks) {
    // The shared converter writes nothing for a short list, so 64 points
    // written is the whole check.
    const size_t cnt = landmarks.size() >= 106 ? 64 : 0;
    MAKEUP_REQUIRE(cnt == 64, "cnt == 64");
    std::vector<Vec2> out(64);
    FaceZV106().cvtMouth106to240(landmarks, out);
    return out;
}

void convertToBE180(const std::vector<Vec2>& landmarks, std::vector<Vec2>& out, bool eyeLv2, bool browLv2,
                    bool mouthLv2) {
    MAKEUP_REQUIRE((landmarks.size() == 106 && !eyeLv2 && !browLv2 && !mouthLv2) || landmarks.size() == 240 ||
                       landmarks.size() == 280,
                   "(landmarks.size() == 106 && !eye_lv2 && !brow_lv2 && !mouth_lv2) || landmarks.size() == 240 || "
                   "landmarks.size() == 280");
    std::vector<Vec2> result(landmarks.begin(), landmarks.begin() + 33);
    const std::vector<Vec2> nose = getSubArray(landmarks, {43, 44, 45, 46, 47, 48, 49, 50, 51, 80, 81, 82, 83});
    result.insert(result.end(), nose.begin(), nose.end());
    const auto append = [&](bool lv2, size_t from, size_t count, std::vector<Vec2> (*convert)(const std::vector<Vec2>&)) {
        if (lv2) {
            result.insert(result.end(), landmarks.begin() + static_cast<std::ptrdiff_t>(from),
                          landmarks.begin() + static_cast<std::ptrdiff_t>(from + count));
        } else {
            const std::vector<Vec2> part = convert(landmarks);
            result.insert(result.end(), part.begin(), part.end());
        }
    };
    append(eyeLv2, 106, 44, cvtEye106to240);
    append(browLv2, 150, 26, cvtBrow106to240);
    append(mouthLv2, 176, 64, cvtMouth106to240);
    MAKEUP_REQUIRE(result.size() == 180, "result.size() == 180");
    out = std::move(result);
}

void interpolateBE180(std::vector<Vec2>& points) {
    MAKEUP_REQUIRE(points.size() == 180, "landmarks.size() == 180");
    const std::vector<Vec2> extra = FaceZV295::interpolationPoints(points);
    points.insert(points.end(), extra.begin(), extra.end());
}

void interpolateBE180(const std::vector<Vec2>& in, std::vector<Vec2>& out) {
    std::vector<Vec2> points(in);
    interpolateBE180(points);
    out = std::move(points);
}

void convertToBE180Interpolation(const std::vector<Vec2>& landmarks, bool eyeLv2, bool browLv2, bool mouthLv2,
                                 std::vector<Vec2>& out) {
    std::vector<Vec2> points;
    convertToBE180(landmarks, points, eyeLv2, browLv2, mouthLv2);
    interpolateBE180(points);
    out = std::move(points);
}

float getEyeOpenDegree240(const std::vector<Vec2>& eyes, int eye, float* width) {
    requireEyes(eyes);
    if (width) *width = 0.0f;
    if (eye != 0 && eye != 1) return 0.0f;
    const Vec2* p = eyes.data() + 22 * eye;
    const float w = distance(p[0], p[11]);
    if (width) *width = w;
    // A collapsed eye has no opening to measure (and would divide by zero).
    if (!(w > 0.0f)) return 0.0f;
    return distance(midPoint(p[5], p[6]), midPoint(p[16], p[17])) / w;
}

float getEyeOpenDegreePomel(const std::vector<Vec2>& eyes, int eye, float* width) {
    return getEyeOpenDegree240(eyes, eye, width);
}

std::vector<Vec2> calEyeOuterContour(const std::vector<Vec2>& eyes) {
    std::vector<Vec2> out;
    calEyeOuterContour(eyes, out);
    return out;
}

void calEyeOuterContour(const std::vector<Vec2>& eyes, std::vector<Vec2>& out) {
    requireEyes(eyes);
    if (&out == &eyes) {
        out = calEyeOuterContour(eyes);
        return;
    }
    out.assign(164, Vec2());
    standardEye(eyes, 0, out.data());
    standardEye(eyes, 1, out.data() + 82);
}

std::vector<Vec2> calDenseEyeOuterContour(const std::vector<Vec2>& eyes) {
    requireEyes(eyes);
    std::vector<Vec2> out(188);
    denseEye(eyes, 0, out.data());
    denseEye(eyes, 1, out.data() + 94);
    return out;
}

std::vector<Vec2> calEyeOuterContourPomel(const std::vector<Vec2>& eyes, bool first) {
    requireEyes(eyes);
    const int eye = first ? 0 : 1;
    const Vec2* E = eyes.data() + 22 * eye;
    const bool flip = first;
    const float f = clampedDegree(eyes, eye);
    const float h = f / 2.0f;
    const float g = 0.4f - h;
    const float c = 0.4f - f;
    const float D = 50.0f * c;
    const float G = 1.0f - 0.5f * c;
    const float B = 1.0f - c / 1.5f;
    std::vector<Vec2> O(87);
    commonEyeRing(E, flip, f, EyeKind::Pomel, O.data());
    for (int m = 0; m <= 6; ++m) {
        O[static_cast<size_t>(67 + m)] =
            interPoint(O[static_cast<size_t>(48 + m)], O[static_cast<size_t>(49 + m)], 3.0f * c + 1.0f,
                       deg(g * (130.0f - 26.0f * static_cast<float>(m)) + 60.0f), flip, h + 0.2f);
    }
    O[74] = interPoint(O[26], O[25], 0.9f * B, deg(100.0f * c + 120.0f), flip, f);
    O[75] = interPoint(E[0], E[11], 0.7f * B, deg(150.0f - D), flip, f);
    O[76] = interPoint(E[0], E[11], 0.75f * G, deg(125.0f - 80.0f * c), flip, f);
    O[77] = interPoint(E[0], E[11], 0.8f * G, deg(90.0f - D), flip, f);
    O[78] = interPoint(E[0], E[11], G, deg(60.0f - D), flip, f);
    O[79] = interPoint(E[11], E[0], 0.8f * (1.0f - c), 90, !flip, f);
    O[80] = interPoint(E[11], E[0], 0.8f * (1.0f - c), 105, !flip, f);
    O[81] = interPoint(E[11], E[0], 0.5f * (1.0f - c), deg(140.0f - D), !flip, f);
    O[82] = interPoint(E[11], E[0], G, 120, !flip, f);
    O[83] = interPoint(E[11], E[0], 1.6f * G, 120, flip, f);
    O[84] = interPoint(E[0], E[11], 2.2f * G, 120, !flip, f);
    O[85] = interPoint(E[0], E[11], 1.5f * G, 140, flip, f);
    O[86] = midPoint(O[84], O[85]);
    return O;
}

void calcEyeInterpolationFromBE180(const std::vector<Vec2>& landmarks, std::vector<Vec2>& out) {
    MAKEUP_REQUIRE(landmarks.size() >= 180, "landmarks.size() >= 180");
    out = calEyeOuterContour(std::vector<Vec2>(landmarks.begin() + 46, landmarks.begin() + 90));
}

void calcDenseEyeInterpolationFromBE180(const std::vector<Vec2>& landmarks, std::vector<Vec2>& out) {
    MAKEUP_REQUIRE(landmarks.size() >= 180, "landmarks.size() >= 180");
    out = calDenseEyeOuterContour(std::vector<Vec2>(landmarks.begin() + 46, landmarks.begin() + 90));
}

void calBrowContour2(const Vec2* b, bool isLeft, Vec2* out) {
    const float s = isLeft ? -1.0f : 1.0f;
    for (int i = 0; i <= 6; ++i) out[i] = b[i];
    for (int i = 0; i < 6; ++i) out[7 + i] = b[12 - i];
    Vec2 T[13];
    for (int j = 0; j < 13; ++j) T[j] = normalize(out[(j + 1) % 13] - out[j]);
    for (int j = 0; j < 13; ++j) {
        const int prev = (j + 12) % 13;
        const int next = (j + 1) % 13;
        const float cross = T[prev].x * T[j].y - T[prev].y * T[j].x;
        Vec2 n(-T[j].y, T[j].x);
        if (std::fabs(cross) > 1e-8f) n = normalize(T[j] - T[prev]);
        const float r = s * 0.6f * (distance(out[prev], out[j]) + distance(out[j], out[next]));
        const float sign = cross < 0.0f ? -1.0f : 1.0f;
        out[13 + j] = out[j] + n * (r * sign);
    }
    const Vec2 c1 = (out[1] + out[2] + out[11] + out[12]) / 4.0f;
    const Vec2 c2 = (out[5] + out[6] + out[7] + out[8]) / 4.0f;
    const Vec2 M = midPoint(c1, c2);
    const Vec2 d = normalize(c2 - c1);
    const Vec2 L = d * (0.65f * distance(out[13], M));
    const Vec2 W = Vec2(-d.y, d.x) * (s * 2.2f * (distance(out[3], out[10]) + distance(out[4], out[9])) / 2.0f);
    out[26] = M + L;
    out[27] = M - L;
    out[28] = M + W;
    out[29] = M - W;
    out[30] = M + L + W;
    out[31] = M - L * 1.25f + W;
    out[32] = M + L - W;
    out[33] = M - L * 1.25f - W;
}

void calBrowOuterContour(const std::vector<Vec2>& brows, std::vector<Vec2>& browLandmark) {
    MAKEUP_REQUIRE(brows.size() == 26 && browLandmark.size() == 68,
                   "brows.size() == 26 && browLandmark.size() == 68");
    Vec2* out = browLandmark.data();
    calBrowContour2(brows.data(), true, out);
    calBrowContour2(brows.data() + 13, false, out + 34);
    const Vec2 c = (out[6] + out[7] + out[40] + out[41]) / 4.0f;
    const float x = (distance(out[6], out[40]) + distance(out[7], out[41])) / 2.0f;
    out[26] = c;
    out[60] = c;
    for (int base : {0, 34}) {
        out[base + 19] = out[base + 6] + normalize(out[base + 19] - out[base + 6]) * (0.35f * x);
        out[base + 20] = out[base + 7] + normalize(out[base + 20] - out[base + 7]) * (0.35f * x);
    }
    out[30] = out[64] = midPoint(out[30], out[64]);
    out[32] = out[66] = midPoint(out[32], out[66]);
}

void calcBrowInterpolationFromWholeFace(const std::vector<Vec2>& wholeLandmarks, std::vector<Vec2>& out) {
    MAKEUP_REQUIRE(wholeLandmarks.size() >= 180, "wholeLandmarks.size() >= 180");
    // Point 199 lies in the interpolated part of the face; a bare 180-point
    // list would be read past its end.
    MAKEUP_REQUIRE(wholeLandmarks.size() >= 200, "wholeLandmarks.size() >= 200");
    std::vector<Vec2> brow(68);
    calBrowOuterContour(std::vector<Vec2>(wholeLandmarks.begin() + 90, wholeLandmarks.begin() + 116), brow);
    brow[30] = brow[64] = wholeLandmarks[199];
    brow[32] = brow[66] = wholeLandmarks[33];
    out = std::move(brow);
}

}  // namespace MakeupV2
}  // namespace VQE
