#pragma once
// What features and effect containers need of a hook filter: a chain node that
// draws through another node (its inner protocol), used by per-face clones and
// by the hook features that package scripts add.
//
// The hook filter class implements this next to its VQEProtocol base and
// installs its maker with setMaker when its feature family registers; until
// then make() answers null and the callers take their failure path.

#include <functional>

namespace VQE {

class VQEProtocol;

class FeatureHookFilter {
public:
    virtual ~FeatureHookFilter() = default;

    // The filter as a chain node (the same object).
    virtual VQEProtocol* asProtocol() = 0;
    virtual void setInnerProtocol(VQEProtocol* inner) = 0;
    virtual void setHooked(bool hooked) = 0;
    virtual void setHookFlag(int flag) = 0;
    // The blend setting of the hook (the effect's script hooks use 256).
    virtual void setBlendSetting(int value) = 0;

    // A new hook filter made with `flag`, owned by the caller; null while no
    // hook filter class is registered.
    using Maker = std::function<FeatureHookFilter*(int flag)>;
    static void setMaker(Maker maker);
    static FeatureHookFilter* make(int flag);

    // The hook-filter side of a node, or null when the node is no hook filter.
    static FeatureHookFilter* of(VQEProtocol* protocol);
};

}  // namespace VQE
