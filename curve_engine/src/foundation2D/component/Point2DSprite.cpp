#include "curve_engine/src/foundation2D/component/Point2DSprite.h"

#include "render_core/core/RenderObject.h"

namespace CurveEngine {

Point2DSprite::~Point2DSprite() = default;

void Point2DSprite::setPoints(const std::vector<VRC::Vec2>& points) {
    VRC::SharePtr<VRC::RenderObject> object(VRC::RenderObject::create(points, {}, {}));
    if (object) object->setBeginMode(VRC::BM_LINE_LOOP);
    m_points = object;
}

void Point2DSprite::setPoints(const VRC::Vec2* points, unsigned short count) {
    if (!points && count > 0) return;
    setPoints(std::vector<VRC::Vec2>(points, points + count));
}

VRC::RenderObject* Point2DSprite::getPoints() const { return m_points.get(); }

}  // namespace CurveEngine
