#pragma once
// Makes the effect instance's engine instance the calling thread's current
// one for the life of this stack object, and restores the previous one after.
// Without an engine (no port, no engine manager, switch off) it makes no
// instance current.

namespace LustrinEngine {
class LustrinManager;
class Quorer;
}  // namespace LustrinEngine

namespace VQE {

class LustrinBridgeHost;
class SceneEnginePort;

class EffectQuorerSetter {
public:
    explicit EffectQuorerSetter(LustrinBridgeHost* owner);
    ~EffectQuorerSetter();
    EffectQuorerSetter(const EffectQuorerSetter&) = delete;
    EffectQuorerSetter& operator=(const EffectQuorerSetter&) = delete;

    bool installed() const { return m_installed; }

private:
    SceneEnginePort* m_port = nullptr;
    LustrinEngine::Quorer* m_previous = nullptr;
    LustrinEngine::LustrinManager* m_manager = nullptr;
    bool m_inUse = false;
    bool m_installed = false;
};

}  // namespace VQE
