#pragma once
// A fixed-duration action that records its updates and hooks, for the action tests.

#include <string>
#include <vector>

#include "effect/effect_framework/action/FixedDurationAction.h"

namespace actiontest {

class Probe : public VQE::FixedDurationAction {
public:
    explicit Probe(float durationMs) : FixedDurationAction(durationMs) {}
    std::vector<float> progress;  // every onUpdate
    std::vector<std::string> hooks;

protected:
    void onUpdate(float p) override { progress.push_back(p); }
    void onReset() override { hooks.push_back("reset"); }
    void onStart() override { hooks.push_back("start"); }
    void onStop() override { hooks.push_back("stop"); }
    void onPause() override { hooks.push_back("pause"); }
    void onResume() override { hooks.push_back("resume"); }
    void onDone() override { hooks.push_back("done"); }
};

inline VRC::SharePtr<Probe> probe(float durationMs) { return VRC::SharePtr<Probe>(new Probe(durationMs)); }

}  // namespace actiontest
