#pragma once
// Per-layer rings of draw commands: drawing systems queue renderers with a z
// order during a layer pass, and this system sorts the layer's ring by z order
// and lets each renderer push its draw.  A full ring refuses further commands
// (one error line per layer and frame); nothing pending is overwritten.

#include <map>
#include <memory>

#include "curve_engine/src/foundation2D/Context2D.h"
#include "curve_engine/src/foundation2D/System2D.h"
#include "render_core/core/LoopQueue.h"

namespace CurveEngine {

class Renderer2D;

class RenderSystem2D : public System2D {
    CURVE_CLASS_NAMES("RenderSystem2D", "System2D")

public:
    static constexpr size_t kQueueSlots = 10000;

    struct CommandInfo {
        int zOrder = 0;
        Renderer2D* renderer = nullptr;
    };
    using Queue = VRC::LoopQueue<CommandInfo, kQueueSlots>;

    void onUpdate(unsigned, double) override {}
    virtual void onPreRender() {}
    virtual void onRender(unsigned layer, const RenderContext2D& context);
    virtual void onPostRender() {}

    // False when the layer's ring is full (the command is dropped).
    bool addCommand(unsigned layer, Renderer2D* renderer, int zOrder);
    // The layer's ring, created on first use.
    Queue& queue(unsigned layer);

private:
    struct LayerQueue {
        Queue ring;
        bool warned = false;  // the full-ring line was logged this frame
    };
    std::map<unsigned, std::unique_ptr<LayerQueue>> m_queues;
};

}  // namespace CurveEngine
