// hostsim's audio sink: an effect whose background music starts on an open
// mouth plays it while the published face holds its mouth open, and what
// played lands in the sink folder.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "platform/audio/AudioFile.h"
#include "tools/hostsim/HostRun.h"
#include "tools/hostsim/tests/HostsimTestSupport.h"

namespace {

int runHostsim(const std::string& dir, const std::string& faces) {
    const std::string root = CALV_SOURCE_DIR;
    const std::string command =
        std::string(HOSTSIM_PATH) + " --size 64x48 --frames 40 --no-progress --quiet-host --out " + dir +
        " --prop 'vqe_effect_ai_init={\"strModelDir\": \"" + dir + "\", \"deviceName\": \"hostsim\"}'" +
        " --prop 'vqe_effect_ai_set_effect={\"strPath\": \"" + root + "/effect/audio/resources/bgm_open_mouth\"}'" +
        " --faces " + root + "/effect/Features/FaceMakeupV2/tests/data/" + faces + " --audio-sink " + dir +
        "/sink >" + dir + "/stdout 2>" + dir + "/stderr";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int64_t playedFrames(const std::string& path) {
    platform::audio::AudioBuffer b;
    platform::audio::readAudioFile(path, b);
    return b.frames();
}

TEST(HostsimAudio, MusicOnAnOpenMouthPlaysIntoTheSink) {
    const std::string open = hostsim_test::outDir("audio-open-mouth");
    ASSERT_EQ(runHostsim(open, "astronaut_face106_mouth_open.json"), hostsim::kExitOk);
    EXPECT_GT(playedFrames(open + "/sink/bgm_0.wav"), 0);

    const std::string closed = hostsim_test::outDir("audio-closed-mouth");
    ASSERT_EQ(runHostsim(closed, "astronaut_face106.json"), hostsim::kExitOk);
    EXPECT_EQ(playedFrames(closed + "/sink/bgm_0.wav"), 0) << "no open mouth, no music";
}

}  // namespace
