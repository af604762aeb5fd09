#pragma once
// Runs the per-frame and per-render callbacks of behaviour components on each
// layer; a behaviour is started (onStarted) before its first update after
// each attachment.  Callbacks may add or remove components (WalkList).

#include "second_engine/System.h"
#include "second_engine/WalkList.h"

namespace QuorEngine {

class BehaviorComponent;

class BehaviorSystem : public RenderSystem {
    QUOR_CLASS_NAMES("BehaviorSystem", "RenderSystem")

public:
    void onUpdate(unsigned int layer, double deltaTime) override;
    void onBeforeRender(unsigned int layer, const RenderContext& context) override;
    void onRender(unsigned int layer, const RenderContext& context) override;
    void onAfterRender(unsigned int layer, const RenderContext& context) override;
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;

private:
    template <class Call>
    void eachActive(unsigned int layer, Call call);

    WalkList<BehaviorComponent> m_behaviors;
};

}  // namespace QuorEngine
