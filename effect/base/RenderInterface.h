#pragma once
// What the effect manager and the C interface call on a render manager.
//
// The render manager implements every operation; those whose subsystem does
// not exist yet (chain-in-scene, the sizeless form of the info text) log a
// line and answer -9, "not initialised".  Holds no data.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "effect/base/VqeRequirement.h"
#include "render_core/core/RenderEngine.h"

class ResourceFinder;
struct vqe_effect_st;
struct VQEError;

namespace VRC {
class CBundle;
class RenderEngine;
class Texture;
}  // namespace VRC

// The public C brush records, passed through unread.
struct vqe_brush2d_param_st;
struct vqe_brush2d_redo_undo_st;

namespace VQE {

class EffectContext;
class EffectInterface;
class EffectSwitchListener;
class ImageManager;
class VQEBaseFeature;
class VQEEffect;

// One texture of the several-texture frame call.
struct vqe_texture_param_st {
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    void* nativeBuffer = nullptr;
    uint32_t usage = 0;
};

// Mode 1 re-attaches every cached frame buffer's targets when a pipeline is
// bound; mode 2 flushes GL after every command.
enum vqe_flush_mode : int32_t { VQE_FLUSH_NONE = 0, VQE_FLUSH_FRAMEBUFFERS = 1, VQE_FLUSH_EACH_COMMAND = 2 };

using ComposerEffectMap = std::unordered_map<std::string, std::shared_ptr<VQEEffect>>;

class RenderInterface {
public:
    // Answer of the operations whose subsystem is not there.
    static constexpr int32_t kNotInitialised = -9;

    virtual ~RenderInterface() = default;

    // ---- life cycle
    virtual int32_t init(EffectInterface* effectManager, VRC::RenderApi api, ::ResourceFinder* finder) = 0;
    virtual int32_t initLustrinRenderScene() = 0;
    virtual int32_t release() = 0;
    virtual void releaseEffect() = 0;

    // ---- listener, built-ins, cache
    virtual void setEffectListener(EffectSwitchListener* listener) = 0;
    virtual void attachFeature(VQEBaseFeature* feature) = 0;
    virtual void detachFeature(VQEBaseFeature* feature) = 0;
    virtual void cleanCache() = 0;

    // ---- effect: 1 accepted, 3 failed
    virtual int32_t setEffect(const std::string& path, uint32_t stickerId, int32_t requestId, bool forceReload,
                              const std::string& stickerConfig, VQEError* error) = 0;

    // ---- frame: 0 rendered, -1 the effect failed to load.  The rotation is not used.
    virtual int32_t processTexture(uint32_t srcTexture, void* srcNativeBuffer, int32_t width, int32_t height,
                                   int32_t rotation, uint32_t dstTexture, void* dstNativeBuffer,
                                   VRC::CBundle& bundle) = 0;
    virtual int32_t processTextureMIMO(const vqe_texture_param_st* records, uint32_t count, int32_t rotation,
                                       VRC::CBundle& bundle) = 0;

    // ---- requirements and info
    virtual std::string getBuildInFeatureStates() = 0;
    virtual VqeRequirement getRequirement() = 0;
    virtual const VRC::CBundle& getRequireParam() const = 0;
    virtual void setRequireParam(const VRC::CBundle& bundle) = 0;
    virtual int32_t getInfoString(char* buffer) = 0;

    // ---- engines and context
    virtual VRC::RenderEngine* getRenderEngine() const = 0;
    virtual VRC::RenderEngine* getAlgorithmRenderEngine() const = 0;
    virtual ImageManager* getImageManager() const = 0;
    virtual void attachContext(EffectContext* context) = 0;

    // ---- effects
    virtual std::shared_ptr<vqe_effect_st> getCurEffect() = 0;
    virtual VQEEffect* getActiveEffect() const = 0;
    virtual const std::multimap<std::string, VQEBaseFeature*>& getBuildInFeatures() const = 0;
    virtual VQEEffect* getEffectByName(const char* name) = 0;

    // ---- flags
    virtual void setRebuildChainFlag(bool on) = 0;
    virtual int32_t setRTTextureFlag(bool on) = 0;
    virtual int32_t setFlushFlag(vqe_flush_mode mode) = 0;
    virtual bool getRTTextureFlag() const = 0;
    virtual void setShouldRebuildChain(bool on) = 0;
    virtual bool isShouldRebuildChain() const = 0;

    // ---- composer
    virtual void setComposerEnable(bool on) = 0;
    virtual bool getComposerEnable() const = 0;
    virtual void setComposerOrderType(int32_t type) = 0;
    virtual int32_t getComposerOrderType() const = 0;
    virtual int32_t setComposerEffectNodes(const std::vector<std::string>& nodes) = 0;
    virtual int32_t setComposerEffectNodes_with_tags(const std::vector<std::string>& nodes,
                                                     const std::vector<std::string>& tags) = 0;
    virtual int32_t getComposerEffectNodes(std::vector<std::string>& out) = 0;
    virtual int32_t getComposerEffectNodeMap(std::map<std::string, std::string>& out) = 0;
    virtual int32_t dumpComposerEffectNodes(std::vector<std::pair<std::string, std::string>>& out) = 0;
    virtual int32_t dumpComposerEffectMode(bool& enable, int32_t& orderType) = 0;
    virtual int32_t reloadComposerEffectNodes(const std::vector<std::string>& nodes) = 0;
    virtual int32_t reloadComposerEffectNodes_with_tags(const std::vector<std::string>& nodes,
                                                        const std::vector<std::string>& tags) = 0;
    virtual int32_t updateComposerEffectNode(const std::string& path, const std::string& key, float value) = 0;
    virtual int32_t updateComposerMultipleEffectNodes(const std::vector<std::string>& paths,
                                                      const std::vector<std::string>& keys,
                                                      const std::vector<float>& values) = 0;
    virtual int32_t getComposerEffectNodeValue(const std::string& path, const std::string& key, float& out) = 0;
    virtual bool checkComposerEffectExist(const std::string& path) = 0;
    virtual const ComposerEffectMap& getComposerEffects() const = 0;
    virtual std::vector<std::shared_ptr<VQEEffect>> getCurrentComposerEffects() = 0;
    virtual int32_t composerExclusionCompare(const char* a, const char* b, const char* sceneKey) = 0;
    virtual int32_t checkComposerExclusion(const char* path, const char* sceneKey) = 0;

    // ---- brush strokes of composer nodes
    virtual int32_t setComposerBrush2DFilterEnable(const std::string& node, bool on) = 0;
    virtual int32_t setComposerBrush2DFilterParam(const std::string& node, const vqe_brush2d_param_st* param) = 0;
    virtual int32_t getComposerBrush2DFilterParam(const std::string& node, vqe_brush2d_param_st* param) = 0;
    virtual int32_t clearComposerBrush2DFilterStrokes(const std::string& node) = 0;
    virtual int32_t undoComposerBrush2DFilterStroke(const std::string& node) = 0;
    virtual int32_t redoComposerBrush2DFilterStroke(const std::string& node) = 0;
    virtual int32_t getComposerBrush2DFilterStrokes(const std::string& path, vqe_brush2d_redo_undo_st* state) = 0;
    virtual int32_t setComposerBrush2DFilterStrokes(const std::string& path, vqe_brush2d_redo_undo_st* state,
                                                    bool apply) = 0;
    virtual int32_t setComposerBrush2DStrokesAlpha(const std::string& path, float* alphas, int64_t count) = 0;
    virtual int32_t getComposerBrush2DOverlapped(const std::string& node, float* point, bool& out) = 0;

    // ---- chain and memory
    virtual VQEBaseFeature* getRenderChainFeatureByOrderKey(int32_t orderKey, int32_t n) = 0;
    virtual const std::vector<VQEBaseFeature*>& getRenderChain() const = 0;
    virtual int32_t setMaxMemCache(uint32_t megabytes) = 0;

    // ---- time, scripts, pause
    virtual void tick(double dt) = 0;
    virtual void stepToTimeStamp(double t) = 0;
    virtual void scriptUpdate(VRC::CBundle& bundle, double t) = 0;
    virtual void scriptEarlyUpdate(double t) = 0;
    virtual void scriptRenderFinished() = 0;
    virtual void onPause(int32_t flags) = 0;
    virtual void onResume(int32_t flags) = 0;

    // ---- cache limit, textures, capture, rebuild
    virtual void setMaxEffectCacheNum(int32_t n) = 0;
    virtual VRC::Texture* getCurDstTexture() = 0;
    virtual VRC::Texture* getCurSrcTexture() = 0;
    virtual void setCaptureFeatureName(std::string name) = 0;
    virtual void setCaptureFeatureAddress(std::string address) = 0;
    virtual const std::string& getCaptureFeatureName() const = 0;
    virtual const std::string& getCaptureFeatureAddress() const = 0;
    virtual void setShouldRebuildChainActive(bool on) = 0;
};

}  // namespace VQE
