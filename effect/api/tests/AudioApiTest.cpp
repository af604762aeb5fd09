// Background-music, progress and music-callback calls of the C interface.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/Mosa/Cap/MusicBeatCap.h"
#include "effect/api/tests/ApiTestSupport.h"
#include "effect/api/vqe_effect_audio_api.h"
#include "effect/api/vqe_effect_audio_player_factory.h"
#include "effect/api/vqe_effect_log_api.h"
#include "effect/base/CapabilityNames.h"

namespace {

std::vector<std::string> g_lines;
int collect(int, const char* line) {
    if (line && std::strstr(line, "vqe_effect_set_bgm_mute")) g_lines.push_back(line);
    return 0;
}

vqe_audio_player_factory* fakeFactory(uintptr_t n) { return reinterpret_cast<vqe_audio_player_factory*>(n); }

TEST(AudioApi, TheFactoryIsReplacedOnlyThroughALiveHandle) {
    api_test::TableEntry live;
    api_test::TableEntry gone;
    gone.withdraw();
    EXPECT_TRUE(vqe_effect_set_audio_player_factory(live.handle(), fakeFactory(0x1000)));
    EXPECT_EQ(VQE::api::audioPlayerFactory(), fakeFactory(0x1000));
    EXPECT_FALSE(vqe_effect_set_audio_player_factory(gone.handle(), fakeFactory(0x2000)));
    EXPECT_FALSE(vqe_effect_set_audio_player_factory(nullptr, fakeFactory(0x2000)));
    EXPECT_EQ(VQE::api::audioPlayerFactory(), fakeFactory(0x1000)) << "the earlier factory stays";
    EXPECT_TRUE(vqe_effect_set_audio_player_factory(live.handle(), nullptr));
    EXPECT_EQ(VQE::api::audioPlayerFactory(), nullptr);
    EXPECT_EQ(vqe_effect_set_wy_audio_player_factory(live.handle(), fakeFactory(0x3000)), 0);
    EXPECT_EQ(VQE::api::audioPlayerFactory(), nullptr);
}

TEST(AudioApi, MuteWithANullHandleNeitherLogsNorCalls) {
    ASSERT_EQ(vqe_effect_add_log_to_local_func_with_key("audio_api_test", &collect), 0);
    g_lines.clear();
    vqe_effect_set_bgm_mute(nullptr, true);
    EXPECT_TRUE(g_lines.empty());
    api_test::TableEntry live;
    vqe_effect_set_bgm_mute(live.handle(), true);
    EXPECT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(live.manager().getAudioMuteState(), 1) << "mute is stored even before initialisation";
    vqe_effect_set_bgm_mute(api_test::neverUsedHandle(), false);
    EXPECT_EQ(vqe_effect_remove_log_to_local_func_with_key("audio_api_test"), 0);
}

TEST(AudioApi, BgmEnableAndGeneralAudioStatus) {
    api_test::TableEntry live;
    EXPECT_TRUE(vqe_effect_get_bgm_enable(live.handle()));
    EXPECT_FALSE(vqe_effect_get_bgm_enable(nullptr));
    EXPECT_FALSE(vqe_effect_get_bgm_enable(api_test::neverUsedHandle()));
    vqe_effect_set_bgm_enable(nullptr, false);
    vqe_effect_set_bgm_enable(api_test::neverUsedHandle(), false);
    vqe_effect_set_bgm_enable(live.handle(), false);
    EXPECT_TRUE(vqe_effect_get_bgm_enable(live.handle())) << "an uninitialised instance keeps its setting";
    EXPECT_EQ(vqe_effect_get_general_audio_status(nullptr), -1);
    EXPECT_EQ(vqe_effect_get_general_audio_status(api_test::neverUsedHandle()), -1);
    EXPECT_EQ(vqe_effect_get_general_audio_status(live.handle()), -1);
    EXPECT_EQ(vqe_effect_music_brush_append_point(live.handle(), 1.0f, 2.0f), -1);
}

TEST(AudioApi, ProgressOfAnUninitialisedInstanceIsAcceptedAndUnknownHandlesAreNot) {
    api_test::TableEntry live;
    vqe_audio_progress_st records[2] = {{0, 1, 2.5f}, {1, 0, 0.0f}};
    int count = -1;
    EXPECT_TRUE(vqe_effect_set_audio_playing_progress(live.handle(), records, 2));
    EXPECT_TRUE(vqe_effect_get_audio_playing_progress(live.handle(), records, &count, 2));
    EXPECT_FALSE(vqe_effect_set_audio_playing_progress(api_test::neverUsedHandle(), records, 2));
    EXPECT_FALSE(vqe_effect_get_audio_playing_progress(nullptr, records, &count, 2));
}

TEST(AudioApi, MusicCallsReachTheInstance) {
    api_test::TableEntry live;
    api_test::TableEntry gone;
    gone.withdraw();
    api_test::expectHandleCodes(
        {{"vqe_effect_set_music_node_filepath",
          [](vqe_effect_handle_t h) { return vqe_effect_set_music_node_filepath(h, "/x.json"); }},
         {"vqe_effect_set_music_time_func",
          [](vqe_effect_handle_t h) { return vqe_effect_set_music_time_func(h, nullptr, nullptr); }},
         {"vqe_effect_set_play_audio_func",
          [](vqe_effect_handle_t h) { return vqe_effect_set_play_audio_func(h, nullptr, nullptr); }}},
        gone.handle());

    EXPECT_EQ(vqe_effect_set_music_node_filepath(live.handle(), "/nowhere/beats.json"), -1);
    auto* beat = live.manager().getContext()->getCapAs<VQE::MusicBeatCap>(VQE::kMusicBeatCap);
    ASSERT_NE(beat, nullptr);
    EXPECT_EQ(beat->getMusicBeatFilePath(), "/nowhere/beats.json");
    float now = 2.0f;
    EXPECT_EQ(vqe_effect_set_music_time_func(
                  live.handle(), [](void* u) { return *static_cast<float*>(u); }, &now),
              0);
    EXPECT_FLOAT_EQ(beat->getMusicCurrentTime(), 2.0f);
    int played = 0;
    EXPECT_EQ(vqe_effect_set_play_audio_func(
                  live.handle(),
                  [](void* u, const char**, int count) {
                      *static_cast<int*>(u) += count;
                      return 0;
                  },
                  &played),
              0);
    EXPECT_EQ(live.manager().playInstrumentAudio({"a", "b"}), 0);
    EXPECT_EQ(played, 2);
}

}  // namespace
