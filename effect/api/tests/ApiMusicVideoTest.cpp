// Music-video calls of the C interface without rendering: the handle and
// argument codes of every call, the records passed through to the
// controller, and the calls that need no effect instance.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/MusicVideo/VQEMVController.h"
#include "effect/Features/MusicVideo/preprocessor/VQEMVPreprocManager.h"
#include "effect/Features/MusicVideo/tests/MVTestSupport.h"
#include "effect/api/tests/ApiTestSupport.h"
#include "effect/api/vqe_effect_mv_api.h"

namespace {

vqe_mv_info_st info{};
vqe_mv_info_cache_c_st* cacheOut = nullptr;
vqe_mv_algorithm_config* algorithmOut = nullptr;
vqe_mv_audio_base_properties_info_st points[2] = {};
float beatTimes[1] = {1.f};
int beatValues[1] = {1};

std::vector<api_test::FramedCall> handleCalls() {
    return {
        {"set_template", [](void* h) { return vqe_effect_mv_set_template(h, "/x", nullptr, 0); }},
        {"seek", [](void* h) { return vqe_effect_mv_seek(h, 0.0, nullptr, 0, 1); }},
        {"set_resolution", [](void* h) { return vqe_effect_mv_set_resolution(h, 8, 8); }},
        {"request_resolution", [](void* h) { return vqe_effect_mv_request_resolution(h, 8, 8); }},
        {"generate_info", [](void* h) { return vqe_effect_mv_generate_info(h, &info); }},
        {"update_info_with_audio",
         [](void* h) { return vqe_effect_mv_update_info_with_audio(h, &info, points, 2, 0, 1, 1.f); }},
        {"update_info_with_audio_cache",
         [](void* h) { return vqe_effect_mv_update_info_with_audio_cache(h, points, 2, 0, 1, 1.f); }},
        {"get_info_cache", [](void* h) { return vqe_effect_mv_get_info_cache(h, &cacheOut); }},
        {"get_algorithm_info", [](void* h) { return vqe_effect_mv_get_algorithm_info(h, &algorithmOut); }},
        {"set_record_param", [](void* h) { return vqe_effect_mv_set_record_param(h, "[]"); }},
        {"set_beat_param", [](void* h) { return vqe_effect_mv_set_beat_param(h, beatTimes, beatValues, 1); }},
        {"set_external_result",
         [](void* h) { return vqe_effect_mv_set_external_result(h, VQE_MV_EXTERNAL_JSON, "/p", "a", "k", "{}"); }},
        {"set_load_resource_timeout", [](void* h) { return vqe_effect_mv_set_load_resource_timeout(h, 5); }},
    };
}

TEST(MusicVideoApi, NullAndUnknownHandles) {
    api_test::TableEntry withdrawn;
    void* stale = withdrawn.handle();
    withdrawn.withdraw();
    api_test::expectHandleCodes(handleCalls(), stale);
}

TEST(MusicVideoApi, NullArgumentsTheCallWouldRead) {
    api_test::TableEntry entry;
    void* h = entry.handle();
    const struct {
        const char* name;
        int (*call)(void*);
    } cases[] = {
        {"set_template resources", [](void* h) { return vqe_effect_mv_set_template(h, "/x", nullptr, 2); }},
        {"seek inputs", [](void* h) { return vqe_effect_mv_seek(h, 0.0, nullptr, 1, 1); }},
        {"audio points", [](void* h) { return vqe_effect_mv_update_info_with_audio(h, &info, nullptr, 1, 0, 1, 1.f); }},
        {"audio cache points",
         [](void* h) { return vqe_effect_mv_update_info_with_audio_cache(h, nullptr, 0, 3, 1, 1.f); }},
        {"info cache out", [](void* h) { return vqe_effect_mv_get_info_cache(h, nullptr); }},
        {"algorithm out", [](void* h) { return vqe_effect_mv_get_algorithm_info(h, nullptr); }},
        {"record json", [](void* h) { return vqe_effect_mv_set_record_param(h, nullptr); }},
        {"result path", [](void* h) { return vqe_effect_mv_set_external_result(h, 1, nullptr, "a", "k", "p"); }},
        {"result name", [](void* h) { return vqe_effect_mv_set_external_result(h, 1, "r", nullptr, "k", "p"); }},
        {"result key", [](void* h) { return vqe_effect_mv_set_external_result(h, 1, "r", "a", nullptr, "p"); }},
        {"result payload", [](void* h) { return vqe_effect_mv_set_external_result(h, 1, "r", "a", "k", nullptr); }},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(h), -47) << c.name;
    EXPECT_EQ(vqe_effect_mv_set_external_result(h, 9, "r", "a", "k", "p"), -1);
    // Records the controller checks itself pass through: its own codes answer.
    EXPECT_EQ(vqe_effect_mv_generate_info(h, nullptr), -1003);
    EXPECT_EQ(vqe_effect_mv_update_info_with_audio(h, nullptr, nullptr, 0, 0, 2, 1.f), -1004);
    EXPECT_EQ(vqe_effect_mv_set_template(h, nullptr, nullptr, 0), -1001);
    EXPECT_EQ(vqe_effect_mv_seek(h, 1.0, nullptr, 0, 1), -1004);
    EXPECT_EQ(vqe_effect_mv_set_resolution(h, 8, 8), -1004);
    EXPECT_EQ(vqe_effect_mv_set_beat_param(h, nullptr, nullptr, 0), 0);
}

TEST(MusicVideoApi, CallsReachTheInstanceController) {
    api_test::TableEntry entry;
    void* h = entry.handle();
    VQE::VQEMVController* controller = entry.manager().getMVController();
    const std::vector<vqe_mv_resource_base_info_st> material = {
        {const_cast<char*>("/app/1.png"), const_cast<char*>("img"), 1},
        {const_cast<char*>("/app/2.png"), const_cast<char*>("img"), 0}};
    ASSERT_EQ(vqe_effect_mv_request_resolution(h, 320, 240), 0);
    ASSERT_EQ(vqe_effect_mv_set_template(h, mv_test::exampleTemplate().c_str(), material.data(), 2), 0);
    ASSERT_NE(controller->descriptor(), nullptr);
    EXPECT_EQ(vqe_effect_mv_set_resolution(h, 48, 32), 0);
    EXPECT_EQ(vqe_effect_mv_set_load_resource_timeout(h, 7), 0);

    vqe_mv_info_st record{};
    ASSERT_EQ(vqe_effect_mv_generate_info(h, &record), 0);
    EXPECT_EQ(record.entryCount, 3);
    EXPECT_EQ(record.width, 48);
    vqe_effect_mv_release_info(&record);
    EXPECT_EQ(record.entries, nullptr);
    EXPECT_EQ(record.audioPath, nullptr);
    vqe_effect_mv_release_info(nullptr);

    vqe_mv_info_cache_c_st* cache = nullptr;
    ASSERT_EQ(vqe_effect_mv_get_info_cache(h, &cache), 0);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->resourceCount, 2);
    EXPECT_EQ(cache->resources[0].flag, 1);
    EXPECT_EQ(cache->hasLoadTimeout, 1);
    EXPECT_EQ(cache->width, 320);
    vqe_effect_mv_release_info_cache(&cache);
    EXPECT_EQ(cache, nullptr);
    vqe_effect_mv_release_info_cache(&cache);
    vqe_effect_mv_release_info_cache(nullptr);

    vqe_mv_algorithm_config* algorithms = nullptr;
    ASSERT_EQ(vqe_effect_mv_get_algorithm_info(h, &algorithms), 0);
    ASSERT_NE(algorithms, nullptr);  // the example's template-level "faceDetect"
    EXPECT_EQ(algorithms->groupCount, 1);
    EXPECT_STREQ(algorithms->groups[0].resourcePath, "/app/1.png");
    vqe_effect_mv_release_algorithm_info(&algorithms);
    EXPECT_EQ(algorithms, nullptr);

    ASSERT_EQ(vqe_effect_mv_set_record_param(h, R"([{"ts": {"start": 0, "end": 1}}])"), 0);
    EXPECT_EQ(controller->recordItems().size(), 4u);
    const float times[2] = {0.5f, 1.5f};
    const int values[2] = {3, 4};
    ASSERT_EQ(vqe_effect_mv_set_beat_param(h, times, values, 2), 0);
    EXPECT_EQ(controller->getBeatNum(), 2);
    ASSERT_EQ(vqe_effect_mv_set_external_result(h, VQE_MV_EXTERNAL_IMAGES, "/app/1.png", "matting", "k", "/m.png"), 0);
    ASSERT_EQ(vqe_effect_mv_set_external_result(h, VQE_MV_EXTERNAL_IMAGES, "/app/1.png", "matting", "k", "/n.png"), 0);
    EXPECT_EQ(controller->preprocManager()->externalResultCount(), 1u);  // replaced under its key

    vqe_mv_audio_base_properties_info_st audio[2] = {};
    audio[1].time = 1.f;
    audio[1].value = 2.f;
    ASSERT_EQ(vqe_effect_mv_update_info_with_audio_cache(h, audio, 2, 0, 2, 9.f), 0);
    EXPECT_GE(controller->descriptor()->duration, 9.0);
    EXPECT_EQ(vqe_effect_mv_set_template(h, "", nullptr, 0), -1001);
}

TEST(MusicVideoApi, CallsWithoutAnInstance) {
    EXPECT_EQ(vqe_effect_mv_check_resource_integrity(nullptr), -47);
    EXPECT_EQ(vqe_effect_mv_check_resource_integrity(mv_test::exampleTemplate().c_str()), 1);
    EXPECT_EQ(vqe_effect_mv_check_resource_integrity("/nonexistent/folder"), 0);

    vqe_mv_algorithm_config* out = nullptr;
    const char* paths[] = {"/u1.png", "/u2.png"};
    EXPECT_EQ(vqe_effect_mv_get_algorithm_config_with_path(nullptr, paths, 2, &out), -47);
    EXPECT_EQ(vqe_effect_mv_get_algorithm_config_with_path("/x", paths, 2, nullptr), -47);
    EXPECT_EQ(vqe_effect_mv_get_algorithm_config_with_path("/x", nullptr, 2, &out), -47);
    const char* withNull[] = {"/u1.png", nullptr};
    EXPECT_EQ(vqe_effect_mv_get_algorithm_config_with_path(mv_test::exampleTemplate().c_str(), withNull, 2, &out),
              -47);
    EXPECT_EQ(vqe_effect_mv_get_algorithm_config_with_path("/nonexistent", paths, 2, &out), -1002);
    ASSERT_EQ(vqe_effect_mv_get_algorithm_config_with_path(mv_test::exampleTemplate().c_str(), paths, 2, &out), 0);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->groupCount, 1);
    EXPECT_STREQ(out->groups[0].resourcePath, "/u1.png");
    ASSERT_EQ(out->groups[0].itemCount, 1);
    EXPECT_STREQ(out->groups[0].items[0].algorithmName, "faceDetect");
    EXPECT_EQ(out->groups[0].items[0].needServerExcute, 0);
    vqe_effect_mv_release_algorithm_info(&out);
    EXPECT_EQ(out, nullptr);
    vqe_effect_mv_release_algorithm_info(&out);
    vqe_effect_mv_release_algorithm_info(nullptr);
}

}  // namespace
