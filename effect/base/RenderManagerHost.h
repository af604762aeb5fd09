#pragma once
// What the render manager needs of the effect manager that owns it.
//
// The effect manager sits above the render manager and implements this; the
// render manager keeps a plain pointer and never deletes it.  Every
// operation has a harmless default, so a render manager also works for
// tools and tests without a full effect manager.  Frame thread, except the
// message callback, which setEffect may reach from the app's thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/base/VqeRequirement.h"
#include "effect/effect_framework/config/EffectConfigHost.h"
#include "effect/effect_framework/protocol/EffectInterface.h"

struct vqe_assigned_model_item_st;

namespace VQE {

class LustrinEffectManager;
class VQEEffect;

using AlgorithmPairs = std::map<std::string, VqeRequirement>;

// Told about effect switches and every finished chain build.
class EffectSwitchListener {
public:
    virtual ~EffectSwitchListener() = default;
    virtual void onSwitchBegin(const std::string& path) = 0;
    virtual void onSwitchEnd(const std::string& effectName, const VqeRequirement& requirement,
                             int32_t resourceState) = 0;
};

class RenderManagerHost : public EffectInterface, public EffectConfigHost {
public:
    // Both bases offer these; one answer serves both.
    VqeRequirement getExternalRequirement() override { return VqeRequirement(); }
    void postRenderMessage(int type, long arg1, long arg2, const char* text) override;

    // The image-cache limit in MiB.
    virtual int64_t getMaxMemCache() { return 0; }
    // Colour spaces from which the terminal feature's blend type is set.
    virtual uint8_t getEffectColorSpace() { return 255; }
    virtual uint8_t getWyColorSpace() { return 255; }
    virtual bool enableFeatureRTReuse() { return false; }
    // Performance switches: mode 3 renders the features, mode 2 the terminal feature.
    virtual bool isStageEnabled(int /*mode*/) { return true; }

    // Algorithm requirements of the chain.
    virtual AlgorithmPairs getEffectAlgorithmPairs() { return AlgorithmPairs(); }
    virtual AlgorithmPairs getFeatureAlgorithmPairs() { return AlgorithmPairs(); }
    // Changes whenever either pair table changes, so that a caller reading
    // them every frame copies them only then; kUnversionedPairs: no version
    // is kept, read them every time.
    static constexpr uint64_t kUnversionedPairs = UINT64_MAX;
    virtual uint64_t algorithmPairsVersion() { return kUnversionedPairs; }
    virtual void setEffectAlgorithmPairs(const AlgorithmPairs&) {}
    virtual void setFeatureAlgorithmPairs(const AlgorithmPairs&) {}
    virtual void processRequirements(const VqeRequirement&, bool) {}
    // After every chain build: the algorithm graphs of the new chain's effects,
    // the active one (may be null) and, in composer mode, the composer effects.
    // Called with the render manager's chain lock held.
    virtual void refreshAlgorithmGraphConfig(VQEEffect* /*activeEffect*/,
                                             const std::unordered_map<std::string, std::shared_ptr<VQEEffect>>&
                                             /*composerEffects*/,
                                             bool /*composerMode*/) {}
    virtual void setStickerUseSlamCoexist(bool) {}
    // The models that packages assign to algorithms, by resource root.
    virtual void setAssignedModels(const std::map<std::string, std::vector<vqe_assigned_model_item_st>>&) {}
    // The scene-engine bridge, or null.
    virtual LustrinEffectManager* getLustrinEffectManager() { return nullptr; }
};

}  // namespace VQE
