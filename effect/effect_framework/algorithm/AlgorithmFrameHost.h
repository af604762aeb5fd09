#pragma once
// What the framework's algorithm tasks need of the instance whose frame they
// run: its algorithm side, the one-shot "extra parameters changed" flag and the
// reader count of the detect-data double buffer.  The effect manager
// implements it; a task finds it on the effect it was given (an effect that is
// no such host runs its task without them).

namespace VQE {

class AlgorithmSystemInterface;

class AlgorithmFrameHost {
public:
    // The instance's algorithm side, or null before it has one.
    virtual AlgorithmSystemInterface* algorithmSystem() const = 0;
    // True once after the extra parameters changed; clears the flag.
    virtual bool takeAlgorithmExtParamChanged() = 0;
    // A reader of the current detect data starts / ends.
    virtual int swapDetectDataAdd() = 0;
    virtual int swapDetectDataDec() = 0;

protected:
    ~AlgorithmFrameHost() = default;
};

}  // namespace VQE
