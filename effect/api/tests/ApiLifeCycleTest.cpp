// The call frame and the handle life cycle without GL: result codes of null,
// unknown and destroyed handles, slot numbering, destroy waiting for running
// calls, failed initialisation.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "effect/api/ApiFrame.h"
#include "effect/api/tests/ApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/asyn_api/AsynMsgChannel.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/EffectManager.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/tests/RecordingSceneEnginePort.h"
#include "foundation/log/TrevixTracker.h"
#include "foundation/testing/Latch.h"
#include "render_core/testing/LogCapture.h"

namespace {

using calv_test::Latch;

vqe_effect_handle_t create() {
    vqe_effect_handle_t h = nullptr;
    EXPECT_EQ(vqe_effect_create(&h), 0);
    EXPECT_NE(h, nullptr);
    return h;
}

uint64_t slot(vqe_effect_handle_t h) { return VQE::api::slotOf(h); }

using api_test::FramedCall;
using api_test::neverUsedHandle;

char* noFinder(void*, const char*, const char*) { return nullptr; }

// Every function that reads its handle: -5 for null, -6 when no engine is behind it.
const std::vector<FramedCall>& framedCalls() {
    static const std::vector<FramedCall> calls = {
        {"init_v2",
         [](vqe_effect_handle_t h) {
             return vqe_effect_init_with_resource_finder_v2(h, 64, 48, &noFinder, nullptr, "dev");
         }},
        {"init_finder",
         [](vqe_effect_handle_t h) { return vqe_effect_init_with_resource_finder(h, 64, 48, &noFinder, "d"); }},
        {"init", [](vqe_effect_handle_t h) { return vqe_effect_init(h, 64, 48, "/tmp", "dev"); }},
        {"set_render_api", [](vqe_effect_handle_t h) { return vqe_effect_set_render_api(h, 0); }},
        {"use_pipeline_processor", [](vqe_effect_handle_t h) { return vqe_effect_use_pipeline_processor(h, false); }},
        {"use_gles3_fence", [](vqe_effect_handle_t h) { return vqe_effect_use_gles3_fence(h, true); }},
        {"set_use_new_audiosdk_api",
         [](vqe_effect_handle_t h) { return vqe_effect_set_use_new_audiosdk_api(h, true); }},
        {"use_pipeline_3_buffer", [](vqe_effect_handle_t h) { return vqe_effect_use_pipeline_3_buffer(h, true); }},
        {"clean_pipeline_processor_task",
         [](vqe_effect_handle_t h) { return vqe_effect_clean_pipeline_processor_task(h); }},
        {"set_buildChain_flag", [](vqe_effect_handle_t h) { return vqe_effect_set_buildChain_flag(h, true); }},
        {"set_rt_flag", [](vqe_effect_handle_t h) { return vqe_effect_set_rt_flag(h, true); }},
        {"set_flush_flag", [](vqe_effect_handle_t h) { return vqe_effect_set_flush_flag(h, 1); }},
        {"set_width_height", [](vqe_effect_handle_t h) { return vqe_effect_set_width_height(h, 64, 48); }},
        {"set_orientation", [](vqe_effect_handle_t h) { return vqe_effect_set_orientation(h, 1); }},
        {"set_frame_device_orientation",
         [](vqe_effect_handle_t h) { return vqe_effect_set_frame_device_orientation(h, 1); }},
        {"set_camera_device_position",
         [](vqe_effect_handle_t h) { return vqe_effect_set_camera_device_position(h, 1); }},
        {"set_safe_area", [](vqe_effect_handle_t h) { return vqe_effect_set_safe_area(h, 0, nullptr, 0); }},
        {"set_platform_config",
         [](vqe_effect_handle_t h) { return vqe_effect_set_platform_config(h, "{\"effect_config\": {}}"); }},
        {"set_adjustment_resource",
         [](vqe_effect_handle_t h) { return vqe_effect_set_adjustment_resource(h, 1001, "/p"); }},
        {"ai_init", [](vqe_effect_handle_t h) { return vqe_effect_ai_init(h, 64, 48, "/tmp", "dev"); }},
        {"ai_set_width_height", [](vqe_effect_handle_t h) { return vqe_effect_ai_set_width_height(h, 64, 48); }},
        {"ai_set_orientation", [](vqe_effect_handle_t h) { return vqe_effect_ai_set_orientation(h, 1); }},
        {"ai_set_camera_device_position",
         [](vqe_effect_handle_t h) { return vqe_effect_ai_set_camera_device_position(h, 1); }},
        {"ai_use_pipeline_processor",
         [](vqe_effect_handle_t h) { return vqe_effect_ai_use_pipeline_processor(h, false); }},
        {"ai_clean_pipeline_processor_task",
         [](vqe_effect_handle_t h) { return vqe_effect_ai_clean_pipeline_processor_task(h); }},
        {"ai_use_3buffer", [](vqe_effect_handle_t h) { return vqe_effect_ai_use_3buffer(h, true); }},
        {"ai_set_intensity", [](vqe_effect_handle_t h) { return vqe_effect_ai_set_intensity(h, 12, 0.5f); }},
        {"ai_set_beauty", [](vqe_effect_handle_t h) { return vqe_effect_ai_set_beauty(h, "/p"); }},
        {"ai_set_buildin_makeup", [](vqe_effect_handle_t h) { return vqe_effect_ai_set_buildin_makeup(h, "/p"); }},
        {"ai_set_reshape_face", [](vqe_effect_handle_t h) { return vqe_effect_ai_set_reshape_face(h, "/p"); }},
        {"ai_update_reshape_face", [](vqe_effect_handle_t h) { return vqe_effect_ai_update_reshape_face(h, 0.5f); }},
        {"ai_update_reshape_face_intensity",
         [](vqe_effect_handle_t h) { return vqe_effect_ai_update_reshape_face_intensity(h, 0.5f, 0.5f); }},
        {"ai_switch_color_filter_v2",
         [](vqe_effect_handle_t h) { return vqe_effect_ai_switch_color_filter_v2(h, "/a", "/b", 0.5f); }},
        {"ai_set_color_filter_v2", [](vqe_effect_handle_t h) { return vqe_effect_ai_set_color_filter_v2(h, "/a"); }},
        {"ai_process_texture", [](vqe_effect_handle_t h) { return vqe_effect_ai_process_texture(h, 1, 2, 0.0); }},
        {"ai_algorithm_texture", [](vqe_effect_handle_t h) { return vqe_effect_ai_algorithm_texture(h, 1, 0.0); }},
        {"ai_algorithm_texture_force",
         [](vqe_effect_handle_t h) { return vqe_effect_ai_algorithm_texture_force(h, 1, 0.0, true); }},
        {"ai_algorithm_texture_with_buffer",
         [](vqe_effect_handle_t h) {
             return vqe_effect_ai_algorithm_texture_with_buffer(h, 1, nullptr, 0, 4, 4, 0.0);
         }},
        {"ai_algorithm_buffer",
         [](vqe_effect_handle_t h) { return vqe_effect_ai_algorithm_buffer(h, nullptr, 0, 4, 4, 16, 0.0); }},
    };
    return calls;
}

// Retired entry points answer their fixed code whatever they are given.
struct Retired {
    const char* name;
    std::function<int(vqe_effect_handle_t)> call;
    int code;
};
const std::vector<Retired>& retiredCalls() {
    static const std::vector<Retired> calls = {
        {"set_night_mode", [](vqe_effect_handle_t h) { return vqe_effect_set_night_mode(h, true); }, -1},
        {"switch_color_filter", [](vqe_effect_handle_t h) { return vqe_effect_switch_color_filter(h, "a", "b", 0.5f); },
         -1},
        {"set_color_filter", [](vqe_effect_handle_t h) { return vqe_effect_set_color_filter(h, "a"); }, -1},
        {"update_effect", [](vqe_effect_handle_t h) { return vqe_effect_update_effect(h, 1.0f); }, -1},
        {"get_texture_mimo_info", [](vqe_effect_handle_t h) { return vqe_effect_get_texture_mimo_info(h, nullptr); },
         -1},
        {"set_client_state", [](vqe_effect_handle_t h) { return vqe_effect_set_client_state(h, 3); }, -3},
        {"update_music_effect_intensity",
         [](vqe_effect_handle_t h) { return vqe_effect_update_music_effect_intensity(h, 1.0f); }, -3},
        {"update_color_filter", [](vqe_effect_handle_t h) { return vqe_effect_update_color_filter(h, "a", 1.0f); }, -3},
    };
    return calls;
}

TEST(ApiFrame, NullUnknownAndDestroyedHandlesGetTheirCodes) {
    vqe_effect_handle_t destroyed = create();
    vqe_effect_destroy(destroyed);
    api_test::expectHandleCodes(framedCalls(), destroyed);
    vqe_effect_handle_t live = create();
    for (const Retired& r : retiredCalls()) {
        SCOPED_TRACE(r.name);
        for (vqe_effect_handle_t h : {static_cast<vqe_effect_handle_t>(nullptr), neverUsedHandle(), destroyed, live}) {
            EXPECT_EQ(r.call(h), r.code);
        }
    }
    // Accepted without looking at the handle.
    EXPECT_EQ(vqe_effect_set_wy_colorspace(nullptr, 3), 0);
    // The buffer road names an unknown handle -1 (and a null one -5).
    unsigned char pixel[16] = {};
    for (vqe_effect_handle_t h : {neverUsedHandle(), destroyed}) {
        EXPECT_EQ(vqe_effect_ai_process_buffer(h, pixel, 0, 2, 2, 8, pixel, 0, 0.0), -1);
    }
    EXPECT_EQ(vqe_effect_ai_process_buffer(nullptr, pixel, 0, 2, 2, 8, pixel, 0, 0.0), -5);
    vqe_effect_destroy(live);
}

TEST(ApiFrame, FeatureHandleReachesTheOwningEngine) {
    vqe_effect_handle_t h = create();
    const uint64_t featureHandle = (uint64_t{7} << 32) | slot(h);
    auto* asFeature = reinterpret_cast<vqe_effect_handle_t>(static_cast<uintptr_t>(featureHandle));
    EXPECT_EQ(vqe_effect_set_width_height(asFeature, 320, 240), 0);
    {
        auto guard = VQE::effectManagers->getPointerHandleGuard(slot(h));
        ASSERT_TRUE(guard);
        int32_t w = 0, hgt = 0;
        guard->getDisplayMetric(w, hgt);
        EXPECT_EQ(w, 320);
        EXPECT_EQ(hgt, 240);
    }
    vqe_effect_destroy(h);
}

TEST(ApiFrame, CallsInstallTheEngineContextAndRestoreThePreviousOne) {
    vqe_effect_handle_t h = create();
    VQE::VQEContext outer;
    VQE::VQEContextSetter outerScope(&outer);
    VQE::VQEContext* seen = nullptr;
    const int ret = VQE::api::callEffect(h, [&](VQE::EffectManager& e) {
        seen = VQE::VQEContext::instance();
        EXPECT_EQ(seen, e.getContext());
        return 0;
    });
    EXPECT_EQ(ret, 0);
    EXPECT_NE(seen, nullptr);
    EXPECT_NE(seen, &outer);
    EXPECT_EQ(VQE::VQEContext::instance(), &outer);
    vqe_effect_destroy(h);
}

TEST(ApiFrame, ExceptionsStopAtTheBoundary) {
    EXPECT_EQ(VQE::api::noThrow("test", []() -> int { throw std::runtime_error("boom"); }), -1);
    EXPECT_EQ(VQE::api::noThrow(
                  "test", []() -> int { throw 42; }, -9),
              -9);
}

TEST(ApiLifeCycle, SlotNumbersGrowAndAreNotReusedAfterADestroy) {
    const uint32_t before = VQE::effectManagers->count();
    vqe_effect_handle_t a = create();
    vqe_effect_handle_t b = create();
    EXPECT_EQ(slot(a), before + 1);
    EXPECT_EQ(slot(b), before + 2);
    vqe_effect_destroy(a);
    vqe_effect_handle_t c = create();
    EXPECT_EQ(slot(c), before + 3);
    if (before == 0) {  // a fresh process: the first three handles are 1, 2, 3
        EXPECT_EQ(slot(a), 1u);
        EXPECT_EQ(slot(c), 3u);
    }
    EXPECT_EQ(vqe_effect_set_width_height(a, 8, 8), -6);
    EXPECT_EQ(vqe_effect_set_width_height(b, 8, 8), 0);
    vqe_effect_destroy(b);
    vqe_effect_destroy(c);
}

TEST(ApiLifeCycle, CreateWithNullOutPointerCreatesNothingButRecordsTheCall) {
    static std::vector<std::string> events;
    events.clear();
    auto record = [](const char* event, const char* json, const char*) {
        events.push_back(std::string(event) + " " + json);
        return 0;
    };
    VQEBasic::effect_add_trevix_func(record);
    const uint32_t before = VQE::effectManagers->count();
    EXPECT_EQ(vqe_effect_create_handle(nullptr, false), -5);
    EXPECT_EQ(VQE::effectManagers->count(), before);
    VQEBasic::effect_remove_trevix_func(record);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("effect_api"), std::string::npos);
    EXPECT_NE(events[0].find("vqe_effect_create_handle"), std::string::npos);
    EXPECT_NE(events[0].find("-5"), std::string::npos);
}

TEST(ApiLifeCycle, DestroyOfAnUnknownHandleIsLoggedAndIgnored) {
    calv_test::LogCapture log;
    vqe_effect_destroy(neverUsedHandle());
    vqe_effect_destroy(nullptr);
    EXPECT_TRUE(log.contains("free invalid effect hanle"));
}

// The test seam's hook: parks the call on one slot until released.
struct Parking {
    std::atomic<uint64_t> slot{0};
    Latch inside;
    Latch release;
};
Parking* g_parking = nullptr;
void parkInside(uint64_t s) {
    if (g_parking && s == g_parking->slot.load()) {
        g_parking->inside.open();
        g_parking->release.wait();
    }
}

TEST(ApiLifeCycle, DestroyWaitsForARunningCallAndReturnsAfterIt) {
    vqe_effect_handle_t h = create();
    Parking parking;
    parking.slot = slot(h);
    g_parking = &parking;
    VQE::api::setInsideCallHookForTest(&parkInside);

    int callResult = 1;
    std::thread caller([&] { callResult = vqe_effect_set_width_height(h, 100, 50); });
    parking.inside.wait();

    calv_test::LogCapture log;
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        vqe_effect_destroy(h);
        destroyed = true;
    });
    // Wait (without sleeping) until destroy has withdrawn the slot and waits for the call.
    while (!log.contains("releasePointer: start wait")) std::this_thread::yield();
    EXPECT_FALSE(destroyed.load());
    EXPECT_EQ(vqe_effect_set_width_height(h, 1, 1), -6);  // withdrawn: new calls are refused
    EXPECT_FALSE(destroyed.load());

    parking.release.open();
    caller.join();
    destroyer.join();
    EXPECT_EQ(callResult, 0);
    EXPECT_TRUE(destroyed.load());
    EXPECT_TRUE(log.contains("vqe_effect_destroy succeed"));
    VQE::api::setInsideCallHookForTest(nullptr);
    g_parking = nullptr;
}

// An algorithm side whose init fails, to make the engine's init fail.
class FailingAlgorithms : public VQE::AlgorithmSystemInterface {
public:
    int init(ResourceFinder*, const std::string&, VQS::VqeEventSystem*) override { return -20; }
    int refreshAlgorithm(const VqeRequirement&) override { return 0; }
    int processWithBuffer(const uint8_t*, int32_t, int32_t, int32_t, int32_t, VRC::CBundle&, float, float) override {
        return 0;
    }
};

TEST(ApiLifeCycle, FailedInitLeavesTheHandleUninitialisedAndReturnsItsCode) {
    vqe_effect_handle_t h = create();
    {
        auto guard = VQE::effectManagers->getPointerHandleGuard(slot(h));
        ASSERT_TRUE(guard);
        guard->setAlgorithmSystemFactory(
            [] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new FailingAlgorithms()); });
    }
    EXPECT_EQ(vqe_effect_init(h, 64, 48, "/tmp", "dev"), -20);
    auto guard = VQE::effectManagers->getPointerHandleGuard(slot(h));
    ASSERT_TRUE(guard);
    EXPECT_FALSE(guard->isInitialized());
    EXPECT_FALSE(guard.info()->m_initialized.load());
    for (int which = 0; which < VQE::AsynMsgTarget::kBuiltinFeatureCount; ++which) {
        EXPECT_EQ(guard->builtinFeatureHandle(static_cast<VQE::AsynMsgTarget::BuiltinFeature>(which)), 0u);
    }
    guard.reset();
    vqe_effect_destroy(h);
}

TEST(ApiLifeCycle, NullFinderIsRefusedAndLeavesTheHandleUninitialised) {
    vqe_effect_handle_t h = create();
    EXPECT_EQ(vqe_effect_init_with_resource_finder_v2(h, 64, 48, nullptr, nullptr, "dev"), -47);
    {
        auto guard = VQE::effectManagers->getPointerHandleGuard(slot(h));
        ASSERT_TRUE(guard);
        EXPECT_FALSE(guard->isInitialized());
    }
    vqe_effect_destroy(h);
}

TEST(ApiLifeCycle, SafeAreasAreLoggedEvenForANullHandle) {
    calv_test::LogCapture log;
    const vqe_safe_area_st areas[2] = {{1, 0.f, 0.1f, 1.f, 0.9f}, {2, 0.2f, 0.f, 0.8f, 1.f}};
    EXPECT_EQ(vqe_effect_set_safe_area(nullptr, 0, areas, 2), -5);
    EXPECT_TRUE(log.contains("area[0]: style: 1"));
    EXPECT_TRUE(log.contains("area[1]: style: 2"));
}

TEST(ApiLifeCycle, SimplifiedCreateSwitchesTheSceneEngineOn) {
    vqe_effect_handle_t h = nullptr;
    EXPECT_EQ(vqe_effect_ai_create(nullptr), -5);
    ASSERT_EQ(vqe_effect_ai_create(&h), 0);
    {
        auto guard = VQE::effectManagers->getPointerHandleGuard(slot(h));
        ASSERT_TRUE(guard);
        EXPECT_FALSE(guard->getUseLustrin()) << "no scene engine attached";
        VQE::testing_support::RecordingSceneEnginePort port;
        guard->setSceneEnginePort(&port);
        EXPECT_TRUE(guard->getUseLustrin());
        guard->setSceneEnginePort(nullptr);
    }
    vqe_effect_ai_destroy(h);
    EXPECT_EQ(vqe_effect_set_width_height(h, 1, 1), -6);
}

}  // namespace

namespace {

TEST(ApiLifeCycle, PlatformConfigChecksTextBeforeTheHandle) {
    const char* valid = "{\"effect_config\": {}}";
    EXPECT_EQ(vqe_effect_set_platform_config(nullptr, valid), -5);
    vqe_effect_handle_t h = create();
    EXPECT_EQ(vqe_effect_set_platform_config(h, nullptr), -47);
    EXPECT_EQ(vqe_effect_set_platform_config(neverUsedHandle(), "{not json"), -4);
    EXPECT_EQ(vqe_effect_set_platform_config(neverUsedHandle(), valid), -6);
    EXPECT_EQ(vqe_effect_set_platform_config(h, "{\"other\": {}}"), -1);
    {
        auto guard = VQE::effectManagers->getPointerHandleGuard(slot(h));
        EXPECT_EQ(guard->getEffectPlatformConfig(), nullptr);
    }
    EXPECT_EQ(vqe_effect_set_platform_config(h, valid), 0);
    {
        auto guard = VQE::effectManagers->getPointerHandleGuard(slot(h));
        EXPECT_NE(guard->getEffectPlatformConfig(), nullptr);
    }
    vqe_effect_destroy(h);
}

TEST(ApiLifeCycle, AdjustmentResourceCodesAndQueuedForm) {
    // Initialised engines register the feature types; this one never is.
    VQE::FeatureRegisterConfig::registerFeatures();
    vqe_effect_handle_t h = create();
    EXPECT_EQ(vqe_effect_set_adjustment_resource(nullptr, 1001, "/p"), -5);
    EXPECT_EQ(vqe_effect_set_adjustment_resource(neverUsedHandle(), 1001, "/p"), -6);
    // The feature is made now; its package is read when it is switched on.
    EXPECT_EQ(vqe_effect_set_adjustment_resource(h, 1001, "/p"), 0);
    // Switching off a type without an entry changes nothing.
    EXPECT_EQ(vqe_effect_set_adjustment_resource(h, 1002, nullptr), 0);
    {
        auto guard = VQE::effectManagers->getPointerHandleGuard(slot(h));
        EXPECT_EQ(guard->adjustmentTable().size(), 1u);
        EXPECT_EQ(guard->adjustmentTable().count(1001), 1u);
        EXPECT_FALSE(guard->asynChannel().hasPending());
    }
    ASSERT_EQ(vqe_effect_set_using_asyn_api(true), 0);
    EXPECT_EQ(vqe_effect_set_adjustment_resource(h, 1003, "/q"), 0);
    vqe_effect_set_using_asyn_api(false);
    {
        auto guard = VQE::effectManagers->getPointerHandleGuard(slot(h));
        EXPECT_TRUE(guard->asynChannel().hasPending());
        EXPECT_EQ(guard->adjustmentTable().count(1003), 0u);  // applied with the next frame, not now
    }
    vqe_effect_destroy(h);
}

}  // namespace
