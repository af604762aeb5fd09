#pragma once
// A scene-engine port that records every call and answers from a few fields,
// standing in for the engine in the bridge's tests.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "effect/base/LustrinBridgeHost.h"
#include "effect/base/LustrinEffectManager.h"
#include "effect/base/SceneEnginePort.h"
#include "effect/effect_framework/event/VqeEvent.h"

namespace VQE {
namespace testing_support {

// The effect-side translation of a recorded engine event.
class TranslatedEngineEvent : public VQS::detail::TypedEvent<TranslatedEngineEvent, int> {
public:
    using TypedEvent::TypedEvent;
};

inline LustrinEngine::Quorer* fakeInstance(int n) { return reinterpret_cast<LustrinEngine::Quorer*>(0x1000 * n); }
inline LustrinEngine::LustrinManager* fakeManager() { return reinterpret_cast<LustrinEngine::LustrinManager*>(0x7000); }

class RecordingSceneEnginePort : public SceneEnginePort {
public:
    struct DeviceTexture {
        uint32_t glId = 0;
        int32_t width = 0, height = 0, format = 0;
        bool alive = true;
    };

    // ---- configuration
    bool quorerManager = true;
    bool messageMode = false;
    bool reconstruction = false;
    bool dirtyScripts = false;
    bool rendererDevice = true;
    int32_t renderer = 8;
    int32_t storageBlocks = 12;
    LustrinEngine::Quorer* managerInstance = fakeInstance(1);
    LustrinEngine::LEAlgorithmResult* result = nullptr;

    // ---- records
    LustrinEngine::Quorer* current = nullptr;
    std::vector<std::string> calls;
    int builtinUpdates = 0;
    std::vector<double> engineTimes;
    std::vector<SceneEngineEvent> posted;
    std::vector<int32_t> pauses, resumes, pipelineIndexes;
    int loads = 0, unloads = 0, garbage = 0, inputUpdates = 0, calibrations = 0, storageQueries = 0;
    int pushes = 0, pops = 0, syncs = 0;
    std::vector<std::pair<EventCallback, void*>> callbacks, listeners;
    std::map<DeviceTextureHandle, DeviceTexture> textures;
    std::map<std::string, DeviceTextureHandle> registry;
    std::map<std::string, DeviceTextureHandle> userTextures;
    std::vector<DeviceTextureHandle> destroyed;
    std::vector<DeviceTextureDesc> wraps;
    std::vector<int32_t> removedSlots;
    int masksDirty = 0;
    DeviceTextureHandle nextHandle = 1;
    int32_t originMark = 2;
    std::vector<void*> translatedEvents;

    size_t aliveTextures() const {
        size_t n = 0;
        for (const auto& t : textures) n += t.second.alive ? 1 : 0;
        return n;
    }
    // The engine renders its own texture under a name (as a scene would).
    DeviceTextureHandle engineTextureUnder(const std::string& name, uint32_t glId, int32_t w, int32_t h,
                                           int32_t format = 43) {
        const DeviceTextureHandle handle = nextHandle++;
        textures[handle] = DeviceTexture{glId, w, h, format, true};
        registry[name] = handle;
        return handle;
    }

    bool hasQuorerManager() override { return quorerManager; }
    LustrinEngine::Quorer* currentInstance() override { return quorerManager ? current : nullptr; }
    void setCurrentInstance(LustrinEngine::Quorer* instance) override { current = instance; }
    LustrinEngine::Quorer* instanceOf(LustrinEngine::LustrinManager*) override { return managerInstance; }
    bool messageModeEnabled(LustrinEngine::LustrinManager*) override { return messageMode; }
    void setThreadInstanceByMessage(LustrinEngine::LustrinManager*) override {
        calls.push_back("setThreadQuorer");
        current = managerInstance;
    }
    void addEventCallback(LustrinEngine::LustrinManager*, EventCallback cb, void* ud) override {
        callbacks.emplace_back(cb, ud);
    }
    void removeEventCallback(LustrinEngine::LustrinManager*, EventCallback cb, void* ud) override {
        for (auto it = callbacks.begin(); it != callbacks.end(); ++it)
            if (it->first == cb && it->second == ud) {
                callbacks.erase(it);
                break;
            }
    }
    void addEventListener(LustrinEngine::Quorer*, EventCallback cb, void* ud) override { listeners.emplace_back(cb, ud); }
    void removeEventListener(LustrinEngine::Quorer*, EventCallback cb, void* ud) override {
        for (auto it = listeners.begin(); it != listeners.end(); ++it)
            if (it->first == cb && it->second == ud) {
                listeners.erase(it);
                break;
            }
    }
    int32_t eventOriginMark(void*) override { return originMark; }
    std::unique_ptr<VQS::IEvent> translateEvent(void* engineEvent) override;
    void releaseEvent(void*) override {}

    void loadEffect(LustrinEngine::LustrinManager*) override { ++loads; }
    void unloadEffect(LustrinEngine::LustrinManager*) override { ++unloads; }
    void pauseEffect(LustrinEngine::LustrinManager*, int32_t flags) override { pauses.push_back(flags); }
    void resumeEffect(LustrinEngine::LustrinManager*, int32_t flags) override { resumes.push_back(flags); }

    void builtinUpdate(LustrinEngine::Quorer*, DeviceTextureHandle, int32_t, int32_t, DeviceTextureHandle, int32_t,
                       int32_t) override {
        ++builtinUpdates;
    }
    bool renderChainReconstructionEnabled(LustrinEngine::Quorer*) override { return reconstruction; }
    void postEvent(LustrinEngine::Quorer*, const SceneEngineEvent& e) override { posted.push_back(e); }
    void inputUpdate(LustrinEngine::Quorer*) override { ++inputUpdates; }
    void calibrateDirty(LustrinEngine::Quorer*) override { ++calibrations; }
    void setEngineTime(LustrinEngine::Quorer*, double t) override { engineTimes.push_back(t); }
    bool scriptsDirty(LustrinEngine::Quorer*) override { return dirtyScripts; }
    void collectScriptGarbage(LustrinEngine::Quorer*) override { ++garbage; }
    void setPipelineIndex(LustrinEngine::LEAlgorithmManager*, int32_t index) override {
        pipelineIndexes.push_back(index);
    }
    int32_t rendererType(LustrinEngine::Quorer*) override { return renderer; }
    int32_t maxVertexShaderStorageBlocks(LustrinEngine::LustrinManager*) override {
        ++storageQueries;
        return storageBlocks;
    }
    float algorithmExecuteTime(LustrinEngine::LEAlgorithmManager* a, int32_t index) override {
        return a->getExecuteTime(index);
    }
    void syncDeviceState(LustrinEngine::Quorer*, int32_t) override { ++syncs; }
    void pushDeviceState(LustrinEngine::Quorer*, int32_t) override { ++pushes; }
    void popDeviceState(LustrinEngine::Quorer*, int32_t) override { ++pops; }

    bool hasRendererDevice(LustrinEngine::Quorer* instance) override { return instance && rendererDevice; }
    DeviceTextureHandle wrapExternalTexture(LustrinEngine::Quorer* instance, const DeviceTextureDesc& d) override {
        if (!instance || !rendererDevice) return 0;
        wraps.push_back(d);
        const DeviceTextureHandle handle = nextHandle++;
        textures[handle] = DeviceTexture{d.glId, d.width, d.height, d.pixelFormat, true};
        return handle;
    }
    void destroyTexture(LustrinEngine::Quorer*, DeviceTextureHandle t) override {
        destroyed.push_back(t);
        auto it = textures.find(t);
        if (it != textures.end()) it->second.alive = false;
    }
    void describeTexture(DeviceTextureHandle t, uint32_t& glId, int32_t& w, int32_t& h, int32_t& f) override {
        const DeviceTexture& d = textures[t];
        glId = d.glId;
        w = d.width;
        h = d.height;
        f = d.format;
    }
    void registerTexture(LustrinEngine::Quorer*, const std::string& name, DeviceTextureHandle t) override {
        registry[name] = t;
    }
    void unregisterTexture(LustrinEngine::Quorer*, const std::string& name, DeviceTextureHandle t) override {
        auto it = registry.find(name);
        if (it != registry.end() && it->second == t) registry.erase(it);
    }
    DeviceTextureHandle findTexture(LustrinEngine::Quorer*, const std::string& name) override {
        auto it = registry.find(name);
        return it == registry.end() ? 0 : it->second;
    }
    bool hasTexture(LustrinEngine::Quorer*, DeviceTextureHandle t) override {
        auto it = textures.find(t);
        return it != textures.end() && it->second.alive;
    }
    void addUserTexture(LustrinEngine::Quorer*, const std::string& name, DeviceTextureHandle t) override {
        userTextures[name] = t;
    }
    void removeUserTexture(LustrinEngine::Quorer*, const std::string& name) override { userTextures.erase(name); }

    LustrinEngine::LEAlgorithmResult* currentResult(LustrinEngine::LEAlgorithmManager* a) override {
        return result ? result : a->getLEAlgorithmResultByIndex(0);
    }
    void markMasksDirty(LustrinEngine::LEAlgorithmResult*) override { ++masksDirty; }
    void removeResultSlot(LustrinEngine::LEAlgorithmResult* r, int32_t slot) override {
        removedSlots.push_back(slot);
        r->removeResult(slot);
    }
};

inline std::unique_ptr<VQS::IEvent> RecordingSceneEnginePort::translateEvent(void* engineEvent) {
    translatedEvents.push_back(engineEvent);
    return std::make_unique<TranslatedEngineEvent>(1);
}

// An owner with a few fields.
class FakeBridgeHost : public LustrinBridgeHost {
public:
    SceneEnginePort* port = nullptr;
    bool useEngine = true;
    LustrinEffectManager* bridge = nullptr;
    int32_t pipelineIndex = 1;
    std::set<int32_t> graphRan;
    int32_t width = 100, height = 200;
    int notified = 0;

    bool useSceneEngine() override { return useEngine; }
    SceneEnginePort* sceneEnginePort() override { return port; }
    LustrinEffectManager* lustrinBridge() override { return bridge; }
    int32_t currentAlgorithmPipelineIndex() override { return pipelineIndex; }
    bool algorithmGraphRan(int32_t type) override { return graphRan.count(type) != 0; }
    void displayMetric(int32_t& w, int32_t& h) override {
        w = width;
        h = height;
    }
    bool notifyEvent(const VQS::IEvent&) override {
        ++notified;
        return true;
    }
};

}  // namespace testing_support
}  // namespace VQE
