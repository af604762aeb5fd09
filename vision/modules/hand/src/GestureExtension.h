#pragma once
// Two-hand geometry: the angle between two hands and two extension points
// per hand on arcs around each hand's palm centre.  Stateless.

#include "vision/core/VisionTypes.h"

namespace vorpa {
namespace hand {

class GestureExtension {
public:
    // The four extension points, (0, 0) when the boxes overlap by more than
    // 0.7 of their union; unwritten for orientations above 3.
    void HandGestureExtension(AIRect rect0, AIRect rect1, AIPoint p0, AIPoint p1, AIPoint& e0, AIPoint& e1,
                              AIPoint& e2, AIPoint& e3, ScreenOrient orientation, int unused0, int unused1) const;
    // Two vertices on an arc of `archAngle` degrees either side of the
    // horizontal, at `radius` around `centre`, turned by -angle (radians).
    void GetArchVertex(AIPoint centre, float archAngle, float radius, AIPoint& vertexA, AIPoint& vertexB,
                       float angle, bool mirror) const;
    // Angle of the line p0 -> p1 in degrees (0 for coinciding points).
    float CalculationAngle(AIPoint p0, AIPoint p1) const;
    // Intersection over union of two boxes, areas as (right - left) x (bottom - top).
    float computeRectJoinUnion(AIRect r0, AIRect r1) const;
    // Exchanges (e0, e1) with (e2, e3) when e0 lies nearer p1 than p0.
    void AdjustPoint(AIPoint p0, AIPoint p1, AIPoint& e0, AIPoint& e1, AIPoint& e2, AIPoint& e3) const;
};

}  // namespace hand
}  // namespace vorpa
