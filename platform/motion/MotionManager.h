#pragma once
// A stand-in for the platform's motion manager, which Linux lacks: device
// motion records replayed from a script or pushed by a test, delivered to a
// handler on one serial thread at the set update interval.
//
// Design rules:
// - The motion "hardware" is process-wide (MotionSource): with no script
//   loaded there is none, every availability is false and started updates
//   deliver nothing but pushed records.
// - A replay script has one JSON object per line (blank lines and lines
//   starting with '#' are skipped):
//     {"t": 1.0, "quaternion": [x, y, z, w], "matrix": [9, row by row],
//      "yaw": 0.0, "userAcceleration": [3], "gravity": [3],
//      "rotationRate": [3], "error": "text"}
//   Only "t" is required; a line without "quaternion" or "matrix" has no
//   attitude object.  Times are seconds and must not decrease.
// - Replay: the record whose script time is due (script start plus the
//   clock's time since updates started) is delivered at each interval tick;
//   records skipped between ticks are not delivered, as a sensor sampled more
//   slowly would not see them.  The script plays once.
// - A script file named by the environment variable CALV_MOTION_SCRIPT is
//   loaded when the source is first used (once per process); a bad one is
//   reported on stderr and leaves no hardware.
// - The clock is the monotonic clock, or a manual one that tests advance.

#include <cstdint>
#include <memory>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct MotionRecord {
    double timestamp = 0.0;
    bool hasAttitude = false;
    double quaternion[4] = {0, 0, 0, 1};  // x, y, z, w
    double rotationMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row by row
    double yaw = 0.0;
    double userAcceleration[3] = {0, 0, 0};
    double gravity[3] = {0, 0, 0};
    double rotationRate[3] = {0, 0, 0};
    std::string error;  // not empty: delivered with this error
};

// Parses a replay script; false with a message naming the line on a bad one.
bool parseMotionScript(const std::string& text, std::vector<MotionRecord>& records, std::string& error);

// The process's motion hardware: its script and its clock.
class MotionManager;

// The process's motion hardware: its script and its clock.
class MotionSource {
public:
    static constexpr const char* kScriptVariable = "CALV_MOTION_SCRIPT";

    static MotionSource& instance();

    bool loadScriptFile(const std::string& path, std::string& error);
    void setScript(std::vector<MotionRecord> records);
    // No hardware again.
    void removeScript();
    bool hasHardware();
    std::vector<MotionRecord> script();

    // Seconds; the monotonic clock unless a manual one is set.
    double now();
    void useManualClock(double start);
    void useRealClock();
    void advanceClock(double seconds);

    // Handed at once to every manager whose updates run (tests).
    void push(const MotionRecord& record);

    struct Channel;

private:
    friend class MotionManager;
    MotionSource() = default;
    void loadEnvironmentScript();
    void attach(const std::shared_ptr<Channel>& channel);
    void detach(const std::shared_ptr<Channel>& channel);

    std::mutex m_mutex;
    std::vector<MotionRecord> m_script;
    bool m_hasScript = false;
    bool m_manualClock = false;
    double m_manualNow = 0.0;
    std::vector<std::shared_ptr<Channel>> m_channels;
};

class MotionManager {
public:
    // record null: an error without a record.
    using Handler = std::function<void(const MotionRecord* record, const std::string& error)>;

    MotionManager();
    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    bool isGyroAvailable() { return MotionSource::instance().hasHardware(); }
    bool isAccelerometerAvailable() { return MotionSource::instance().hasHardware(); }
    bool isDeviceMotionAvailable() { return MotionSource::instance().hasHardware(); }

    // Seconds between deliveries; values <= 0 are refused.
    void setDeviceMotionUpdateInterval(double seconds);
    double deviceMotionUpdateInterval();

    void startDeviceMotionUpdates(Handler handler);
    // Never blocks (it may be called under a lock the handler takes, or from
    // the handler): a delivery already in progress may still finish after it
    // returns, and the delivery thread lets go of the handler when it ends.
    void stopDeviceMotionUpdates();
    bool isDeviceMotionActive();

    // Records handed to a handler since creation.
    uint64_t deliveredCount();
    // Blocks until `count` records were delivered or `seconds` of real time passed.
    bool waitForDeliveries(uint64_t count, double seconds);

private:
    std::shared_ptr<MotionSource::Channel> m_channel;
};

}  // namespace platform
