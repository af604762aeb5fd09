#pragma once
// The four animations of an entity's overlay: move, scale, rotate and fade.

#include "curve_engine/src/animation/AnimBaseComponent.h"

namespace CurveEngine {

// Keys (time, x, y): the overlay's position.
class Move2DAnimComponent : public AnimBaseComponent {
    CURVE_CLASS_NAMES("Move2DAnimComponent", "AnimBaseComponent")

public:
    void load(const float* values, int count) override { loadGroups(values, count, 3); }
    void applyTarget(bool reset) override;
};

// Keys (time, sx, sy): the overlay's scale.
class Scale2DAnimComponent : public AnimBaseComponent {
    CURVE_CLASS_NAMES("Scale2DAnimComponent", "AnimBaseComponent")

public:
    void load(const float* values, int count) override { loadGroups(values, count, 3); }
    void applyTarget(bool reset) override;
};

// Keys (time, degrees): the overlay's rotation.
class Rotate2DAnimComponent : public AnimBaseComponent {
    CURVE_CLASS_NAMES("Rotate2DAnimComponent", "AnimBaseComponent")

public:
    void load(const float* values, int count) override { loadGroups(values, count, 2); }
    void applyTarget(bool reset) override;
};

// Keys (time, alpha): the overlay's alpha, which sprite renderers multiply in.
class SpriteAlphaAnimComponent : public AnimBaseComponent {
    CURVE_CLASS_NAMES("SpriteAlphaAnimComponent", "AnimBaseComponent")

public:
    void load(const float* values, int count) override { loadGroups(values, count, 2); }
    void applyTarget(bool reset) override;
};

}  // namespace CurveEngine
