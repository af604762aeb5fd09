#pragma once
// The engine instance behind one effect handle: owns the instance context and
// capabilities, the event bus, the asynchronous request channel, the feature
// table, the frame bundle and the requirement sets; runs the algorithm pass
// and the per-frame sequence.
//
// Design rules:
// - Frame operations (algorithm pass, processTexture*) run on the caller's
//   frame thread, which owns the GL context; they do not take m_processMutex.
// - Settings, requirement operations and results from other threads are
//   serialised by m_processMutex.
// - Lock order: the render manager's chain lock before m_processMutex (a frame
//   that builds its chain reports the switch through onSwitchEnd).  Nothing
//   calls into the render manager's locked parts while holding m_processMutex
//   (release and cleanCache drop it first).
// - Context lookups never insert: absent entries answer null.
// - Operations whose subsystem is missing answer -9 with a log line, never 0.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/Mosa/Cap/CapabilityForwards.h"
#include "effect/Mosa/Cap/ImageCapturer.h"
#include "effect/asyn_api/AsynMsgTarget.h"
#include "effect/base/EffectOperations.h"
#include "effect/base/AudioManagerInterface.h"
#include "effect/base/CpuImageBuffer.h"
#include "effect/base/EffectAudioPlayer.h"
#include "effect/base/EffectRemark.h"
#include "effect/base/PerformanceMonitor.h"
#include "effect/base/RenderManagerHost.h"
#include "effect/base/ResourceFinder.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceTexture.h"
#include "effect/base/StickerPracticeStatistics.h"
#include "effect/base/VQEEffectBaseController.h"
#include "effect/base/VqeRequirement.h"
#include "effect/effect_framework/algorithm/AlgorithmFrameHost.h"
#include "effect/effect_framework/config/EffectContext.h"
#include "effect/effect_framework/luasystem/LuaEventBase.h"
#include "effect/effect_framework/base/HandlesManager.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "render_core/core/CBundle.h"

struct vqe_effect_st;

namespace VQS {
class IEventConsumer;
class IEvent;
class LuaFaceInfo;
}  // namespace VQS
namespace google {
namespace protobuf {
class MessageLite;
}
}  // namespace google
namespace LustrinEngine {
class StatisticsFrameCost;
}

namespace platform::cv {
class PixelBuffer;
}
namespace VRC {
class RenderDevice;
}
class BaseLuaObject;
struct algorithm_internal_result_st;

namespace VQE {

class ActionManager;
struct AlgorithmSteering;
class AlgorithmManager;
class AlgorithmResultProvider;
class DetectActionSystem;
class AlgorithmSystemInterface;
class EffectProcessorInterface;
class VQEMVController;
struct LustrinParams_t;
class NetworkManager;
class LustrinBridgeHost;
class LustrinEffectManager;
class SceneEnginePort;
class AsynMsgChannel;
class RenderCacheCap;
class SegMaskInfo;
class ResourceCap;
class ImageAlgorithmCap;
class TextCap;
class RenderManager;
class RenderUtils;
struct vqe_auxiliary_data_st;
struct vqe_texture_param_st;

// Result codes of the instance.
enum EffectResult : int {
    kEffectOk = 0,
    kEffectFail = -1,
    kEffectNotInitialised = -9,
    kEffectNoFrameResult = -10,
    kEffectEmptyRequirement = -11,
    kEffectInvalidTexture = -36,
    kEffectBadBuffer = -37,
    kEffectUnknownTexture = -152,
};

// One source texture of a frame.
struct vqe_src_texture_st {
    uint32_t textureId = 0;
    int32_t width = 0;
    int32_t height = 0;
    // RGBA pixels of the frame when the caller has them on the CPU (width*height*4), or null.
    const uint8_t* cpuBuffer = nullptr;
    void* deviceTexture = nullptr;
    // Auxiliary detection sources: the vqe_pixel_format of the pixel buffer and the buffer (may be none).
    int32_t pixelFormat = 0;
    ::platform::cv::PixelBuffer* pixelBuffer = nullptr;
};

// The per-frame parameters of the algorithm pass.
struct vqe_algorithm_param_st {
    double time = 0.0;
    bool algorithmForce = false;
    int64_t frameSequence = 0;
    int32_t skinUnifiedInputIndex = 0;
    bool forceDraw = false;
};

// An RGBA frame buffer of the algorithm input, shared with its readers: a
// reader that holds it keeps it alive across swaps.
using DetectBuffer = std::shared_ptr<std::vector<uint8_t>>;

// The effect manager is also the script host of its instance (LuaEventBase):
// its embedded script manager holds the one Lua state that the package
// scripts of every effect and feature of this instance run in.
// A composer node entry as log lines show it: the package folder and what
// follows it, without the directories above ("/a/b/pkg;t" gives "pkg;t").
std::string composerDisplayName(const std::string& entry);
// The display names of a list, each followed by ";".
std::string composerDisplayList(const std::vector<std::string>& entries);

class EffectManager : public RenderManagerHost,
                      public EffectOperations,
                      public VQEEffectBaseController,
                      public AsynMsgTarget,
                      public MonitorSource,
                      public EffectSwitchListener,
                      public CapabilityForwards,
                      public LuaEventBase,
                      public AlgorithmFrameHost {
public:
    EffectManager();
    ~EffectManager() override;
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    const char* getClassName() const override { return "EffectManager"; }

    // ---- Lifecycle
    using AlgorithmSystemFactory = std::function<std::unique_ptr<AlgorithmSystemInterface>()>;
    // The algorithm side made by init (none: the instance runs without algorithms).
    void setAlgorithmSystemFactory(AlgorithmSystemFactory factory) { m_algorithmFactory = std::move(factory); }
    // The algorithm graph's manager of this instance (made by init; null before).
    AlgorithmManager* getAlgorithmManager() const { return m_algorithmManager.get(); }
    // The algorithm side made by init (null before, or without a factory).
    AlgorithmSystemInterface* algorithmSystem() const override { return m_algorithmSystem.get(); }
    // Set when the app hands new extra detection parameters; the first
    // wrapper that takes the system's stored copy clears it.
    void markAlgorithmExtParamChanged() { m_algorithmExtParamChanged.store(true); }
    bool takeAlgorithmExtParamChanged() override { return m_algorithmExtParamChanged.exchange(false); }
    // The gateway of package scripts' HTTP requests (sends nothing).
    NetworkManager* getNetworkManager() const { return m_networkManager.get(); }
    // The public general-result query: -11 without a render manager or an
    // algorithm side, else the result provider's answer.
    int getGeneralAlgorithmResult(vqe_base_effect_info_st* output, int bit, int extra);
    // Made by init; they live as long as the manager.
    ActionManager* getActionManager() const { return m_actionManager.get(); }
    DetectActionSystem* getDetectActionSystem() const { return m_detectActionSystem.get(); }
    int init(void* userData, ResourceFinderFunc finder, const char* deviceName, ResourceReleaserFunc releaser);
    int release() override;
    int init(void* userData, ResourceFinderFunc finder, const std::string& deviceName,
             ResourceReleaserFunc releaser) override;
    int releaseAudio() override { return 0; }
    bool isInitialized() const;
    void initABConfigValue();
    // The A/B table's process-wide switches: the logger's console and the
    // texture manager's creation fallback.  Applied by initABConfigValue and
    // before an instance (and the C interface creating it) writes its first
    // line, so an app that turned the console off sees no line there.
    static void applyProcessABSwitches();
    // Steps of the last init, in order (diagnostic; what ran and what ended it).
    const std::vector<std::string>& initTrace() const { return m_initTrace; }

    // ---- Frames
    int processTexture(uint32_t srcTexture, void* srcDevice, uint32_t dstTexture, void* dstDevice, double time);
    int processTexture(unsigned int srcTexture, void* srcDevice, unsigned int dstTexture, void* dstDevice,
                       double time, ProcessInfo* frame) override;
    int processTexture(unsigned int srcTexture, void* srcDevice, unsigned int dstTexture, void* dstDevice,
                       int32_t orientation, vqe_base_effect_info_st* aux) override;
    int algorithmMultiTexture(vqe_src_texture_st* sources, unsigned int count,
                              vqe_algorithm_param_st* param) override;
    int processTextureAux(uint32_t srcTexture, void* srcDevice, uint32_t dstTexture, void* dstDevice,
                          int32_t orientation);
    int checkProcessEnv(double time);
    // The render sequence of one frame: source, its size, destination and the
    // bundle the features read (the frame bundle, or a pipeline's).
    int _processTexture(uint32_t srcTexture, void* srcDevice, int32_t width, int32_t height, uint32_t dstTexture,
                        void* dstDevice, VRC::CBundle& bundle, double time);
    // The source copied into the effect's colour space when it differs from
    // the host's (the copy's id), else the source itself.
    uint32_t convertSourceColorSpace(uint32_t srcTexture, int32_t width, int32_t height);
    void stepTime(double time);
    void ProcessAsynMsg();
    void processEvents();
    int algorithmMultiTexture(const vqe_src_texture_st* sources, int32_t count, const vqe_algorithm_param_st& param);
    int algorithmBuffer(int32_t width, int32_t height, const uint8_t* data, int32_t format, double time,
                        float scaleX, float scaleY) override;
    // Copy of the CPU algorithm input into the current detect buffer, scaled
    // into the pre-process viewport (nearest sample).  0 or a negative code.
    int fillDetectBufferFromPixels(const uint8_t* rgba, int32_t width, int32_t height);
    // The same for a GL texture: drawn scaled into the pre-process viewport
    // by the render utilities and read back.  0 or their failure code.
    int fillDetectBufferFromTexture(RenderUtils& utils, uint32_t textureId);
    // Several sources into one destination (the first is drawn, the others
    // reach the features through the render cache as "MULTISRC_<i>_0/1").
    // The second form takes the frame time from the algorithm pass.
    int processTextures(const vqe_src_texture_st* sources, int32_t count, const vqe_src_texture_st& dst, double time);
    int processTexturesAux(const vqe_src_texture_st* sources, int32_t count, const vqe_src_texture_st& dst,
                           int32_t orientation, const vqe_auxiliary_data_st* aux = nullptr);
    // The second processTexture form with the app's own results for this frame.
    int processTextureAux(uint32_t srcTexture, void* srcDevice, uint32_t dstTexture, void* dstDevice,
                          const vqe_auxiliary_data_st* aux);
    // Drops the app-supplied results of the last frame / enters this frame's.
    void _resetBridgeResult();
    int _fillRenderInfo(VRC::CBundle& bundle, const vqe_auxiliary_data_st* aux);
    // Several inputs and outputs through the render manager's MIMO call.
    int processTextureMimo(const vqe_texture_param_st* records, uint32_t count, double time);
    // Enters an app texture in the instance's render cache under a name; a
    // texture id 0 takes the name out again.
    int addExternalTextureToRenderCache(const std::string& name, uint32_t textureId, int32_t width, int32_t height);
    // Per-face model matrices, hand gestures and the cat-face filter of the
    // face result (first step of every rendered frame).
    void _processAlgorithmResult(int32_t displayWidth, int32_t displayHeight, VRC::CBundle& bundle);
    // The effect's named algorithm configurations (app overrides on top) and
    // the assigned models, as the algorithms read them from the bundle.
    void addAlgorithmConfigsIntoBundle(VRC::CBundle& bundle, const vqe_effect_st* effect);
    void addAssignedModelIntoBundle(VRC::CBundle& bundle);
    // App override of a named algorithm configuration (empty path removes it).
    void setAlgorithmConfigOverride(const std::string& name, const std::string& path);

    // ---- Requirements
    void processRequirements(const VqeRequirement& requirement, bool keep);
    int _refreshAlgorithm(const VqeRequirement& requirement, bool merge);
    int refreshAlgorithm(VqeRequirement requirement, bool merge) override;
    int externRefreshAlgorithm(VqeRequirement requirement, bool apply) override;
    int externRefreshExtraAlgorithm(VqeRequirement requirement, bool apply) override;
    int setExternalAlgorithm(VqeRequirement requirement) override;
    int getAlgorithmSize(int* width, int* height) override;
    int setAlgorithmReplayMode(int32_t mode, const char* name) override;
    int getAlgorithmReplayMode() override;
    // Applies the deferred requirement changes (start of every algorithm pass).
    void applyDeferredRequirements();
    // Hands the requirement of the effect just set to the next algorithm pass.
    void anticipateSwitchedInRequirement();
    void setForceCloseAlgorithm(const VqeRequirement& forbidden);
    int loadAlgorithm(VqeRequirement requirement) override;
    uint64_t getRequirment() const override;
    VqeRequirement getNewRequirment() const override;
    VqeRequirement getExternalRequirement() override;
    VqeRequirement getRequirementInForce() const;
    VqeRequirement getBuildInRequirement();
    void setExternalAlgorithmPreConfig(int32_t width, int32_t height);
    AlgorithmPreProcessConfig getAlgorithmSize() const;

    // ---- Switching, remark, input size
    void onSwitchBegin(const std::string& path) override;
    void onSwitchEnd(const std::string& path, const VqeRequirement& requirement, int32_t kind) override;
    // The algorithm graphs of a new chain: the active effect and, in composer
    // mode, the composer effects, with the requirement in force.  Only while
    // the algorithm manager is active.  Lock order as for onSwitchEnd.
    void refreshAlgorithmGraphConfig(VQEEffect* activeEffect,
                                     const std::unordered_map<std::string, std::shared_ptr<VQEEffect>>& composerEffects,
                                     bool composerMode) override;
    void updateRemark();
    void updateConfig();
    const vqe_effect_remark_st& getRemark() const override { return m_remark; }
    int setDisplayMetric(int32_t width, int32_t height) override;
    void getDisplayMetric(int32_t& width, int32_t& height);
    int Update(int type, long kind, long value, const char* text);

    // ---- Detect-data double buffer
    int swapDetectDataAdd() override;
    int swapDetectDataDec() override;
    int swapDetectDataTest() override;
    void swapDetectData();
    // The current detect buffer; the holder keeps it alive.
    DetectBuffer currentDetectBuffer();

    // ---- Settings and state
    int setRenderApi(int32_t api) override;
    // The host's platform configuration.  Every record set stays alive until
    // the manager is deleted, so a frame-thread reader never sees one freed.
    void setEffectPlatformConfig(const vqe_effect_platform_config_st& config);
    const vqe_effect_platform_config_st* getEffectPlatformConfig() override { return m_platformConfig.load(); }
    // Chain flags, forwarded to the render manager (-9 without one).
    int setRebuildChainFlag(bool on) override;
    int setRTTextureFlag(bool on) override;
    // 1 or 0 as the render manager's flag stands; -9 without one.
    int getRTTextureFlag() override;
    int setFlushFlag(int32_t mode) override;
    uint32_t getRenderApi() const { return m_renderApi; }
    int setDeviceOrientation(int32_t orientation) override;
    int setFrameDeviceOrientation(int32_t orientation) override {
        m_frameDeviceOrientation = orientation;
        return 0;
    }
    int32_t getRelativeOrientation() const { return m_relativeOrientation; }
    // Also entered in the instance context, where capabilities find it.
    void setHandle(uint64_t handle);
    uint64_t getHandle() const { return m_handle; }
    int setClientState(int32_t state) override {
        m_clientState = state;
        return 0;
    }
    int getClientState() override { return m_clientState; }
    int64_t getMaxMemCache() override { return m_maxMemCache; }
    int setMaxMemCache(unsigned int limit) override;
    int setGLFence(bool enable) override {
        m_ab.gles30Fence = enable;
        return 0;
    }
    int getMaxTextureUnits() override { return 8; }
    int setWyColorSpace(int code) override;
    // 255 stands for "none" (-1).
    uint8_t getWyColorSpace() override { return static_cast<uint8_t>(m_wyColorSpace); }
    uint8_t getEffectColorSpace() override { return static_cast<uint8_t>(m_effectColorSpace); }
    bool enableFeatureRTReuse() override { return m_ab.featureRTReuse; }
    // ---- Composer nodes and their brushes, forwarded to the render manager
    // (-1 without one; -9 for the two dumps).
    int setComposerEnable(bool on) override;
    int getComposerEnable(bool& out) override;
    int setComposerOrderType(int type) override;
    int getComposerOrderType(int& out) override;
    int setComposerEffectNodes(const std::vector<std::string>& nodes) override;
    int setComposerEffectNodes_with_tags(const std::vector<std::string>& nodes,
                                         const std::vector<std::string>& tags) override;
    int getComposerEffectNodes(std::vector<std::string>& out) override;
    int getComposerEffectNodeMap(std::map<std::string, std::string>& out) override;
    int dumpComposerEffectNodes(std::vector<std::pair<std::string, std::string>>& out) override;
    int dumpComposerEffectMode(bool& enable, int& orderType) override;
    int reloadComposerEffectNodes(const std::vector<std::string>& nodes) override;
    int reloadComposerEffectNodes_with_tags(const std::vector<std::string>& nodes,
                                            const std::vector<std::string>& tags) override;
    int updateComposerEffectNode(const std::string& path, const std::string& tag, float value) override;
    int updateComposerMultipleEffectNodes(const std::vector<std::string>& paths, const std::vector<std::string>& tags,
                                          const std::vector<float>& values) override;
    int getComposerEffectNodeValue(const std::string& path, const std::string& tag, float& value) override;
    int setComposerBrush2DFilterEnable(const std::string& node, bool on) override;
    int setComposerBrush2DFilterParam(const std::string& node, const vqe_brush2d_param_st* param) override;
    int getComposerBrush2DFilterParam(const std::string& node, vqe_brush2d_param_st* param) override;
    int clearComposerBrush2DFilterStrokes(const std::string& node) override;
    int undoComposerBrush2DFilterStroke(const std::string& node) override;
    int redoComposerBrush2DFilterStroke(const std::string& node) override;
    int getComposerBrush2DFilterStrokes(const std::string& node, vqe_brush2d_redo_undo_st* state) override;
    int setComposerBrush2DFilterStrokes(const std::string& node, vqe_brush2d_redo_undo_st* state, bool apply) override;
    int setComposerBrush2DStrokesAlpha(const std::string& node, float* alphas, int64_t count) override;
    int getComposerBrush2DOverlapped(const std::string& node, float* point, bool& out) override;
    RenderManager* renderManager() { return m_renderManager.get(); }
    RenderManager* getRenderManager() override { return m_renderManager.get(); }
    AlgorithmSystemInterface* getAlgorithmSystem() override { return m_algorithmSystem.get(); }
    // Display height over width; 0 without a display size.
    double getInputAspectRatio() const override;
    // The output is drawn at the display size.
    int32_t getOutputWidth() const { return m_displayWidth; }
    int32_t getOutputHeight() const { return m_displayHeight; }
    // The effect's colour space as scripts read it (-1: none).
    int32_t getColorSpaceLua() const { return m_effectColorSpace; }
    // The value of the platform configuration's "enable_native_texture_buffer" (false when absent).
    bool getEnableNativeBuffer() override;
    // The render manager's clear switch; false without a render manager.
    bool setGLClear(bool on);
    // Picture-edit mode is not offered: the setter accepts and keeps nothing.
    int setPictureEditAppMode(bool /*on*/) { return 0; }
    bool getPictureEditAppMode() override { return m_pictureEditAppMode; }
    // A value of the instance's A/B table; false when the key is unknown or of another kind.
    bool getABValue(const std::string& key, bool& out) const;
    bool getABValue(const std::string& key, int& out) const;
    bool getABValue(const std::string& key, float& out) const;
    bool getABValue(const std::string& key, std::string& out) const;
    // With the scene engine in use, re-reads "enable_lustrin_message" into the message-mode switch.
    void getLustrinMessageEnabledFromConfig();
    bool getLustrinMessageMode() const { return m_lustrinMessageMode.load(); }
    // The music-video controller: none exists in this build, so null, and the
    // transition duration 0.
    VQEMVController* getMVController();
    int getTransitionDuration() override;
    // What is read through the music-video controller: 0, empty or null without one.
    int getCurrentClipIndex(VQEBaseFeature* feature) override;
    std::string getMVAlgorithmResultKey(int index, const std::string& name) override;
    void* getAlgorithmResultFromRenderCache(const char* name, int resourceId) override;
    VQS::LuaFaceInfo* getMVRenderCacheLuaFaceInfo(int resourceId) override;
    const char* getPlatform() const override { return "IOS"; }
    void setFeatureRTReuse(bool enable) { m_ab.featureRTReuse = enable; }
    bool enableFeatureGESamePool() const { return m_ab.featureGEPool && m_ab.featureRTReuse; }
    bool isUseLustrinFaceMakeup() override { return m_ab.faceMakeupNewEngine && m_useLustrin; }
    bool enableGeneralEffectRTReuse() const { return m_ab.generalEffectRTReuse; }
    bool enableGLfFixTest() const { return m_ab.glCrashFix; }
    bool isUseLustrinAsyncLoad() const { return m_ab.lustrinAsyncLoad; }
    int setMaleMakeupState(bool on) {
        m_maleMakeup = on;
        return 0;
    }
    bool getMaleMakeupState() override { return m_maleMakeup; }
    void set_double_view_rect(float left, float top, float width, float height);
    void get_double_view_rect(float rect[4]) const override;
    // Render-cache entries removed after each frame.
    void addLiveInteractionCachedDataKey(const std::string& key);
    void cleanAllLiveInteractionCachedData();
    size_t liveInteractionKeyCount();
    // The app's per-handle message callback and its user data; null clears.
    // It is called under its own lock, so clearing it waits for a call in
    // progress and the app may free the user data afterwards.
    using AppMessageFunc = void (*)(void* userData, int type, int arg1, int arg2, const char* text);
    void setAppMessageFunc(AppMessageFunc func, void* userData);
    void onEffectMessage(int type, int arg, int requestId, const char* text) override;
    // Drops up to 10000 pending notifications of the event bus.
    void clearEvents();
    // Whether the scene engine's own built-in features are used.
    void setUseLustrinBuiltin(bool on) { m_useLustrinBuiltin.store(on); }
    bool getUseLustrinBuiltin() const { return m_useLustrinBuiltin.load(); }
    // Process-wide: makeup optimisation, off while the app works on still images.
    static std::atomic<bool> m_faceMakeup_optimize;

    // ---- Performance monitor
    int startMonitor() override {
        m_monitor.startMonitor();
        return 0;
    }
    int stopMonitor() override {
        m_monitor.stopMonitor();
        return 0;
    }
    std::string monitorContent() { return m_monitor.getMonitorContent(); }
    // The monitor text as a C string owned by the instance; valid until the
    // next call of this function on the same instance.
    const char* getMonitorContentText();
    float framePerSecond() const { return m_monitor.getFramePerSecond(); }
    float getFramePerSecond() override { return framePerSecond(); }
    const char* getMonitorContent() override { return getMonitorContentText(); }
    // Sets the process-wide logger's threshold (every instance shares it).
    void setLogLevel(int32_t level) override;
    // The app's record-time callback (null clears); getRecordCurrentTime
    // answers its value, 0 without one.
    using RecordTimeFunc = double (*)();
    void setRecordTimeFunc(RecordTimeFunc func) { m_recordTimeFunc.store(func); }
    double getRecordCurrentTime() override;
    PerformanceMonitor& monitor() { return m_monitor; }
    // The "PerformanceCap" capability of the instance, or null.
    LustrinEngine::PerformanceCap* getPerformanceCap() override;
    void addChainCost(int32_t position, int64_t milliseconds) override { m_monitor.addChainCost(position, milliseconds); }
    void collectMonitorFacts(MonitorFacts& facts) override;
    int setBgmEnable(bool enable) override;
    int setEffectTimeDomain(double start, double end) override;
    int setAmbientDarkStatus(bool dark) override {
        m_ambientDark = dark;
        return 0;
    }
    bool getAmbientDarkStatus() override { return m_ambientDark; }
    int setDefaultMakeupSegmentation(bool on) override {
        m_defaultMakeupSegmentation = on;
        return 0;
    }
    bool isDefaultMakeupSegmentation() override { return m_defaultMakeupSegmentation; }
    int setAudioMuteState(bool mute) override {
        m_audioMute = mute;
        return 0;
    }
    bool getAudioMuteState() override { return m_audioMute; }
    int getOrientation() override { return m_orientation; }
    int getFrameOrientation() override { return m_frameDeviceOrientation; }
    double getEffectEndTime() const override { return m_effectEndTime; }
    void setSyncEffect(bool sync) { m_syncEffect = sync; }
    void setCacheDir(const std::string& dir) { m_cacheDir = dir; }
    void setABClientId(const std::string& id) { m_abClientId = id; }
    void setUseLustrin(bool use) { m_useLustrin = use; }

    // ---- Scene engine: attached by the engine through its port (none in
    // this build, so the scene-engine switch stays off without one).
    void setSceneEnginePort(SceneEnginePort* port) { m_sceneEnginePort = port; }
    SceneEnginePort* getSceneEnginePort() const { return m_sceneEnginePort; }
    // The bridge to the scene engine, made on first use.
    LustrinEffectManager* getLustrinEffectManager() override;
    LustrinBridgeHost* lustrinHost();
    double getDeltaTime() const override { return m_deltaTime; }
    void setAssociatedVQEController(VQEController* controller) { m_associatedController = controller; }
    VRC::CBundle& frameBundle() { return m_frameBundle; }
    // The frame bundle with the 248-point face mesh of every detected face.
    VRC::CBundle* getBundleInfo();
    // The numbers (64..127) of the set bits 64 to 127 of the requirement in
    // force; the array stays owned by the manager until the next call.
    const int32_t* getRequirementHighBits(int32_t& count);

    // A/B switches (as read by initABConfigValue).
    struct ABSwitches {
        bool lustrinRTShare = false, generalEffectRTReuse = false, gles30Fence = false, glCrashFix = true,
             featureRTReuse = false, lustrinGles31 = false, lustrinAsyncLoad = false;
        bool pesmRender = true, pesmFeature = true, pesmTerminalFeature = true, pesmAlgorithm = true,
             pesmFrameTools = true;
        bool featureGEPool = false;
        int32_t rtMemReportMode = 0;
        bool faceMakeupNewEngine = false, renderChainReconstruction = false, multiRendererDevice = false,
             unifiedShadingLanguage = false, renderObjectListSeparation = false, flipPatchCube3D = true,
             workingColorSpaceLinear = false, newMetalBackend = false, lustrinMakeupFetch = true,
             refactCalibrate = false, trevixReport = true, horizontalAlgorithmRefact = false;
    };
    const ABSwitches& abSwitches() const { return m_ab; }

    // ---- Caches and resource loading
    int cleanCache() override;
    // This engine keeps no texture file cache: the setters answer -1, the getters 0.
    int setTexCachePath(const char* path) override;
    int setTexCacheMaxMemSize(unsigned int size) override;
    int setTexCacheMaxCacheSize(unsigned int size) override;
    int getTexCacheTotalMemSize() override;
    int getTexCacheTotalCacheSize() override;
    int setTexCachePreloadNum(int count) override;
    int getTexCachePreloadNum() override;
    const std::string& getCacheDir() const { return m_cacheDir; }
    // Loads the selected effect's resources for the display size, waiting at
    // most the limit: 0 when they are ready, -1 when not, -9 without a render manager.
    int loadResourceWithTimeout(int32_t timeoutMicroseconds);

    // ---- Sticker practice statistics
    // Whether the app is recording; the statistics of a sticker are reported only then.
    void notifyRecord(bool record);
    bool isRecording() const { return m_recording.load(); }
    int reportStickerStaticEvents(const std::string& name) override;
    int reportStickerEventOrders(const std::string& name) override;
    // A usage event of the given name with the sticker's id, digest, creation
    // id and the top-level numbers and strings of the JSON text.
    int reportStickerEvent(const std::string& event, const std::string& json) override;
    // Reports the previous sticker's statistics and starts those of a newly loaded sticker.
    void resetStickerStatistics(int stickerId, const std::string& folder);
    bool flushStickerStatistics();
    StickerPracticeStatistics& stickerStatistics() { return m_statistics; }
    // The render cache's "CreationID" text, empty without one.
    std::string creationId();

    // ---- Capabilities of the instance's own context (null when absent)
    RenderCacheCap* renderCacheCap() const;
    ResourceCap* resourceCap() const;
    ImageAlgorithmCap* imageAlgorithmCap() const;

    // ---- Algorithm parameters (the graph first, then the detection tasks)
    int setAlgorithmExtParam(VqeAlgorithmArrayExtParam* param) override;
    int setAlgorithmRuntimeParam(int64_t key, float value);
    int setAlgorithmRuntimeParam(int64_t key, const std::vector<int>& values);
    int setAlgorithmForce(bool force);
    // 1 when the detection tasks run the algorithm of the key, else 0; 1 for a missing key or name.
    int setAlgorithmParamInt(const char* key, const char* name, int value) override;
    int setAlgorithmParamFloat(const char* key, const char* name, float value) override;
    int setAlgorithmParamStr(const char* key, const char* name, const char* value) override;
    int setTeethParam(float value) override;
    int setAlgorithmChangeMsg(int kind, bool value) override;
    int getAlgorithmChangeMsg(int kind) override;
    // The tasks' execution time of the algorithms of the set; -9 without them.
    int64_t algorithmExecuteTime(const std::bitset<128>& bits);
    int getAlgorithmExecuteTime(const std::bitset<128>& bits) override;
    void setStickerUseSlamCoexist(bool coexist) override;
    // Retired: always -3.
    int paldowSkySegEnbale(bool enable);
    // The stored extra parameters and force switch (what a frame's graph request carries).
    VqeAlgorithmArrayExtParam getAlgorithmExtParam() const;
    bool getAlgorithmForce() const;

    // ---- Requirement controls and model assignment
    AlgorithmPairs getEffectAlgorithmPairs() override;
    AlgorithmPairs getFeatureAlgorithmPairs() override;
    uint64_t algorithmPairsVersion() override;
    void setEffectAlgorithmPairs(const AlgorithmPairs& pairs) override;
    void setFeatureAlgorithmPairs(const AlgorithmPairs& pairs) override;
    VqeRequirement getEffectAlgorithmPairs(const std::string& name);
    VqeRequirement getFeatureAlgorithmPairs(const std::string& name);
    void setEffectAlgorithmPairs(const std::string& name, const VqeRequirement& requirement);
    void setFeatureAlgorithmPairs(const std::string& name, const VqeRequirement& requirement);
    void removeEffectAlgorithmPairs(const std::string& name);
    void removeFeatureAlgorithmPairs(const std::string& name);
    // Stores the requirement in force without the mask's bits as the feature's pair.
    void disableRequirement(const std::string& feature, uint64_t mask);
    // Kinds: 0 clear, 1/2 add/remove algorithm bit, 3/4 add/remove flag bit.
    void setForceCloseAlgorithm(int32_t kind, int32_t index);
    std::string getAlgorithmRequirement();
    int setExternalModelnames(const std::vector<std::string>& names,
                              const std::vector<std::vector<std::string>>& models) override;
    int setExternalModelnamesWithPriority(const std::vector<std::string>& names,
                                          const std::vector<std::vector<std::string>>& models,
                                          const std::vector<int>& priorities) override;
    void setAssignedModels(const std::map<std::string, std::vector<vqe_assigned_model_item_st>>& table) override;
    // Resolves the final model list when anything it reads changed.
    void refreshFinalAssignedModel();
    std::vector<vqe_assigned_model_item_st> getFinalAssignedModels();
    bool assignedModelsDirty();

    // ---- Resources, auxiliary textures and device textures
    // Enters an app texture under a name for the algorithms and features (id
    // 0 removes the name): 0; -1 no name; -9 no render manager, render
    // engine or texture manager.
    int setAuxiliaryTexture(uint32_t textureId, const char* name, int32_t width, int32_t height);
    // Loads the active effect's render resources for the display size; 0.
    int loadResource();
    // The model files a list of requirement names needs: a malloc'ed array
    // (released with freePeekResourcesResult) of constant strings, or none.
    static void peekResourcesNeededByRequirements(const char* const* names, int count, const char*** out,
                                                  int* outCount);
    static void freePeekResourcesResult(const char** list, int count);
    // The texture as a renderer of `rendererType` sees it.  This instance
    // has no scene engine: a GL texture serves every GL renderer as it is;
    // another renderer's view is none.
    DeviceTexture transformDeviceTexture(DeviceTexture texture, int32_t rendererType, bool flip);
    // Writes the numbers of the set bits 64..127 of `requirement` into the
    // manager's buffer of 64 numbers and answers it (valid until the next call).
    const int32_t* requirementBitNumbers(const VqeRequirement& requirement, int32_t& count);

    // ---- Auxiliary detection sources
    // Scales each source's pixel buffer to the algorithm input size as RGBA
    // into the image "video_scaled_src_<i>" and sets "video_src_count" in the
    // frame bundle: 0, or -1 without algorithm bit 82 in the requirement or
    // at the first source that cannot be converted (earlier ones stay stored).
    int setAuxiliaryAlgorithmBuffer(const vqe_src_texture_st* sources, int32_t count,
                                    const vqe_algorithm_param_st* param);
    // ---- "ImageAlgorithmCap" of the calling thread's current context
    // (installed by the C-interface call frame).  Without it each answers
    // the empty value.
    static ImageAlgorithmCap* currentImageAlgorithmCap();
    BaseLuaObject* getVideoFrameAlgorithmResult(const std::string& name, const std::string& requirementText);
    BaseLuaObject* getFrameAlgorithmResult(const std::string& name, int bitIndex);
    void enablePhotoAlgorithm(const VqeRequirement& requirement);
    void enablePhotoAlgorithm(const VqeRequirement& requirement, const VqeAlgorithmArrayExtParam& extParam);
    void enablePhotoAlgorithmWithRealTimeMatting(const VqeRequirement& requirement);
    void disablePhotoAlgorithm();
    void setPhotoAlgorithmParam(const std::bitset<128>& bits, const std::string& key, const std::string& value);
    void setPhotoAlgorithmParam(int bitIndex, const std::string& key, const std::string& value);
    void setPhotoAlgorithmIntParam(int bitIndex, const std::string& key, int32_t value);
    // None also without the capability.
    std::optional<int32_t> getPhotoAlgorithmIntParam(int bitIndex, const std::string& key);
    BaseLuaObject* getPhotoAlgorithmResult(const std::string& resultName, const std::string& requirementText);
    algorithm_internal_result_st* getPhotoNativeAlgorithmResult(const std::string& resultName,
                                                                const std::string& requirementText);
    BaseLuaObject* getPhotoAlgorithmResultByBitIndex(const std::string& resultName, int bitIndex);
    algorithm_internal_result_st* getPhotoNativeAlgorithmResultByBitIndex(const std::string& resultName,
                                                                          int bitIndex);
    // The first argument is not read: results are cleared by name.
    void clearPhotoAlgorithmResult(const std::string& unused, const std::string& resultName);
    void clearAllPhotoAlgorithmResults();
    void processTextureWithAlgorithm(VRC::Texture* texture, const std::string& requirementText,
                                     uint64_t algorithmParam, int32_t orientation, float scale,
                                     const std::string& resultName);
    void processImageWithAlgorithm(const std::string& imagePath, const std::string& requirementText,
                                   uint64_t algorithmParam, int32_t orientation, const std::string& resultName);
    void processTextureWithPhotoAlgorithm(const std::string& resultName, VRC::Texture* texture, int32_t orientation,
                                          float scale);
    void processImageWithPhotoAlgorithm(const std::string& resultName, const std::string& imagePath,
                                        int32_t orientation);
    void convertRenderTargetToCpuImageBuffer(const std::string& renderCacheKey, int32_t width, int32_t height,
                                             int32_t pixelFormat, int32_t orientation);
    void clearAllocatedCpuImageBuffer();
    // Does nothing without an image.
    void processCpuImageBufferWithPhotoAlgorithm(const std::string& resultName, const CpuImageBuffer* image);

    // The named CPU image of the instance's image table, or null.
    LustrinEngine::SharePtr<CpuImageBuffer> getImageBuffer(const std::string& name) const;
    TextCap* textCap() const;
    // The resource finder made by init, or null.
    std::shared_ptr<ResourceFinder> resourceFinder() const;

    // ---- Detection results of the last processed frame, copied into the
    // caller's record (laid out as in effect/api/vqe_effect_result_types.h).
    // Each holds m_processMutex for the whole copy.
    int getFaceDetectResult(vqe_base_effect_info_st* out) override;
    // The caller's record is a mask list of the matching type.
    int getFaceMouthSegResult(vqe_base_effect_info_st* out) override;
    int getFaceTeethSegResult(vqe_base_effect_info_st* out) override;
    int getFaceRestSegResult(vqe_base_effect_info_st* out) override;
    int getMicrophoneAttentionResult(vqe_base_effect_info_st* out) override;
    int getHandDetectResult(vqe_base_effect_info_st* out) override;
    int getHandDetectRoiResult(vqe_base_effect_info_st* out) override;
    int getSkeletonDetectResult(vqe_base_effect_info_st* out) override;
    int getCatFaceDetectResult(vqe_base_effect_info_st* out) override;
    int getExpressionResult(vqe_base_effect_info_st* out) override;
    int getFaceAttrsResult(vqe_base_effect_info_st* out) override;
    // Allocates the code array, texts and points; the caller frees them with
    // vqe_effect_free_tarsel_detetct_result.
    int getTarselDetectResult(vqe_base_effect_info_st* out) override;
    int getSceneRecognitionDetectResult(vqe_base_effect_info_st* out) override;
    int getAvatarDriveResult(vqe_base_effect_info_st* out) override;
    int getBlingDetectResult(vqe_base_effect_info_st* out) override;
    int getYornDetectResult(vqe_base_effect_info_st* out) override;
    int getPortraitMattingDetectResult(vqe_base_effect_info_st* out) override;
    int getSkySegDetectResult(vqe_base_effect_info_st* out) override;
    int getMugDetectResult(vqe_base_effect_info_st* out) override;
    int getHairColorDetectResult(vqe_base_effect_info_st* out) override;
    // Hands out addresses inside the result, valid until the next processed frame.
    int getFaceFittingDetectResult(vqe_base_effect_info_st* out) override;
    int getHeadSegDetectResult(vqe_base_effect_info_st* out) override;
    // The record itself (no copy) of the bits of the mask, or null.
    algorithm_internal_result_st* getAlgorithmResult(uint64_t mask) override;
    // The frame's face result kept after the last render (null before one):
    // the side bundle holds it under "facedetect".
    const VRC::CBundle& sideBundle() const;

    // ---- Captures
    // The image capturer's answer for the texture's viewport under the name.
    int captureTexture2Bitmap(const std::string& name, VRC::Texture* texture, VRC::Viewport viewport) override;
    // The image stored under `imageKey` in the table of a scene entity; 0 on
    // any failure (this engine has no scene engine yet: every scene is absent).
    int captureBitmap(void* sceneObject, const std::string& entityName, const std::string& imageKey) override;
    ImageCapturer& imageCapturer() { return m_imageCapturer; }
    // The render manager's current output and input textures; null without one.
    VRC::Texture* getCurDstTexture();
    VRC::Texture* getCurSrcTexture();

    // ---- Input events: sensors, gestures and camera position
    // Each sensor or gesture becomes one algorithm message under
    // m_processMutex: 0, or -9 without an algorithm system.  A null array
    // counts as absent and a negative count as 0.
    int processIMU(double* first, int firstCount, double* second, int secondCount, double* rotation,
                   int rotationCount, double timestamp) override;
    int processAcc(double x, double y, double z, double timestamp) override;
    int processGry(double x, double y, double z, double timestamp) override;
    int processGra(double x, double y, double z, double timestamp) override;
    int processWRb(double* values, int count, double timestamp) override;
    // -3 (nothing sent) while a loaded feature takes touches itself.
    int processTouchEvent(float x, float y) override;
    // The same message without the refusal checks; nothing without an algorithm system.
    void processTouchEvent2(float x, float y);
    int processPanEvent(float x, float y, float factor) override;
    int processScaleEvent(float scale, float factor) override;
    int processRotationEvent(float rotation, float factor) override;
    int processTouchDownEvent() override;
    int processTouchUpEvent() override;
    // Tells "DeviceInfoCap"; a change is announced on the bus and drains the
    // pipeline processor.  Answers 0.
    int setCameraDevicePostion(int32_t position) override;
    int getCameraPosition() override;
    // Set while the pipeline processor is in use: run on a camera change
    // before its tasks are cleaned (null: no processor).
    void setPipelineDrainHook(std::function<void()> drain);

    // ---- Pipeline processor (detection of frame N while frame N-1 renders)
    int usePipelineProcessor(bool on) override;
    bool getUsePipelineProcessor() override;
    int usePipeline3Buffer(bool on) override;
    bool getUsePipeline3Buffer() const { return m_usePipeline3Buffer.load(); }
    // Only while the processor is in use: frees the frame taken (when asked)
    // and waits until every queued frame is back.  Answers 0.
    int cleanPipelineProcessorTask(bool freeFrame) override;
    // Whether getFrameData waits for the frame in detection; in pipeline mode only.
    int setWaitResult(bool wait);
    // The processor (made by the first detection call in pipeline mode), or null.
    EffectProcessorInterface* pipelineProcessor() const { return m_pipelineProcessor.get(); }
    // The pipeline form of the algorithm pass: queues the frame for detection.
    void algorithmMultiTextureWithProcessor(const vqe_src_texture_st* sources, int32_t count,
                                            const vqe_algorithm_param_st& param, const VqeRequirement& requirement);
    // The "ImageAlgorithmCap" capability's CPU image for reading, or null.
    LustrinEngine::SharePtr<CpuImageBuffer> getPreprocessImageBuffer();
    // The pipeline whose frame is drawn now: its results are the ones the
    // result readers see (-1: none yet).
    void rememberPipelineIndex(int32_t index);
    int32_t currentPipelineIndex() const { return m_currentPipelineIndex.load(); }
    // The detection of one queued frame, on the stage thread (its shared
    // context current): `utils` read the frame back on the stage's engine,
    // whose `device` is flushed after each read-back.
    void runPipelineDetection(LustrinParams_t& param, RenderUtils* utils, VRC::RenderDevice* device);
    // Copies of the auxiliary video sources into the frame's bundle and record
    // (only with algorithm bit 82 in the frame's requirement).
    void copyVideoSourcesInto(ProcessInfo& frame);
    // The effect configuration manager's duet steps, on "DuetCap".
    void duetInit() override;
    void duetReset() override;
    void duetUpdate(const std::shared_ptr<vqe_effect_st>& config) override;
    void duetParsedSize(double& width, double& height) override;

    // ---- EffectInterface
    // The render cache of the instance's "RenderCacheCap".
    RenderCache* getRenderCache() override;
    // The valid segmentation-mask record with a texture under `name` in the
    // render cache, or null.
    SegMaskInfo* getRenderCacheSegMaskInfo(const std::string& name) override;
    // The render manager's image cache (null before it exists).
    ImageManager* getImageManager() override;
    bool isEffectManager() const override { return true; }
    // The loader of the context's "AssetSystemCap" (made by init), or null.
    VQEAssetLoaderInterface* getAssetSystem() override;
    VQS::VqeEventSystem* getEventSystem() override { return m_eventSystem.get(); }
    double getTimeStamp() override { return m_timeStamp; }
    int32_t getInputWidth() override { return m_displayWidth; }
    int32_t getInputHeight() override { return m_displayHeight; }
    // The scene engine is in use only when asked for and an engine is attached.
    bool getUseLustrin() override { return m_useLustrin && m_sceneEnginePort; }
    bool isRenderChainReconstructionEnabled() override { return m_ab.renderChainReconstruction; }
    bool getBgmEnable() override { return m_bgmEnable; }
    uint32_t getPauseFlag() override { return m_pauseFlag.load(); }
    bool isSyncEffect() override { return m_syncEffect; }
    double getEffectStartTime() override { return m_effectStartTime; }
    void addFeatureToHandlesManager(VQEBaseFeature* feature) override;
    void removeFeatureFromHandlesManager(VQEBaseFeature* feature) override;
    // The feature behind a handle, or null.  The pointer is only safe on the
    // thread that owns the feature's life (the frame thread).
    VQEBaseFeature* getFeaturePointer(uint64_t handle);
    // Takes the feature behind a handle out of the chain, its effect, the
    // built-in slots and the feature table, then deletes it; false when the
    // handle names no live feature (so a second delete does nothing).
    bool deleteFeature(uint64_t handle);

    // ---- AsynMsgTarget
    uint64_t builtinFeatureHandle(BuiltinFeature which) override;
    void setBuiltinFeatureHandle(BuiltinFeature which, uint64_t handle);
    bool hasFeature(uint64_t handle) override;
    // Resource setters: attach the feature to the chain, then point it at the
    // (normalised) folder.  -7 no live feature; -1 the feature is not a
    // built-in resource feature.
    int setBeautyFace(uint64_t handle, const std::string& path) override;
    int setBuildInMakeup(uint64_t handle, const std::string& path) override;
    int setBuildInHdr(uint64_t handle, const std::string& path) override;
    int setReshapeFace(uint64_t handle, const std::string& path) override;
    int setSkinToneFilter(uint64_t handle, const std::string& path) override;
    int setFeatureIntensity(uint64_t handle, float intensity) override;
    int setFeatureIntensity(uint64_t handle, const std::string& name, float intensity) override;
    int setFeatureTypedIntensity(uint64_t handle, int type, float intensity) override;
    // The colour filter feature's operations (what a queued request runs):
    // -7 no live feature, -1 not a colour filter or a folder that does not parse.
    int setOneColorFilter(uint64_t handle, const std::string& path) override;
    int setTwoColorFilter(uint64_t handle, const std::string& left, const std::string& right,
                          float position) override;
    int setOneColorFilterIntensityV3(uint64_t handle, const std::string& path, float intensity) override;
    int setTwoColorFilter(uint64_t handle, const std::string& left, const std::string& right, float position,
                          float leftIntensity, float rightIntensity) override;
    // A ghost feature of a type from a resource folder (found or made); 0 or -8.
    int addFeature(const std::string& type, const std::string& path, uint64_t& handle) override;
    // The feature of the type whose absolute path is the folder; 0 or -1.
    int getFeature(const std::string& type, const std::string& path, uint64_t& handle) override;
    bool featureHasRenderProtocol(uint64_t handle) override;
    void setFeatureRootDir(uint64_t handle, const std::string& path) override;
    void setFeatureEnable(uint64_t handle, int enable) override;
    void resetFeatureProtocol(uint64_t handle) override;
    void attachFeature(uint64_t handle) override;
    bool isGeneralEffectFeature(uint64_t handle) override;
    bool setGeneralEffectUniformFloat(uint64_t handle, const std::string& pass, int stage,
                                      const std::string& uniform, float value) override;
    AdjustmentTable& adjustmentTable() override { return m_adjustments; }
    int setAudioRecognizeDict(const AudioRecognizeDict& pairs) override;

    // ---- Feature handles and built-in features
    // Order keys of the built-in features in the chain.
    static int32_t builtinOrderKey(BuiltinFeature which);
    // The built-in feature of that name ("Face_Beauty", "FaceReshape", "SkinTone",
    // "Filter", "FaceMakeupV2", "Hdrnet"); 0 and the handle (the same one on a
    // second call), -1 not a built-in name, -5 no out handle, -8 no feature of
    // that type could be built.
    int addFeature(const char* name, uint64_t* handle) override;
    // The first feature of the type in the feature table; 0, or -7 with the
    // out handle 0.
    int getFeature(const char* type, uint64_t* handle) override;
    int detachFeature(uint64_t handle) override;
    // The first feature of the type among the active effect's features, or null.
    VQEBaseFeature* getFeaturePointerWithType(const std::string& type);
    HandlesManager<VQEBaseFeature>& getBuildinFeatures() { return m_featureTable; }
    // The order key the next ghost feature takes.
    int32_t nextGhostOrderKey() const { return m_ghostOrderKey; }

    // ---- Built-in setters of the C interface
    int updateReshapeFace(uint64_t handle, float intensity) override;
    int updateReshapeFace(uint64_t handle, float first, float second) override;
    // Colour filters, applied now or queued for the next frame (async).
    int setColorFilterV2(uint64_t handle, const std::string& path, bool async) override;
    int setColorFilterV2(uint64_t handle, const std::string& left, const std::string& right, float position,
                         bool async) override;
    int setColorFilterWithIntensityV3(uint64_t handle, const std::string& path, float intensity,
                                      bool async) override;
    int setColorFilterWithIntensityV3(uint64_t handle, const std::string& left, const std::string& right,
                                      float position, float leftIntensity, float rightIntensity,
                                      bool async) override;
    int getColorFilterIntensityV3(uint64_t handle, const std::string& path, float* intensity) override;
    // Encodes a request and queues it for the next frame (any thread).
    // False when the request queue refused the request (it is then lost).
    virtual bool SendAsynMsg(const google::protobuf::MessageLite& msg);

    // ---- Effect selection and status
    // The render manager's verdict (1 switched, 3 failed), unchanged; -9
    // without a render manager.  The folder comes back normalised.  With a
    // sticker id and a folder, message 0x40 carries the load result as JSON.
    int setEffect(std::string& path, unsigned int stickerId, int requestId, bool forceReload,
                  const std::string& extra, VQEError* error) override;
    // The effect named under "resources/" of the resource finder; 3 without a name.
    int setEffect(const char* name, bool forceReload, VQEError* error) override;
    int updateEffect(float) override { return -1; }
    int updateIntensity(int, float) override { return -1; }
    void clearTextureCache(int) {}
    bool getGeneralAudioStatus();

    // ---- Pause, resume, background music and audio (EffectManagerAudio.cpp)
    // Pause and resume: the flag bits are kept atomically before any lock;
    // bit 0 is an audio pause, bit 1 a background pause.
    int onPause(int flags) override;
    int onResume(int flags) override;
    bool isAudioPaused() const { return m_audioPaused.load(); }
    bool isBackgroundPaused() const { return m_backgroundPaused; }
    int setBgmDataSource(const char* path) override;
    // Stores the mute state and passes it to every music player.
    int setAudioMute(bool mute);
    // True on an uninitialised instance (nothing asked); otherwise whether an
    // effect accepted: the active one first, then the composer effects in turn.
    bool setAudioPlayProgress(const vqe_audio_progress_st* progress, int count);
    bool getAudioPlayProgress(vqe_audio_progress_st* progress, int* count, int capacity);
    using PlayAudioFunc = int (*)(void* userData, const char** names, int count);
    int setPlayAudioFunc(PlayAudioFunc func, void* userData);
    // The callback's result; -1 without a callback.
    int playInstrumentAudio(const std::vector<std::string>& names);
    // How the instance makes its background-music manager (none by default).
    void setAudioManagerFactory(AudioManagerFactory factory);
    AudioManagerInterface* audioManager() const { return m_audioManager.get(); }
    // Background music after a switch of the given kind (0 or 256 reach the music).
    void processAudioMusic(int32_t kind);
    // Starts the music of `config` or, without one, stops the current music.
    void checkBgmAndStart(const std::shared_ptr<vqe_effect_st>& config);

    // ---- Music beat and audio processing capabilities of the current context
    int32_t setMusicBeatFilePath(const char* path) override;
    std::string getMusicBeatFilePath();
    int32_t processMusicBeatData();
    int32_t setMusicTimeFunc(float (*func)(void*), void* userData);
    float getMusicCurrentTime();
    float getMusicBeatIntensity(float time, float radius);
    float getMusicBeatDuration(float time, float radius);
    float getMusicBeatCurPitch(float time);
    bool checkMusicBeatEmpty();
    void setMusicBeatType(int32_t type);
    void setMusicBeatStep(int32_t step);
    void setMusicBeatRadius(float radius);
    void setMusicBeatOffset(float offset);
    float getMusicBeatMaxPitch();
    float getMusicBeatMinPitch();
    std::vector<float> getMusicMetadata(const std::string& key);
    int enableAudioEffect(bool enable) override;
    int setAudioEffectIndex(int index) override;
    int enableAudioProcessByType(int64_t type, bool enable) override;
    int setAudioSpectrumLength(int length) override;
    int setAudioProcessParamBool(int type, const char* key, bool value) override;
    int setAudioProcessParamInt(int type, const char* key, int value) override;
    int setAudioProcessParamFloat(int type, const char* key, float value) override;
    int setAudioProcessParamString(int type, const char* key, const char* value) override;
    int useNewAudioSdkApi(bool on);
    bool getUseNewAudioSdkApi();
    int reverseAudioWav(const char*, const char*, int) override { return 0; }
    // The chain's information text, cut to fit `size` bytes with its
    // terminator; the buffer is left alone without a render manager.
    // 0, or -47 for a null buffer or a zero size.
    int getInfoString(uint64_t handle, char* buffer, size_t size) override;
    // The frame layouts an effect with these comma-separated feature types
    // supports.  0 written; -47 missing argument; -1 buffer too small.
    int getResourceTag(const char* tags, char* out, size_t size) override;
    // Sticker of the last setEffect and the request ids.
    uint32_t currentStickerId() const { return m_stickerId; }
    int32_t currentRequestId() const { return m_requestId; }
    int32_t previousRequestId() const { return m_previousRequestId; }
    int64_t loadStartTime() const { return m_loadStartMs; }
    // Called by setEffect after every switch (after the sticker statistics
    // were reset for it) with the sticker id and the normalised folder.
    using StickerSwitchHook = std::function<void(uint32_t stickerId, const std::string& folder)>;
    void setStickerSwitchHook(StickerSwitchHook hook) { m_stickerSwitchHook = std::move(hook); }

    // Queues an asynchronous request for the next frame (any thread).
    AsynMsgChannel& asynChannel() { return *m_channel; }

private:
    // Tells the active effect and the composer effects of that path that the
    // switch to it has ended (client message 20, argument 6, the path).
    void notifyEffectsOfSwitch(const std::string& normalisedPath);
    struct DetectSlot {
        std::mutex mutex;
        std::condition_variable cond;
        int32_t users = 0;
    };
    void swapBuffers();
    int notInitialised(const char* what) const;
    // The frame steps between the request drain and the bundle reset, around
    // one render call.
    template <class RenderCall>
    void runFrameSteps(VRC::CBundle& bundle, RenderCall render);
    void keepFaceResult(const VRC::CBundle& bundle);
    void fillAlgorithmBundle(const vqe_algorithm_param_st& param);
    int runGraphAndTasks(const std::vector<vqe_src_texture_st>& sources, size_t used, const VqeRequirement& q,
                         const vqe_algorithm_param_st& param);
    int runCpuPath(const vqe_src_texture_st& source, const VqeRequirement& q, const vqe_algorithm_param_st& param);
    struct FrameExtras;
    // The algorithm side's record of one requirement bit, or null.
    algorithm_internal_result_st* resultOfBit(int bit) const;
    // Readiness of the result getters: an algorithm side (and, for most, a render manager).
    bool resultsReady(bool needRenderManager) const;
    // The mask sub-result chosen from the frame's face result (0 mouth, 1 teeth, 2 rest) into the caller's list.
    int copyFaceMask(vqe_base_effect_info_st* out, int which);
    std::unique_ptr<FrameExtras> m_extras;  // several-texture, algorithm-pass and render-cache state

    // Requirements.
    AlgorithmPairs m_effectAlgorithmPairs;
    AlgorithmPairs m_featureAlgorithmPairs;
    uint64_t m_algorithmPairsVersion = 0;  // bumped by every change of either table
    std::unique_ptr<AlgorithmSteering> m_steering;
    void refreshFinalAssignedModelLocked();

    int32_t m_displayWidth = 0;
    int32_t m_displayHeight = 0;
    int32_t m_orientation = 0;
    int32_t m_relativeOrientation = 0;
    int32_t m_frameDeviceOrientation = 0;
    float m_inputWidth = 0.0f;
    float m_inputHeight = 0.0f;
    uint32_t m_renderApi = 0;
    int32_t m_clientState = 1;
    mutable std::recursive_mutex m_processMutex;
    int32_t m_flag = 111;
    // Declared before the algorithm side, which points at it, so it goes after it.
    std::unique_ptr<AlgorithmManager> m_algorithmManager;
    std::unique_ptr<AlgorithmSystemInterface> m_algorithmSystem;
    std::atomic<bool> m_algorithmExtParamChanged{false};
    // The detection side's helpers (made with the manager; see EffectManagerDetection.cpp).
    void setUpDetection();
    // Makes the bus objects (timer and translators) and attaches them to the bus.
    void attachEventConsumers();
    void attachDetection();
    void detachDetection();
    std::shared_ptr<NetworkManager> m_networkManager;
    std::shared_ptr<AlgorithmResultProvider> m_resultProvider;
    std::unique_ptr<RenderManager> m_renderManager;
    EffectContext m_effectContext;
    AlgorithmSystemFactory m_algorithmFactory;
    int32_t m_flag2 = 111;
    uint32_t m_maxMemCache = 40;
    HandlesManager<VQEBaseFeature> m_featureTable;
    bool m_bgmEnable = true;
    std::atomic<uint32_t> m_pauseFlag{0};
    bool m_syncEffect = false;
    double m_effectStartTime = 0.0;
    double m_effectEndTime = -1.0;
    double m_timeStamp = 0.0;
    double m_deltaTime = 0.0;
    bool m_hasTimeStamp = false;
    VqeRequirement m_requirement;
    VQEController* m_associatedController = nullptr;
    VRC::CBundle* m_currentBundle = nullptr;
    VqeRequirement m_externalRequirement;
    // Written by the app thread and the switch listener, read by the frame:
    // a leaf lock of its own, so no lock order is involved.
    VqeRequirement m_forbidden;
    mutable std::mutex m_forbiddenMutex;
    VqeRequirement forbiddenSet() const {
        std::lock_guard<std::mutex> lock(m_forbiddenMutex);
        return m_forbidden;
    }
    void setForbiddenSet(const VqeRequirement& forbidden) {
        std::lock_guard<std::mutex> lock(m_forbiddenMutex);
        m_forbidden = forbidden;
    }
    VqeRequirement m_pendingRefresh;
    VqeRequirement m_pendingExtra;
    // What a newly set effect's package asks for, known when it is parsed on
    // the app's thread.  The next algorithm pass runs it ahead of the draw
    // that builds the effect, so that the effect's first frame is already
    // analysed; the draw's exact merge (onSwitchEnd) supersedes it.
    VqeRequirement m_switchedInRequirement;
    bool m_switchedInPending = false;
    VqeRequirement m_pendingExternal;
    bool m_pendingExternalFlag = false;
    vqe_effect_remark_st m_remark{};
    VRC::CBundle m_frameBundle;
    mutable std::mutex m_preConfigMutex;
    AlgorithmPreProcessConfig m_preConfig = PreProcess::BASE;
    AlgorithmPreProcessConfig m_externalPreConfig = PreProcess::ZERO;
    // Detect-data double buffer: slot 0 guards the current buffer's readers,
    // slot 1 the previous buffer's; a swap exchanges the slots.
    std::unique_ptr<DetectSlot> m_detectSlots[2];
    std::mutex m_detectBufferMutex;
    DetectBuffer m_detectCurrent;
    DetectBuffer m_detectPrevious;
    bool m_detectResize = true;
    bool m_useLustrin = false;
    uint64_t m_handle = 0;
    std::unique_ptr<VQS::VqeEventSystem> m_eventSystem;
    std::vector<std::unique_ptr<VQS::IEventConsumer>> m_consumers;
    std::unique_ptr<ActionManager> m_actionManager;
    std::unique_ptr<DetectActionSystem> m_detectActionSystem;
    uint64_t m_builtinHandles[kBuiltinFeatureCount] = {0, 0, 0, 0, 0, 0};
    std::unique_ptr<AsynMsgChannel> m_channel;
    std::string m_cacheDir;
    ABSwitches m_ab;
    std::string m_abClientId;
    AdjustmentTable m_adjustments;
    std::string m_deviceName;
    std::vector<std::string> m_initTrace;
    // Feature -> its slot in m_featureTable (frame thread and direct setters).
    std::mutex m_featureSlotsMutex;
    std::unordered_map<VQEBaseFeature*, uint32_t> m_featureSlots;
    // The live feature's slot, or 0.
    uint32_t featureSlot(VQEBaseFeature* feature);
    // Detaches and re-attaches a colour filter feature so that it is in the
    // chain; 0, -7 no live feature, -1 not a colour filter.
    int reattachColorFilter(uint64_t handle);
    void releaseFeatureTable();
    // Feature handles, effect selection.
    int32_t m_ghostOrderKey = 400;
    int64_t m_loadStartMs = 0;
    int32_t m_previousRequestId = 0;
    int32_t m_requestId = 0;
    uint32_t m_stickerId = 0;
    StickerSwitchHook m_stickerSwitchHook;
    std::unique_ptr<LustrinEngine::StatisticsFrameCost> m_frameCost;
    SceneEnginePort* m_sceneEnginePort = nullptr;
    std::unique_ptr<LustrinBridgeHost> m_lustrinHost;
    std::unique_ptr<LustrinEffectManager> m_lustrin;  // after the two above: its destructor reaches the port
    int32_t m_requirementBits[64] = {};
    bool m_ambientDark = false;
    bool m_defaultMakeupSegmentation = false;
    bool m_audioMute = false;
    // Set by an audio pause: no background music starts while it holds.
    std::atomic<bool> m_audioPaused{false};
    bool m_backgroundPaused = false;
    AudioManagerFactory m_audioManagerFactory;
    std::unique_ptr<AudioManagerInterface> m_audioManager;
    // The configuration whose music the instance plays (processAudioMusic).
    std::shared_ptr<vqe_effect_st> m_currentEffect;
    PlayAudioFunc m_playAudioFunc = nullptr;
    void* m_playAudioUserData = nullptr;
    bool m_maleMakeup = false;
    PerformanceMonitor m_monitor{this};
    int8_t m_wyColorSpace = -1;
    int8_t m_effectColorSpace = -1;
    float m_doubleViewRect[4] = {0, 0, 0, 0};
    std::mutex m_liveKeysMutex;
    std::recursive_mutex m_appMessageMutex;
    std::atomic<bool> m_useLustrinBuiltin{false};
    AppMessageFunc m_appMessageFunc = nullptr;
    void* m_appMessageUserData = nullptr;
    std::vector<std::string> m_liveKeys;
    std::mutex m_platformConfigMutex;
    std::vector<std::unique_ptr<vqe_effect_platform_config_st>> m_platformConfigs;
    std::atomic<const vqe_effect_platform_config_st*> m_platformConfig{nullptr};
    std::mutex m_monitorTextMutex;
    std::string m_monitorText;
    StickerPracticeStatistics m_statistics;
    std::atomic<bool> m_recording{false};
    std::atomic<RecordTimeFunc> m_recordTimeFunc{nullptr};
    ImageCapturer m_imageCapturer;
    // Input events.
    int dispatchAlgorithmMessage(int32_t type, const char* key, void* payload, bool withSceneEngine);
    bool touchRefused();
    std::mutex m_cameraMutex;
    int32_t m_cameraPosition = 0;
    std::function<void()> m_pipelineDrain;
    bool m_pictureEditAppMode = false;
    std::atomic<bool> m_lustrinMessageMode{false};
    std::mutex m_mvControllerMutex;
    VQEMVController* m_mvController = nullptr;
    // Pipeline processor: switches set from any thread, the processor made
    // and used on the frame thread.
    std::atomic<bool> m_usePipeline{false};
    std::atomic<bool> m_usePipeline3Buffer{false};
    std::atomic<int32_t> m_currentPipelineIndex{-1};
    std::mutex m_pipelineMutex;
    std::shared_ptr<EffectProcessorInterface> m_pipelineProcessor;
    uint32_t m_pipelineBufferIndex = 0;
    bool pipelineMode() const { return m_usePipeline.load(); }
    void deletePipelineProcessor();
};

}  // namespace VQE
