// Built-in setters, colour filters and effect loading through the exported C
// functions (no drawing): result codes, queued requests, loading rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/FaceMakeupV2Feature.h"
#include "effect/Features/FaceMakeupV2/filter/FaceMakeupV2Filter.h"
#include "effect/Features/GlobalFilter/VQEGlobalFeatureV2.h"
#include "effect/Features/Hdrnet/HdrnetFeature.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/tests/ApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/asyn_api/AsynMsgChannel.h"
#include "effect/base/EffectManager.h"
#include "render_core/testing/LogCapture.h"

namespace {

char* noFinder(void*, const char*, const char*) { return nullptr; }

std::string filters(const std::string& name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/Features/GlobalFilter/resources/" + name;
}
std::string package(const std::string& name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/base/tests/data/render_pkg/" + name;
}

using api_test::FramedCall;

float intensity = 0.f;
const std::vector<FramedCall>& calls() {
    static const std::vector<FramedCall> list = {
        {"set_beauty", [](vqe_effect_handle_t h) { return vqe_effect_set_beauty(h, "/p"); }},
        {"set_buildin_hdr", [](vqe_effect_handle_t h) { return vqe_effect_set_buildin_hdr(h, "/p"); }},
        {"set_buildin_makeup", [](vqe_effect_handle_t h) { return vqe_effect_set_buildin_makeup(h, "/p"); }},
        {"set_reshape_face", [](vqe_effect_handle_t h) { return vqe_effect_set_reshape_face(h, "/p"); }},
        {"set_skin_tone_filter", [](vqe_effect_handle_t h) { return vqe_effect_set_skin_tone_filter(h, "/p"); }},
        {"set_intensity", [](vqe_effect_handle_t h) { return vqe_effect_set_intensity(h, 12, 0.5f); }},
        {"update_reshape_face", [](vqe_effect_handle_t h) { return vqe_effect_update_reshape_face(h, 0.5f); }},
        {"update_reshape_face_intensity",
         [](vqe_effect_handle_t h) { return vqe_effect_update_reshape_face_intensity(h, 0.5f, 0.5f); }},
        {"set_adjustment_intensity",
         [](vqe_effect_handle_t h) { return vqe_effect_set_adjustment_intensity(h, "/p", "brightness", 0.5f); }},
        {"set_color_filter_v2", [](vqe_effect_handle_t h) { return vqe_effect_set_color_filter_v2(h, "/p"); }},
        {"switch_color_filter_v2",
         [](vqe_effect_handle_t h) { return vqe_effect_switch_color_filter_v2(h, "/a", "/b", 0.5f); }},
        {"set_color_filter_intensity_v3",
         [](vqe_effect_handle_t h) { return vqe_effect_set_color_filter_intensity_v3(h, "/p", 0.5f); }},
        {"switch_color_filter_intensity_v3",
         [](vqe_effect_handle_t h) {
             return vqe_effect_switch_color_filter_intensity_v3(h, "/a", "/b", 0.5f, 1.f, 1.f);
         }},
        {"get_color_filter_intensity_v3",
         [](vqe_effect_handle_t h) { return vqe_effect_get_color_filter_intensity_v3(h, "/p", &intensity); }},
        {"set_default_makeup_segmentation",
         [](vqe_effect_handle_t h) { return vqe_effect_set_default_makeup_segmentation(h, true); }},
        {"set_music_effect", [](vqe_effect_handle_t h) { return vqe_effect_set_music_effect(h, "/p"); }},
        {"update_music_effect_volume",
         [](vqe_effect_handle_t h) { return vqe_effect_update_music_effect_volume(h, 0.5f); }},
        {"get_filter_info", [](vqe_effect_handle_t h) { return vqe_effect_get_filter_info(h, nullptr, &intensity); }},
        {"set_sticker", [](vqe_effect_handle_t h) { return vqe_effect_set_sticker(h, 1, "/p", 1, false, false); }},
        {"set_sticker_with_tag",
         [](vqe_effect_handle_t h) { return vqe_effect_set_sticker_with_tag(h, 1, "/p", 1, false, "t"); }},
        {"set_effect", [](vqe_effect_handle_t h) { return vqe_effect_set_effect(h, "/p"); }},
        {"set_effect_reload", [](vqe_effect_handle_t h) { return vqe_effect_set_effect_reload(h, "/p", true); }},
        {"ai_set_effect", [](vqe_effect_handle_t h) { return vqe_effect_ai_set_effect(h, "/p"); }},
        {"set_effect_time_domain", [](vqe_effect_handle_t h) { return vqe_effect_set_effect_time_domain(h, 0, 1); }},
        {"set_sync_time_domain", [](vqe_effect_handle_t h) { return vqe_effect_set_sync_time_domain(h, true); }},
    };
    return list;
}

// Queued requests on for one scope.
struct QueuedRequests {
    QueuedRequests() { vqe_effect_set_using_asyn_api(true); }
    ~QueuedRequests() { vqe_effect_set_using_asyn_api(false); }
};

class ApiBuiltinSetters : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(vqe_effect_create(&handle), 0);
        ASSERT_EQ(vqe_effect_init_with_resource_finder_v2(handle, 64, 48, &noFinder, nullptr, "dev"), 0);
    }
    void TearDown() override { vqe_effect_destroy(handle); }
    template <class Fn>
    void withEngine(Fn fn) {
        auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(handle));
        ASSERT_TRUE(guard);
        fn(*guard.get());
    }
    VQE::VQEGlobalFeatureV2* colourFilter() {
        VQE::VQEGlobalFeatureV2* filter = nullptr;
        withEngine([&](VQE::EffectManager& e) {
            filter = dynamic_cast<VQE::VQEGlobalFeatureV2*>(
                e.getFeaturePointer(e.builtinFeatureHandle(VQE::AsynMsgTarget::kFilter)));
        });
        return filter;
    }

    vqe_effect_handle_t handle = nullptr;
};

}  // namespace

TEST(ApiBuiltinSetterFrame, NullUnknownAndDestroyedHandles) {
    vqe_effect_handle_t destroyed = nullptr;
    ASSERT_EQ(vqe_effect_create(&destroyed), 0);
    vqe_effect_destroy(destroyed);
    api_test::expectHandleCodes(calls(), destroyed);
}

TEST(ApiBuiltinSetterFrame, LoadingRefusesAHandleThatIsNotInitialised) {
    vqe_effect_handle_t h = nullptr;
    ASSERT_EQ(vqe_effect_create(&h), 0);
    EXPECT_EQ(vqe_effect_set_sticker(h, 1, package("two_tints").c_str(), 1, false, false), -6);
    EXPECT_EQ(vqe_effect_set_sticker_with_tag(h, 1, package("two_tints").c_str(), 1, false, ""), -6);
    EXPECT_EQ(vqe_effect_set_effect(h, package("two_tints").c_str()), -6);
    EXPECT_EQ(vqe_effect_set_width_height(h, 64, 48), 0);  // other calls work on the created handle
    // Null arguments are refused before the lookup.
    EXPECT_EQ(vqe_effect_set_sticker(h, 1, nullptr, 1, false, false), -47);
    EXPECT_EQ(vqe_effect_set_sticker_with_tag(h, 1, "/p", 1, false, nullptr), -47);
    EXPECT_EQ(vqe_effect_ai_set_effect(h, nullptr), -47);
    vqe_effect_destroy(h);
}

TEST_F(ApiBuiltinSetters, ResourceSettersReportMissingBuiltins) {
    // The beauty, HDR, makeup and skin-tone features take any folder (it is
    // read at the next frame); the reshape feature reads its package at once
    // and refuses a folder without one.
    EXPECT_EQ(vqe_effect_set_beauty(handle, "/res/beauty"), 0);
    EXPECT_EQ(vqe_effect_set_buildin_hdr(handle, "/res/hdr"), 0);
    EXPECT_EQ(vqe_effect_set_buildin_makeup(handle, "/res/makeup"), 0);
    EXPECT_EQ(vqe_effect_set_reshape_face(handle, "/res/reshape"), -1);
    EXPECT_EQ(vqe_effect_set_skin_tone_filter(handle, "/res/tone"), 0);
    EXPECT_EQ(vqe_effect_set_beauty(handle, nullptr), -47);
    EXPECT_EQ(vqe_effect_set_color_filter_v2(handle, nullptr), -47);
    EXPECT_EQ(vqe_effect_switch_color_filter_v2(handle, "/a", nullptr, 0.5f), -47);
    EXPECT_EQ(vqe_effect_get_color_filter_intensity_v3(handle, filters("warm").c_str(), nullptr), -47);
    EXPECT_EQ(vqe_effect_set_adjustment_intensity(handle, "/p", nullptr, 0.5f), -47);
}

TEST_F(ApiBuiltinSetters, BuiltInMakeupTakesItsPackageAndFourIntensities) {
    const std::string folder = std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/resources/builtin";
    ASSERT_EQ(vqe_effect_set_buildin_makeup(handle, folder.c_str()), 0);
    EXPECT_EQ(vqe_effect_set_buildin_makeup(handle, nullptr), -47);
    struct Row {
        int type;
        const char* key;
        float value;
    };
    const Row rows[] = {{17, "LipKeypointIntensity50000", 0.1f},
                        {18, "MaskIntensity49999", 0.2f},
                        {19, "removeNasolabialFoldsIntensity50001", 0.3f},
                        {20, "removePouchIntensity50001", 0.4f}};
    for (const Row& r : rows) EXPECT_EQ(vqe_effect_set_intensity(handle, r.type, r.value), 0) << r.type;
    withEngine([&](VQE::EffectManager& e) {
        auto* makeup = dynamic_cast<VQE::FaceMakeupV2Feature*>(
            e.getFeaturePointer(e.builtinFeatureHandle(VQE::AsynMsgTarget::kFaceMakeupV2)));
        ASSERT_TRUE(makeup);
        EXPECT_TRUE(makeup->isBuiltIn());
        EXPECT_EQ(makeup->getMakeupResource(), folder + "/");
        for (const Row& r : rows) {
            float v = -1.f;
            ASSERT_TRUE(makeup->builtInIntensity(r.key, v)) << r.key;
            EXPECT_FLOAT_EQ(v, r.value) << r.key;
        }
        // The simplified interface reaches the same keys with 17 and 18.
        EXPECT_EQ(vqe_effect_ai_set_intensity(handle, 18, 0.6f), 0);
        float mask = 0.f;
        ASSERT_TRUE(makeup->builtInIntensity("MaskIntensity49999", mask));
        EXPECT_FLOAT_EQ(mask, 0.6f);
        // The next resource check loads the package and hands the values on.
        EXPECT_EQ(makeup->checkResExistOrLoaded(), 0x10100);
        auto* filter = dynamic_cast<VQE::FaceMakeupV2Filter*>(makeup->getRenderProtocol());
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->getTag(), "makeup_builtin");
        ASSERT_EQ(filter->getIntensity("removePouchIntensity50001", mask), 0);
        EXPECT_FLOAT_EQ(mask, 0.4f);
    });
}

TEST_F(ApiBuiltinSetters, IntensitiesByType) {
    struct Case {
        int type;
        int code;
    };
    // 12 reaches the colour filter, 1 the beauty feature, 3 the reshape
    // feature, 10 the skin-tone feature, 19 the makeup and 38 the HDR
    // feature; the others name features this build lacks or no feature at
    // all; 1001 names an adjustment without a package.
    for (const Case& c : {Case{12, 0}, Case{1, 0}, Case{3, 0}, Case{10, 0}, Case{11, -1}, Case{19, 0},
                          Case{38, 0}, Case{1001, -1}, Case{5000, -1}}) {
        EXPECT_EQ(vqe_effect_set_intensity(handle, c.type, 0.5f), c.code) << c.type;
    }
    EXPECT_EQ(vqe_effect_update_reshape_face(handle, 0.5f), 0);
    EXPECT_EQ(vqe_effect_update_reshape_face_intensity(handle, 0.5f, 0.5f), 0);
    EXPECT_EQ(vqe_effect_set_adjustment_intensity(handle, "/no/adjustment", "brightness", 0.5f), -1);
    EXPECT_EQ(vqe_effect_set_default_makeup_segmentation(handle, true), 0);
    withEngine([](VQE::EffectManager& e) { EXPECT_EQ(e.isDefaultMakeupSegmentation(), 1); });
    EXPECT_EQ(vqe_effect_set_music_effect(handle, "/music"), -1);
    EXPECT_EQ(vqe_effect_update_music_effect_volume(handle, 0.5f), -1);
    EXPECT_EQ(vqe_effect_get_filter_info(handle, nullptr, nullptr), -5);
    EXPECT_EQ(vqe_effect_get_filter_info(handle, nullptr, &intensity), -1);
}

TEST_F(ApiBuiltinSetters, ColourFilterSettersReachTheBuiltinFilter) {
    VQE::VQEGlobalFeatureV2* filter = colourFilter();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(vqe_effect_set_color_filter_v2(handle, filters("warm").c_str()), 0);
    EXPECT_EQ(filter->getCurrentKind(), VQE::VQEGlobalFeatureV2::KIND_LOOKUP_TABLE);
    float value = 0.f;
    EXPECT_EQ(vqe_effect_get_color_filter_intensity_v3(handle, filters("warm").c_str(), &value), 0);
    EXPECT_FLOAT_EQ(value, 0.9f);
    EXPECT_EQ(vqe_effect_set_color_filter_intensity_v3(handle, filters("mono").c_str(), 0.3f), 0);
    EXPECT_FLOAT_EQ(filter->getIntensityValue(), 0.3f);
    {
        calv_test::LogCapture log;
        EXPECT_EQ(vqe_effect_set_color_filter_v2(handle, filters("no_such_filter").c_str()), -1);
    }
    // Positions are clamped to 0..1.
    struct Case {
        float given;
        float used;
    };
    for (const Case& c : {Case{1.7f, 1.f}, Case{-0.2f, 0.f}, Case{0.4f, 0.4f}}) {
        EXPECT_EQ(vqe_effect_switch_color_filter_v2(handle, filters("warm").c_str(), filters("mono").c_str(), c.given),
                  0);
        EXPECT_FLOAT_EQ(filter->getSwipePosition(), c.used) << c.given;
        EXPECT_EQ(vqe_effect_switch_color_filter_intensity_v3(handle, filters("warm").c_str(),
                                                              filters("mono").c_str(), c.given, 1.f, 0.5f),
                  0);
        EXPECT_FLOAT_EQ(filter->getSwipePosition(), c.used) << c.given;
    }
}

TEST_F(ApiBuiltinSetters, QueuedRequestsAnswerAtOnceAndApplyAtTheNextDrain) {
    VQE::VQEGlobalFeatureV2* filter = colourFilter();
    ASSERT_NE(filter, nullptr);
    {
        QueuedRequests queued;
        // Accepted even for a package that does not exist: the failure shows later.
        EXPECT_EQ(vqe_effect_set_beauty(handle, "/no/such/beauty"), 0);
        EXPECT_EQ(vqe_effect_set_intensity(handle, 1, 0.5f), 0);
        EXPECT_EQ(vqe_effect_update_reshape_face_intensity(handle, 0.5f, 0.5f), 0);
        EXPECT_EQ(vqe_effect_set_color_filter_v2(handle, filters("warm").c_str()), 0);
        EXPECT_EQ(vqe_effect_set_color_filter_intensity_v3(handle, filters("warm").c_str(), 0.6f), 0);
        EXPECT_EQ(filter->getCurrentKind(), VQE::VQEGlobalFeatureV2::KIND_NONE);
    }
    withEngine([](VQE::EffectManager& e) { EXPECT_EQ(e.asynChannel().drain(), 5); });
    EXPECT_EQ(filter->getCurrentKind(), VQE::VQEGlobalFeatureV2::KIND_LOOKUP_TABLE);
    EXPECT_FLOAT_EQ(filter->getIntensityValue(), 0.6f);
}

TEST_F(ApiBuiltinSetters, HdrFolderReachesTheBuiltinFeatureDirectAndQueued) {
    auto hdr = [this] {
        VQE::HdrnetFeature* feature = nullptr;
        withEngine([&](VQE::EffectManager& e) {
            feature = dynamic_cast<VQE::HdrnetFeature*>(
                e.getFeaturePointer(e.builtinFeatureHandle(VQE::AsynMsgTarget::kHdrnet)));
        });
        return feature;
    };
    ASSERT_NE(hdr(), nullptr);
    EXPECT_EQ(vqe_effect_set_buildin_hdr(handle, "/res/hdr_direct"), 0);
    EXPECT_EQ(hdr()->getHDRResource(), "/res/hdr_direct/");
    {
        QueuedRequests queued;
        EXPECT_EQ(vqe_effect_set_buildin_hdr(handle, "/res/hdr_queued"), 0);
        EXPECT_EQ(hdr()->getHDRResource(), "/res/hdr_direct/");
    }
    withEngine([](VQE::EffectManager& e) { EXPECT_EQ(e.asynChannel().drain(), 1); });
    EXPECT_EQ(hdr()->getHDRResource(), "/res/hdr_queued/");
}

TEST_F(ApiBuiltinSetters, StickerLoadingCodes) {
    EXPECT_EQ(vqe_effect_set_sticker(handle, 3, package("two_tints").c_str(), 7, false, true), 0);
    withEngine([](VQE::EffectManager& e) {
        EXPECT_EQ(e.currentStickerId(), 3u);
        EXPECT_EQ(e.currentRequestId(), 7);
    });
    {
        calv_test::LogCapture log;
        EXPECT_EQ(vqe_effect_set_sticker(handle, 4, package("no_such_package").c_str(), 8, false, false), -40);
        EXPECT_EQ(vqe_effect_set_effect_reload(handle, package("no_such_package").c_str(), true), -40);
        EXPECT_TRUE(log.contains("vqe_effect_set_sticker: handle="));
    }
    EXPECT_EQ(vqe_effect_set_sticker_with_tag(handle, 5, package("two_tints").c_str(), 9, true, "tag"), 0);
    EXPECT_EQ(vqe_effect_ai_set_effect(handle, package("two_tints").c_str()), 0);
    withEngine([](VQE::EffectManager& e) { EXPECT_EQ(e.currentStickerId(), 0u); });
    EXPECT_EQ(vqe_effect_set_effect(handle, ""), 0);  // takes the effect off
    EXPECT_EQ(vqe_effect_set_effect_time_domain(handle, 1.0, 2.5), 0);
    EXPECT_EQ(vqe_effect_set_sync_time_domain(handle, true), 0);
    withEngine([](VQE::EffectManager& e) {
        EXPECT_DOUBLE_EQ(e.getEffectEndTime(), 2.5);
        EXPECT_TRUE(e.isSyncEffect());
    });
}

// Values no frame can use are refused with the interface's codes instead of
// being reported as success; finite values keep working.
TEST_F(ApiBuiltinSetters, ValuesNoFrameCanUseAreRefused) {
    const float inf = std::numeric_limits<float>::infinity();
    const double nan = std::nan("");
    const vqe_safe_area_st area = {1, 0.f, 0.1f, 1.f, 0.9f};
    struct Row {
        const char* name;
        std::function<int()> call;
        int code;
    };
    const std::vector<Row> rows = {
        {"set_intensity NaN", [&] { return vqe_effect_set_intensity(handle, 12, std::nanf("")); }, -1},
        {"set_intensity +inf", [&] { return vqe_effect_set_intensity(handle, 12, inf); }, -1},
        {"set_intensity -inf", [&] { return vqe_effect_set_intensity(handle, 12, -inf); }, -1},
        {"set_intensity finite", [&] { return vqe_effect_set_intensity(handle, 12, 0.4f); }, 0},
        {"ai_set_intensity NaN", [&] { return vqe_effect_ai_set_intensity(handle, 12, std::nanf("")); }, -1},
        {"ai_set_intensity inf", [&] { return vqe_effect_ai_set_intensity(handle, 12, inf); }, -1},
        {"safe_area null array, count 5", [&] { return vqe_effect_set_safe_area(handle, 0, nullptr, 5); }, -47},
        {"safe_area null handle first", [&] { return vqe_effect_set_safe_area(nullptr, 0, nullptr, 5); }, -5},
        {"safe_area empty list", [&] { return vqe_effect_set_safe_area(handle, 0, nullptr, 0); }, 0},
        {"safe_area one area", [&] { return vqe_effect_set_safe_area(handle, 0, &area, 1); }, 0},
        {"time domain NaN start", [&] { return vqe_effect_set_effect_time_domain(handle, nan, 2.0); }, -1},
        {"time domain NaN end", [&] { return vqe_effect_set_effect_time_domain(handle, 1.0, nan); }, -1},
        {"time domain finite", [&] { return vqe_effect_set_effect_time_domain(handle, 1.0, 3.0); }, 0},
    };
    for (const Row& row : rows) EXPECT_EQ(row.call(), row.code) << row.name;
    // The refused values changed nothing.
    EXPECT_FLOAT_EQ(colourFilter()->getIntensityValue(), 0.4f);
    withEngine([](VQE::EffectManager& e) { EXPECT_DOUBLE_EQ(e.getEffectEndTime(), 3.0); });
}

// Sizes no texture can have are refused at init; 0 x 0 stays accepted (the
// host adapter initialises with it and gives the display size later).
TEST(ApiInitSizes, NegativeAndImpossibleSizesAreRefused) {
    struct Row {
        int width;
        int height;
        int code;
    };
    const Row rows[] = {{-1, 48, -1}, {64, -1, -1}, {1 << 30, 48, -1}, {64, 1 << 30, -1},
                        {32769, 16, -1}, {0, 0, 0}, {64, 48, 0}, {32768, 16, 0}};
    for (const Row& row : rows) {
        for (bool ai : {false, true}) {
            vqe_effect_handle_t h = nullptr;
            ASSERT_EQ(vqe_effect_create(&h), 0);
            const int code = ai ? vqe_effect_ai_init(h, row.width, row.height, "", "dev")
                                : vqe_effect_init(h, row.width, row.height, "", "dev");
            EXPECT_EQ(code, row.code) << (ai ? "ai_init " : "init ") << row.width << " x " << row.height;
            vqe_effect_destroy(h);
        }
    }
}

// The display size set later must be drawable: a side of 0, a negative side or
// one no texture can have answers the invalid-argument code, like init.
TEST(ApiInitSizes, AiSetWidthHeightRefusesSizesItCannotHonour) {
    vqe_effect_handle_t h = nullptr;
    ASSERT_EQ(vqe_effect_create(&h), 0);
    ASSERT_EQ(vqe_effect_ai_init(h, 64, 48, "", "dev"), 0);
    struct Row {
        int width;
        int height;
        int code;
    };
    const Row rows[] = {{-1, -1, -1}, {1 << 30, 4, -1}, {0, 48, -1},    {64, 0, -1},
                        {32769, 16, -1}, {16, -5, -1},   {32768, 16, 0}, {128, 96, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(vqe_effect_ai_set_width_height(h, row.width, row.height), row.code) << row.width << " x " << row.height;
    vqe_effect_destroy(h);
}
