#pragma once
// A node of the filter chain.
//
// A node receives input textures by index, renders (through a subclass) into
// an output render target it allocates and names itself, and hands its output
// to its targets, each at a chosen input index.  The chain is started by
// processNewFrame(bundle, 0) on the first node; every node passes the frame on.
//
// Ownership: a node owns its parameter record; it does not own its targets,
// its render engine, its context, its feature or its effect interface.  The
// render engine owns textures and programs.  All operations run on the frame
// thread that owns the GL context; nothing here is locked.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "effect/base/ProtocolParams.h"
#include "effect/base/VqeRequirement.h"
#include "effect/effect_framework/luasystem/LuaEventBase.h"
#include "effect/effect_framework/res/VQEResourceLoaderInterface.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Viewport.h"

namespace VRC {
class CBundle;
class RenderEngine;
class RenderObject;
class RenderPipeline;
class RenderState;
class Texture;
class TextureTarget;
class VertexIndexSource;
}  // namespace VRC

namespace VQE {

class EffectContext;
class EffectInterface;
class RCResultTexture;
class VQEBaseFeature;
class VQEProtocol;

// The exclusivity key that switches a node off for rendering while it still
// passes frames on.
constexpr const char* EXCLUSIVE_ALL_PARAM = "EXCLUSIVE_ALL_PARAM";

class VQEInput {
public:
    virtual ~VQEInput() = default;
    virtual void setInputTexture(VRC::Texture* texture, int32_t index) = 0;
};

class VQEOutput {
public:
    virtual ~VQEOutput() = default;
    virtual void addTarget(VQEOutput* target) = 0;
    virtual void addTarget(VQEOutput* target, int32_t index) = 0;
    virtual void removeTarget(VQEOutput* target) = 0;
    virtual void removeAllTargets() = 0;
    virtual void setOutputTexture(VRC::Texture* texture) = 0;
    virtual VRC::Texture* getOutputTexture() = 0;
    virtual void setViewport(const VRC::Viewport& viewport) { m_viewport = viewport; }
    virtual VRC::Viewport getViewport() { return m_viewport; }
    virtual void setTextureSize(int32_t width, int32_t height) {
        m_textureWidth = width;
        m_textureHeight = height;
    }
    int32_t getTextureWidth() const { return m_textureWidth; }
    int32_t getTextureHeight() const { return m_textureHeight; }

protected:
    VRC::Viewport m_viewport;
    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
};

class VQEProtocol : public LuaEventBase, public VQEInput, public VQEOutput {
public:
    // Numbers the nodes that pass a frame on within one frame; the effect
    // manager resets it before each frame.
    static int32_t chainIndex;

    VQEProtocol();
    ~VQEProtocol() override;
    VQEProtocol(const VQEProtocol&) = delete;
    VQEProtocol& operator=(const VQEProtocol&) = delete;

    const char* getClassName() const override { return "VQEProtocol"; }

    // Render environment: makes sure the output target and pipeline exist for
    // `viewport`; `texture`, when given and of the texture size, is drawn into.
    virtual bool checkRenderEnv(const VRC::Viewport& viewport, VRC::SharePtr<VRC::Texture> texture);

    // Timing hooks.
    virtual void tick(double) {}
    virtual void stepToTimeStamp(double) {}
    virtual void onPause(int32_t) {}
    virtual void onResume(int32_t) {}
    virtual void render() {}

    // Whether the node draws through the scene engine: an engine filter, or a
    // group (multi-view, composer) that holds one.
    virtual bool hasSceneEngineFilter() const { return false; }

    // Drawing.
    virtual bool draw(VRC::CBundle& bundle) = 0;
    virtual int32_t checkResExistOrLoaded() = 0;
    virtual void active(bool value) = 0;

    // Targets and textures.
    void addTarget(VQEOutput* target) override;
    void addTarget(VQEOutput* target, int32_t index) override;
    void removeTarget(VQEOutput* target) override;
    void removeAllTargets() override;
    virtual const std::vector<VQEProtocol*>& getAllTargets() const { return m_targets; }
    void setInputTexture(VRC::Texture* texture, int32_t index) override;
    // The texture stored under `index`, or null; never adds an entry.
    virtual VRC::Texture* getInputTextureFromMap(int32_t index);
    void setOutputTexture(VRC::Texture* texture) override;
    VRC::Texture* getOutputTexture() override;
    // What the targets receive: the output, or the main input when the node is off.
    virtual VRC::Texture* getStageOutputTexture();
    virtual void replaceInputTexture(VRC::Texture*, int32_t) {}
    virtual void resumeFrameBuffer() {}
    void setViewport(const VRC::Viewport& viewport) override;
    virtual void attachContext(EffectContext* context);
    virtual void attachRenderEngine(VRC::RenderEngine* engine);

    // Frame.
    virtual void processNewFrame(VRC::CBundle& bundle, int32_t index) = 0;
    virtual void notifyAllTarget(VRC::CBundle& bundle);
    virtual void afterDraw(VRC::CBundle&) {}

    // Inputs and parameters.
    virtual void clearAllInputs();
    // Takes ownership of `param` (null allowed); a different previous record is deleted.
    virtual void setParam(vqe_protocol_param_st* param);
    virtual void buildParam() {}
    vqe_protocol_param_st* getParam() const { return m_param; }

    // Requirements.
    virtual VqeRequirement getRequirement();
    virtual VRC::CBundle* getRequireParam();
    virtual bool setRequireParam();

    // Switches.
    virtual void setEnable(bool value);
    virtual bool isEnable();
    virtual void setNeedBlend(bool value);
    virtual bool isNeedBlend();
    virtual void setRootDir(const std::string& dir) { m_rootDir = dir; }
    virtual void setFaceIndex(const std::vector<int32_t>& faces) { m_faceIndex = faces; }

    // Life-cycle hooks.
    virtual void onInit() {}
    virtual void onLoaded() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void setStartTime(double) {}
    virtual void setActiveTimeLength(double) {}

    // Exclusivity.
    virtual void setExclusive(const std::string& key, bool value);
    virtual bool getExclusive(const std::string& key);
    virtual void clearExclusive();
    virtual const std::map<std::string, bool>& getExclusiveMap() const { return m_exclusiveMap; }

    // Pipeline notifications.
    virtual void onNotifyReleaseRenderPipeline(VRC::RenderPipeline*) {}
    virtual void onHandleReleaseRenderPipeline(VRC::RenderPipeline*) {}

    // Required inputs.
    virtual void setRequiresInputsIndex(const std::set<int32_t>& indexes) { m_requiresInputsIndex = indexes; }
    virtual void insertRequiresInputsIndex(int32_t index) { m_requiresInputsIndex.insert(index); }
    virtual const std::set<int32_t>& getRequiresInputsIndex() const { return m_requiresInputsIndex; }
    // Pulls render-cache inputs, then answers whether every required index holds a texture.
    virtual bool checkInputs();

    // Chain hooks.
    virtual void onNotifyBuildChainEnd() {}
    virtual void loadResource() {}

    // Status and sharing.
    virtual void setStatusChanged(bool value) { m_statusChanged = value; }
    virtual void clearRTTextureIn() {}
    virtual void setRTTextureFlagMakeupV2(bool) {}

    // Plain operations.
    void setTag(const char* tag) { setTag(std::string(tag ? tag : "")); }
    void setTag(const std::string& tag);
    virtual std::string getTag() { return m_tag; }
    void setOrderKey(int32_t key) { m_orderKey = key; }
    int32_t getOrderKey() const { return m_orderKey; }
    void setRTTag(const std::string& tag) { m_rtTag = tag; }
    void setCacheTargetKey(const std::string& key) { m_cacheTargetKey = key; }
    const std::string& getCacheTargetKey() const { return m_cacheTargetKey; }
    void setCaptureFlag(int32_t flag) { m_captureFlag = flag; }
    int32_t getCaptureFlag() const { return m_captureFlag; }
    void setRTTextureFlag(bool flag) { m_rtTextureFlag = flag; }
    bool getRTTextureFlag() const { return m_rtTextureFlag; }
    const std::string& getRootDir() const { return m_rootDir; }
    void setInputRenderCache(const std::string& key, int32_t index) { m_inputRenderCaches[index] = key; }
    void notifyAllTargetPure(VRC::CBundle& bundle, VRC::Texture* texture);
    int32_t getReuseForbidLevel();
    bool queryEnableStatusChange() const;
    void tikEnableStatus();
    bool getStatusChanged() const { return m_statusChanged; }

    // Render-target names: (render-target tag or tag) "_" width "_" height,
    // and that name followed by "_depth".
    std::string getRenderTargetName(int32_t width, int32_t height) const;
    std::string getDepthTargetName(int32_t width, int32_t height) const;

    void setUseRenderTarget(bool value) { m_useRenderTarget = value; }
    void setHasDepth(bool value) { m_hasDepth = value; }
    void setPipelineDirty() { m_pipelineDirty = true; }

    // Links that the owner sets; none is owned.
    void setEffectInterface(EffectInterface* effect) { m_effectInterface = effect; }
    EffectInterface* getEffectInterface() const { return m_effectInterface; }
    void setFeature(VQEBaseFeature* feature) { m_feature = feature; }
    VQEBaseFeature* getFeature() const { return m_feature; }
    VRC::RenderEngine* getRenderEngine() const { return m_renderEngine; }
    EffectContext* getContext() const { return m_context; }

    // Descriptive texts.
    const std::string& getFeatureAddress() const { return m_featureAddress; }
    const std::string& getFeatureName() const { return m_featureName; }
    const std::string& getProtocolName() const { return m_protocolName; }
    const std::string& getProtocolAddress() const { return m_protocolAddress; }
    const std::string& getInputFeatureTextureAddress() const { return m_inputFeatureTextureAddress; }
    const std::string& getOutputFeatureTextureAddress() const { return m_outputFeatureTextureAddress; }
    void setFeatureAddress(std::string v) { m_featureAddress = std::move(v); }
    void setFeatureName(std::string v) { m_featureName = std::move(v); }
    void setProtocolName(std::string v) { m_protocolName = std::move(v); }
    void setProtocolAddress(std::string v) { m_protocolAddress = std::move(v); }
    void setInputFeatureTextureAddress(std::string v) { m_inputFeatureTextureAddress = std::move(v); }
    void setOutputFeatureTextureAddress(std::string v) { m_outputFeatureTextureAddress = std::move(v); }

    VRC::Texture* getMainInputTexture() const;
    const std::vector<int32_t>& getFaceIndex() const { return m_faceIndex; }
    const std::vector<int32_t>& getTargetIndexes() const { return m_targetIndexes; }
    const std::string& getEngineType() const { return m_engineType; }

protected:
    // For nodes whose package record says ("rtReuseFlag") whether they may
    // take part in render-target reuse: without it they keep their own output
    // (forbid level 1) even while reuse is on.
    void allowRTReuseByRecord(bool allowed) {
        if (allowed)
            m_reuseForbidLevel &= ~1;
        else
            m_reuseForbidLevel |= 1;
    }
    // Whether the node renders this frame: a record with enable set and no
    // "EXCLUSIVE_ALL_PARAM".
    bool isSwitchedOn();
    VRC::RenderPipeline* getRenderPipeline() const;
    VRC::TextureTarget* getOutputTarget() const;
    // Drops the pipeline after telling subclasses (onNotifyReleaseRenderPipeline).
    void releasePipeline();
    void unregisterTargets(int32_t width, int32_t height);
    void applyPipelineViewport();
    // Render-engine steps used by the drawing nodes; each does nothing
    // without a render engine.
    void applyRenderPipeline();
    // Queues a draw of the state and object into the node's pipeline (render queue 2).
    void pushRenderCommand(VRC::RenderState* state, VRC::RenderObject* object);
    void pushRenderCommand(VRC::RenderState* state, VRC::VertexIndexSource* source);
    void renderNow();
    // Reads the output viewport's RGBA pixels; false without an engine or target.
    bool readOutputPixels(const VRC::Viewport& viewport, unsigned char* out, size_t size);
    // The engine's managers that resources are made with (empty without an engine).
    RenderResourceContext resourceContext() const;

    std::string m_featureAddress;
    std::string m_featureName;
    std::string m_protocolName;
    std::string m_protocolAddress;
    std::string m_inputFeatureTextureAddress;
    std::string m_outputFeatureTextureAddress;
    int32_t m_captureFlag = -1;
    std::vector<unsigned char> m_captureBuffer;
    bool m_useRenderTarget = true;
    bool m_needBlend = true;
    bool m_hasDepth = false;
    bool m_inputReplaced = false;
    std::string m_tag;
    std::string m_rtTag;
    std::string m_rootDir;
    std::string m_engineType;
    VRC::SharePtr<RCResultTexture> m_resultTexture;
    std::string m_cacheTargetKey;
    vqe_protocol_param_st* m_param;
    int32_t m_orderKey = 10;
    std::vector<VQEProtocol*> m_targets;
    std::vector<int32_t> m_targetIndexes;
    VRC::Viewport m_lastViewport;
    std::map<int32_t, VRC::SharePtr<VRC::Texture>> m_inputTextures;
    std::map<int32_t, std::string> m_inputRenderCaches;
    std::set<int32_t> m_requiresInputsIndex;
    VRC::RenderEngine* m_renderEngine = nullptr;
    EffectContext* m_context = nullptr;
    std::vector<int32_t> m_faceIndex;
    VQEBaseFeature* m_feature = nullptr;
    EffectInterface* m_effectInterface = nullptr;
    bool m_pipelineDirty = false;
    std::map<std::string, bool> m_exclusiveMap;
    VRC::SharePtr<VRC::Texture> m_inputTexture;
    int32_t m_reuseForbidLevel = 0;
    int32_t m_enableStatus[2] = {-1, -1};
    int32_t m_enableStatusIndex = 0;
    bool m_statusChanged = false;
    bool m_rtTextureFlag = false;
    // Texture size the current render targets are named after.
    int32_t m_targetNameWidth = 0;
    int32_t m_targetNameHeight = 0;

private:
    // The render-core objects of the output: target and pipeline.
    struct RenderBinding;
    std::unique_ptr<RenderBinding> m_binding;
};

}  // namespace VQE
