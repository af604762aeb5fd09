// The music beat capability: beat files to sampled tables for both beat
// types, lookups, metadata files, refused files and the metadata event.

#include "effect/Mosa/Cap/MusicBeatCap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "effect/base/CapabilityNames.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/event/IEventConsumer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/event/VqeEvents.h"

namespace fs = std::filesystem;
using VQE::MusicBeatCap;

namespace {

std::string writeFile(const std::string& name, const std::string& text) {
    fs::path dir = fs::path(CALV_TEST_OUTPUT_DIR) / "music_beat";
    fs::create_directories(dir);
    fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

// A beat file with one note.
std::string oneNote(const std::string& name, double length, double onset, double pitch, double duration,
                    double minPitch = 0, double maxPitch = 1) {
    return writeFile(name, "{\"music_time\":" + std::to_string(length) + ",\"max_pitch\":" + std::to_string(maxPitch) +
                               ",\"min_pitch\":" + std::to_string(minPitch) + ",\"onsets\":[" +
                               std::to_string(onset) + "],\"pitchs\":[" + std::to_string(pitch) +
                               "],\"durations\":[" + std::to_string(duration) + "]}");
}

class MetadataEvents : public VQS::IEventConsumer {
public:
    explicit MetadataEvents(VQS::VqeEventSystem* bus) : m_bus(bus) {
        InitEventSystem(bus);
        addConsumerFunc(&MetadataEvents::on);
    }
    ~MetadataEvents() override { InitEventSystem(nullptr); }
    int take() {
        m_bus->processNtf(1000);
        return std::exchange(m_count, 0);
    }

private:
    bool on(const VQS::NtfEvent<VQS::MusicMetadataEvent>* e) {
        EXPECT_EQ(e->data().eventCode, 0);
        ++m_count;
        return true;
    }
    VQS::VqeEventSystem* m_bus;
    int m_count = 0;
};

TEST(MusicBeatCap, TypeOneStoresPitchLevelsAtThirtyPerSecond) {
    MusicBeatCap cap;
    ASSERT_EQ(cap.setMusicBeatFilePath(oneNote("type1.json", 2.0, 1.0, 0.5, 0.25)), 0);
    ASSERT_EQ(cap.intensityTable().size(), 60u);
    EXPECT_FLOAT_EQ(cap.intensityTable()[30], 3.0f);
    EXPECT_FLOAT_EQ(cap.durationTable()[30], 0.25f);
    EXPECT_FLOAT_EQ(cap.intensityTable()[29], 0.0f);
    EXPECT_FLOAT_EQ(cap.getMusicBeatMaxPitch(), 1.0f);
    EXPECT_FLOAT_EQ(cap.getMusicBeatMinPitch(), 0.0f);
    EXPECT_FALSE(cap.checkMusicBeatEmpty());
    EXPECT_FLOAT_EQ(cap.getMusicBeatCurPitch(1.0f), 3.0f);
    EXPECT_FLOAT_EQ(cap.getMusicBeatCurPitch(1.99f), 0.0f) << "ceil reaches the end of the table";
}

TEST(MusicBeatCap, TypeTwoSpreadsAroundTheOnsetAndRamps) {
    MusicBeatCap cap;
    cap.setMusicBeatType(2);
    cap.setMusicBeatRadius(0.05f);
    cap.setMusicBeatOffset(0.1f);
    EXPECT_EQ(cap.getSampleRate(), 100);
    ASSERT_EQ(cap.setMusicBeatFilePath(oneNote("type2.json", 3.0, 1.0, 0.8, 0.2)), 0);
    const std::vector<float>& t = cap.intensityTable();
    ASSERT_EQ(t.size(), 300u);
    for (int i = 95; i <= 105; ++i) EXPECT_FLOAT_EQ(t[i], 0.8f) << i;
    for (int k = 1; k <= 10; ++k) EXPECT_NEAR(t[100 - 5 - k], 0.8f * (10 - k) / 10.0f, 1e-6) << k;
    EXPECT_NEAR(t[94], 0.72f, 1e-6);
    // Ramp down: e = 20, positions 106..120 fall from 0.8 * 14/15 to 0.
    EXPECT_NEAR(t[106], 0.8f * 14 / 15, 1e-6);
    EXPECT_NEAR(t[119], 0.8f / 15, 1e-6);
    EXPECT_NEAR(t[120], 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(cap.durationTable()[100], 0.2f);
    EXPECT_FLOAT_EQ(cap.durationTable()[101], 0.0f);
}

TEST(MusicBeatCap, LaterSettingsTakeEffectAtTheNextLoad) {
    MusicBeatCap cap;
    const std::string path = oneNote("later.json", 2.0, 1.0, 0.5, 0.25);
    ASSERT_EQ(cap.setMusicBeatFilePath(path), 0);
    cap.setMusicBeatType(2);
    EXPECT_EQ(cap.intensityTable().size(), 60u) << "tables keep the type they were built with";
    ASSERT_EQ(cap.processMusicBeatData(), 0);
    EXPECT_EQ(cap.intensityTable().size(), 200u);
}

TEST(MusicBeatCap, OtherTypesKeepTheRateAndLeaveTheTablesEmpty) {
    MusicBeatCap cap;
    cap.setMusicBeatType(3);
    EXPECT_EQ(cap.getSampleRate(), 30);
    EXPECT_EQ(cap.setMusicBeatFilePath(oneNote("type3.json", 2.0, 1.0, 0.5, 0.25)), 0);
    EXPECT_TRUE(cap.checkMusicBeatEmpty());
    EXPECT_TRUE(cap.durationTable().empty());
    EXPECT_FLOAT_EQ(cap.getMusicBeatIntensity(1.0f, 0.0f), 0.0f);
}

TEST(MusicBeatCap, LookupsWrapScanAndFollowTheTimeFunction) {
    MusicBeatCap cap;
    ASSERT_EQ(cap.setMusicBeatFilePath(oneNote("lookup.json", 2.0, 1.0, 0.5, 0.25)), 0);
    // Radius 0: index round(t * 30) modulo 60.
    EXPECT_FLOAT_EQ(cap.getMusicBeatIntensity(1.0f, 0.0f), 3.0f);
    EXPECT_FLOAT_EQ(cap.getMusicBeatIntensity(3.0f, 0.0f), 3.0f) << "90 wraps to 30";
    EXPECT_FLOAT_EQ(cap.getMusicBeatIntensity(0.9f, 0.0f), 0.0f);
    // A radius finds the beat on either side.
    EXPECT_FLOAT_EQ(cap.getMusicBeatIntensity(0.9f, 0.2f), 3.0f);
    EXPECT_FLOAT_EQ(cap.getMusicBeatIntensity(1.1f, 0.2f), 3.0f);
    EXPECT_FLOAT_EQ(cap.getMusicBeatIntensity(0.5f, 0.2f), 0.0f);
    EXPECT_FLOAT_EQ(cap.getMusicBeatDuration(0.9f, 0.2f), 0.25f);
    EXPECT_FLOAT_EQ(cap.getMusicBeatDuration(1.95f, 5.0f), 0.25f) << "a wide scan stays inside the table";
    // Negative times have no beat.
    EXPECT_FLOAT_EQ(cap.getMusicBeatIntensity(-1.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(cap.getMusicBeatDuration(-1.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(cap.getMusicBeatCurPitch(-0.5f), 0.0f);

    EXPECT_FLOAT_EQ(cap.getMusicCurrentTime(), 0.0f);
    float now = 1.0f;
    cap.setMusicTimeFunc([](void* user) { return *static_cast<float*>(user); }, &now);
    EXPECT_FLOAT_EQ(cap.getMusicCurrentTime(), 1.0f);
    EXPECT_FLOAT_EQ(cap.getMusicBeatIntensity(0.0f, 0.0f), 3.0f) << "the time function replaces the argument";
    now = 0.5f;
    EXPECT_FLOAT_EQ(cap.getMusicBeatIntensity(1.0f, 0.0f), 0.0f);
}

TEST(MusicBeatCap, SamePathTwiceDoesNotReloadAndAnnouncesOnce) {
    VQS::VqeEventSystem bus;
    VQE::VQEContext ctx;
    ctx.registerSystemAs(VQE::kVqeEventSystem, &bus);
    MetadataEvents events(&bus);
    VQE::VQEContextSetter setter(&ctx);

    MusicBeatCap cap;
    const std::string path = oneNote("twice.json", 2.0, 1.0, 0.5, 0.25);
    ASSERT_EQ(cap.setMusicBeatFilePath(path), 0);
    EXPECT_EQ(events.take(), 1);
    // Rewrite the file: a reload would see the new note.
    oneNote("twice.json", 2.0, 0.5, 0.5, 0.25);
    EXPECT_EQ(cap.setMusicBeatFilePath(path), 0);
    EXPECT_EQ(events.take(), 0);
    EXPECT_FLOAT_EQ(cap.intensityTable()[30], 3.0f);
    // A failing path is announced too, and leaves the tables empty.
    EXPECT_EQ(cap.setMusicBeatFilePath("/nowhere/beat.json"), -1);
    EXPECT_EQ(events.take(), 1);
    EXPECT_TRUE(cap.checkMusicBeatEmpty());
    EXPECT_EQ(cap.getMusicBeatFilePath(), "/nowhere/beat.json");
    // The empty path is a successful unload.
    EXPECT_EQ(cap.setMusicBeatFilePath(""), 0);
}

TEST(MusicBeatCap, FilesWithoutBeatDataFillTheMetadata) {
    MusicBeatCap cap;
    const std::string path = writeFile("meta.json", R"({"music_time":2.0,"beats":[0.5,1.5],"bars":[4]})");
    EXPECT_EQ(cap.setMusicBeatFilePath(path), 0);
    EXPECT_TRUE(cap.checkMusicBeatEmpty());
    EXPECT_EQ(cap.getMusicMetadata("beats"), (std::vector<float>{0.5f, 1.5f}));
    EXPECT_EQ(cap.getMusicMetadata("bars"), (std::vector<float>{4.0f}));
    EXPECT_TRUE(cap.getMusicMetadata("absent").empty());
    // Loading a beat file clears what the metadata held.
    ASSERT_EQ(cap.setMusicBeatFilePath(oneNote("beats_after_meta.json", 2.0, 1.0, 0.5, 0.25)), 0);
    EXPECT_TRUE(cap.getMusicMetadata("beats").empty());
}

TEST(MusicBeatCap, BrokenOrHostileFilesAnswerWithoutCrashing) {
    struct Case {
        const char* name;
        std::string text;
        int type;
        int result;
        size_t entries;
    };
    const std::vector<Case> cases = {
        {"not_json", "{ music_time: ", 1, -1, 0},
        {"empty", "", 1, -1, 0},
        {"negative_length", R"({"music_time":-2,"max_pitch":1,"min_pitch":0})", 1, -1, 0},
        {"huge_length", R"({"music_time":1e12,"max_pitch":1,"min_pitch":0})", 1, -1, 0},
        {"just_above_limit", R"({"music_time":333334,"max_pitch":1,"min_pitch":0})", 1, -1, 0},
        {"short_lists", R"({"music_time":2,"max_pitch":1,"min_pitch":0,"onsets":[0.5,1,1.5],"pitchs":[0.5],"durations":[]})",
         1, 0, 60},
        {"equal_pitches", R"({"music_time":2,"max_pitch":0.5,"min_pitch":0.5,"onsets":[1],"pitchs":[0.5],"durations":[1]})",
         1, 0, 60},
        {"onsets_outside", R"({"music_time":1,"max_pitch":1,"min_pitch":0,"onsets":[-5,7,1e300],"pitchs":[1,1,1],"durations":[1,1,1e300]})",
         2, 0, 100},
        {"non_numbers_skipped", R"({"music_time":1,"max_pitch":1,"min_pitch":0,"onsets":["a",0.5],"pitchs":[null,0.5],"durations":[{},0.1]})",
         1, 0, 30},
        {"short_note", R"({"music_time":2,"max_pitch":1,"min_pitch":0,"onsets":[1],"pitchs":[0.8],"durations":[0.05]})",
         2, 0, 200},
    };
    for (const Case& c : cases) {
        MusicBeatCap cap;
        cap.setMusicBeatType(c.type);
        cap.setMusicBeatRadius(0.05f);
        cap.setMusicBeatOffset(0.1f);
        EXPECT_EQ(cap.setMusicBeatFilePath(writeFile(std::string(c.name) + ".json", c.text)), c.result) << c.name;
        EXPECT_EQ(cap.intensityTable().size(), c.entries) << c.name;
        EXPECT_EQ(cap.durationTable().size(), c.entries) << c.name;
    }
}

TEST(MusicBeatCap, FaultCasesGiveTheSoundTableValues) {
    MusicBeatCap one;
    // No pitch range: every note is level 1.
    ASSERT_EQ(one.setMusicBeatFilePath(writeFile(
                  "eq.json", R"({"music_time":2,"max_pitch":0.5,"min_pitch":0.5,"onsets":[1],"pitchs":[0.9],"durations":[1]})")),
              0);
    EXPECT_FLOAT_EQ(one.intensityTable()[30], 1.0f);
    MusicBeatCap step0;
    step0.setMusicBeatStep(0);
    ASSERT_EQ(step0.setMusicBeatFilePath(oneNote("step0.json", 2.0, 1.0, 0.5, 0.25)), 0);
    EXPECT_FLOAT_EQ(step0.intensityTable()[30], 1.0f);
    // Onsets without a pitch or duration are ignored.
    MusicBeatCap shortLists;
    ASSERT_EQ(shortLists.setMusicBeatFilePath(writeFile(
                  "short.json",
                  R"({"music_time":2,"max_pitch":1,"min_pitch":0,"onsets":[0.5,1],"pitchs":[0.5,0.5],"durations":[0.1]})")),
              0);
    EXPECT_FLOAT_EQ(shortLists.intensityTable()[15], 3.0f);
    EXPECT_FLOAT_EQ(shortLists.intensityTable()[30], 0.0f);
    // Type 2, a note no longer than the spread: no ramp down, nothing beyond the spread.
    MusicBeatCap two;
    two.setMusicBeatType(2);
    two.setMusicBeatRadius(0.05f);
    ASSERT_EQ(two.setMusicBeatFilePath(oneNote("e_eq_r.json", 2.0, 1.0, 0.8, 0.05)), 0);
    EXPECT_FLOAT_EQ(two.intensityTable()[105], 0.8f);
    EXPECT_FLOAT_EQ(two.intensityTable()[106], 0.0f);
    for (float v : two.intensityTable()) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
