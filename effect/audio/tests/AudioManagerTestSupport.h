#pragma once
// What the effect audio manager tests share: stand-in players on one manual
// clock, each recording into its own sink file, sound files in a scratch
// folder, and frames whose face carries given action bits.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effect/audio/AudioPlayer.h"
#include "effect/audio/EffectAudioOutput.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "platform/audio/AudioPlayback.h"
#include "platform/audio/tests/AudioTestFiles.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/message/MessageCenter.h"

namespace audio_managers {

constexpr int kRate = 8000;

// Players made by a manager: on the manual clock, sink "<tag>_<index>.wav".
struct Players {
    audio_files::TempDir dir;
    std::shared_ptr<platform::audio::ManualClock> clock = std::make_shared<platform::audio::ManualClock>();

    VQE::AudioPlayerFactory factory(const std::string& tag) {
        auto clk = clock;
        std::string folder = dir.file("");
        return [clk, folder, tag](int index) -> std::unique_ptr<VQE::AudioPlayerInterface> {
            return std::make_unique<VQE::AudioPlayer>(
                platform::audio::PlayerOptions{clk, folder + tag + "_" + std::to_string(index) + ".wav"});
        };
    }
    std::string sink(const std::string& tag, int index) const {
        return dir.file(tag + "_" + std::to_string(index) + ".wav");
    }
    // Lets the player threads load what they were given.
    void settle() { clock->advance(0); }
    // Moves the clock on in 10 ms steps.
    void run(double seconds) {
        const int steps = static_cast<int>(std::lround(seconds * 100));
        for (int i = 0; i < steps; ++i) clock->advance(0.01);
    }
};

// A configuration rooted in `root` (which ends with "/").
inline std::shared_ptr<vqe_effect_st> config(const std::string& root, const std::vector<vqe_bgm_st>& entries) {
    auto c = std::make_shared<vqe_effect_st>();
    c->rootPath = root;
    c->bgms = entries;
    return c;
}

inline vqe_bgm_st entry(const std::string& file, int actiontype = 1, int triggerType = 2, int triggerLoop = 1,
                        bool triggerStop = false, bool triggerDisappear = false) {
    vqe_bgm_st b;
    b.music_path = file;
    b.actiontype = actiontype;
    b.action.triggerType = triggerType;
    b.action.triggerLoop = triggerLoop;
    b.action.triggerStop = triggerStop;
    b.action.triggerDisappear = triggerDisappear;
    return b;
}

// One frame's detection: one face with `action` bits, or no face.
struct Frame {
    algorithm_result_face_st faces;
    VRC::CBundle bundle;
    explicit Frame(bool withFace, uint32_t action = 0) {
        faces.face_info.face_count = withFace ? 1 : 0;
        faces.face_info.base_infos[0].action = action;
        bundle.SetHandle("facedetect", &faces);
    }
};

// Owns the process's message centre for the test when nobody else does.
class CenterScope {
public:
    CenterScope() : m_owns(!VRC::MessageCenter::isInitialized()) { VRC::MessageCenter::init(); }
    ~CenterScope() {
        if (m_owns) VRC::MessageCenter::uninit();
    }

private:
    bool m_owns;
};

}  // namespace audio_managers
