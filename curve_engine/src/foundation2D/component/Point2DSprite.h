#pragma once
// A sprite renderer that always draws flat colour: the sprite system forces
// "curve_pure_color_program" on it before queuing.  Its points are kept as a
// line-loop render object; the draw shows the sprite's geometry.

#include <vector>

#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/Vec2.h"

namespace CurveEngine {

class Point2DSprite : public SpriteRenderer {
    CURVE_CLASS_NAMES("Point2DSprite", "Component2D")

public:
    ~Point2DSprite() override;
    void setPoints(const std::vector<VRC::Vec2>& points);
    void setPoints(const VRC::Vec2* points, unsigned short count);
    VRC::RenderObject* getPoints() const;
    const VRC::Color& getPointColor() const { return m_pointColor; }

private:
    VRC::SharePtr<VRC::RenderObject> m_points;
    VRC::Color m_pointColor{0.0f, 1.0f, 0.0f, 1.0f};
};

}  // namespace CurveEngine
