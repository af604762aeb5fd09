#pragma once
// Updates the scene's sprite renderers, bounding boxes and magnifiers, and,
// layer by layer, queues every visible and enabled renderer of the layer into
// the scene's RenderSystem2D with its z order.

#include "curve_engine/src/foundation2D/Context2D.h"
#include "curve_engine/src/foundation2D/System2D.h"

class ResManagerInterface;

namespace CurveEngine {

class SpriteSystem : public System2D {
    CURVE_CLASS_NAMES("SpriteSystem", "SpriteSystem")

public:
    void onUpdate(unsigned layer, double time) override;
    virtual void onRender(unsigned layer, const RenderContext2D& context);

    // The host's resource provider (not owned); null until a host stores one.
    ResManagerInterface* m_resourceInterface = nullptr;
};

}  // namespace CurveEngine
