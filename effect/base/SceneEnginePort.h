#pragma once
// The scene engine as the effect side sees it: the calls the bridge, the
// render manager and the render cache make into the engine, and nothing
// else.  The scene engine is a module below effect; the effect layer's engine
// bridge implements this interface over it, so the render manager and the
// render cache reach the engine without including its headers.  The effect
// manager holds no port until an engine is attached, and until then the
// scene-engine switch stays off.
//
// Design rules:
// - Every call runs on the frame thread, except pauseEffect/resumeEffect,
//   which the app may call from its own thread.
// - Engine objects are opaque here: an engine manager and an engine instance
//   are pointers the port hands out and takes back; a device texture is a
//   non-zero handle (0 is "none").  The port owns what they point at.
// - A call that needs a missing engine piece (no instance, no renderer
//   device) does nothing and answers the empty value.

#include <cstdint>
#include <memory>
#include <string>

namespace LustrinEngine {
class LustrinManager;
class Quorer;
class LEAlgorithmManager;
class LEAlgorithmResult;
}  // namespace LustrinEngine

namespace VQS {
class IEvent;
}

namespace VQE {

using DeviceTextureHandle = uint64_t;

// One engine event made from a frame's algorithm results: the engine's
// event type (10003 for algorithm results), the result's event type (1 hand
// info, 2 hand gesture, 3 face action), the face or hand slot (the hand
// count for hand info) and the action bits.
struct SceneEngineEvent {
    int32_t type = 10003;
    int32_t eventType = 0;
    int32_t index = 0;
    int32_t action = 0;
};

// Parameters of wrapping an external GL texture as a device texture.
struct DeviceTextureDesc {
    uint32_t glId = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t imageType = 3;    // a two-dimensional texture
    int32_t pixelFormat = 43; // RGBA8
    bool flagA = false;
    bool flagB = false;
};

class SceneEnginePort {
public:
    // (user data, engine event, listener id)
    using EventCallback = void (*)(void* userData, void* engineEvent, int32_t listenerId);

    virtual ~SceneEnginePort() = default;

    // ---- the calling thread's current engine instance
    virtual bool hasQuorerManager() = 0;
    virtual LustrinEngine::Quorer* currentInstance() = 0;
    virtual void setCurrentInstance(LustrinEngine::Quorer* instance) = 0;
    virtual LustrinEngine::Quorer* instanceOf(LustrinEngine::LustrinManager* manager) = 0;
    // Message mode: the engine is driven through its message interface.
    virtual bool messageModeEnabled(LustrinEngine::LustrinManager* manager) = 0;
    virtual void setThreadInstanceByMessage(LustrinEngine::LustrinManager* manager) = 0;

    // ---- engine events back to the effect side
    virtual void addEventCallback(LustrinEngine::LustrinManager* manager, EventCallback callback, void* userData) = 0;
    virtual void removeEventCallback(LustrinEngine::LustrinManager* manager, EventCallback callback,
                                     void* userData) = 0;
    virtual void addEventListener(LustrinEngine::Quorer* instance, EventCallback callback, void* userData) = 0;
    virtual void removeEventListener(LustrinEngine::Quorer* instance, EventCallback callback, void* userData) = 0;
    virtual int32_t eventOriginMark(void* engineEvent) = 0;
    // The effect-side translation of an engine event, or null when it has none.
    virtual std::unique_ptr<VQS::IEvent> translateEvent(void* engineEvent) = 0;
    virtual void releaseEvent(void* engineEvent) = 0;

    // ---- content
    virtual void loadEffect(LustrinEngine::LustrinManager* manager) = 0;
    virtual void unloadEffect(LustrinEngine::LustrinManager* manager) = 0;
    virtual void pauseEffect(LustrinEngine::LustrinManager* manager, int32_t flags) = 0;
    virtual void resumeEffect(LustrinEngine::LustrinManager* manager, int32_t flags) = 0;

    // ---- per-frame update
    virtual void builtinUpdate(LustrinEngine::Quorer* instance, DeviceTextureHandle input, int32_t inputWidth,
                               int32_t inputHeight, DeviceTextureHandle output, int32_t outputWidth,
                               int32_t outputHeight) = 0;
    virtual bool renderChainReconstructionEnabled(LustrinEngine::Quorer* instance) = 0;
    virtual void postEvent(LustrinEngine::Quorer* instance, const SceneEngineEvent& event) = 0;
    virtual void inputUpdate(LustrinEngine::Quorer* instance) = 0;
    // Marks the instance's calibration dirty; nothing without one.
    virtual void calibrateDirty(LustrinEngine::Quorer* instance) = 0;
    virtual void setEngineTime(LustrinEngine::Quorer* instance, double seconds) = 0;
    // Garbage collection of the script host when it reports itself dirty.
    virtual bool scriptsDirty(LustrinEngine::Quorer* instance) = 0;
    virtual void collectScriptGarbage(LustrinEngine::Quorer* instance) = 0;
    virtual void setPipelineIndex(LustrinEngine::LEAlgorithmManager* algorithms, int32_t index) = 0;
    virtual int32_t rendererType(LustrinEngine::Quorer* instance) = 0;
    virtual int32_t maxVertexShaderStorageBlocks(LustrinEngine::LustrinManager* manager) = 0;
    virtual float algorithmExecuteTime(LustrinEngine::LEAlgorithmManager* algorithms, int32_t index) = 0;

    // ---- renderer device state around foreign drawing
    virtual void syncDeviceState(LustrinEngine::Quorer* instance, int32_t rendererType) = 0;
    virtual void pushDeviceState(LustrinEngine::Quorer* instance, int32_t rendererType) = 0;
    virtual void popDeviceState(LustrinEngine::Quorer* instance, int32_t rendererType) = 0;

    // ---- device textures
    virtual bool hasRendererDevice(LustrinEngine::Quorer* instance) = 0;
    // 0 when the texture cannot be wrapped.
    virtual DeviceTextureHandle wrapExternalTexture(LustrinEngine::Quorer* instance,
                                                    const DeviceTextureDesc& desc) = 0;
    virtual void destroyTexture(LustrinEngine::Quorer* instance, DeviceTextureHandle texture) = 0;
    virtual void describeTexture(DeviceTextureHandle texture, uint32_t& glId, int32_t& width, int32_t& height,
                                 int32_t& pixelFormat) = 0;
    // The instance's device texture manager: textures by name.
    virtual void registerTexture(LustrinEngine::Quorer* instance, const std::string& name,
                                 DeviceTextureHandle texture) = 0;
    virtual void unregisterTexture(LustrinEngine::Quorer* instance, const std::string& name,
                                   DeviceTextureHandle texture) = 0;
    virtual DeviceTextureHandle findTexture(LustrinEngine::Quorer* instance, const std::string& name) = 0;
    virtual bool hasTexture(LustrinEngine::Quorer* instance, DeviceTextureHandle texture) = 0;
    // Textures offered to scripts by name (the builtin object's user textures).
    virtual void addUserTexture(LustrinEngine::Quorer* instance, const std::string& name,
                                DeviceTextureHandle texture) = 0;
    // Removes the user texture of that name and its orientation.
    virtual void removeUserTexture(LustrinEngine::Quorer* instance, const std::string& name) = 0;

    // ---- the engine's per-frame algorithm result
    virtual LustrinEngine::LEAlgorithmResult* currentResult(LustrinEngine::LEAlgorithmManager* algorithms) = 0;
    virtual void markMasksDirty(LustrinEngine::LEAlgorithmResult* result) = 0;
    virtual void removeResultSlot(LustrinEngine::LEAlgorithmResult* result, int32_t slot) = 0;

    // ---- device and touch input (app threads); an engine without them ignores the call
    // rotation: x, y, z, w.
    virtual void setDeviceRotation(LustrinEngine::LustrinManager* /*manager*/, const float* /*rotation*/) {}
    // The engine's answer to a touch (type 0 began .. 4 cancelled).
    virtual int32_t onTouchEvent(LustrinEngine::LustrinManager* /*manager*/, int32_t /*pointerId*/,
                                 int32_t /*touchType*/, int32_t /*pointerCount*/, float /*x*/, float /*y*/,
                                 float /*force*/, float /*size*/) {
        return 0;
    }
};

// The scene engine of the calling thread's effect instance when it is in
// use: its port and the thread's current engine instance (null when none is
// current).  False when the instance does not use the scene engine.
bool currentSceneEngine(SceneEnginePort*& port, LustrinEngine::Quorer*& instance);

}  // namespace VQE
