#pragma once
// Queues the scene's general-effect renderers, layer by layer, into the
// scene's RenderSystem2D with their z order, so they sort with the sprites.
// It is a sprite system to the viewer, which asks those to queue.

#include "curve_engine/src/foundation2D/component/SpriteSystem.h"

namespace CurveEngine {

class GeneralEffectSystem : public SpriteSystem {
    CURVE_CLASS_NAMES("GeneralEffectSystem", "SpriteSystem")

public:
    void onUpdate(unsigned layer, double time) override;
    void onRender(unsigned layer, const RenderContext2D& context) override;
};

}  // namespace CurveEngine
