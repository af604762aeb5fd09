#pragma once
// The process-wide audio player factory the app handed in through
// vqe_effect_set_audio_player_factory (null when none), for the features that
// play effect sounds.

struct vqe_audio_player_factory;

namespace VQE::api {
vqe_audio_player_factory* audioPlayerFactory();
}  // namespace VQE::api
