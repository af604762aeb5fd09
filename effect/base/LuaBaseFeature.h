#pragma once
// Base of features whose behaviour lives in the package script of their render
// protocol (mix and multi-view): the protocol's script binding becomes the
// feature's script object, and the protocol, not the feature, consumes events.

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class LuaBaseFeature : public VQEBaseFeature {
public:
    const char* getClassName() const override { return "LuaBaseFeature"; }

    int initWithFile(const std::string& folder) override;
    // Attaches the bus for posting only; the protocol subscribes its own handlers.
    void InitEventSystem(VQS::VqeEventSystem* eventSystem) override;
};

}  // namespace VQE
