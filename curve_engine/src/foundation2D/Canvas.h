#pragma once
// Marks an entity drawn in screen space: in SCREEN_SPACE_OVERLAY the sprite
// renderer uses the entity's world matrix as the whole model-view-projection.

#include <cstdint>

#include "curve_engine/src/foundation2D/Component2D.h"

namespace CurveEngine {

enum CanvasRenderMode : int32_t {
    SCREEN_SPACE_OVERLAY = 0,
    SCREEN_SPACE_CAMERA = 1,
    WORLD_SPACE = 2,
};

class Canvas : public Component2D {
    CURVE_CLASS_NAMES("Canvas", "Component2D")

public:
    CanvasRenderMode getRenderMode() const { return m_renderMode; }
    void setRenderMode(CanvasRenderMode mode) { m_renderMode = mode; }

private:
    CanvasRenderMode m_renderMode = SCREEN_SPACE_OVERLAY;
};

}  // namespace CurveEngine
