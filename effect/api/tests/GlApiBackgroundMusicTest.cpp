// Effect background music through the C interface, with the stand-in player
// on a manual clock recording into sink files: a "bgmv2" package plays its
// sound when its "playMp3" event action fires and its script hears the end;
// a first-version "bgm" package plays when the face action it waits for
// begins.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_audio_api.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "effect/api/vqe_effect_fixed_face_api.h"
#include "effect/api/vqe_effect_lifecycle_api.h"
#include "effect/audio/EffectAudioOutput.h"
#include "platform/audio/AudioPlayback.h"
#include "platform/audio/tests/AudioTestFiles.h"
#include "render_core/testing/LogCapture.h"

namespace {

constexpr int kW = 32;
constexpr int kH = 24;
constexpr int kRate = 8000;

namespace fs = std::filesystem;

// A package with the "warm" filter, `effectExtra` added to its "effect"
// object, a 0.5 s tone and, when given, its event table and script.
std::string makeMusicPackage(const std::string& name, const std::string& effectExtra, const std::string& events,
                             const std::string& script) {
    const fs::path root = platform::testing::scratchDir("api_music", name);
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(std::string(CALV_SOURCE_DIR) + "/effect/Features/GlobalFilter/resources/warm", root / "warm",
             fs::copy_options::recursive);
    std::ofstream(root / "config.json") << R"({"version": "9.6.0", "name": ")" << name << R"(",
 "effect": {"Link": [{"type": "Filter", "path": "warm", "zorder": 30}], )"
                                        << effectExtra << "}}";
    if (!events.empty()) std::ofstream(root / "effect.event") << events;
    if (!script.empty()) std::ofstream(root / "event.lua") << script;
    audio_files::writeSine((root / "tune.wav").string(), 0.5, kRate);
    return root.string();
}

class GlApiBackgroundMusic : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        VQE::setEffectAudioOutput(clock, sinks.file(""));
        ASSERT_EQ(vqe_effect_create(&m_handle), 0);
    }
    void TearDown() override {
        if (m_handle) vqe_effect_destroy(m_handle);
        VQE::setEffectAudioOutput(nullptr, "");
        GlTest::TearDown();
    }
    void init() { ASSERT_EQ(vqe_effect_init(m_handle, kW, kH, CALV_SOURCE_DIR, "test"), 0); }
    // As the host adapter runs it: effects composed from nodes, faces from
    // the algorithm side.
    void aiInit() { ASSERT_EQ(vqe_effect_ai_init(m_handle, kW, kH, CALV_SOURCE_DIR, "test"), 0); }
    void frames(int n) { api_test::processFrames(m_handle, m_input, kW, kH, n, m_time); }
    // Frames with the algorithm pass first, as the host adapter sends them.
    void detectedFrames(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(vqe_effect_ai_algorithm_buffer(m_handle, m_input.data(), VQE_AI_PIXEL_FORMAT_RGBA, kW, kH, kW * 4,
                                                     m_time + 0.033),
                      0);
            frames(1);
        }
    }
    // The package loads in the background and the player made at the switch
    // loads its file on its own thread; music time runs from then on, so
    // frames go on (and the clock waits) until it has.
    void waitForMusicLoaded(const calv_test::LogCapture& log) {
        for (int i = 0; i < 2000 && !log.contains("AVPlayerItemStatusReadyToPlay"); ++i) {
            detectedFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(log.contains("AVPlayerItemStatusReadyToPlay"));
    }
    // What the first player made played, once the instance is gone.
    int64_t playedFrames() {
        vqe_effect_destroy(m_handle);
        m_handle = nullptr;
        return audio_files::read(sinks.file("bgm_0.wav")).frames();
    }

    std::shared_ptr<platform::audio::ManualClock> clock = std::make_shared<platform::audio::ManualClock>();
    audio_files::TempDir sinks;
    vqe_effect_handle_t m_handle = nullptr;
    const std::vector<unsigned char> m_input = api_test::opaqueFrame(kW, kH, 3);
    double m_time = 0.0;
};

TEST_F(GlApiBackgroundMusic, AnIndexedSoundPlaysOnItsEventActionAndTheScriptHearsTheEnd) {
    init();
    const std::string package = makeMusicPackage(
        "indexed", R"("bgms": [{"music_path": "tune.wav", "version": "bgmv2", "defaultEnable": true}])",
        R"([{"event": [{"eventType": "RECODE_VIDEO", "eventContent": {"isStart": true}}],
            "action": {"actionGroup": [{"type": "playMp3",
                                        "params": {"index": 0, "enable": true, "loopCount": 1}}]}}])",
        R"(
EventHandles = {
  onStart = function(self)
    local music = self:getAudioManager()
    Calvorine.LOG_LEVEL(6, "music manager at " .. music:getPlayerIndex() .. " playing " .. tostring(music:isPlaying()))
  end,
  handleAudioEvent = function(self, index, code)
    Calvorine.LOG_LEVEL(6, "audio event index " .. index .. " code " .. code)
  end,
}
)");
    calv_test::LogCapture log;
    ASSERT_EQ(vqe_effect_set_effect(m_handle, package.c_str()), 0);
    // The package loads in the background; its script starts once it is ready.
    for (int i = 0; i < 200 && !log.contains("music manager at"); ++i) frames(1);
    EXPECT_TRUE(log.contains("music manager at 0 playing false")) << log.text();
    for (int i = 0; i < 2000 && !log.contains("AVPlayerItemStatusReadyToPlay"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    clock->advance(0.3);
    EXPECT_EQ(audio_files::read(sinks.file("bgm_0.wav")).frames(), 0) << "nothing plays before the action";
    vqe_effect_send_RecodeVedioEvent(m_handle);
    frames(1);  // the action starts the sound
    clock->advance(0.2);
    EXPECT_FALSE(log.contains("audio event index")) << "still playing";
    clock->advance(0.5);  // the sound ends; its event waits for the next frame
    EXPECT_FALSE(log.contains("audio event index"));
    frames(1);
    EXPECT_EQ(log.count("audio event index 0 code 2"), 1) << log.text();
    EXPECT_EQ(playedFrames(), kRate / 2) << "the tone played once, whole";
}

// A face whose mouth is open (or not), published as the detector would.
std::string faceFile(bool mouthOpen) {
    return std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106" +
           (mouthOpen ? "_mouth_open" : "") + ".json";
}

// First-version music waiting for an open mouth (action bit 4).
const char* const kMouthMusic = R"("requirement": {"faceDetect": true},
 "bgm": {"music_path": "tune.wav", "actiontype": 1,
         "action": {"triggerLoop": 1, "triggerDelay": 0, "triggerType": 4, "triggerStop": true}})";

TEST_F(GlApiBackgroundMusic, FirstVersionMusicStartsWhenItsFaceActionBegins) {
    for (bool mouthOpen : {true, false}) {
        SCOPED_TRACE(mouthOpen);
        if (!m_handle) ASSERT_EQ(vqe_effect_create(&m_handle), 0);
        fs::remove(sinks.file("bgm_0.wav"));
        VQE::setEffectAudioOutput(clock, sinks.file(""));
        ASSERT_EQ(vqe_effect_use_fixed_faces(m_handle, faceFile(mouthOpen).c_str(), nullptr), 0);
        aiInit();
        calv_test::LogCapture log;
        const std::string package = makeMusicPackage("action", kMouthMusic, "", "");
        ASSERT_EQ(vqe_effect_ai_set_effect(m_handle, package.c_str()), 0);
        waitForMusicLoaded(log);
        detectedFrames(2);
        EXPECT_EQ(log.count("AudioManager: entry 0 starts"), mouthOpen ? 1 : 0) << log.text();
        clock->advance(0.25);
        detectedFrames(1);
        clock->advance(0.1);
        EXPECT_EQ(log.count("AudioManager: entry 0 starts"), mouthOpen ? 1 : 0) << "not restarted while it plays";
        EXPECT_EQ(playedFrames(), mouthOpen ? static_cast<int64_t>(0.35 * kRate) : 0)
            << "started once with the open mouth and looping on; nothing without it";
    }
}

TEST_F(GlApiBackgroundMusic, TheAppsSwitchSilencesFirstVersionMusic) {
    ASSERT_EQ(vqe_effect_use_fixed_faces(m_handle, faceFile(true).c_str(), nullptr), 0);
    aiInit();
    vqe_effect_set_bgm_enable(m_handle, false);
    calv_test::LogCapture log;
    const std::string package = makeMusicPackage("switched", kMouthMusic, "", "");
    ASSERT_EQ(vqe_effect_ai_set_effect(m_handle, package.c_str()), 0);
    waitForMusicLoaded(log);
    detectedFrames(2);
    clock->advance(0.25);
    EXPECT_EQ(playedFrames(), 0);
}

}  // namespace
