#pragma once
// Ready-made animations on a controller: each adds (or extends) the named
// animation, gives it one property of a fixed name ("Position", "Rotation",
// "Scale", "alpha", "clampFrame", "atlasFrame"), sets its curve or keys and
// the window of the active clip.  Null where a function cannot build.

#include <cstdint>
#include <string>
#include <vector>

#include "render_core/core/Vec2.h"

namespace VRC {
class Curve2D;
class RenderEngine;
}  // namespace VRC

namespace CurveEngine {

class Animation2D;
class AnimatorController;
class SpriteRenderer;

class AnimationFactory {
public:
    using Name = std::string;

    static Animation2D* createPositionAnimation(AnimatorController* c, const Name& name, VRC::Curve2D* curve,
                                                float duration, bool loop, float speed);
    static Animation2D* createPositionAnimation(AnimatorController* c, const Name& name, uint16_t frames, bool loop,
                                                float speed);
    static Animation2D* createPositionAnimation(AnimatorController* c, const Name& name);
    static Animation2D* createRotationAnimation(AnimatorController* c, const Name& name, VRC::Curve2D* curve,
                                                float duration, bool loop, float speed);
    static Animation2D* createScaleAnimation(AnimatorController* c, const Name& name, VRC::Curve2D* curve,
                                             float duration, bool loop, float speed);
    static Animation2D* createScaleAnimation(AnimatorController* c, const Name& name, uint16_t frames);
    static Animation2D* createFrameClampAnimation(AnimatorController* c, const Name& name, SpriteRenderer* renderer,
                                                  VRC::RenderEngine* engine, float duration, bool loop);
    static Animation2D* createAlphaAnimation(AnimatorController* c, const Name& name, SpriteRenderer* renderer,
                                             VRC::Curve2D* curve, VRC::RenderEngine* engine, float duration, bool loop,
                                             float speed);
    // Steps the sprite's atlas frames at the controller's rate, looping.
    static Animation2D* createFrameAnimation(AnimatorController* c, const Name& name);
    static Animation2D* createMoveToAnimation(AnimatorController* c, const Name& name, const VRC::Vec2& from,
                                              const VRC::Vec2& to, float duration);
    static Animation2D* createMoveToAnimationWithKeys(AnimatorController* c, const Name& name,
                                                      const std::vector<float>& times,
                                                      const std::vector<VRC::Vec2>& positions);
    static Animation2D* createMoveToAnimationWithKeys(AnimatorController* c, const Name& name, const float* times,
                                                      const VRC::Vec2* positions, uint16_t count);
    static Animation2D* createScaleToAnimation(AnimatorController* c, const Name& name, float from, float to,
                                               float duration);
    static Animation2D* createScaleToAnimationWithKeys(AnimatorController* c, const Name& name,
                                                       const std::vector<float>& times,
                                                       const std::vector<float>& scales);
    static Animation2D* createScaleToAnimationWithKeys(AnimatorController* c, const Name& name, const float* times,
                                                       const float* scales, uint16_t count);
    static Animation2D* createRotateToAnimation(AnimatorController* c, const Name& name, float from, float to,
                                                float duration);
    // A duration below the smallest normal float turns for ever.
    static Animation2D* createRotateByAnimation(AnimatorController* c, const Name& name, float degreesPerSecond,
                                                float duration);
    static Animation2D* createRotateToAnimationWithKeys(AnimatorController* c, const Name& name,
                                                        const std::vector<float>& times,
                                                        const std::vector<float>& angles);
    // Null when the controller's entity has no SpriteRenderer.
    static Animation2D* createClampToAnimation(AnimatorController* c, const Name& name, float from, float to,
                                               float duration);
    static Animation2D* createAlphaToAnimation(AnimatorController* c, const Name& name, float from, float to,
                                               float duration);
};

}  // namespace CurveEngine
