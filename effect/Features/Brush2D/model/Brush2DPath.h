#pragma once
// The raw touch points of one stroke in arrival order, in normalised device
// coordinates of the canvas.

#include <memory>
#include <vector>

#include "render_core/core/Vec2.h"

namespace VQE {

class Brush2DPath {
public:
    void appendPoint(const VRC::Vec2& point) { m_points.push_back(point); }
    const std::vector<VRC::Vec2>& getRawPoints() const { return m_points; }
    std::unique_ptr<Brush2DPath> clone() const { return std::make_unique<Brush2DPath>(*this); }

private:
    std::vector<VRC::Vec2> m_points;
};

}  // namespace VQE
