#include "effect/Features/LustrinEngine/Base/Manager/LustrinRenderChain.h"

#include <algorithm>

#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"

namespace LustrinEngine {

RenderChainPlan planRenderChain(std::vector<const LESceneGroupInfo*> groups) {
    RenderChainPlan plan;
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [](const LESceneGroupInfo* g) { return !g || g->scenes.empty(); }),
                 groups.end());
    if (groups.empty()) return plan;
    int maxRT = 1;
    for (const LESceneGroupInfo* g : groups) maxRT = std::max(maxRT, g->rtCount);
    std::stable_sort(groups.begin(), groups.end(),
                     [](const LESceneGroupInfo* a, const LESceneGroupInfo* b) { return a->order < b->order; });
    const auto wrap = [maxRT](int i) { return i < 0 ? i + maxRT : (i >= maxRT ? i - maxRT : i); };

    std::vector<RenderChainStep> steps;
    int base = 0;
    int attachment = 0;
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
        const std::vector<LESceneInfo>& scenes = (*g)->scenes;
        base -= scenes.back().rtSlot;
        if (base < 0) base += maxRT;
        const bool firstGroup = std::next(g) == groups.rend();
        for (auto s = scenes.rbegin(); s != scenes.rend(); ++s) {
            RenderChainStep step;
            step.scene = s->scene.get();
            step.outputRT = wrap(base + s->rtSlot);
            if (s->inputSlots.empty()) {
                step.inputRTs.push_back(firstGroup ? RenderChainStep::kBuiltinInput : base);
            } else {
                for (int slot : s->inputSlots) step.inputRTs.push_back(wrap(base + slot));
            }
            steps.insert(steps.begin(), std::move(step));
            attachment = std::max(attachment, s->outputAttachment);
        }
    }
    plan.maxRT = maxRT;
    plan.attachment = attachment;
    plan.steps = std::move(steps);
    return plan;
}

}  // namespace LustrinEngine
