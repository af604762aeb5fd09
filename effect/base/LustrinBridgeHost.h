#pragma once
// What the scene-engine bridge asks of the effect instance that owns it.
// The effect manager implements it; tests implement it with a few fields.

#include <cstdint>

namespace VQS {
class IEvent;
}

namespace VQE {

class LustrinEffectManager;
class SceneEnginePort;

class LustrinBridgeHost {
public:
    virtual ~LustrinBridgeHost() = default;
    // The scene-engine switch of the instance.
    virtual bool useSceneEngine() = 0;
    // The attached scene engine, or null.
    virtual SceneEnginePort* sceneEnginePort() = 0;
    virtual LustrinEffectManager* lustrinBridge() = 0;
    virtual int32_t currentAlgorithmPipelineIndex() = 0;
    // Whether the algorithm graph already ran the type in the current pipeline.
    virtual bool algorithmGraphRan(int32_t type) = 0;
    virtual void displayMetric(int32_t& width, int32_t& height) = 0;
    // Posts an effect-side event through the instance's event producer.
    virtual bool notifyEvent(const VQS::IEvent& event) = 0;
};

}  // namespace VQE
