// The example drum package through the whole effect manager, with the
// scripted instrument module in place of the vision library's: the sounds
// the module reports as due reach the app's instrument-audio callback as the
// package's file paths, and the frame passes unchanged.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "effect/base/RenderManager.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "vision/api/testing/ScriptedInstrumentModule.h"

namespace {

using namespace std::chrono_literals;

struct AppAudio {
    std::mutex mutex;
    std::vector<std::string> played;
    static int play(void* user, const char** names, int count) {
        auto* self = static_cast<AppAudio*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        for (int i = 0; i < count; ++i) self->played.push_back(names[i]);
        return 0;
    }
    std::vector<std::string> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return played;
    }
};

class GlInstrumentEffectTest : public em_test::GlEffectManagerFixture {
protected:
    vision::testing::ScriptedInstrumentModule module;
};

TEST_F(GlInstrumentEffectTest, DueSoundsOfTheDrumPackageReachTheAppCallback) {
    AppAudio app;
    ASSERT_EQ(manager->setPlayAudioFunc(&AppAudio::play, &app), 0);
    const std::string package =
        std::string(CALV_SOURCE_DIR) + "/effect/Features/Instrument/resources/instrument_drum";
    ASSERT_EQ(manager->renderManager()->setEffect(package, 0, 1, false, "", nullptr), 1);
    for (int i = 1; i <= 2; ++i) ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.04 * i), 0);
    ASSERT_EQ(module.count("Instrument_CreateHandle"), 1);
    EXPECT_EQ(module.last("Instrument_SetConfig"), "Instrument_SetConfig(handle=h1, entries=[0:0:0,1:1:0,2:2:0,3:1:0])");
    EXPECT_EQ(output(), input) << "the drum draws nothing";
    module.queueAudio({0, 2});
    std::vector<std::string> played;
    for (int i = 0; i < 500 && played.size() < 2; ++i) {
        std::this_thread::sleep_for(5ms);
        played = app.snapshot();
    }
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0], package + "/drum/kick.wav");
    EXPECT_EQ(played[1], package + "/drum/hat.wav");
    manager->renderManager()->setEffect("", 0, 1, false, "", nullptr);
}

}  // namespace
