#include "algorithm_graph/Algorithm/TarnSlam/LETrackable.h"

namespace Zask {

void LEPlaneAnchor::setBoundary(const std::vector<LustrinEngine::Vector3f>& points) {
    if (&points == &boundary) return;
    boundary = points;
}

void LEPlaneAnchor::setNormal(const LustrinEngine::Vector3f& value) {
    if (alignment == LTG_PLANE_ALIGNMENT_ARBITRARY) normal = value;
}

LustrinEngine::Vector3f LEPlaneAnchor::getNormal() {
    if (alignment == LTG_PLANE_ALIGNMENT_HORIZONTAL_DOWN) return LustrinEngine::Vector3f(0.0f, -1.0f, 0.0f);
    if (alignment == LTG_PLANE_ALIGNMENT_HORIZONTAL_UP) normal = LustrinEngine::Vector3f(0.0f, 1.0f, 0.0f);
    return normal;
}

}  // namespace Zask
