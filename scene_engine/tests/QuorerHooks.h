#pragma once
// Recording creator hooks for the managers an engine instance makes through
// hooks, and reference-counted stand-ins for algorithm managers.

#include <mutex>
#include <string>
#include <vector>

#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

namespace calv_testing {

using namespace LustrinEngine;

// Installs hooks for every module kind; each call appends
// "<op> <Module>[ <state>]" to one list.  The state letters say which of the
// instance's own managers exist at create, init and deinit: M memory,
// O objects, A assets, U uniform names, E events, P prefabs, L pipelines.
class RecordingModuleHooks {
public:
    void install();
    void uninstall();
    std::vector<std::string> events() const;
    void clear();
    // Events starting with the text.
    int count(const std::string& prefix) const;
};

struct FakeAlgorithmManager {
    int refs = 1;
    bool dead = false;
};

// Fake managers live until the end of the scope (so a dead one can be
// inspected); the hooks count their references.  The hooks installed before
// (the engine's own by default) come back at the end of the scope.
class FakeAlgorithmManagers {
public:
    FakeAlgorithmManagers();
    ~FakeAlgorithmManagers();
    FakeAlgorithmManager* make();
    void release(FakeAlgorithmManager* m);
    static LEAlgorithmManager* handle(FakeAlgorithmManager* m) { return reinterpret_cast<LEAlgorithmManager*>(m); }

private:
    std::vector<FakeAlgorithmManager*> m_all;
    AlgorithmManagerHooks m_previous;
};

}  // namespace calv_testing
