#pragma once
// A component that can be queued for drawing: the render system calls
// onRender once per queued command.

#include "curve_engine/src/foundation2D/Component2D.h"
#include "curve_engine/src/foundation2D/Context2D.h"

namespace CurveEngine {

class Renderer2D : public Component2D {
public:
    virtual void onRender(const RenderContext2D& context) = 0;
};

}  // namespace CurveEngine
