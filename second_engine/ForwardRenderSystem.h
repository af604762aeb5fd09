#pragma once
// The sorted draw queues every drawing system feeds.
//
// Design rules: render systems queue (renderer, pass) commands during their
// render phases; this system executes a layer's commands in its own render
// phase: texture targets first (each in its own pipeline, sized to the view),
// then the view's pipeline, each by ascending render queue.  A ring is sorted
// by key only when its head command is keyed.  Rings of 10,000 commands per
// (layer, target, queue) are made on first use; past 9,999 commands in one
// frame the rest wait in an overflow store and are still drawn in order.
// Below that, a frame allocates nothing here.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "render_core/core/Math.h"
#include "second_engine/RenderContext.h"
#include "second_engine/SpillQueue.h"
#include "second_engine/System.h"

namespace VRC {
class Texture;
class RenderPipeline;
}  // namespace VRC

namespace QuorEngine {

class Renderer;
class Pass;

class ForwardRenderSystem : public RenderSystem {
    QUOR_CLASS_NAMES("ForwardRenderSystem", "RenderSystem")

public:
    struct Command {
        Renderer* renderer = nullptr;
        Pass* pass = nullptr;
        float sortKey = VRC::Math::FLOAT_MAX;  // FLOAT_MAX: not sorted
    };
    static constexpr size_t RING_SLOTS = 10000;
    using CommandQueue = SpillQueue<Command, RING_SLOTS>;
    using QueueMap = std::map<uint16_t, std::unique_ptr<CommandQueue>>;

    ForwardRenderSystem();

    void addCommand(unsigned int layer, Renderer* renderer, Pass* pass);
    void addCommand(unsigned int layer, Renderer* renderer, Pass* pass, float sortKey);

    void onUpdate(unsigned int layer, double deltaTime) override;
    void onRender(unsigned int layer, const RenderContext& context) override;

    // Commands waiting on a layer (all targets and queues).
    size_t pendingCommands(unsigned int layer) const;

private:
    template <class Draw>
    void drain(CommandQueue& queue, Draw draw);
    VRC::RenderPipeline* targetPipeline(VRC::Texture* texture, const RenderContext& context);

    std::unordered_map<unsigned int, QueueMap> m_queues;
    std::unordered_map<unsigned int, std::unordered_map<VRC::Texture*, QueueMap>> m_targetQueues;
    // Pipeline names of target textures, made once per texture.
    std::unordered_map<const VRC::Texture*, std::string> m_targetNames;
    std::vector<Command> m_spillScratch;
};

}  // namespace QuorEngine
