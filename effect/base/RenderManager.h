#pragma once
// The per-handle render driver.
//
// It owns the render engines, the image texture cache, the package
// configuration manager, the loaded effects and their cache, and the
// terminal feature that writes the frame's output texture.  Per frame it
// switches effects when the app asked for another package, rebuilds the
// feature chain when flagged (built-in against effect features, one colour
// filter among competing groups, order keys, linking, merged algorithm
// requirements) and renders the chain from the input to the output texture.
//
// Ownership: the chain holds plain pointers; effect features belong to their
// effects, built-ins to the effect manager; the render manager owns the
// effects of its cache and the terminal feature.  Threads: frame work runs
// on the GL thread; setEffect, attach/detach of built-ins, pause/resume and
// the requirement queries may come from the app's thread and take the locks
// (order: chain, effect, composer).

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/base/EffectSwitchSupervisor.h"
#include "effect/base/RenderInterface.h"
#include "effect/base/RenderManagerHost.h"
#include "effect/base/VqeRequirement.h"
#include "effect/effect_framework/config/ComposerNode.h"
#include "effect/effect_framework/config/EffectConfigManager.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

struct vqe_effect_st;

namespace VRC {
class Texture;
}
namespace LustrinEngine {
class Scene;
}

namespace VQE {

class EffectContext;
class LustrinEffectManager;
class ImageManager;
class PreProcessCluster;
class RenderUtils;
class TimeLineMessageCenter;
class VQEBaseFeature;
class VQEEffect;
struct vqe_build_in_item_st;

class RenderManager : public RenderInterface {
public:
    static constexpr const char* kSrcTextureName = "src_texture";
    static constexpr const char* kTerminalTag = "terminal_flag";
    static constexpr const char* kFrameTimeStampKey = "effect_frame_time_stamp";
    static constexpr uint32_t kUsageInput = 0x10001;
    static constexpr uint32_t kUsageOutput = 0x100010;
    static constexpr uint32_t kUsageExtraOutput = 0x100000;
    static constexpr int32_t kForbidAll = 0x7fff;
    static constexpr int32_t kDefaultExclusivePriority = 1000;

    RenderManager();
    ~RenderManager() override;
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    // ---- life cycle
    int32_t init(RenderManagerHost* effectManager, VRC::RenderApi api);
    // The effect manager must be a RenderManagerHost (or null); the resource
    // finder is not used.
    int32_t init(EffectInterface* effectManager, VRC::RenderApi api, ::ResourceFinder* finder) override;
    int32_t initLustrinRenderScene() override;
    int32_t release() override;
    void releaseEffect() override;
    void cleanCache() override;
    void attachContext(EffectContext* context) override { m_effectContext = context; }
    void setEffectListener(EffectSwitchListener* listener) override { m_effectListener = listener; }
    PreProcessCluster* getPreProcessCluster() const { return m_preProcessCluster.get(); }
    const std::shared_ptr<TimeLineMessageCenter>& getTimeLineMessageCenter() const { return m_timeLineMessageCenter; }
    RenderUtils* getRenderUtils() const { return m_renderUtils.get(); }

    // ---- built-in features
    void attachFeature(VQEBaseFeature* feature) override;
    void detachFeature(VQEBaseFeature* feature) override;
    int32_t setRTTextureFlag(bool on) override;
    bool getRTTextureFlag() const override { return m_rtTextureFlag; }
    // The current record's built-in items handed to the built-ins of their
    // type, cleared and resumed; each does nothing without a current record.
    void applyBuildInConfig();
    void applyBuildInFeature(const vqe_build_in_item_st* item);
    void clearBuildInConfig();
    void resumeBuildInConfig();
    void setEnableBuildInItems(const std::string& type, bool enable);
    const vqe_build_in_item_st* getActiveFeatureConfigInfo(const std::string& type) const;
    std::string getBuildInFeatureStates() override;

    // ---- effects: 1 accepted, 3 failed
    int32_t setEffect(const std::string& path, uint32_t stickerId, int32_t requestId, bool forceReload,
                      const std::string& stickerConfig, VQEError* error) override;
    bool prepareEffectResV2(int32_t width, int32_t height);
    int32_t loadResource(int32_t width, int32_t height);
    // 1 when the effect loaded and the chain was built, else 0.  Negative
    // timeouts wait until the effect loads or fails.
    int32_t loadResourceWithTimeout(int32_t width, int32_t height, int64_t timeoutMicroseconds);
    // Rounds of 250 microseconds that loadResourceWithTimeout polls for a timeout.
    static int64_t timeoutRounds(int64_t timeoutMicroseconds);

    // ---- chain
    int32_t buildChainV2(int32_t width, int32_t height);
    void onNotifyBuildChainEnd();
    VqeRequirement mergeRequirement(const AlgorithmPairs& effectPairs, const AlgorithmPairs& featurePairs);
    void updateStickerAssignedModelsInfo();
    VQEBaseFeature* getRenderChainFeatureByOrderKey(int32_t orderKey, int32_t n) override;
    const std::vector<VQEBaseFeature*>& getRenderChain() const override { return m_renderChain; }
    static int32_t changeType2Priority(int32_t changeType);

    // ---- frames: 0 rendered, -1 the effect failed to load
    int32_t processTexture(uint32_t srcTexture, void* srcNativeBuffer, int32_t width, int32_t height,
                           uint32_t dstTexture, void* dstNativeBuffer, VRC::CBundle& bundle);
    int32_t processTextureMIMO(const vqe_texture_param_st* records, uint32_t count, VRC::CBundle& bundle);
    int32_t processTexture(uint32_t srcTexture, void* srcNativeBuffer, int32_t width, int32_t height, int32_t,
                           uint32_t dstTexture, void* dstNativeBuffer, VRC::CBundle& bundle) override {
        return processTexture(srcTexture, srcNativeBuffer, width, height, dstTexture, dstNativeBuffer, bundle);
    }
    int32_t processTextureMIMO(const vqe_texture_param_st* records, uint32_t count, int32_t,
                               VRC::CBundle& bundle) override {
        return processTextureMIMO(records, count, bundle);
    }
    int32_t calcFacePickNum();
    // The texture name of an extra output usage, or null for none of the six.
    static const char* extraOutputName(uint32_t usage);

    // ---- queries and flags
    VqeRequirement getRequirement() override;
    const VRC::CBundle& getRequireParam() const override { return m_requireParam; }
    void setRequireParam(const VRC::CBundle& bundle) override { m_requireParam = bundle; }
    int32_t getInfoString(char* buffer) override;
    VRC::RenderEngine* getRenderEngine() const override { return m_renderEngine.get(); }
    VRC::RenderEngine* getAlgorithmRenderEngine() const override { return m_algorithmRenderEngine.get(); }
    // Whether the device clears the frame's targets (on by default).
    void setGLClear(bool on) { m_deviceFrameFlag = on; }
    bool getGLClear() const { return m_deviceFrameFlag; }
    ImageManager* getImageManager() const override { return m_imageManager.get(); }
    std::shared_ptr<vqe_effect_st> getCurEffect() override;
    VQEEffect* getActiveEffect() const override { return m_activeEffect; }
    VQEEffect* getEffectByName(const char* name) override;
    const std::multimap<std::string, VQEBaseFeature*>& getBuildInFeatures() const override {
        return m_builtInFeatures;
    }
    VQEBaseFeature* getTerminalFeature() const { return m_terminalFeature.get(); }
    EffectConfigManager& getEffectConfigManager() { return m_configManager; }
    EffectSwitchSupervisor& getSwitchSupervisor() { return m_switchSupervisor; }
    const std::map<std::string, VQEEffect*>& getEffectCache() const { return m_effectCache; }
    int32_t getLastResState() const { return m_lastResState; }
    bool checkFeatureStatusisSuccess() const { return m_lastResState == 0x100; }

    void setRebuildChainFlag(bool) override {}
    bool getRebuildChainFlag() const { return true; }
    void setShouldRebuildChain(bool b) override { m_shouldRebuildChain = b; }
    bool isShouldRebuildChain() const override { return m_shouldRebuildChain; }
    void setShouldRebuildChainActive(bool b) override {
        m_effectChanged = b;
        m_rebuildChainActive = b;
    }
    bool isShouldRebuildChainActive() const { return m_rebuildChainActive; }
    // Whether the shown effects changed in this frame (scripts ask this as isShouldRebuildChainActive).
    bool isEffectChanged() const { return m_effectChanged; }
    int32_t setFlushFlag(vqe_flush_mode mode) override;
    int32_t setMaxMemCache(uint32_t) override;
    void setMaxEffectCacheNum(int32_t n) override;
    VRC::Texture* getCurSrcTexture() override;
    VRC::Texture* getCurDstTexture() override;
    void resumeRenderEnv();
    void setCaptureFeatureName(std::string name) override { m_captureFeatureName = std::move(name); }
    void setCaptureFeatureAddress(std::string address) override { m_captureFeatureAddress = std::move(address); }
    const std::string& getCaptureFeatureName() const override { return m_captureFeatureName; }
    const std::string& getCaptureFeatureAddress() const override { return m_captureFeatureAddress; }

    // ---- composer: the app's calls record node lists and values under
    // m_composerLock; the frame thread builds, rebuilds and removes the
    // composer effects and delivers the values.
    void setComposerEnable(bool b) override { m_composerEnable = b; }
    bool getComposerEnable() const override { return m_composerEnable; }
    void setComposerOrderType(int32_t t) override { m_composerOrderType = t; }
    int32_t getComposerOrderType() const override { return m_composerOrderType; }
    int32_t setComposerEffectNodes(const std::vector<std::string>&) override;
    int32_t setComposerEffectNodes_with_tags(const std::vector<std::string>&, const std::vector<std::string>&) override;
    int32_t getComposerEffectNodes(std::vector<std::string>&) override;
    int32_t getComposerEffectNodeMap(std::map<std::string, std::string>&) override;
    int32_t dumpComposerEffectNodes(std::vector<std::pair<std::string, std::string>>&) override;
    int32_t dumpComposerEffectMode(bool& enable, int32_t& orderType) override;
    int32_t reloadComposerEffectNodes(const std::vector<std::string>&) override;
    int32_t reloadComposerEffectNodes_with_tags(const std::vector<std::string>&,
                                                const std::vector<std::string>&) override;
    int32_t updateComposerEffectNode(const std::string&, const std::string&, float) override;
    int32_t updateComposerMultipleEffectNodes(const std::vector<std::string>&, const std::vector<std::string>&,
                                              const std::vector<float>&) override;
    int32_t getComposerEffectNodeValue(const std::string&, const std::string&, float&) override;
    bool checkComposerEffectExist(const std::string&) override;
    const ComposerEffectMap& getComposerEffects() const override { return m_composerEffects; }
    std::vector<std::shared_ptr<VQEEffect>> getCurrentComposerEffects() override;
    int32_t composerExclusionCompare(const char*, const char*, const char*) override;
    int32_t checkComposerExclusion(const char*, const char*) override;
    int32_t setComposerBrush2DFilterEnable(const std::string&, bool) override;
    int32_t setComposerBrush2DFilterParam(const std::string&, const vqe_brush2d_param_st*) override;
    int32_t getComposerBrush2DFilterParam(const std::string&, vqe_brush2d_param_st*) override;
    int32_t clearComposerBrush2DFilterStrokes(const std::string&) override;
    int32_t undoComposerBrush2DFilterStroke(const std::string&) override;
    int32_t redoComposerBrush2DFilterStroke(const std::string&) override;
    int32_t getComposerBrush2DFilterStrokes(const std::string&, vqe_brush2d_redo_undo_st*) override;
    int32_t setComposerBrush2DFilterStrokes(const std::string&, vqe_brush2d_redo_undo_st*, bool) override;
    int32_t setComposerBrush2DStrokesAlpha(const std::string&, float*, int64_t) override;
    int32_t getComposerBrush2DOverlapped(const std::string&, float*, bool&) override;

    // Frame-thread composer steps (called by the effect preparation and the chain build).
    void _buildOrUpdateComposerEffects(int32_t width, int32_t height);
    std::shared_ptr<VQEEffect> _buildComposerEffect(const std::string& path, int32_t width, int32_t height,
                                                    bool quiet = false);
    void _removeUnusedComposerEffects(const std::vector<std::string>& keep);
    void _removeUnusedComposerIds();
    void _removeUnusedComposerKeyvalueRecords();
    int32_t _checkComposerEffectResExistOrLoaded();
    bool _checkComposerEffectAddOrRemoved();
    bool _checkComposerEffectNeedReload() const { return !m_reloadComposerNodePaths.empty(); }
    bool _checkComposerEffectNeedUpdateParam() const { return !m_pendingNodeValues.empty(); }
    bool _checkComposerEffectViewportChanged(int32_t width, int32_t height);
    bool _checkComposerEffectViewportChanged(const std::string& path, int32_t width, int32_t height);
    void _processComposerExclusiveScene(const std::vector<std::string>& nodes);
    void mergeFeatures();
    // The nodes of `next` appended after the part that `old` already had.
    static std::vector<std::string> diffOfSortedVector(const std::vector<std::string>& old,
                                                       const std::vector<std::string>& next);

    // Composer state as the app's thread may read it (each under m_composerLock).
    std::vector<std::string> getComposerNodePaths();
    std::vector<std::string> getAddedComposerNodePaths();
    // The sequence number of a node ("path" or "path;key"), -1 when it has none.
    int32_t getNodeSequence(const std::string& node);
    size_t getPendingNodeValueCount();
    // The last value set for (path, key); false when none is kept.
    bool getNodeValue(const std::string& path, const std::string& key, float& out);

    // ---- diagnostics and script helpers
    // The chain as text and as a picture of linked textures on standard output.
    void showFeatureDebugInfo();
    void printFeatureInfo(int32_t first, int32_t count);
    static VRC::Texture* convertImageToTexture(RenderManager* manager, const std::string& name,
                                               const unsigned char* pixels, int32_t width, int32_t height,
                                               int32_t format);
    static void destroyConvertedTexture(RenderManager* manager, const std::string& name);
    // The duet layout's fit vertices of a source in a destination (DuetCap::getFitVertexCoord).
    static std::vector<VRC::Vec3> getFitVertexCoord(const VRC::Vec2& source, const VRC::Vec2& destination,
                                                    int32_t mode);

    // ---- time, scripts, pause: the active effect
    void tick(double dt) override;
    // The last time step given to tick, handed to the chain scene's update.
    double getSceneDeltaTime() const { return m_sceneDeltaTime; }
    // The chain scene of chain-in-scene mode; none until the scene engine makes one.
    LustrinEngine::Scene* getScene() const { return m_chainScene; }
    void stepToTimeStamp(double t) override;
    void scriptUpdate(VRC::CBundle& bundle, double t) override;
    void scriptEarlyUpdate(double t) override;
    void scriptRenderFinished() override;
    void onPause(int32_t flags) override;
    void onResume(int32_t flags) override;

    // ---- steps of a frame
    void createRenderEngine(VRC::RenderApi api);
    int32_t initRenderEngine();
    void initTerminalFeature();
    void beforeRender(uint32_t srcTexture, void* srcNativeBuffer, uint32_t dstTexture, void* dstNativeBuffer,
                      int32_t width, int32_t height, VRC::CBundle& bundle);
    void doRender(VRC::CBundle& bundle);
    void afterRender();
    // Recomputes which nodes may share their render target; true when some
    // node's enable status changed since the last frame (and flags were set).
    bool updateRenderTargetReuse();

    // ---- built-in features going away, chain information
    // Drops every reference to a feature that is about to be deleted (chain
    // and built-in table), whatever its state.
    void forgetFeature(VQEBaseFeature* feature);
    // For every chain feature with a debug text: its type, ": \n", the text
    // and "\n".  0.
    int32_t getInfoString(std::string& out);

private:
    struct FilterGroup {
        std::vector<VQEBaseFeature*> features;
    };

    void releaseRenderEngine();
    // Logs that the operation's subsystem is missing; answers kNotInitialised.
    static int32_t unavailable(const char* operation);
    void emptyAssetTrash();
    void applyFlushMode();
    // applyBuildInFeature with m_chainLock held.
    void applyBuildInItem(const vqe_build_in_item_st& item);
    // Gives a frame texture the app's native buffer (or none), or leaves the
    // buffer out for this frame with one log line when it cannot serve.
    void bindNativeBuffer(VRC::Texture* texture, void* nativeBuffer);
    // Starts the device's frame and hands it this manager's clear setting.
    void prepareDevice();
    void eraseNodeSequence(const std::string& rootPath);
    int32_t checkBuildInResExistOrLoaded();
    // Runs a supervisor operation that may evict, with the active effect kept out of reach.
    template <class Op>
    void withActiveEffectProtected(Op op);
    // Steps 2 and 3 of a node-list update: unique paths, tagged list, values, sequences.
    void applyComposerNodeList(const std::vector<std::string>& nodes);
    // The sequence number kept for (path, tag), or `fallback`; m_composerLock held.
    int32_t sequenceOf(const std::string& path, const std::string& tag, int32_t fallback) const;
    bool hasSequence(const std::string& path, const std::string& tag) const;
    void addComposerFilterGroups(const std::vector<std::string>& nodes, AlgorithmPairs& effectPairs,
                                 std::vector<FilterGroup>& groups);
    // The composer effect of a node (path;key) for a brush operation, or null
    // (logged with the operation's name).
    std::shared_ptr<VQEEffect> brushEffect(const char* operation, const std::string& node, bool plainPath,
                                           std::string& key);
    template <class Op>
    int32_t forEachBrush(const char* operation, const std::string& node, bool plainPath, Op op);
    template <class Op>
    void forEachShownEffect(Op op);
    void selectOneFeatureOf(VQEBaseFeature* feature, VQEBaseFeature* builtIn);
    void processFilterExclusive(const std::vector<FilterGroup>& groups);
    bool isCachedEffect(VQEEffect* effect) const;
    VQEEffect* buildEffect(const std::shared_ptr<vqe_effect_st>& config, int32_t width, int32_t height);
    bool beforeRenderMIMO(const vqe_texture_param_st* records, uint32_t count);
    void doRenderFeatures(VRC::CBundle& bundle, bool capture);
    int32_t prepareFrame(int32_t width, int32_t height, VRC::CBundle& bundle);
    bool isChainFeature(const std::string& type) const;

    std::string m_captureFeatureName;
    std::string m_captureFeatureAddress;
    std::mutex m_composerLock;
    std::vector<std::string> m_composerNodePaths;
    std::vector<std::string> m_appliedComposerNodePaths;
    std::vector<std::string> m_addedComposerNodePaths;
    std::vector<std::string> m_reloadComposerNodePaths;
    std::vector<std::string> m_composerNodeTags;
    std::map<std::string, std::string> m_composerTagTexts;
    std::vector<std::string> m_appliedComposerNodeTags;
    std::vector<ComposerPathTagValue> m_pendingNodeValues;
    std::unordered_map<ComposerPathTag, float, ComposerPathTagHash> m_nodeValues;
    // Node paths whose package built nothing since the node list last changed,
    // with the state of the package's main file then: tried again when that
    // changes, quietly and without rebuilding the chain.
    std::map<std::string, std::string> m_failedComposerNodes;
    std::atomic<bool> m_composerEnable{false};
    int32_t m_composerOrderType = 0;
    std::unordered_map<std::string, int32_t> m_exclusivePriorities;
    std::mutex m_exclusiveLock;
    bool m_rtTextureFlag = false;
    vqe_flush_mode m_flushMode = VQE_FLUSH_NONE;
    double m_sceneDeltaTime = 0.0;
    LustrinEngine::Scene* m_chainScene = nullptr;
    // The scene-engine bridge when the effect manager uses the scene engine, else null.
    LustrinEffectManager* lustrinBridge() const;
    std::unique_ptr<VRC::RenderEngine> m_renderEngine;
    std::unique_ptr<VRC::RenderEngine> m_algorithmRenderEngine;
    std::unique_ptr<ImageManager> m_imageManager;
    std::shared_ptr<vqe_effect_st> m_currentConfig;
    EffectConfigManager m_configManager;
    EffectSwitchSupervisor m_switchSupervisor;
    EffectSwitchListener* m_effectListener = nullptr;
    std::map<std::string, VQEEffect*> m_effectCache;
    VQEEffect* m_activeEffect = nullptr;
    // The root path of the active effect, kept so that its sequence entry can
    // be erased even when the effect itself is gone.
    std::string m_activeRootPath;
    bool m_activeReachedSuccess = false;
    int32_t m_lastResState = 0;
    VRC::CBundle m_requireParam;
    // Set by app-thread operations, read and cleared by the frame.
    std::atomic<bool> m_shouldRebuildChain{false};
    bool m_composerNodesApplied = false;
    bool m_effectChanged = false;
    bool m_composerNodesDirty = false;
    std::atomic<int32_t> m_nodeSequence{0};
    std::unordered_map<ComposerPathTag, int32_t, ComposerPathTagHash> m_nodeSequences;
    int32_t m_builtInFilterSequence = 0;
    VQEBaseFeature* m_builtInFilter = nullptr;
    bool m_rebuildChainActive = false;
    std::vector<VQEBaseFeature*> m_builtInFeatureList;
    std::vector<VQEBaseFeature*> m_selectOneFeatures;
    std::mutex m_chainLock;
    std::vector<VQEBaseFeature*> m_renderChain;
    std::mutex m_effectLock;
    std::multimap<std::string, VQEBaseFeature*> m_builtInFeatures;
    // Attached features whose saved enable, blend and order go back into
    // their protocols on the frame thread, at the rebuild the attach asks
    // for (the frame reads those protocol fields).  Under m_chainLock.
    std::vector<VQEBaseFeature*> m_pendingResume;
    EffectContext* m_effectContext = nullptr;
    std::unique_ptr<PreProcessCluster> m_preProcessCluster;
    std::shared_ptr<TimeLineMessageCenter> m_timeLineMessageCenter;
    ComposerEffectMap m_composerEffects;
    std::unique_ptr<RenderUtils> m_renderUtils;
    std::unique_ptr<VQEBaseFeature> m_terminalFeature;
    bool m_deviceFrameFlag = true;
    RenderManagerHost* m_effectManager = nullptr;
    // The host's pair tables as of m_pairsVersion (of m_pairsHost), merged
    // every frame that builds no chain.
    AlgorithmPairs m_effectPairs, m_featurePairs;
    const RenderManagerHost* m_pairsHost = nullptr;
    uint64_t m_pairsVersion = 0;
    std::vector<bool> m_reuseFlags;
};

}  // namespace VQE
