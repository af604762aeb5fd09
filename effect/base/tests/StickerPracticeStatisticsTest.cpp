// Sticker practice statistics: when the usage event goes out, what it holds,
// and that the lists are cleared (and nothing is lost) across flushes.

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "effect/base/EffectManager.h"
#include "effect/base/StickerPracticeStatistics.h"
#include "foundation/log/TrevixTracker.h"

namespace {

const std::string kDigest(32, 'a');

struct UsageEvent {
    std::string event;
    std::string json;
    std::string category;
};

std::mutex& usageMutex() {
    static std::mutex m;
    return m;
}
std::vector<UsageEvent>& usageEvents() {
    static std::vector<UsageEvent> events;
    return events;
}
int recordUsage(const char* event, const char* json, const char* category) {
    std::lock_guard<std::mutex> lock(usageMutex());
    usageEvents().push_back({event, json, category});
    return 0;
}

// Records the usage events reported while it lives.
class UsageCapture {
public:
    UsageCapture() {
        {
            std::lock_guard<std::mutex> lock(usageMutex());
            usageEvents().clear();
        }
        // Registered outside our lock: the reporter calls recordUsage under its own.
        VQEBasic::effect_add_trevix_func(&recordUsage);
    }
    ~UsageCapture() { VQEBasic::effect_remove_trevix_func(&recordUsage); }
    std::vector<UsageEvent> events(const std::string& name) const {
        std::lock_guard<std::mutex> lock(usageMutex());
        std::vector<UsageEvent> out;
        for (const auto& e : usageEvents())
            if (e.event == name) out.push_back(e);
        return out;
    }
};

// The JSON member `key` of an event as text (strings unquoted), "<absent>" when missing.
std::string member(const std::string& json, const char* key) {
    cJSON* root = cJSON_Parse(json.c_str());
    if (!root) return "<bad json>";
    std::string out = "<absent>";
    if (cJSON* item = cJSON_GetObjectItemCaseSensitive(root, key)) {
        if (cJSON_IsString(item)) {
            out = item->valuestring;
        } else {
            char* printed = cJSON_PrintUnformatted(item);
            out = printed;
            cJSON_free(printed);
        }
    }
    cJSON_Delete(root);
    return out;
}

struct FlushCase {
    const char* name;
    bool needReport;
    int staticEvents;
    int userEvents;
    int stickerId;
    size_t digestLength;
    bool reported;
};

class StickerStatisticsFlush : public ::testing::TestWithParam<FlushCase> {};

TEST_P(StickerStatisticsFlush, ReportsOnlyWhenComplete_AndAlwaysClears) {
    const FlushCase& c = GetParam();
    UsageCapture usage;
    VQE::StickerPracticeStatistics stats;
    stats.resetStickerInfo(c.stickerId, std::string(c.digestLength, 'f'));
    stats.setNeedReport(c.needReport);
    for (int i = 0; i < c.staticEvents; ++i) stats.addStaticEvents("static" + std::to_string(i));
    for (int i = 0; i < c.userEvents; ++i) stats.reportUserEvent("user" + std::to_string(i));

    EXPECT_EQ(stats.flush("creation-1"), c.reported);
    EXPECT_EQ(usage.events(VQE::StickerPracticeStatistics::kEventName).size(), c.reported ? 1u : 0u);
    EXPECT_FALSE(stats.needReport());
    EXPECT_EQ(stats.staticEventCount(), 0u);
    EXPECT_EQ(stats.userEventCount(), 0u);
    // The sticker stays the same: only the flag and the lists are cleared.
    EXPECT_EQ(stats.stickerId(), c.stickerId);
    EXPECT_EQ(stats.digest().size(), c.digestLength);
}

INSTANTIATE_TEST_SUITE_P(
    StickerStatistics, StickerStatisticsFlush,
    ::testing::Values(FlushCase{"complete", true, 2, 3, 7, 32, true},
                      FlushCase{"onlyStaticEvents", true, 1, 0, 7, 32, true},
                      FlushCase{"flagNotSet", false, 2, 3, 7, 32, false},
                      FlushCase{"noStaticEventsButEventOrder", true, 0, 3, 7, 32, false},
                      FlushCase{"stickerIdZero", true, 2, 3, 0, 32, false},
                      FlushCase{"stickerIdNegative", true, 2, 3, -1, 32, false},
                      FlushCase{"digest31", true, 2, 3, 7, 31, false},
                      FlushCase{"digest33", true, 2, 3, 7, 33, false}),
    [](const ::testing::TestParamInfo<FlushCase>& info) { return std::string(info.param.name); });

TEST(StickerStatistics, EventCarriesStickerCreationIdAndBothListsInOrder) {
    UsageCapture usage;
    VQE::StickerPracticeStatistics stats;
    stats.resetStickerInfo(42, kDigest);
    stats.setNeedReport(true);
    stats.addStaticEvents("face_appear");
    stats.addStaticEvents("mouth_open");
    stats.reportUserEvent("mouth_open");
    stats.reportUserEvent("face_appear");
    ASSERT_TRUE(stats.flush(""));

    auto events = usage.events(VQE::StickerPracticeStatistics::kEventName);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].category, "behavior");
    EXPECT_EQ(member(events[0].json, "sticker_id"), "42");
    EXPECT_EQ(member(events[0].json, "sticker_md5"), kDigest);
    EXPECT_EQ(member(events[0].json, "creation_id"), "fake_creation_id");
    EXPECT_EQ(member(events[0].json, "static_events"), "face_appear,mouth_open");
    EXPECT_EQ(member(events[0].json, "event_order"), "mouth_open,face_appear");
}

TEST(StickerStatistics, FlagIsOnlyClearedByFlush_SoASecondFlushReportsNothing) {
    UsageCapture usage;
    VQE::StickerPracticeStatistics stats;
    stats.resetStickerInfo(3, kDigest);
    stats.setNeedReport(true);
    stats.setNeedReport(false);  // never clears
    EXPECT_TRUE(stats.needReport());
    stats.addStaticEvents("s");
    EXPECT_TRUE(stats.flush("c"));
    stats.addStaticEvents("s");
    EXPECT_FALSE(stats.flush("c"));  // the flag went with the first flush
    EXPECT_EQ(usage.events(VQE::StickerPracticeStatistics::kEventName).size(), 1u);
}

// Events added on one thread while another flushes are each reported once:
// nothing lost, nothing twice.
TEST(StickerStatistics, ConcurrentAddsAndFlushesLoseNothing) {
    UsageCapture usage;
    VQE::StickerPracticeStatistics stats;
    stats.resetStickerInfo(9, kDigest);
    constexpr int kEvents = 2000;
    std::mutex m;
    std::condition_variable cv;
    bool go = false;
    std::thread producer([&] {
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return go; });
        }
        for (int i = 0; i < kEvents; ++i) stats.reportUserEvent("e");
    });
    int flushes = 0;
    {
        std::lock_guard<std::mutex> lock(m);
        go = true;
    }
    cv.notify_all();
    for (int i = 0; i < 200; ++i, ++flushes) {
        stats.setNeedReport(true);
        stats.addStaticEvents("s");
        stats.flush("c");
    }
    producer.join();
    stats.setNeedReport(true);
    stats.addStaticEvents("s");
    ASSERT_TRUE(stats.flush("c"));

    size_t reported = 0;
    for (const auto& e : usage.events(VQE::StickerPracticeStatistics::kEventName)) {
        const std::string order = member(e.json, "event_order");
        if (order == "<absent>") continue;
        reported += static_cast<size_t>(std::count(order.begin(), order.end(), ',')) + 1;
    }
    EXPECT_EQ(reported, static_cast<size_t>(kEvents));
    EXPECT_EQ(usage.events(VQE::StickerPracticeStatistics::kEventName).size(), static_cast<size_t>(flushes) + 1);
}

// The effect manager: reset on a sticker load, report flag from the recording
// flag, flush when the instance is released.
TEST(StickerStatistics, EffectManagerReportsThePreviousStickerOnLoadAndOnRelease) {
    UsageCapture usage;
    VQE::EffectManager manager;
    manager.notifyRecord(true);
    manager.resetStickerStatistics(11, "/stickers/" + kDigest + "/");
    EXPECT_EQ(manager.stickerStatistics().digest(), kDigest);
    manager.reportStickerStaticEvents("first_static");
    manager.reportStickerEventOrders("first_user");

    // The next sticker: the first one's events go out now.
    manager.resetStickerStatistics(12, "/stickers/short");
    auto events = usage.events(VQE::StickerPracticeStatistics::kEventName);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(member(events[0].json, "sticker_id"), "11");
    EXPECT_EQ(member(events[0].json, "static_events"), "first_static");
    EXPECT_EQ(manager.stickerStatistics().digest(), "fake_md5");

    // A sticker without a 32-character folder name is never reported.
    manager.reportStickerStaticEvents("second_static");
    manager.release();
    EXPECT_EQ(usage.events(VQE::StickerPracticeStatistics::kEventName).size(), 1u);

    manager.resetStickerStatistics(13, "/stickers/" + kDigest);
    manager.reportStickerStaticEvents("third_static");
    manager.release();
    events = usage.events(VQE::StickerPracticeStatistics::kEventName);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(member(events[1].json, "sticker_id"), "13");
}

TEST(StickerStatistics, NotRecordingMeansNoReport) {
    UsageCapture usage;
    VQE::EffectManager manager;
    manager.resetStickerStatistics(11, "/stickers/" + kDigest);
    manager.reportStickerStaticEvents("s");
    EXPECT_FALSE(manager.flushStickerStatistics());
    EXPECT_TRUE(usage.events(VQE::StickerPracticeStatistics::kEventName).empty());
}

TEST(StickerStatistics, StickerEventPutsIntegralNumbersAsIntegersAndSkipsOtherKinds) {
    UsageCapture usage;
    VQE::EffectManager manager;
    manager.resetStickerStatistics(5, "/s/" + kDigest);
    manager.reportStickerEvent("sticker_touch", R"({"a": 1, "b": 1.5, "c": "x", "d": true, "e": [1], "f": -3})");
    manager.reportStickerEvent("sticker_touch", "not json");

    auto events = usage.events("sticker_touch");
    ASSERT_EQ(events.size(), 2u);
    const std::string& json = events[0].json;
    EXPECT_EQ(member(json, "sticker_id"), "5");
    EXPECT_EQ(member(json, "sticker_md5"), kDigest);
    EXPECT_EQ(member(json, "creation_id"), "fake_creation_id");
    EXPECT_EQ(member(json, "a"), "1");
    EXPECT_EQ(std::stod(member(json, "b")), 1.5);
    EXPECT_EQ(member(json, "c"), "x");
    EXPECT_EQ(member(json, "d"), "<absent>");
    EXPECT_EQ(member(json, "e"), "<absent>");
    EXPECT_EQ(member(json, "f"), "-3");
    // Unparsable text adds nothing but the sticker fields.
    EXPECT_EQ(member(events[1].json, "sticker_id"), "5");
    EXPECT_EQ(member(events[1].json, "a"), "<absent>");
}

}  // namespace
