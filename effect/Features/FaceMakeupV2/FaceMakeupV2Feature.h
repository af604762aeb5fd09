#pragma once
// The makeup feature ("FaceMakeupV2"): a makeup package of an effect, or the
// built-in makeup of every effect handle.
//
// Built-in use: the app names a makeup folder (setMakeupResource, any
// thread); the next resource check on the frame thread loads it, restores
// the built-in intensities set so far and reports 0x10000 so the chain is
// rebuilt.  The built-in makeup is enabled while any of its five built-in
// intensities is non-zero; each flip is reported once as 0x10100.
//
// The built-in tables, the folder, the reload flags and the protocol while it
// is replaced are guarded by m_mutex: the app's thread sets intensities (and
// hands them to the protocol) while the frame thread reloads and replays
// them.  The protocol queues what reaches it under its own lock.
//
// On the scene engine, packages load into the engine's makeup filter, made
// by a creator that the scene-engine makeup installs; while none is
// installed the chain filter draws.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "effect/base/BuiltinResourceFeature.h"
#include "effect/base/VQEBaseFeature.h"

namespace LustrinEngine {
class Scene;
}

namespace VQE {

class EffectInterface;
class FaceMakeupV2FilterInterface;
struct vqe_protocol_param_st;

class FaceMakeupV2Feature : public VQEBaseFeature, public BuiltinResourceFeature {
public:
    static constexpr const char* FEATURE_TYPE = "FaceMakeupV2";
    static constexpr const char* LUSTRIN_FEATURE_TYPE = "LustrinFaceMakeupV2";
    static constexpr int32_t RES_READY = 0x100;
    static constexpr int32_t RES_CHANGED = 0x10000;

    // Makes the scene-engine protocol of a package: given the folder (ending
    // in "/"), the parsed common record (taken over), the owning feature and
    // the effect interface; null when the package cannot be shown.
    using LustrinCreator =
        std::function<VQEProtocol*(const std::string&, vqe_protocol_param_st*, VQEBaseFeature*, EffectInterface*)>;
    static void setLustrinCreator(LustrinCreator creator);

    explicit FaceMakeupV2Feature(bool useLustrin = false);
    ~FaceMakeupV2Feature() override;

    const char* getClassName() const override { return "FaceMakeupV2Feature"; }

    // The parser and the chain filter under "FaceMakeupV2".
    static void registerFeature();

    int initWithConfig(const cJSON*) override { return -1; }
    int initWithFile(const std::string& path) override;
    int32_t checkResExistOrLoaded() override;
    void setFeatureEnable(int value) override;
    int getFeatureEnable() override;
    int setIntensity(const float& value) override;
    int setIntensity(const std::string& key, float value) override;
    int getIntensity(const std::string& key, float& out) override;

    // BuiltinResourceFeature.
    int setBuiltinResource(const std::string& folder) override { return setMakeupResource(folder); }

    int setMakeupResource(const std::string& folder);
    int setOpacity(const std::string& key, const std::vector<float>& perFace);
    bool setHideWhenPlayEnd(const char* part, bool hide);
    bool play(const char* part);
    bool playClip(const char* part, float loops);
    bool playClipFromTo(const char* part, int from, int to, float loops, bool reverse);
    bool pause(const char* part);
    bool seek(const char* part, unsigned frame, int resourceType);
    bool show(const char* part);
    bool hide(const char* part);
    bool isInit(const char* part);
    bool setUniform(const char* part, const char* uniform, float value);
    float getUniform(const char* part, const char* uniform);
    bool setOptimize(bool optimize);
    LustrinEngine::Scene* getLTGScene();
    void setUseLustrin(bool use) { m_useLustrin = use; }
    bool getUseLustrin() const { return m_useLustrin; }

    // State, for the effect manager and tests.
    bool isBuiltIn();
    std::string getMakeupResource();
    bool builtInIntensity(const std::string& key, float& out);

private:
    FaceMakeupV2FilterInterface* makeupInterface() const;
    int initWithLustrin(const std::string& path);

    std::map<std::string, float> m_builtInIntensities;
    std::map<std::string, bool> m_builtInIntensitySet;
    bool m_isBuiltIn = false;
    bool m_resourceChanged = false;
    std::atomic<int32_t> m_featureEnable{0};  // read by the render manager without the lock
    std::string m_makeupResource;
    std::mutex m_mutex;
    bool m_statusChanged = false;
    bool m_useLustrin = false;
};

}  // namespace VQE
