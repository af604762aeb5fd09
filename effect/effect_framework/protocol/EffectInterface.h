#pragma once
// What a chain node asks of the effect instance it belongs to.  The effect
// manager implements it; a node without an effect has none (null).  All calls
// come from the frame thread.

#include <cstdint>

#include "effect/base/VqeRequirement.h"

namespace VRC {
class Texture;
}

namespace VQS {
class VqeEventSystem;
}
namespace LustrinEngine {
class PerformanceCap;
}

namespace VQE {

class ImageManager;
class RenderCache;
class VQEBaseFeature;
struct vqe_effect_platform_config_st;
class VQEAssetLoaderInterface;

class EffectInterface {
public:
    virtual ~EffectInterface() = default;

    // The effect instance's render cache, or null.
    virtual RenderCache* getRenderCache() = 0;
    // The texture of the render-cache result under `key` when it is a texture
    // result, else null.
    virtual VRC::Texture* getRenderCacheTexture(const char* key);
    // The requirement the app declared from outside.
    virtual VqeRequirement getExternalRequirement() { return VqeRequirement(); }
    // Time one chain position took, downstream nodes included.
    virtual void addChainCost(int32_t /*position*/, int64_t /*milliseconds*/) {}
    // Whether filters load their assets synchronously.
    virtual bool getSyncLoadAssets() const { return false; }
    // The effect instance's asset system ("AssetSystemCap"), or null.
    virtual VQEAssetLoaderInterface* getAssetSystem() { return nullptr; }

    // ---- What features and effect containers read of the effect manager.
    // Every default answers as an instance without that facility would.

    // Whether this is the full effect manager (not an engine-side stand-in).
    virtual bool isEffectManager() const { return false; }
    // The instance's event bus, or null.
    virtual VQS::VqeEventSystem* getEventSystem() { return nullptr; }
    // The current frame's time stamp (seconds) and input size.
    virtual double getTimeStamp() { return 0.0; }
    virtual int32_t getInputWidth() { return 0; }
    virtual int32_t getInputHeight() { return 0; }
    // Scene-engine choices.
    virtual bool getUseLustrin() { return false; }
    virtual bool getEnableNativeBuffer() { return false; }
    virtual bool isUseLustrinFaceMakeup() { return false; }
    // Whether makeup treats faces judged male apart (off until the app says).
    virtual bool getMaleMakeupState() { return false; }
    virtual bool isRenderChainReconstructionEnabled() { return false; }
    // The host's platform configuration, or null.
    virtual const vqe_effect_platform_config_st* getEffectPlatformConfig() { return nullptr; }
    // Background music switch and pause bits (8: effect time is paused).
    virtual bool getBgmEnable() { return true; }
    // The app's background-music mute switch.
    virtual bool getAudioMuteState() { return false; }
    // Hands a music-beat file to the instance's music-beat capability; -1 without one.
    virtual int32_t setMusicBeatFilePath(const char*) { return -1; }
    virtual uint32_t getPauseFlag() { return 0; }
    // Time-domain synchronisation of effects.
    virtual bool isSyncEffect() { return false; }
    virtual double getEffectStartTime() { return 0.0; }
    virtual double getEffectEndTime() const { return 0.0; }
    // The feature table of the instance (feature handles).
    virtual void addFeatureToHandlesManager(VQEBaseFeature*) {}
    virtual void removeFeatureFromHandlesManager(VQEBaseFeature*) {}
    // "PerformanceCap" of the instance, or null.
    virtual LustrinEngine::PerformanceCap* getPerformanceCap() { return nullptr; }
    // The render manager's image texture cache, or null.
    virtual ImageManager* getImageManager() { return nullptr; }
    // A render-core message, posted to the message centre.
    virtual void postRenderMessage(int msgId, long first, long second, const char* text);
};

}  // namespace VQE
