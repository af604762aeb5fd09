#pragma once
// What the package readers need of the effect manager that owns them.
//
// The effect manager implements this (directly or through an adapter) and
// hands it to the configuration manager; every operation has a harmless
// default so that a reader works without an effect manager (tools, tests).
// Calls come from the thread that switches effects.

#include <memory>

#include "effect/base/VqeRequirement.h"

struct vqe_effect_st;

namespace VQE {

class EffectConfigHost {
public:
    virtual ~EffectConfigHost() = default;

    // The requirement the app declared from outside.
    virtual VqeRequirement getExternalRequirement() { return VqeRequirement(); }

    // The app's message callback (type, argument, request id, text); the
    // effect manager calls it when the app registered one.
    virtual void onEffectMessage(int /*type*/, int /*arg*/, int /*requestId*/, const char* /*text*/) {}

    // A render-core message to the registered listeners (posted asynchronously).
    virtual void postRenderMessage(int /*type*/, long /*arg1*/, long /*arg2*/, const char* /*data*/) {}

    // Duet capability of the handle: prepared once, reset and fed with every
    // package of the composer configuration; its parsed sizes are logged.
    virtual void duetInit() {}
    virtual void duetReset() {}
    virtual void duetUpdate(const std::shared_ptr<vqe_effect_st>& /*config*/) {}
    virtual void duetParsedSize(double& width, double& height) { width = height = 0.0; }
};

}  // namespace VQE
