// The scripted motion source: script parsing, no hardware without a script,
// replay at the update interval on a manual clock, pushed records and stop.

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/motion/MotionManager.h"

namespace {

using platform::MotionManager;
using platform::MotionRecord;
using platform::MotionSource;

class MotionSourceScope {
public:
    MotionSourceScope() { MotionSource::instance().useManualClock(100.0); }
    ~MotionSourceScope() {
        MotionSource::instance().removeScript();
        MotionSource::instance().useRealClock();
    }
};

// Records the times handed to it.
struct Received {
    std::mutex mutex;
    std::vector<double> times;
    std::vector<std::string> errors;
    MotionManager::Handler handler() {
        return [this](const MotionRecord* r, const std::string& error) {
            std::lock_guard<std::mutex> lock(mutex);
            times.push_back(r ? r->timestamp : -1.0);
            errors.push_back(error);
        };
    }
    std::vector<double> take() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(times, {});
    }
};

TEST(MotionScript, LinesParseIntoRecords) {
    const std::string text =
        "# replay\n"
        "{\"t\": 1.0, \"quaternion\": [0, 0, 0.5, 0.5], \"yaw\": 0.25, \"gravity\": [0, -1, 0]}\n"
        "\n"
        "{\"t\": 1.5, \"userAcceleration\": [1, 2, 3], \"rotationRate\": [4, 5, 6], \"error\": \"lost\"}\n";
    std::vector<MotionRecord> records;
    std::string error;
    ASSERT_TRUE(platform::parseMotionScript(text, records, error)) << error;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].hasAttitude);
    EXPECT_DOUBLE_EQ(records[0].quaternion[2], 0.5);
    EXPECT_DOUBLE_EQ(records[0].yaw, 0.25);
    EXPECT_DOUBLE_EQ(records[0].gravity[1], -1.0);
    EXPECT_FALSE(records[1].hasAttitude);
    EXPECT_DOUBLE_EQ(records[1].rotationRate[2], 6.0);
    EXPECT_EQ(records[1].error, "lost");
}

TEST(MotionScript, BadLinesAreRefusedWithTheirNumber) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"t\": 1}\nnot json\n", "line 2: not a JSON object"},
        {"{\"quaternion\": [0, 0, 0, 1]}\n", "line 1: \"t\" (a number) is required"},
        {"{\"t\": 1, \"gravity\": [0, 1]}\n", "line 1: \"gravity\" needs 3 numbers"},
        {"{\"t\": 2}\n{\"t\": 1}\n", "line 2: time goes backwards"},
        {"{\"t\": 1, \"error\": 3}\n", "line 1: \"error\" must be a string"},
    };
    for (const Case& c : cases) {
        std::vector<MotionRecord> records(1);
        std::string error;
        EXPECT_FALSE(platform::parseMotionScript(c.text, records, error)) << c.text;
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(records.size(), 1u) << "untouched on failure";
    }
    std::string error;
    EXPECT_FALSE(MotionSource::instance().loadScriptFile("/nonexistent/motion.jsonl", error));
}

TEST(MotionManager, WithoutAScriptThereIsNoHardware) {
    MotionSourceScope scope;
    MotionManager manager;
    EXPECT_FALSE(manager.isGyroAvailable());
    EXPECT_FALSE(manager.isAccelerometerAvailable());
    EXPECT_FALSE(manager.isDeviceMotionAvailable());
    MotionSource::instance().setScript({});
    EXPECT_TRUE(manager.isDeviceMotionAvailable());
}

TEST(MotionManager, TheScriptReplaysAtTheIntervalOnTheClock) {
    MotionSourceScope scope;
    std::vector<MotionRecord> script;
    for (int i = 0; i < 10; ++i) {
        MotionRecord r;
        r.timestamp = 5.0 + 0.05 * i;  // 20 per second
        script.push_back(r);
    }
    MotionSource::instance().setScript(script);
    MotionManager manager;
    manager.setDeviceMotionUpdateInterval(0.1);
    manager.setDeviceMotionUpdateInterval(0.0);  // refused
    EXPECT_DOUBLE_EQ(manager.deviceMotionUpdateInterval(), 0.1);
    Received received;
    manager.startDeviceMotionUpdates(received.handler());
    ASSERT_TRUE(manager.waitForDeliveries(1, 5.0));
    EXPECT_EQ(received.take(), (std::vector<double>{5.0})) << "the first record at start";
    MotionSource::instance().advanceClock(0.2);
    ASSERT_TRUE(manager.waitForDeliveries(3, 5.0));
    const std::vector<double> times = received.take();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0], 5.1, 1e-9) << "records between ticks are skipped";
    EXPECT_NEAR(times[1], 5.2, 1e-9);
    manager.stopDeviceMotionUpdates();
    EXPECT_FALSE(manager.isDeviceMotionActive());
    MotionSource::instance().advanceClock(1.0);
    MotionSource::instance().push(MotionRecord());
    EXPECT_FALSE(manager.waitForDeliveries(4, 0.2));
}

TEST(MotionManager, PushedRecordsArriveInOrderWithTheirErrors) {
    MotionSourceScope scope;
    MotionSource::instance().setScript({});
    MotionManager manager;
    Received received;
    manager.startDeviceMotionUpdates(received.handler());
    MotionRecord a, b;
    a.timestamp = 1.0;
    b.timestamp = 2.0;
    b.error = "calibrating";
    MotionSource::instance().push(a);
    MotionSource::instance().push(b);
    ASSERT_TRUE(manager.waitForDeliveries(2, 5.0));
    EXPECT_EQ(received.take(), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(received.errors, (std::vector<std::string>{"", "calibrating"}));
}

TEST(MotionManager, StoppingFromTheHandlerEndsDelivery) {
    MotionSourceScope scope;
    MotionSource::instance().setScript({});
    MotionManager manager;
    int calls = 0;
    manager.startDeviceMotionUpdates([&](const MotionRecord*, const std::string&) {
        ++calls;
        manager.stopDeviceMotionUpdates();
    });
    MotionSource::instance().push(MotionRecord());
    ASSERT_TRUE(manager.waitForDeliveries(1, 5.0));
    MotionSource::instance().push(MotionRecord());
    EXPECT_FALSE(manager.waitForDeliveries(2, 0.2));
    EXPECT_EQ(calls, 1);
}

}  // namespace
