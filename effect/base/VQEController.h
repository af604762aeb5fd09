#pragma once
// Owner of one instance context.  The effect manager and the info-sticker
// director derive from it (through VQEEffectBaseController).

namespace VRC {
class CBundle;
}

namespace VQE {

class VQEContext;

class VQEController {
public:
    // Creates the context, with this controller as its owner.
    VQEController();
    virtual ~VQEController();
    VQEController(const VQEController&) = delete;
    VQEController& operator=(const VQEController&) = delete;

    // Told of each frame's algorithm results; the base does nothing and returns the time.
    virtual double updateAlgorithmResult(VRC::CBundle& bundle, double time);

    VQEContext* getContext() const { return m_context; }

private:
    VQEContext* m_context;
};

}  // namespace VQE
