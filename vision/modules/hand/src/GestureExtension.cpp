#include "vision/modules/hand/src/GestureExtension.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorpa {
namespace hand {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr float kArchAngle = 70.0f;

// atan of (p0.y - p1.y) / (p1.x - p0.x) in radians; 0 for coinciding points
// (a vertical line gives +-pi/2).
double LineAngle(AIPoint p0, AIPoint p1) {
    const double dy = p0.y - p1.y, dx = p1.x - p0.x;
    if (dx == 0.0 && dy == 0.0) return 0.0;
    if (dx == 0.0) return dy > 0 ? M_PI / 2 : -M_PI / 2;
    return std::atan(dy / dx);
}

}  // namespace

void GestureExtension::GetArchVertex(AIPoint c, float a, float r, AIPoint& A, AIPoint& B, float t,
                                     bool mirror) const {
    const double s = mirror ? -1.0 : 1.0;
    const double ct = std::cos(t), st = std::sin(t);
    const auto place = [&](double deg, AIPoint& out) {
        const double x = s * r * std::cos(deg * kDegToRad), y = r * std::sin(deg * kDegToRad);
        out.x = static_cast<float>(c.x + x * ct + y * st);
        out.y = static_cast<float>(c.y - x * st + y * ct);
    };
    place(180.0 - a, A);
    place(180.0 + a, B);
}

float GestureExtension::CalculationAngle(AIPoint p0, AIPoint p1) const {
    return static_cast<float>(LineAngle(p0, p1) * 57.29577951308232);
}

float GestureExtension::computeRectJoinUnion(AIRect r0, AIRect r1) const {
    const double iw = std::min(r0.right, r1.right) - std::max(r0.left, r1.left);
    const double ih = std::min(r0.bottom, r1.bottom) - std::max(r0.top, r1.top);
    const double inter = (iw > 0 && ih > 0) ? iw * ih : 0.0;
    const double a0 = double(r0.right - r0.left) * (r0.bottom - r0.top);
    const double a1 = double(r1.right - r1.left) * (r1.bottom - r1.top);
    const double uni = a0 + a1 - inter;
    return uni > 0 ? static_cast<float>(inter / uni) : 0.0f;
}

void GestureExtension::AdjustPoint(AIPoint p0, AIPoint p1, AIPoint& e0, AIPoint& e1, AIPoint& e2,
                                   AIPoint& e3) const {
    const double d0 = std::hypot(e0.x - p0.x, e0.y - p0.y), d1 = std::hypot(e0.x - p1.x, e0.y - p1.y);
    if (d0 > d1) {
        std::swap(e0, e2);
        std::swap(e1, e3);
    }
}

void GestureExtension::HandGestureExtension(AIRect rect0, AIRect rect1, AIPoint p0, AIPoint p1, AIPoint& e0,
                                            AIPoint& e1, AIPoint& e2, AIPoint& e3, ScreenOrient orientation, int,
                                            int) const {
    if (computeRectJoinUnion(rect0, rect1) > 0.7f) {
        e0 = e1 = e2 = e3 = AIPoint();
        return;
    }
    const int o = static_cast<int>(orientation);
    if (o < 0 || o > 3) return;
    const float r0 = 1.3f * (rect0.bottom - rect0.top), r1 = 1.3f * (rect1.bottom - rect1.top);
    // The frame's vertical axis is the image's horizontal one: order the
    // hands along it (the radii stay with their boxes).
    if (o == 1 && p0.y > p1.y) std::swap(p0, p1);
    if (o == 3 && p0.y < p1.y) std::swap(p0, p1);
    const float t = static_cast<float>(LineAngle(p0, p1));
    const bool firstRight = p0.x > p1.x;
    AIPoint a0, b0, a1, b1;
    GetArchVertex(p0, kArchAngle, r0, a0, b0, t, !firstRight);
    GetArchVertex(p1, kArchAngle, r1, a1, b1, t, firstRight);
    if (o == 1) {
        if (firstRight)
            e0 = a0, e1 = b0, e2 = a1, e3 = b1;
        else
            e1 = a0, e0 = b0, e3 = a1, e2 = b1;
    } else if (o == 3) {
        if (firstRight)
            e2 = a0, e3 = b0, e0 = a1, e1 = b1;
        else
            e3 = a0, e2 = b0, e1 = a1, e0 = b1;
    } else {
        e0 = a0, e1 = b0, e2 = a1, e3 = b1;
    }
}

}  // namespace hand
}  // namespace vorpa
