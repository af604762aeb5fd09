// The call frame's shared pieces and the handle life cycle: create, init, destroy.
#include "effect/api/vqe_effect_api.h"

#include <atomic>
#include <mutex>
#include <string>
#include <system_error>

#include "effect/api/ApiFrame.h"
#include "effect/api/ApiInstanceData.h"
#include "effect/asyn_api/AsynMsgTarget.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectABConfig.h"
#include "effect/base/EffectConfigParseUtil.h"
#include "effect/asyn_api/AsynApi.pb.h"
#include "effect/asyn_api/AsynMsgChannel.h"
#include "effect/asyn_api/BuiltinSetters.h"
#include "effect/base/EffectManager.h"
#include "effect/base/ResourceFinder.h"
#include "effect/base/VQEContext.h"
#include "foundation/Performance/PerformanceCap.h"

namespace VQE::api {

namespace {
std::atomic<bool> g_usingAsynApi{false};
std::atomic<InsideCallHook> g_insideCallHook{nullptr};
}  // namespace

VQEContext* contextOf(EffectManager& manager) { return manager.getContext(); }

bool usingAsynApi() { return g_usingAsynApi.load(std::memory_order_relaxed); }
void setUsingAsynApi(bool on) { g_usingAsynApi.store(on, std::memory_order_relaxed); }

void setInsideCallHookForTest(InsideCallHook hook) { g_insideCallHook.store(hook); }
void runInsideCallHook(uint64_t slot) {
    if (InsideCallHook hook = g_insideCallHook.load(std::memory_order_relaxed)) hook(slot);
}

}  // namespace VQE::api

using namespace VQE;
using namespace VQE::api;

namespace {

constexpr const char* kCreateHandle = "vqe_effect_create_handle";

// Constructs an engine, enters it in the handle table and writes its handle.
int createEngine(vqe_effect_handle_t* out, bool useLustrin, bool log) {
    // An app that turned the console off sees none of the creation's lines there.
    EffectManager::applyProcessABSwitches();
    if (log) {
        VQE_LOG(8, "vqe_effect_create_handle: handle=%p, useLustrin=%s", static_cast<void*>(out),
                useLustrin ? "true" : "false");
    }
    if (!out) return kApiNullHandle;
    if (log) VQE_LOG(8, "%s: create handle >> start.", kCreateHandle);
    std::unique_ptr<EffectManager> manager(new EffectManager());
    if (log) {
        VQE_LOG(8, "%s: create handle >> finish constructing effectManager.", kCreateHandle);
        VQE_LOG(8, "%s: create handle >> effectManager is valid.", kCreateHandle);
    }
    const uint32_t slot = effectManagers->addPointer(manager.get());
    if (slot == 0) {
        // The table could not take another engine (out of slot numbers or memory).
        VQE_LOG(6, "%s: the handle table refused a new engine", kCreateHandle);
        return kApiFail;
    }
    EffectManager* engine = manager.release();
    if (log) {
        VQE_LOG(8, "vqe_effect_create_handle begin %llu  pointer:%p", static_cast<unsigned long long>(slot),
                static_cast<void*>(engine));
        VQE_LOG(8, "%s: create handle >> finish addPointer.", kCreateHandle);
    }
    // Nobody else can know the slot yet, so the engine is still ours to set up.
    engine->setHandle(slot);
    {
        VQEContextSetter context(engine->getContext());
        engine->setUseLustrin(useLustrin);
    }
    *out = handleOfSlot(slot);
    if (log) VQE_LOG(8, "%s: create handle >> finish.", kCreateHandle);
    return kApiOk;
}

void setBoolABValue(const char* key, bool value) {
    const bool byte = value;
    EffectABConfig::configABValue(key, &byte, 0);
}

// Adds the built-in features in their fixed order and hands each one that
// could be made to the render chain.  Types this build cannot make are
// logged and left without a handle (their setters answer "no feature").
void addBuiltinFeatures(EffectManager& engine) {
    static const AsynMsgTarget::BuiltinFeature kOrder[] = {
        AsynMsgTarget::kFaceBeauty, AsynMsgTarget::kFilter,       AsynMsgTarget::kSkinTone,
        AsynMsgTarget::kFaceReshape, AsynMsgTarget::kFaceMakeupV2, AsynMsgTarget::kHdrnet,
    };
    for (AsynMsgTarget::BuiltinFeature which : kOrder) {
        const char* type = AsynMsgTarget::builtinFeatureType(which);
        uint64_t feature = 0;
        // The built-in form: made once, with the type's order key and handle slot.
        const int ret = engine.addFeature(type, &feature);
        if (ret != 0 || feature == 0) {
            VQE_LOG(4, "vqe_effect_init: built-in feature %s not available (%d)", type, ret);
            continue;
        }
        engine.attachFeature(feature);
        VQE_LOG(4, "vqe_effect_init: built-in feature %s added", type);
    }
}

// Back to the state of a created engine: released, no built-in handles.
void releaseForReinit(EffectManager& engine) {
    engine.release();
    for (int which = 0; which < AsynMsgTarget::kBuiltinFeatureCount; ++which) {
        engine.setBuiltinFeatureHandle(static_cast<AsynMsgTarget::BuiltinFeature>(which), 0);
    }
}

// `modelDir` (non-null) asks for the file finder over that folder instead of `finder`.
int initEngine(vqe_effect_handle_t handle, int width, int height, vqe_resource_finder finder,
               vqe_resource_finder_release release, const char* deviceName, const char* modelDir) {
    {
        VQEBasic::TrevixTracker display("effect_event_init_display", "behavior");
        display.putVal("width", width);
        display.putVal("height", height);
        display.flush();
    }
    if (!handle) {
        VQE_LOG(4, "vqe_effect_init 1");
        return kApiNullHandle;
    }
    if (!finder && !modelDir) {
        VQE_LOG(4, "vqe_effect_init_11");
        return kApiNullArgument;
    }
    if (!validFrameSize(width, height)) {
        VQE_LOG(6, "vqe_effect_init: frame size %d x %d refused", width, height);
        return kApiFail;
    }
    VQE_LOG(4, "vqe_effect_init 2");
    const uint64_t slot = slotOf(handle);
    HandleGuard<EffectManager> guard = effectManagers->getPointerHandleGuard(slot);
    VQE_LOG(8, "vqe_effect_init begin %llu  pointer:%p", static_cast<unsigned long long>(slot),
            static_cast<void*>(guard.get()));
    VQE_LOG(4, "vqe_effect_init 3");
    if (!guard) {
        VQE_LOG(4, "vqe_effect_init 4");
        return kApiUnknownHandle;
    }
    EffectManager& engine = *guard.get();
    VQEContextSetter context(engine.getContext());
    runInsideCallHook(slot);
    LustrinEngine::StatisticsFrameCost* firstFrame = nullptr;
    if (auto* perf = VQEContext::instance()->getCapAs<LustrinEngine::PerformanceCap>(kPerformanceCap)) {
        firstFrame = perf->getStatisticsFrameCost(LustrinEngine::PET_FIRST_FRAME);
        if (firstFrame) {
            firstFrame->setEnabled(true);
            firstFrame->beginRecord();
            firstFrame->trigStatisticsPoint("first frame begin");
        }
    }
    if (engine.getUseLustrin()) {
        // This build has no scene engine: effects that need it are refused when they load.
        VQE_LOG(4, "vqe_effect_init: no scene engine in this build; continuing without it");
    }
    // A second init starts from a released engine (releasing drops the finder
    // and with it the folder a file finder registered, so register after it).
    effectManagers->setInitialized(slot, false);
    if (engine.isInitialized()) releaseForReinit(engine);
    if (modelDir) finder = ResourceFinder::createFromFileDir(handle, modelDir);
    VQE_LOG(4, "vqe_effect_init 5");
    engine.setDisplayMetric(width, height);
    VQE_LOG(4, "vqe_effect_init 6");
    const int ret = engine.init(handle, finder, deviceName ? deviceName : "", release);
    VQE_LOG(4, "vqe_effect_init 7");
    if (firstFrame) firstFrame->trigStatisticsPoint("effectManager->init end");
    if (ret != 0) {
        // Undo what init made so far; the handle stays usable for another init.
        VQE_LOG(6, "vqe_effect_init failed: %d", ret);
        releaseForReinit(engine);
        return ret;
    }
    addBuiltinFeatures(engine);
    // Every adjustment type starts with a placeholder package named by its number.
    for (int type = BuiltinSetters::kAdjustmentFirst; type <= BuiltinSetters::kAdjustmentLast; ++type) {
        const std::string path = std::to_string(type);
        const int adjustment = vqe_effect_set_adjustment_resource(handle, type, path.c_str());
        if (adjustment != 0) VQE_LOG(4, "vqe_effect_init: adjustment %d not bound (%d)", type, adjustment);
    }
    VQE_LOG(8, "vqe_effect_init end %llu", static_cast<unsigned long long>(slot));
    effectManagers->setInitialized(slot, true);
    if (firstFrame) firstFrame->trigStatisticsPoint("effect init end");
    return kApiOk;
}

std::mutex s_adjustmentLock;

int setAdjustment(vqe_effect_handle_t handle, int type, const char* path) {
    // One adjustment change at a time in the whole process.
    std::lock_guard<std::mutex> lock(s_adjustmentLock);
    return callEffect(handle, [&](EffectManager& engine) -> int {
        const std::string resource = path ? path : "";
        if (usingAsynApi()) {
            IAsynProto::vqe_effect_set_adjustment_resource msg;
            msg.set_intensitytype(type);
            msg.set_resource(resource);
            return engine.asynChannel().send(msg) ? kApiOk : kApiFail;
        }
        return BuiltinSetters::setAdjustmentResource(engine, type, resource);
    });
}

int setPlatformConfig(vqe_effect_handle_t handle, const char* json) {
    if (!handle) return kApiNullHandle;
    if (!json) return kApiNullArgument;
    VQE_LOG(8, "test switch: vqe_effect_set_platform_config : %s", json);
    if (!EffectConfigParseUtil::testJsonValid(json)) return kApiBadConfig;
    vqe_effect_platform_config_st config;
    char version[16] = {0};
    vqe_effect_get_sdk_version(version, sizeof version);
    if (!EffectConfigParseUtil::processEffectPlatformConfig(json, version, config)) return kApiFail;
    return callEffect(handle, [&](EffectManager& engine) {
        engine.setEffectPlatformConfig(config);
        return static_cast<int>(kApiOk);
    });
}

// One release step of destroy: failures are logged and the next step runs.
template <class Step>
bool releaseStep(const char* what, unsigned long long slot, Step&& step) noexcept {
    try {
        step();
        return true;
    } catch (const std::system_error& e) {
        VQE_LOG(7, "vqe_effect_destroy std::system_error %s",
                ("Caught system_error with code " + std::string(e.code().category().name()) + ":" +
                 std::to_string(e.code().value()) + " meaning " + e.what())
                    .c_str());
    } catch (const std::exception& e) {
        VQE_LOG(7, "vqe_effect_destroy: %s of %llu failed: %s", what, slot, e.what());
    } catch (...) {
        VQE_LOG(7, "vqe_effect_destroy: %s of %llu failed", what, slot);
    }
    return false;
}

void destroyEngine(vqe_effect_handle_t handle) {
    const uint64_t slot = slotOf(handle);
    const unsigned long long id = slot;
    EffectManager* engine = nullptr;
    releaseStep("withdrawal", id, [&]() { engine = effectManagers->releasePointer(slot, true); });
    if (!engine) {
        VQE_LOG(6, "vqe_effect_destory  free invalid effect hanle : %llu", id);
        return;
    }
    VQE_LOG(8, "vqe_effect_destroy begin : %llu pointer : %p", id, static_cast<void*>(engine));
    bool allDone = true;
    {
        VQEContextSetter context(engine->getContext());
        allDone &= releaseStep("releaseAudio", id, [&]() { engine->releaseAudio(); });
        allDone &= releaseStep("cleanPipelineProcessorTask", id, [&]() { engine->cleanPipelineProcessorTask(false); });
        engine->setHandle(0);
        allDone &= releaseStep("release", id, [&]() { engine->release(); });
        allDone &= releaseStep("converters", id, [&]() { dropInstanceData(slot); });
        allDone &= releaseStep("deletion", id, [&]() { delete engine; });
    }
    VQE_LOG(8, "vqe_effect_destroy: effect manager deleted : %llu", id);
    // The file finder's folder, when vqe_effect_init registered one.
    releaseStep("finder", id, [&]() { ResFinder::GetResCollect()->detach(handle); });
    if (!allDone) VQE_LOG(6, "vqe_effect_destroy: a release step of %llu failed; the rest were done", id);
    VQE_LOG(8, "vqe_effect_destroy succeed : %llu", id);
}

}  // namespace

VQE_EXPORT int vqe_effect_set_using_asyn_api(bool on) {
    setUsingAsynApi(on);
    return kApiOk;
}

VQE_EXPORT int vqe_effect_create_handle(vqe_effect_handle_t* handle, bool useLustrin) {
    return noThrow(kCreateHandle, [&]() {
        UsageEvent usage(kCreateHandle);
        trace(kCreateHandle, static_cast<void*>(handle), useLustrin);
        usage.param("useLustrin", useLustrin);
        return usage.result(createEngine(handle, useLustrin, true));
    });
}

VQE_EXPORT int vqe_effect_create(vqe_effect_handle_t* handle) { return vqe_effect_create_handle(handle, false); }

VQE_EXPORT int vqe_effect_ai_create(vqe_effect_handle_t* handle) {
    return noThrow("vqe_effect_ai_create", [&]() {
        const int ret = createEngine(handle, true, false);
        if (ret != 0) return ret;
        setBoolABValue("enable_lustrin_message", true);
        setBoolABValue("enable_new_algorithm_system", false);
        return ret;
    });
}

VQE_EXPORT int vqe_effect_init_with_resource_finder_v2(vqe_effect_handle_t handle, int width, int height,
                                                       vqe_resource_finder finder,
                                                       vqe_resource_finder_release release,
                                                       const char* deviceName) {
    return noThrow("vqe_effect_init_with_resource_finder_v2", [&]() {
        trace("vqe_effect_init_with_resource_finder_v2", handle, width, height, reinterpret_cast<void*>(finder),
              reinterpret_cast<void*>(release), deviceName);
        return initEngine(handle, width, height, finder, release, deviceName, nullptr);
    });
}

VQE_EXPORT int vqe_effect_init_with_resource_finder(vqe_effect_handle_t handle, int width, int height,
                                                    vqe_resource_finder finder, const char* deviceName) {
    return vqe_effect_init_with_resource_finder_v2(handle, width, height, finder, nullptr, deviceName);
}

VQE_EXPORT vqe_resource_finder vqe_create_file_resource_finder(vqe_effect_handle_t handle, const char* dir) {
    vqe_resource_finder finder = nullptr;
    noThrowVoid("vqe_create_file_resource_finder", [&]() {
        trace("vqe_create_file_resource_finder", handle, dir);
        if (dir) finder = ResourceFinder::createFromFileDir(handle, dir);
    });
    return finder;
}

VQE_EXPORT int vqe_effect_init(vqe_effect_handle_t handle, int width, int height, const char* modelDir,
                               const char* deviceName) {
    return noThrow("vqe_effect_init", [&]() {
        trace("vqe_effect_init", handle, width, height, modelDir, deviceName);
        // The folder is registered only once the handle was found.
        return initEngine(handle, width, height, nullptr, nullptr, deviceName, modelDir ? modelDir : "");
    });
}

VQE_EXPORT int vqe_effect_set_adjustment_resource(vqe_effect_handle_t handle, int type, const char* path) {
    return noThrow("vqe_effect_set_adjustment_resource", [&]() {
        trace("vqe_effect_set_adjustment_resource", handle, type, path);
        return setAdjustment(handle, type, path);
    });
}

VQE_EXPORT int vqe_effect_set_platform_config(vqe_effect_handle_t handle, const char* json) {
    return noThrow("vqe_effect_set_platform_config", [&]() {
        trace("vqe_effect_set_platform_config", handle, json);
        return setPlatformConfig(handle, json);
    });
}

VQE_EXPORT void vqe_effect_destroy(vqe_effect_handle_t handle) {
    noThrowVoid("vqe_effect_destroy", [&]() {
        UsageEvent usage("vqe_effect_destroy");
        trace("vqe_effect_destroy", handle);
        destroyEngine(handle);
    });
}

VQE_EXPORT void vqe_effect_ai_destroy(vqe_effect_handle_t handle) { vqe_effect_destroy(handle); }
