#pragma once
// The protocol by which a graph node and a detection task share one vision
// module through the handle manager.  Whoever initialises first creates the
// module and registers it; the other adopts it; each checks before every run
// whether the shared module was replaced.  Without a manager every step does
// nothing and the participant keeps a private module.
//
// A participant only ever drops a reference on a module it registered or
// adopted: a module it made for itself (the registration was refused, or it
// chose a private one) stays its own to free.  Frame thread only, no locks.

#include "algorithm_graph/Base/ZaskAlgorithmHandleManager.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"

namespace Zask {

class ZaskSharedHandle {
public:
    enum class Obtain {
        None,         // no manager, no record, or the record holds no module
        Adopted,      // the participant took the shared module
        AlreadyHeld,  // it held the shared module already
        Conflict,     // it holds another module, which it keeps
    };

    explicit ZaskSharedHandle(AlgorithmType type) : m_type(type) {}

    AlgorithmType getType() const { return m_type; }
    // True while `module` of the participant is the registered one.
    bool isShared() const { return m_shared; }

    // Before the participant creates a module.
    Obtain obtain(ZaskAlgorithmHandleManager* manager, void*& module);
    // After it created its module and loaded its models; the record, or null
    // (with an assertion line) when the module could not be registered.
    ZaskHandleInfo* retain(ZaskAlgorithmHandleManager* manager, void* module);
    // Before every run: true when the shared module was replaced and `module`
    // now is the new one.  Takes no reference.
    bool check(ZaskAlgorithmHandleManager* manager, void*& module);
    // Drops the participant's reference and clears `module` when it is shared;
    // false (module untouched) when it is private and the caller frees it.
    bool release(ZaskAlgorithmHandleManager* manager, void*& module);

private:
    AlgorithmType m_type;
    bool m_shared = false;
};

}  // namespace Zask
