#pragma once
// The filter of a general effect of type "PutAlgorithm": it draws nothing and
// writes detection snapshots that grab filters stored in the render cache
// back into the frame bundle under the standard result keys, so every filter
// after it sees them as the frame's own detections.
//
// Commands of kind 6 wait in a queue until a frame in which the filter is
// switched on and its effect has a render cache; other kinds are dropped.
// The bundle gets handles to the records' copies and does not own them.
// Frame thread only.

#include <deque>

#include "effect/Features/GeneralEffect/GFCommand.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "render_core/core/SharePtr.h"

namespace VQE {

class RenderCache;

class PutAlgorithmFilter : public VQEFilter {
public:
    static constexpr const char* FILTER_TYPE = "PutAlgorithm";

    PutAlgorithmFilter();
    ~PutAlgorithmFilter() override;

    const char* getClassName() const override { return "PutAlgorithmFilter"; }

    void pushCommand(GFCommandBase* command);
    size_t pendingCommandCount() const { return m_commands.size(); }

    void processNewFrame(VRC::CBundle& bundle, int32_t index) override;
    // Runs and empties the queue; always true.
    bool processCommand(VRC::CBundle& bundle, RenderCache* cache);
    // Hands the unchanged input to every target, first to last.
    void notifyAllTarget(VRC::CBundle& bundle) override;
    bool draw(VRC::CBundle&) override { return false; }
    void active(bool) override {}

private:
    std::deque<VRC::SharePtr<GFCommandBase>> m_commands;
};

}  // namespace VQE
