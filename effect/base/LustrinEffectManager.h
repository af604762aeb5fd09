#pragma once
// The bridge between the effect side and the scene engine: loads, pauses,
// resumes and unloads the engine's content, runs the engine's per-frame
// update (frame textures, algorithm results, events, input, time), turns
// engine events back into effect events, keeps the input textures that
// engine filters publish and reports frame statistics.
//
// Threads: everything runs on the frame thread except lustrinPause and
// lustrinResume, which the app may call from its thread; the load state
// changes under the load mutex and is read without it by the update.
// Engine calls go through the owner's scene-engine port; without one every
// operation does nothing.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "effect/base/LustrinDeviceStateSetter.h"
#include "effect/base/SceneEnginePort.h"

namespace VRC {
class CBundle;
}

namespace VQE {

class LustrinBridgeHost;
class LustrinEffectAlgorithmUtils;

class LustrinEffectManager {
public:
    static constexpr int32_t kEventListenerId = 1000;
    static constexpr int32_t kEngineEventOrigin = 2;
    static constexpr int32_t kFrameWindow = 60;
    // Milliseconds of the system clock; replaceable for tests.
    using Clock = std::function<int64_t()>;

    explicit LustrinEffectManager(LustrinBridgeHost* owner);
    ~LustrinEffectManager();
    LustrinEffectManager(const LustrinEffectManager&) = delete;
    LustrinEffectManager& operator=(const LustrinEffectManager&) = delete;

    void init();
    void deinit();
    void lustrinLoad();
    void lustrinUnload();
    void lustrinPause(int32_t flags);
    void lustrinResume(int32_t flags);
    void processLustrinUpdate(uint32_t inputTexture, void* inputNative, uint32_t outputTexture, void* outputNative,
                              int32_t width, int32_t height, double timestamp, VRC::CBundle& bundle);
    void setLEAlgorithmEvents(std::vector<SceneEngineEvent> events) { m_pendingEvents = std::move(events); }
    const std::vector<SceneEngineEvent>& pendingEvents() const { return m_pendingEvents; }

    void setDirectInputTexture(DeviceTextureHandle texture, int32_t slot) { m_directInputs[slot] = texture; }
    DeviceTextureHandle getDirectInputTexture(int32_t slot) const;
    void setFlipInputTexture(DeviceTextureHandle renderTexture, int32_t slot) { m_flipInputs[slot] = renderTexture; }
    DeviceTextureHandle getFlipInputTexture(int32_t slot) const;

    // The engine handles, set by the C interface when it creates the engine.
    void setLustrinManager(LustrinEngine::LustrinManager* manager) { m_engineManager = manager; }
    void setLustrinAlgorithmManager(LustrinEngine::LEAlgorithmManager* manager) { m_algorithmManager = manager; }
    void setLustrinPhotoAlgorithmManager(LustrinEngine::LEAlgorithmManager* manager) { m_photoAlgorithms = manager; }
    LustrinEngine::LustrinManager* getLustrinManager() const { return m_engineManager; }
    LustrinEngine::LEAlgorithmManager* getLustrinAlgorithmManager() const { return m_algorithmManager; }
    LustrinEngine::LEAlgorithmManager* getLustrinPhotoAlgorithmManager() const { return m_photoAlgorithms; }

    // The algorithm manager's execute time of index 0, -1 without one.
    float getAlgorithmExecuteTime(const char* key);
    void recordMonitor(VRC::CBundle& bundle);
    void initVideoLoaderManager() {}

    int32_t loadState() const { return m_loadState.load(); }
    bool getEngineFilterFlag() const { return m_engineFilterFlag; }
    void setEngineFilterFlag(bool on) { m_engineFilterFlag = on; }
    int32_t rendererType() const { return m_rendererType; }
    LustrinDeviceStateSetter& deviceStateSetter() { return m_deviceState; }
    LustrinEffectAlgorithmUtils& algorithmUtils() { return *m_converter; }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // The engine's event callback: acts for listener 1000 with user data set.
    static void eventCallback(void* userData, void* engineEvent, int32_t listenerId);

private:
    // A device wrapper of an external GL texture, kept while the texture's id
    // and size stay the same.
    struct Wrapper {
        LustrinEngine::Quorer* instance = nullptr;
        DeviceTextureHandle handle = 0;
        uint32_t glId = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    SceneEnginePort* port() const;
    void onEngineEvent(void* engineEvent);
    DeviceTextureHandle wrapFrameTexture(Wrapper& wrapper, LustrinEngine::Quorer* instance, uint32_t glId,
                                         int32_t width, int32_t height);
    void destroyWrapper(Wrapper& wrapper);
    int64_t now() const;

    LustrinBridgeHost* m_owner;
    std::vector<SceneEngineEvent> m_pendingEvents;
    std::unique_ptr<LustrinEffectAlgorithmUtils> m_converter;
    LustrinEngine::LustrinManager* m_engineManager = nullptr;
    LustrinEngine::LEAlgorithmManager* m_algorithmManager = nullptr;
    LustrinEngine::LEAlgorithmManager* m_photoAlgorithms = nullptr;
    std::atomic<int32_t> m_loadState{0};
    std::mutex m_loadMutex;
    bool m_engineFilterFlag = true;
    int64_t m_windowStart = -1;
    int64_t m_windowElapsed = 0;
    int32_t m_windowCount = 0;
    int32_t m_vertexStorageBlocks = -1;
    std::map<int32_t, DeviceTextureHandle> m_directInputs;
    std::map<int32_t, DeviceTextureHandle> m_flipInputs;
    double m_baseTimestamp = 0.0;
    bool m_baseTimestampSet = false;
    LustrinDeviceStateSetter m_deviceState;
    int32_t m_rendererType = 0;
    Wrapper m_inputWrapper;
    Wrapper m_outputWrapper;
    Clock m_clock;
};

}  // namespace VQE
