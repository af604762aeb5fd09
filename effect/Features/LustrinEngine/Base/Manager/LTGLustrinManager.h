#pragma once
// The object behind a scene-engine handle: one engine instance and its
// viewer, the device textures the effect framework hands in, the switches,
// and, in API-message mode, the message centre whose thread runs the calls.
//
// Design rules:
// - Operations that touch the engine make this manager's instance current for
//   their duration and restore the previous one.
// - GL names given to processTexture are wrapped once per (name, width,
//   height) and reused; a wrapper replaced by another and every wrapper at
//   onUnload is destroyed, so frames never leak device textures.
// - The effect-loading, filter and intensity operations answer false or do
//   nothing here; the loading code fills them in.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/Features/LustrinEngine/Base/Manager/LustrinInterface.h"
#include "effect/Features/LustrinEngine/Base/Manager/LustrinRenderChain.h"
#include "foundation/Thread/SharePtr.h"

namespace LustrinEngine {

class Event;
class GPDevice;
class MessageCenter;
class PerformanceCap;
class Texture2D;
class Viewer;

class LustrinManager : public LustrinInterface {
public:
    // Slots of device textures handed in by the effect framework's C interface.
    enum TexName {
        kProcessInput = 0,
        kProcessOutput = 1,
        kNativeInput = 2,
        kNativeOutput = 3,
        kUnused4 = 4,
        kMultiNativeOutput = 5,
        kDetectInput = 6,
        kDetectOutput = 7,
        kExtraInput = 8,
        kExtraOutput = 9,
        kAlgorithmInput = 10,
        kUnused11 = 11,
        kUnused12 = 12,
        kTexNameCount = 13,
    };

    LustrinManager(void* opaque1, void* opaque2, unsigned width, unsigned height, bool viewerFlag,
                   const std::string& viewerName, float viewerScale, bool apiMessageEnabled, PerformanceCap* cap);
    ~LustrinManager() override;
    LustrinManager(const LustrinManager&) = delete;
    LustrinManager& operator=(const LustrinManager&) = delete;

    // ---- interface
    int init(const std::string& shareDir, const std::string& deviceName, uint64_t config) override;
    int release() override;
    void onCreate() override {}
    void onStart() override {}
    void onResize(int width, int height) override;
    void onResume(int flags) override;
    void onPause(int flags) override;
    void onStop() override {}
    void onDestroy() override {}
    void onLoad() override;
    void onUnload() override;
    void attachAlgorithm(void* manager) override;
    void attachPhotoAlgorithm(void* manager) override;
    void attacheResourceFinder(void* finder) override;
    int processTexture(DeviceTexture in, DeviceTexture out, double timestamp) override;
    int processTexture(unsigned in, unsigned out, double timestamp) override;
    DeviceTexture getOutputTexture() override { return DeviceTexture(); }
    int processNativeBuffer(void* in, void* out, double timestamp) override;
    void onMultiTouch(int, int, int*, int*, float*, float*, float*, float*, long) override;
    int onTouchEvent(unsigned pointerId, float x, float y, float force, float majorRadius, int type,
                     int pointerCount) override;
    bool setEffectPath(lustrinef_effect_type, const std::string&) override { return false; }
    bool isEffectLoaded(const std::string&) const override { return false; }
    bool unloadEffect(lustrinef_effect_type) override { return false; }
    void setStickerRect(float x, float y, float width, float height) override;
    void setAudioEngine(void* engine) override { m_audioEngine = engine; }
    void setAudioEnable(bool on) override;
    void pauseAudio() override;
    void resumeAudio() override;
    void setMemoryManagerEnabled(bool on) override;
    void setRTShareEnabled(bool on) override;
    void setMultiRendererDeviceEnabled(bool on) override;
    void setRenderObjectListSeparationEnabled(bool on) override;
    void setRenderChainReconstructionEnabled(bool on) override;
    void setGLES31AndroidEnabled(bool on) override;
    void setUnifiedShaderEnabled(bool on) override;
    void setFlipPatchCube3dEnable(bool on) override;
    void setNewMetalBackendEnabled(bool on) override;
    void setTextES2(bool) override {}
    void setRefactCalibrateEnable(bool on) override;
    void setUseAsyncLoad(bool on) override;
    Quorer* getQuorer() override { return m_quorer; }
    void setFilter(const std::string&) override {}
    void switchFilter(float, const std::string&, const std::string&) override {}
    void setFilterEnabled(const std::string&, bool) override {}
    void setEffectIntensity(const std::string&, float) override {}
    void setTipsCommandListener(void* listener) override { m_tipsListener = listener; }
    void setTextEditorContent(const std::string& text) override;
    void setDeviceRotation(const float* q) override;
    void setCameraPosition(int position) override;
    void setDeviceOrientation(int orientation) override;
    void setLocation(const std::string& location) override { m_location = location; }
    void setDefaultEffectOrder(lustrinef_effect_type type, int order) override;
    void setDefaultEffectOrders(const std::unordered_map<int, int>& orders) override;
    void setSafeArea(int viewType, vqe_safe_area_st* areas, unsigned count) override;

    // ---- beyond the interface
    // Null outside API-message mode (logged); made on first use otherwise.
    SharePtr<MessageCenter> getMessageCenter();
    static const std::string& getVersion();
    int getMaxVertexShaderStorageBlocks() const { return 0; }
    void setDeviceTexture(TexName name, DeviceTexture texture);
    DeviceTexture getDeviceTexture(TexName name) const;
    void clearMultiDeviceTextureVector(std::vector<DeviceTexture>& list);
    std::vector<DeviceTexture>& multiDeviceTextures(int index) { return m_multiDeviceTextures[index]; }
    void sendEvent(Event* event);
    void postEvent(Event* event);
    bool hasEffect(lustrinef_effect_type type) const { return m_effects.count(int(type)) != 0; }
    // Registers the handler of every request message on a centre, in a fixed order.
    static void registerAllMessages(MessageCenter* center);

    // Script binders that init installs, called with the script state in slot
    // order (makeup, deformation, leg distortion, face GAN); empty slots are skipped.
    enum ScriptBinderSlot { kMakeupBinder = 0, kDeformationBinder, kLegDistortionBinder, kFaceGanBinder, kBinderCount };
    static void setScriptBinder(ScriptBinderSlot slot, void (*binder)(void* state));

    // A graphics device the variants of the device layer hand over for onLoad.
    void setGPDevice(GPDevice* device) { m_gpDevice = device; }

    // For inspection.
    Viewer* getViewer() const { return m_viewer; }
    bool isApiMessageEnabled() const { return m_apiMessageEnabled; }
    double getLastTimeStep() const { return m_lastStep; }
    const std::unordered_map<int, int>& getDefaultEffectOrders() const { return m_defaultEffectOrders; }
    unsigned getWidth() const { return m_width; }
    unsigned getHeight() const { return m_height; }
    const std::string& getLocation() const { return m_location; }
    // The last safe areas and their view type (what the input module will read).
    int getSafeAreaViewType() const { return m_safeAreaViewType; }
    const std::vector<vqe_safe_area_st>& getSafeAreas() const;
    void* getTipsCommandListener() const { return m_tipsListener; }
    size_t getWrappedTextureCount() const { return m_wrapped.size(); }
    const RenderChainPlan& getRenderChain() const { return m_renderChain; }

    // Chains the render targets of every enabled loaded group and fills the
    // viewer's render list in that order (runs before a frame when dirty).
    void updateInputOutputTexture();
    // Loaded effects by kind, for the loading code; marks the chain dirty.
    void setLoadedEffect(const EffectInfo& info);

private:
    struct Wrapped {
        unsigned id;
        int width;
        int height;
        DeviceTexture texture;
    };
    DeviceTexture wrapGLTexture(unsigned id);
    void destroyOwnTexture(DeviceTexture& texture);

    SharePtr<MessageCenter> m_messageCenter;
    double m_lastTimestamp = -1.0;
    double m_lastStep = 0.0;
    int m_filterChangeType = 4;
    int m_builtinFilterState = 2;
    unsigned m_width;
    unsigned m_height;
    Viewer* m_viewer = nullptr;
    Quorer* m_quorer = nullptr;
    void* m_algorithm = nullptr;
    void* m_photoAlgorithm = nullptr;
    std::unordered_map<int, EffectInfo> m_effects;
    RenderChainPlan m_renderChain;
    bool m_effectsDirty = false;
    std::mutex m_mutex;
    std::unordered_map<int, int> m_defaultEffectOrders;
    std::unordered_map<int, int> m_curEffectOrders;
    bool m_waitPathChange = true;
    std::mutex m_pathMutex;
    std::unordered_map<int, std::string> m_effectPaths;
    std::list<EffectPathInfo> m_pendingPaths;
    std::list<std::vector<EffectInfo>> m_applyQueue;
    std::mutex m_cacheMutex;
    std::unordered_map<int, std::vector<EffectInfo>> m_preparedEffects;
    std::unordered_map<std::string, SharePtr<Texture2D>> m_filterTextures;
    bool m_keepScenesLoaded = true;
    DeviceTexture m_inputCopy;
    DeviceTexture m_nativeInput;
    DeviceTexture m_nativeOutput;
    DeviceTexture m_extraTexture;
    bool m_apiMessageEnabled;
    PerformanceCap* m_performanceCap;
    GPDevice* m_gpDevice = nullptr;
    std::vector<DeviceTexture> m_deviceTextures;
    std::vector<DeviceTexture> m_multiDeviceTextures[6];
    std::vector<Wrapped> m_wrapped;
    void* m_audioEngine = nullptr;
    void* m_tipsListener = nullptr;
    std::string m_location;
    int m_safeAreaViewType = 0;
    std::unique_ptr<std::vector<vqe_safe_area_st>> m_safeAreas;
};

}  // namespace LustrinEngine
