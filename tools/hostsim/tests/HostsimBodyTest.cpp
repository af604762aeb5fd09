// hostsim's --body switch: a fixed skeleton reaches the whole-body slimming
// package, whose strengths are set as composer node values; the stick figure
// and the photo's upper body come back reshaped, the rest of the frame kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "extension/CalvorineEngine.h"
#include "tools/hostsim/BeautyEngine.h"
#include "tools/hostsim/FrameIO.h"
#include "tools/hostsim/HostRun.h"
#include "tools/hostsim/tests/HostsimTestSupport.h"

using namespace hostsim;

namespace {

const std::string kResources = std::string(CALV_SOURCE_DIR) + "/effect/Features/BodyDistortion/resources";

class GlHostsimBody : public hostsim_test::GlHostRunTest {
protected:
    void TearDown() override {
        tavro::rtc::extension::installEngineApi(nullptr);
        GlHostRunTest::TearDown();
    }
    // Twelve showings of the picture with the slimming package and its strengths.
    std::vector<I420Frame> run(const char* name, tavro::rtc::extension::EngineApi& engine, const std::string& input,
                               bool slim) {
        tavro::rtc::extension::installEngineApi(&engine);
        Options o = hostsim_test::quietRun(name);
        o.input = input;
        o.frames = 12;
        o.framesGiven = true;
        o.properties.push_back(hostsim_test::property(R"(vqe_effect_ai_init={"strModelDir": ")" + o.outDir +
                                                      R"(/models", "deviceName": "hostsim"})"));
        const std::string node = kResources + "/allslim";
        if (slim) {
            o.properties.push_back(hostsim_test::property(R"(vqe_effect_ai_composer_set_nodes=[")" + node + R"("])"));
            for (const char* tag : {"SLIM_WAIST", "SLIM_LEG", "SLIM_HIP", "SLIM_ARM", "SMALL_HEAD"}) {
                o.properties.push_back(hostsim_test::property(R"(vqe_effect_ai_composer_update_node={"nodePath": ")" +
                                                              node + R"(", "nodeTag": ")" + tag +
                                                              R"(", "value": 0.25})"));
            }
        }
        EXPECT_EQ(runHost(o), kExitOk);
        return hostsim_test::readAll(o.outDir + "/output.y4m");
    }
    // Luma samples that moved by more than 8 inside and outside the box.
    struct Count {
        long inside = 0, outside = 0;
    };
    Count changed(const I420Frame& a, const I420Frame& b, int x0, int x1, int y0, int y1) {
        Count c;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const size_t i = static_cast<size_t>(y) * a.width + x;
                if (std::abs(int{a.data[i]} - int{b.data[i]}) <= 8) continue;
                if (x >= x0 && x <= x1 && y >= y0 && y <= y1)
                    ++c.inside;
                else
                    ++c.outside;
            }
        return c;
    }
};

TEST_F(GlHostsimBody, TheStickFigureIsSlimmed) {
    auto& plain = tavro::rtc::extension::calvorineEngine();
    const std::string picture = kResources + "/demo/stick_figure.png";
    const auto without = run("body_off", plain, picture, false);
    BeautySettings settings;
    settings.body = kResources + "/demo/stick_figure_body.json";
    BeautyEngine body(plain, settings);
    const auto with = run("body_on", body, picture, true);
    ASSERT_EQ(with.size(), without.size());
    ASSERT_FALSE(with.empty());
    // The figure spans x 240..480, y 140..1120 of the 720 x 1280 picture.
    const Count c = changed(with.back(), without.back(), 100, 620, 0, 1279);
    EXPECT_GT(c.inside, 3000);
    EXPECT_EQ(c.outside, 0);
}

TEST_F(GlHostsimBody, ThePhotosUpperBodyIsReshaped) {
    const char* home = std::getenv("HOME");
    const std::string photo = std::string(home ? home : "") + "/.cache/calvorine/photos/astronaut.png";
    auto& plain = tavro::rtc::extension::calvorineEngine();
    const auto without = run("photo_body_off", plain, photo, false);
    BeautySettings settings;
    settings.body = kResources + "/demo/astronaut_body.json";
    settings.faces = std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json";
    BeautyEngine body(plain, settings);
    const auto with = run("photo_body_on", body, photo, true);
    ASSERT_EQ(with.size(), without.size());
    ASSERT_FALSE(with.empty());
    const Count c = changed(with.back(), without.back(), 0, 511, 0, 511);
    EXPECT_GT(c.inside, 2000);
}

TEST(HostsimBody, ABodyFileThatCannotBeReadFailsTheEngine) {
    BeautySettings settings;
    settings.body = std::string(CALV_SOURCE_DIR) + "/no/such/body.json";
    BeautyEngine body(tavro::rtc::extension::calvorineEngine(), settings);
    tavro::rtc::extension::EffectHandle handle = 0;
    EXPECT_NE(body.vqe_effect_ai_create(&handle), 0);
    if (handle) body.vqe_effect_ai_destroy(handle);
}

}  // namespace
