#include "effect/Features/FaceDistortionV3/FaceMeshOps.h"

#include <cmath>
#include <initializer_list>

namespace VQE {
namespace face_mesh_ops {

void farEye(Point2f_* eye, double value) {
    const Point2f_ c0 = eye[0], c1 = eye[33];
    const float d = distance(c0, c1);
    // Both eyes on one point: no direction to move along.
    if (!(d > 0.f)) return;
    const Point2f_ half = (c1 - c0) / 2.f;
    const float v = static_cast<float>(value);
    const auto move = [&](int centre, int i, float sign) {
        const float h = clamp_(1.f - distance(eye[i], eye[centre]) / (2.f * 0.8f * d), 0.f, 1.f);
        eye[i] = eye[i] + sign * 0.2f * v * h * half;
    };
    for (int i = 0; i <= 32; ++i) move(0, i, 1.f);
    move(0, 66, 1.f);
    for (int i = 33; i <= 65; ++i) move(33, i, -1.f);
    move(33, 67, -1.f);
}

void rotateEyes(Point2f_* t, float rotateEye) {
    const double theta = static_cast<double>(rotateEye) * 0.2617993833333333;
    const float c = static_cast<float>(std::cos(theta)), sn = static_cast<float>(std::sin(theta));
    static const int kFirst[] = {52, 53, 72, 54, 55, 56, 73, 57};
    static const int kSecond[] = {58, 59, 75, 60, 61, 62, 76, 63};
    for (int i : kFirst) {
        const Point2f_ dd = t[i] - t[74];
        t[i] = t[74] + Point2f_{c * dd.x + sn * dd.y, c * dd.y - sn * dd.x};
    }
    for (int i : kSecond) {
        const Point2f_ dd = t[i] - t[77];
        t[i] = t[77] + Point2f_{c * dd.x - sn * dd.y, c * dd.y + sn * dd.x};
    }
}

void cornerEye(const Point2f_* s, Point2f_* eyeS, Point2f_* eyeT, float value) {
    const float k = 0.05f * (-3.5f * value);
    const Point2f_ us = faceU(s);
    for (int i : {12, 28, 5, 21}) eyeS[i] = eyeS[i] - k * us;
    for (int i : {42, 58, 34, 50}) eyeS[i] = eyeS[i] + k * us;
    farEye(eyeT, -0.35 * static_cast<double>(value));
}

void noseMoves(const Point2f_* s, float z, float moveNose, float yaw, Point2f_* p) {
    const float ay = std::fabs(yaw);
    const Point2f_ h = 0.2f * (s[77] - s[74]);
    // Each side shrinks its zoom from 20 degrees of yaw towards it, and none beyond 50.
    const float o = ay > 50.f ? 0.f : (yaw < -20.f ? 2.f * z - (2.f * z / 30.f) * (ay - 20.f) : 2.f * z);
    const float l = ay > 50.f ? 0.f : (yaw > 20.f ? 2.f * z - (2.f * z / 30.f) * (ay - 20.f) : 2.f * z);
    const Point2f_ tt = o * h, nn = l * h;
    for (int i : {2, 3, 15, 16}) p[i] = p[i] + tt;
    p[1] = p[1] + 0.8f * tt;
    p[14] = p[14] + 0.8f * tt;
    p[13] = p[13] + 0.7f * tt;
    p[0] = p[0] + 0.4f * tt;
    p[25] = p[25] + 0.2f * tt;
    p[27] = p[27] + 0.4f * tt;
    p[4] = p[4] + 1.1f * o * (p[4] - p[5]);
    p[5] = p[5] + 1.1f * o * (p[4] - p[5]);
    for (int i : {9, 10, 17, 18, 19}) p[i] = p[i] - nn;
    p[11] = p[11] - 0.8f * nn;
    p[20] = p[20] - 0.7f * nn;
    p[12] = p[12] - 0.4f * nn;
    p[24] = p[24] - 0.2f * nn;
    p[26] = p[26] - 0.4f * nn;
    p[7] = p[7] - 1.1f * l * (p[7] - p[8]);
    p[8] = p[8] - 1.1f * l * (p[7] - p[8]);
    const Point2f_ shift = 0.64f * moveNose * (p[21] - p[22]);
    for (int i = 0; i < 28; ++i) p[i] = p[i] + shift;
}

float guardedMouthZoom(const Point2f_* t, float zoomMouth) {
    const double dL = distance(t[84], t[8]), dR = distance(t[90], t[24]);
    double z = zoomMouth;
    if (0.5 * dL > dR) z = dR * z / dL;
    return static_cast<float>(dL < 0.5 * dR ? dL * z / dR : z);
}

void zoomMouth(Point2f_* t, float x) {
    const Point2f_ b = mid(t[84], t[90]);
    const float d1 = distance(t[98], t[84]), d2 = distance(t[98], t[90]);
    float c = 0.3f * x, e = 0.3f * x;
    if (d2 < 0.4f * d1) c = d2 * x / d1;
    if (0.4f * d2 > d1) e = d1 * x / d2;
    for (int i : {84, 85, 86, 87, 93, 94, 95, 96, 97, 98, 102, 103}) t[i] = t[i] + c * (t[i] - b);
    for (int i : {88, 89, 90, 91, 92, 99, 100, 101}) t[i] = t[i] + e * (t[i] - b);
}

}  // namespace face_mesh_ops
}  // namespace VQE
