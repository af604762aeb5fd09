// Background music, effect audio progress and the music callbacks.

#include "effect/api/vqe_effect_audio_api.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <type_traits>

#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_audio_player_factory.h"
#include "effect/base/EffectAudioPlayer.h"
#include "effect/base/EffectManager.h"

using namespace VQE;
using namespace VQE::api;

// The public progress record is the effect manager's record.
static_assert(sizeof(::vqe_audio_progress_st) == sizeof(VQE::vqe_audio_progress_st) &&
                  offsetof(::vqe_audio_progress_st, time) == offsetof(VQE::vqe_audio_progress_st, time),
              "the public progress record matches the effect manager's");

namespace {
// Written by the app's thread and read by whichever thread loads effect
// sounds: atomic, so a reader never sees a torn pointer.
std::atomic<vqe_audio_player_factory*> g_audioPlayerFactory{nullptr};
}  // namespace

namespace VQE::api {
vqe_audio_player_factory* audioPlayerFactory() { return g_audioPlayerFactory.load(); }
}  // namespace VQE::api

VQE_EXPORT void vqe_effect_set_bgm_enable(vqe_effect_handle_t handle, bool enable) {
    noThrowVoid("vqe_effect_set_bgm_enable",
                [&]() { callEffect(handle, [&](EffectManager& e) { return e.setBgmEnable(enable); }); });
}

VQE_EXPORT bool vqe_effect_get_bgm_enable(vqe_effect_handle_t handle) {
    return noThrow(
               "vqe_effect_get_bgm_enable",
               [&]() {
                   trace("vqe_effect_get_bgm_enable", handle);
                   return callEffect(handle, [](EffectManager& e) { return e.getBgmEnable() ? 1 : 0; }, 0);
               },
               0) == 1;
}

VQE_EXPORT void vqe_effect_set_bgm_mute(vqe_effect_handle_t handle, bool mute) {
    noThrowVoid("vqe_effect_set_bgm_mute", [&]() {
        if (!handle) return;
        VQE_LOG(8, "vqe_effect_set_bgm_mute bIsMute: %d", mute ? 1 : 0);
        // Muting touches no capability: no context is installed for it.
        HandleGuard<EffectManager> guard = effectManagers->getPointerHandleGuard(slotOf(handle));
        if (guard) guard.get()->setAudioMute(mute);
    });
}

VQE_EXPORT bool vqe_effect_set_audio_player_factory(vqe_effect_handle_t handle, vqe_audio_player_factory* factory) {
    return noThrow(
               "vqe_effect_set_audio_player_factory",
               [&]() {
                   trace("vqe_effect_set_audio_player_factory", handle, static_cast<void*>(factory));
                   return callEffect(
                       handle,
                       [&](EffectManager&) {
                           g_audioPlayerFactory.store(factory);
                           return 1;
                       },
                       0);
               },
               0) == 1;
}

VQE_EXPORT int vqe_effect_set_wy_audio_player_factory(vqe_effect_handle_t handle, vqe_audio_player_factory* factory) {
    return noThrow("vqe_effect_set_wy_audio_player_factory", [&]() {
        trace("vqe_effect_set_wy_audio_player_factory", handle, static_cast<void*>(factory));
        return static_cast<int>(kApiOk);
    });
}

VQE_EXPORT bool vqe_effect_get_audio_playing_progress(vqe_effect_handle_t handle, ::vqe_audio_progress_st* progress,
                                                      int* count, int capacity) {
    return noThrow(
               "vqe_effect_get_audio_playing_progress",
               [&]() {
                   trace("vqe_effect_get_audio_playing_progress", handle, capacity);
                   return callEffect(
                       handle,
                       [&](EffectManager& e) {
                           auto* records = reinterpret_cast<VQE::vqe_audio_progress_st*>(progress);
                           return e.getAudioPlayProgress(records, count, capacity) ? 1 : 0;
                       },
                       0);
               },
               0) == 1;
}

VQE_EXPORT bool vqe_effect_set_audio_playing_progress(vqe_effect_handle_t handle,
                                                      const ::vqe_audio_progress_st* progress, int count) {
    return noThrow(
               "vqe_effect_set_audio_playing_progress",
               [&]() {
                   return callEffect(
                       handle,
                       [&](EffectManager& e) {
                           auto* records = reinterpret_cast<const VQE::vqe_audio_progress_st*>(progress);
                           return e.setAudioPlayProgress(records, count) ? 1 : 0;
                       },
                       0);
               },
               0) == 1;
}

VQE_EXPORT int vqe_effect_set_music_node_filepath(vqe_effect_handle_t handle, const char* path) {
    return noThrow("vqe_effect_set_music_node_filepath", [&]() {
        return callEffect(handle, [&](EffectManager& e) { return e.setMusicBeatFilePath(path); });
    });
}

VQE_EXPORT int vqe_effect_set_music_time_func(vqe_effect_handle_t handle, vqe_music_time_func func, void* user_data) {
    return noThrow("vqe_effect_set_music_time_func", [&]() {
        return callEffect(handle, [&](EffectManager& e) { return e.setMusicTimeFunc(func, user_data); });
    });
}

VQE_EXPORT int vqe_effect_set_play_audio_func(vqe_effect_handle_t handle, vqe_play_audio_func func, void* user_data) {
    return noThrow("vqe_effect_set_play_audio_func", [&]() {
        return callEffect(handle, [&](EffectManager& e) { return e.setPlayAudioFunc(func, user_data); });
    });
}

VQE_EXPORT int vqe_effect_get_general_audio_status(vqe_effect_handle_t handle) {
    return noThrow("vqe_effect_get_general_audio_status", [&]() {
        if (!handle) return static_cast<int>(kApiFail);
        return callEffect(
            handle, [](EffectManager& e) { return e.getGeneralAudioStatus() ? 0 : -1; }, kApiFail);
    });
}

VQE_EXPORT int vqe_effect_music_brush_append_point(vqe_effect_handle_t, float, float) { return kApiFail; }
