#pragma once
// The engine's algorithm manager and result store are counted engine objects
// (no locals): tests own them through these holders for the length of a scope.

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"

namespace calv_testing {

// A video manager as the engine's C interface makes it: toolkit and three stores.
class OwnedAlgorithmManager {
public:
    OwnedAlgorithmManager() : m_manager(new LustrinEngine::LEAlgorithmManager()) {
        m_manager->init();
        m_manager->init("", false);
    }
    LustrinEngine::LEAlgorithmManager& operator*() const { return *m_manager.get(); }
    LustrinEngine::LEAlgorithmManager* get() const { return m_manager.get(); }

private:
    LustrinEngine::SharePtr<LustrinEngine::LEAlgorithmManager> m_manager;
};

class OwnedAlgorithmResult {
public:
    OwnedAlgorithmResult() : m_result(new LustrinEngine::LEAlgorithmResult()) {}
    LustrinEngine::LEAlgorithmResult& operator*() const { return *m_result.get(); }
    LustrinEngine::LEAlgorithmResult* get() const { return m_result.get(); }

private:
    LustrinEngine::SharePtr<LustrinEngine::LEAlgorithmResult> m_result;
};

}  // namespace calv_testing
