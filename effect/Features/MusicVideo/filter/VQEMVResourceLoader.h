#pragma once
// Makes the template package prepare its resources and waits, within a time
// budget, until they are loaded.  The music-video controller's companion;
// blocks the frame thread in rounds of kRoundMicroseconds.

#include <cstdint>
#include <map>

namespace VQE {

class EffectManager;
class VQEBaseFeature;
struct MVDescriptor;

class VQEMVResourceLoader {
public:
    static constexpr int kRoundMicroseconds = 250;
    static constexpr int64_t kUnboundedRounds = 9999999;

    explicit VQEMVResourceLoader(EffectManager* effectManager) : m_effectManager(effectManager) {}
    virtual ~VQEMVResourceLoader() = default;

    // True when the effect's resources are loaded within the budget
    // (microseconds; 0 checks once, a negative budget waits up to
    // kUnboundedRounds rounds).
    bool loadResources(std::map<int, VQEBaseFeature*>& features, const MVDescriptor* descriptor, int budget);
    bool prepareResources(int budget);

    // floor(budget / 250) + 1, the quotient in single precision; kUnboundedRounds below 0.
    static int64_t roundsFor(int budget);

protected:
    // Prepares the active effect's resources and answers its load state
    // (256 loaded, 4096 failed), or -1 without an active effect.
    virtual int prepareAndReadState();
    virtual void waitRound();
    // The active effect's name, for the failure line.
    virtual const char* effectName();

private:
    EffectManager* m_effectManager;
};

}  // namespace VQE
