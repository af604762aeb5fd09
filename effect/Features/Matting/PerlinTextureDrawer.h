#pragma once
// Draws the invisible-person effect's reveal pattern: four octaves of 2D
// simplex noise over the texture coordinate, in grey, with a thin dark seam
// at x = 0.6.  The caller sets the target, viewport and quad.

#include "effect/effect_framework/res/BaseDrawer.h"

namespace VQE {

class PerlinTextureDrawer : public BaseDrawer {
public:
    PerlinTextureDrawer(const std::string& name, VRC::RenderEngine* engine) : BaseDrawer(name, engine) {}
    void init() override;

    static const char* fragmentShader();
};

}  // namespace VQE
