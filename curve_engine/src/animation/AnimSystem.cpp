#include "curve_engine/src/animation/AnimSystem.h"

#include "curve_engine/src/animation/AnimComponents2D.h"

namespace CurveEngine {

void AnimSystem::onUpdate(unsigned, double time) {
    const float t = static_cast<float>(time);
    for (const VRC::Name* name : {&Rotate2DAnimComponent::classTypeStatic(), &Scale2DAnimComponent::classTypeStatic(),
                                  &Move2DAnimComponent::classTypeStatic(), &SpriteAlphaAnimComponent::classTypeStatic()}) {
        getActivedComponentList(*name, [t](Component2D* c) { static_cast<AnimBaseComponent*>(c)->onUpdate(t); });
    }
}

}  // namespace CurveEngine
