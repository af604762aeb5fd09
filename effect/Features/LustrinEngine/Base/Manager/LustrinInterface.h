#pragma once
// What the engine C interface and the message handlers see of an engine
// manager: every operation, pure virtual, in a fixed order.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "graphics_device/RenderLib/GraphicDevice/DeviceTexture.h"

struct vqe_safe_area_st;

// The engine's effect kinds; each has its default render order.
enum lustrinef_effect_type {
    LUSTRINEF_EFFECT_FILTER = 0,
    LUSTRINEF_EFFECT_STICKER = 1,
    LUSTRINEF_EFFECT_TYPE_2 = 2,
    LUSTRINEF_EFFECT_TYPE_3 = 3,
    LUSTRINEF_EFFECT_TYPE_4 = 4,
};

namespace LustrinEngine {

class Quorer;

class LustrinInterface {
public:
    virtual ~LustrinInterface() = default;
    virtual int init(const std::string& shareDir, const std::string& deviceName, uint64_t config) = 0;
    virtual int release() = 0;
    virtual void onCreate() = 0;
    virtual void onStart() = 0;
    virtual void onResize(int width, int height) = 0;
    virtual void onResume(int flags) = 0;
    virtual void onPause(int flags) = 0;
    virtual void onStop() = 0;
    virtual void onDestroy() = 0;
    virtual void onLoad() = 0;
    virtual void onUnload() = 0;
    virtual void attachAlgorithm(void* manager) = 0;
    virtual void attachPhotoAlgorithm(void* manager) = 0;
    virtual void attacheResourceFinder(void* finder) = 0;
    virtual int processTexture(DeviceTexture in, DeviceTexture out, double timestamp) = 0;
    virtual int processTexture(unsigned in, unsigned out, double timestamp) = 0;
    virtual DeviceTexture getOutputTexture() = 0;
    virtual int processNativeBuffer(void* in, void* out, double timestamp) = 0;
    virtual void onMultiTouch(int, int, int*, int*, float*, float*, float*, float*, long) = 0;
    virtual int onTouchEvent(unsigned pointerId, float x, float y, float force, float majorRadius, int type,
                             int pointerCount) = 0;
    virtual bool setEffectPath(lustrinef_effect_type type, const std::string& path) = 0;
    virtual bool isEffectLoaded(const std::string& path) const = 0;
    virtual bool unloadEffect(lustrinef_effect_type type) = 0;
    virtual void setStickerRect(float x, float y, float width, float height) = 0;
    virtual void setAudioEngine(void* engine) = 0;
    virtual void setAudioEnable(bool on) = 0;
    virtual void pauseAudio() = 0;
    virtual void resumeAudio() = 0;
    virtual void setMemoryManagerEnabled(bool on) = 0;
    virtual void setRTShareEnabled(bool on) = 0;
    virtual void setMultiRendererDeviceEnabled(bool on) = 0;
    virtual void setRenderObjectListSeparationEnabled(bool on) = 0;
    virtual void setRenderChainReconstructionEnabled(bool on) = 0;
    virtual void setGLES31AndroidEnabled(bool on) = 0;
    virtual void setUnifiedShaderEnabled(bool on) = 0;
    virtual void setFlipPatchCube3dEnable(bool on) = 0;
    virtual void setNewMetalBackendEnabled(bool on) = 0;
    virtual void setTextES2(bool on) = 0;
    virtual void setRefactCalibrateEnable(bool on) = 0;
    virtual void setUseAsyncLoad(bool on) = 0;
    virtual Quorer* getQuorer() = 0;
    virtual void setFilter(const std::string& path) = 0;
    virtual void switchFilter(float progress, const std::string& left, const std::string& right) = 0;
    virtual void setFilterEnabled(const std::string& path, bool on) = 0;
    virtual void setEffectIntensity(const std::string& key, float value) = 0;
    virtual void setTipsCommandListener(void* listener) = 0;
    virtual void setTextEditorContent(const std::string& text) = 0;
    virtual void setDeviceRotation(const float* q) = 0;
    virtual void setCameraPosition(int position) = 0;
    virtual void setDeviceOrientation(int orientation) = 0;
    virtual void setLocation(const std::string& location) = 0;
    virtual void setDefaultEffectOrder(lustrinef_effect_type type, int order) = 0;
    virtual void setDefaultEffectOrders(const std::unordered_map<int, int>& orders) = 0;
    virtual void setSafeArea(int viewType, vqe_safe_area_st* areas, unsigned count) = 0;
};

}  // namespace LustrinEngine
