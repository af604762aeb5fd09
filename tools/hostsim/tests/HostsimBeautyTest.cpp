// hostsim's --beauty switch: the flag's forms, and a run through the real
// engine whose frames come back brightened by the example beauty folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "effect/api/vqe_pixel_convert_api.h"
#include "extension/CalvorineEngine.h"
#include "tools/hostsim/BeautyEngine.h"
#include "tools/hostsim/FrameIO.h"
#include "tools/hostsim/HostRun.h"
#include "tools/hostsim/tests/HostsimTestSupport.h"

using namespace hostsim;

namespace {

TEST(HostsimBeautyFlag, FormsOfTheFlag) {
    struct Case {
        const char* value;
        bool ok;
        const char* folder;
        float smooth, brighten;
    };
    for (const Case& c : {Case{"/b/R375", true, "/b/R375", 0.6f, 0.3f}, Case{"/b/x,0.2,0.7", true, "/b/x", 0.2f, 0.7f},
                          Case{"/b/x,0,1", true, "/b/x", 0.f, 1.f}, Case{",0.1,0.1", false, "", 0, 0},
                          Case{"/b/x,0.5", false, "", 0, 0}, Case{"/b/x,1.5,0.1", false, "", 0, 0},
                          Case{"/b/x,a,0.1", false, "", 0, 0}, Case{"/b/x,0.1,", false, "", 0, 0}}) {
        BeautySettings s;
        std::string error;
        EXPECT_EQ(parseBeautyFlag(c.value, s, error), c.ok) << c.value;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.value;
            EXPECT_TRUE(s.folder.empty()) << c.value;  // untouched
            continue;
        }
        EXPECT_EQ(s.folder, c.folder);
        EXPECT_FLOAT_EQ(s.smooth, c.smooth);
        EXPECT_FLOAT_EQ(s.brighten, c.brighten);
    }
}

// Each flag sets its own fields: a beauty or lipstick flag after a face file
// or faces-out flag keeps them.
TEST(HostsimBeautyFlag, LaterFlagsKeepTheEarlierOnesSettings) {
    BeautySettings s;
    s.faces = "/f.json";
    s.facesOut = "/out.jsonl";
    s.reshape = "/r";
    std::string error;
    ASSERT_TRUE(parseBeautyFlag("/b/x,0.2,0.7", s, error));
    ASSERT_TRUE(parseLipstickFlag("/m,0.5", s, error));
    EXPECT_EQ(s.faces, "/f.json");
    EXPECT_EQ(s.facesOut, "/out.jsonl");
    EXPECT_EQ(s.reshape, "/r");
    EXPECT_EQ(s.folder, "/b/x");
    EXPECT_EQ(s.makeup, "/m");
    EXPECT_FLOAT_EQ(s.lips, 0.5f);
    for (const char* bad : {"", ",0.5", "/m,2", "/m,x"}) {
        BeautySettings t;
        EXPECT_FALSE(parseLipstickFlag(bad, t, error)) << bad;
        EXPECT_TRUE(t.makeup.empty()) << bad;
    }
    BeautySettings d;
    ASSERT_TRUE(parseLipstickFlag("/m", d, error));
    EXPECT_FLOAT_EQ(d.lips, 0.8f);
}

class GlHostsimBeauty : public hostsim_test::GlHostRunTest {
protected:
    void TearDown() override {
        tavro::rtc::extension::installEngineApi(nullptr);
        GlHostRunTest::TearDown();
    }
    std::vector<I420Frame> run(const char* name, tavro::rtc::extension::EngineApi& engine,
                               const std::string& input = "", const std::string& effectFolder = "",
                               int frames = 3) {
        tavro::rtc::extension::installEngineApi(&engine);
        Options o = hostsim_test::quietRun(name);
        if (!input.empty()) {
            // Three showings by default: the first frame loads the folder and asks for faces.
            o.input = input;
            o.frames = frames;
            o.framesGiven = true;
        }
        o.properties.push_back(hostsim_test::property(R"(vqe_effect_ai_init={"strModelDir": ")" + o.outDir +
                                                      R"(/models", "deviceName": "hostsim"})"));
        if (!effectFolder.empty())
            o.properties.push_back(
                hostsim_test::property(R"(vqe_effect_ai_set_effect={"strPath": ")" + effectFolder + R"("})"));
        EXPECT_EQ(runHost(o), kExitOk);
        return hostsim_test::readAll(o.outDir + "/output.y4m");
    }
};

TEST_F(GlHostsimBeauty, ExampleFolderBrightensTheFrames) {
    auto& plain = tavro::rtc::extension::calvorineEngine();
    const auto without = run("beauty_off", plain);
    BeautySettings settings;
    settings.folder = std::string(CALV_SOURCE_DIR) + "/effect/Features/Beauty/resources/R375";
    settings.smooth = 0.6f;
    settings.brighten = 0.8f;
    BeautyEngine beauty(plain, settings);
    const auto with = run("beauty_on", beauty);
    ASSERT_EQ(with.size(), without.size());
    ASSERT_FALSE(with.empty());
    // Luma of the last frame: brighter on average with the brightening table.
    const auto& a = with.back().data;
    const auto& b = without.back().data;
    const size_t luma = static_cast<size_t>(with.back().width) * with.back().height;
    long long sum = 0;
    for (size_t i = 0; i < luma; ++i) sum += int{a[i]} - int{b[i]};
    EXPECT_GT(static_cast<double>(sum) / static_cast<double>(luma), 2.0);
}

TEST_F(GlHostsimBeauty, FixedFaceAndSkinToneChangeOnlyThePhotosFace) {
    const char* home = std::getenv("HOME");
    const std::string photo = std::string(home ? home : "") + "/.cache/calvorine/photos/astronaut.png";
    const std::string faces =
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json";
    auto& plain = tavro::rtc::extension::calvorineEngine();
    const auto without = run("skintone_off", plain, photo);
    BeautySettings settings;
    settings.faces = faces;
    settings.skinTone = std::string(CALV_SOURCE_DIR) + "/effect/Features/SkinTone/resources/SkinToneExample";
    BeautyEngine tone(plain, settings);
    const auto with = run("skintone_on", tone, photo);
    ASSERT_EQ(with.size(), without.size());
    ASSERT_FALSE(with.empty());
    // The fixture's face spans about x 176..273, y 83..182 of the 512 x 512
    // photo; the mesh reaches 40 % beyond the contour and above the brows.
    const auto& a = with.back().data;
    const auto& b = without.back().data;
    const int w = with.back().width;
    long inside = 0, outside = 0;
    for (int y = 0; y < with.back().height; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y * w + x);
            if (std::abs(int{a[i]} - int{b[i]}) <= 2) continue;
            if (x >= 130 && x <= 320 && y >= 20 && y <= 230)
                ++inside;
            else
                ++outside;
        }
    EXPECT_GT(inside, 500);
    EXPECT_EQ(outside, 0);
}

// The big-mouth example waits for an open mouth: the photo's own face file
// (closed lips, no action) leaves the frame as it is, while the same face with
// its lower lip lowered and the mouth-open action enlarges the mouth in place.
TEST_F(GlHostsimBeauty, BigMouthExampleEnlargesOnlyAnOpenMouth) {
    const char* home = std::getenv("HOME");
    const std::string photo = std::string(home ? home : "") + "/.cache/calvorine/photos/astronaut.png";
    const std::string data = std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/";
    const std::string package = std::string(CALV_SOURCE_DIR) + "/effect/Features/BigMouth/resources/bigmouth";
    auto& plain = tavro::rtc::extension::calvorineEngine();
    const auto input = run("bigmouth_input", plain, photo, "", 8);
    BeautySettings closed;
    closed.faces = data + "astronaut_face106.json";
    BeautyEngine closedEngine(plain, closed);
    const auto withClosed = run("bigmouth_closed", closedEngine, photo, package, 8);
    BeautySettings open;
    open.faces = data + "astronaut_face106_mouth_open.json";
    BeautyEngine openEngine(plain, open);
    const auto withOpen = run("bigmouth_open", openEngine, photo, package, 8);
    ASSERT_FALSE(input.empty());
    ASSERT_EQ(withClosed.size(), input.size());
    ASSERT_EQ(withOpen.size(), input.size());
    const auto& in = input.back().data;
    const int w = input.back().width;
    const int h = input.back().height;
    auto changed = [&](const std::vector<uint8_t>& out, bool insideMouth) {
        long n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The mouth spans about x 200..250, y 140..162; the enlarged
                // strip reaches 3.5 times its box about the mouth centre.
                const bool inside = x >= 120 && x <= 330 && y >= 90 && y <= 215;
                if (inside != insideMouth) continue;
                const size_t i = static_cast<size_t>(y * w + x);
                if (std::abs(int{out[i]} - int{in[i]}) > 3) ++n;
            }
        return n;
    };
    EXPECT_EQ(changed(withClosed.back().data, true), 0);
    EXPECT_EQ(changed(withClosed.back().data, false), 0);
    EXPECT_GT(changed(withOpen.back().data, true), 2000);
    EXPECT_EQ(changed(withOpen.back().data, false), 0);
}

TEST_F(GlHostsimBeauty, AFaceFileThatCannotBeReadFailsTheEngine) {
    BeautySettings settings;
    settings.faces = std::string(CALV_SOURCE_DIR) + "/no/such/face.json";
    BeautyEngine tone(tavro::rtc::extension::calvorineEngine(), settings);
    tavro::rtc::extension::EffectHandle handle = 0;
    EXPECT_NE(tone.vqe_effect_ai_create(&handle), 0);
    if (handle) tone.vqe_effect_ai_destroy(handle);
}

}  // namespace
