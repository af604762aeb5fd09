#pragma once
// A sprite renderer that draws its sprite's mesh in one flat colour
// ("uMeshColor"), with the entity's Transform2D only.

#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"

namespace CurveEngine {

class SpriteMeshRenderer : public SpriteRenderer {
    CURVE_CLASS_NAMES("SpriteMeshRenderer", "SpriteRenderer")

public:
    void onRender(const RenderContext2D& context) override;
    VRC::Material* getDefaultSpriteMaterial() override;
};

}  // namespace CurveEngine
