#include "platform/motion/MotionManager.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <sstream>
#include <thread>

namespace platform {

namespace {

bool readNumbers(const cJSON* object, const char* key, double* out, int count, bool* present, std::string& error) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    if (!item) return true;
    if (!cJSON_IsArray(item) || cJSON_GetArraySize(item) != count) {
        error = std::string("\"") + key + "\" needs " + std::to_string(count) + " numbers";
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const cJSON* n = cJSON_GetArrayItem(item, i);
        if (!cJSON_IsNumber(n)) {
            error = std::string("\"") + key + "\" needs " + std::to_string(count) + " numbers";
            return false;
        }
        out[i] = n->valuedouble;
    }
    if (present) *present = true;
    return true;
}

bool parseLine(const std::string& line, MotionRecord& record, std::string& error) {
    cJSON* root = cJSON_ParseWithLength(line.data(), line.size());
    if (!root || !cJSON_IsObject(root)) {
        cJSON_Delete(root);
        error = "not a JSON object";
        return false;
    }
    bool ok = true;
    const cJSON* t = cJSON_GetObjectItemCaseSensitive(root, "t");
    if (!cJSON_IsNumber(t)) {
        error = "\"t\" (a number) is required";
        ok = false;
    } else {
        record.timestamp = t->valuedouble;
    }
    ok = ok && readNumbers(root, "quaternion", record.quaternion, 4, &record.hasAttitude, error) &&
         readNumbers(root, "matrix", record.rotationMatrix, 9, &record.hasAttitude, error) &&
         readNumbers(root, "userAcceleration", record.userAcceleration, 3, nullptr, error) &&
         readNumbers(root, "gravity", record.gravity, 3, nullptr, error) &&
         readNumbers(root, "rotationRate", record.rotationRate, 3, nullptr, error);
    if (ok) {
        const cJSON* yaw = cJSON_GetObjectItemCaseSensitive(root, "yaw");
        if (yaw && !cJSON_IsNumber(yaw)) {
            error = "\"yaw\" must be a number";
            ok = false;
        } else if (yaw) {
            record.yaw = yaw->valuedouble;
        }
        const cJSON* err = cJSON_GetObjectItemCaseSensitive(root, "error");
        if (ok && err && !cJSON_IsString(err)) {
            error = "\"error\" must be a string";
            ok = false;
        } else if (ok && err) {
            record.error = err->valuestring;
        }
    }
    cJSON_Delete(root);
    return ok;
}

}  // namespace

bool parseMotionScript(const std::string& text, std::vector<MotionRecord>& records, std::string& error) {
    std::vector<MotionRecord> parsed;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        MotionRecord record;
        std::string why;
        if (!parseLine(line, record, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        if (!parsed.empty() && record.timestamp < parsed.back().timestamp) {
            error = "line " + std::to_string(number) + ": time goes backwards";
            return false;
        }
        parsed.push_back(std::move(record));
    }
    records = std::move(parsed);
    return true;
}

// ---------------------------------------------------------------- source

MotionSource& MotionSource::instance() {
    // Never destroyed: a delivery thread still running at exit keeps using it.
    static MotionSource* source = [] {
        auto* made = new MotionSource();
        made->loadEnvironmentScript();
        return made;
    }();
    return *source;
}

void MotionSource::loadEnvironmentScript() {
    // A host that loads the engine as a library cannot reach this copy of the
    // source; it names its script here before the library starts.
    const char* path = std::getenv(kScriptVariable);
    if (!path || !*path) return;
    std::string error;
    if (!loadScriptFile(path, error))
        std::fprintf(stderr, "MotionSource: %s ignored, no motion hardware: %s\n", kScriptVariable, error.c_str());
}

bool MotionSource::loadScriptFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<MotionRecord> records;
    if (!parseMotionScript(text.str(), records, error)) {
        error = path + ": " + error;
        return false;
    }
    setScript(std::move(records));
    return true;
}

void MotionSource::setScript(std::vector<MotionRecord> records) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script = std::move(records);
    m_hasScript = true;
}

void MotionSource::removeScript() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script.clear();
    m_hasScript = false;
}

bool MotionSource::hasHardware() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hasScript;
}

std::vector<MotionRecord> MotionSource::script() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_script;
}

double MotionSource::now() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_manualClock) return m_manualNow;
    }
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void MotionSource::useManualClock(double start) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_manualClock = true;
    m_manualNow = start;
}

void MotionSource::useRealClock() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_manualClock = false;
}

// What a manager shares with its delivery thread, which may outlive it.
struct MotionSource::Channel {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable delivered;
    MotionManager::Handler handler;
    double interval = 0.01;
    bool active = false;
    std::deque<MotionRecord> pushed;
    std::vector<MotionRecord> script;
    size_t nextScript = 0;
    double startClock = 0.0;
    double nextTick = 0.0;
    uint64_t deliveredCount = 0;
    // Each start gets a new run; a thread whose run is over ends.
    uint64_t run = 0;
};

namespace {

void deliveryLoop(std::shared_ptr<MotionSource::Channel> channel, uint64_t run) {
    MotionSource& source = MotionSource::instance();
    for (;;) {
        const double now = source.now();
        std::unique_lock<std::mutex> lock(channel->mutex);
        if (!channel->active || channel->run != run) return;
        MotionRecord record;
        bool have = false;
        if (!channel->pushed.empty()) {
            record = std::move(channel->pushed.front());
            channel->pushed.pop_front();
            have = true;
        } else if (channel->nextScript < channel->script.size() && now >= channel->nextTick) {
            // The newest record due at this tick.
            const double playback = channel->script.front().timestamp + (channel->nextTick - channel->startClock);
            size_t due = channel->nextScript;
            while (due < channel->script.size() && channel->script[due].timestamp <= playback + 1e-9) ++due;
            if (due > channel->nextScript) {
                record = channel->script[due - 1];
                channel->nextScript = due;
                have = true;
            }
            channel->nextTick += channel->interval;
            // Far behind the real clock (a stalled machine): no burst of stale ticks.
            if (now - channel->nextTick > 1.0) channel->nextTick = now;
        }
        if (have) {
            MotionManager::Handler handler = channel->handler;
            lock.unlock();
            if (handler) handler(&record, record.error);
            lock.lock();
            ++channel->deliveredCount;
            channel->delivered.notify_all();
            lock.unlock();
            // The handler copy goes outside the lock: it may hold the last
            // reference to the manager's owner.
            handler = nullptr;
            continue;
        }
        if (channel->nextScript < channel->script.size() && now >= channel->nextTick) continue;
        // Woken early by a push, a moved manual clock, a new interval or stop.
        const double wait =
            channel->nextScript < channel->script.size() ? std::min(channel->nextTick - now, 0.05) : 0.05;
        channel->wake.wait_for(lock, std::chrono::duration<double>(std::max(wait, 0.0)));
    }
}

}  // namespace

void MotionSource::advanceClock(double seconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_manualNow += seconds;
    for (const std::shared_ptr<Channel>& channel : m_channels) {
        std::lock_guard<std::mutex> channelLock(channel->mutex);
        channel->wake.notify_all();
    }
}

void MotionSource::push(const MotionRecord& record) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::shared_ptr<Channel>& channel : m_channels) {
        std::lock_guard<std::mutex> channelLock(channel->mutex);
        if (!channel->active) continue;
        channel->pushed.push_back(record);
        channel->wake.notify_all();
    }
}

void MotionSource::attach(const std::shared_ptr<Channel>& channel) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channels.push_back(channel);
}

void MotionSource::detach(const std::shared_ptr<Channel>& channel) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channels.erase(std::remove(m_channels.begin(), m_channels.end(), channel), m_channels.end());
}

// ---------------------------------------------------------------- manager

MotionManager::MotionManager() : m_channel(std::make_shared<MotionSource::Channel>()) {
    MotionSource::instance().attach(m_channel);
}

MotionManager::~MotionManager() {
    stopDeviceMotionUpdates();
    MotionSource::instance().detach(m_channel);
}

void MotionManager::setDeviceMotionUpdateInterval(double seconds) {
    if (!(seconds > 0.0)) return;
    std::lock_guard<std::mutex> lock(m_channel->mutex);
    m_channel->interval = seconds;
    m_channel->wake.notify_all();
}

double MotionManager::deviceMotionUpdateInterval() {
    std::lock_guard<std::mutex> lock(m_channel->mutex);
    return m_channel->interval;
}

void MotionManager::startDeviceMotionUpdates(Handler handler) {
    stopDeviceMotionUpdates();
    MotionSource& source = MotionSource::instance();
    std::vector<MotionRecord> script = source.script();
    const double now = source.now();
    uint64_t run = 0;
    {
        std::lock_guard<std::mutex> lock(m_channel->mutex);
        m_channel->handler = std::move(handler);
        m_channel->script = std::move(script);
        m_channel->nextScript = 0;
        m_channel->startClock = now;
        m_channel->nextTick = now;
        m_channel->pushed.clear();
        m_channel->active = true;
        run = ++m_channel->run;
    }
    std::thread(deliveryLoop, m_channel, run).detach();
}

void MotionManager::stopDeviceMotionUpdates() {
    Handler dropped;
    {
        std::lock_guard<std::mutex> lock(m_channel->mutex);
        m_channel->active = false;
        m_channel->pushed.clear();
        dropped = std::move(m_channel->handler);
        m_channel->handler = nullptr;
        m_channel->wake.notify_all();
    }
}

bool MotionManager::isDeviceMotionActive() {
    std::lock_guard<std::mutex> lock(m_channel->mutex);
    return m_channel->active;
}

uint64_t MotionManager::deliveredCount() {
    std::lock_guard<std::mutex> lock(m_channel->mutex);
    return m_channel->deliveredCount;
}

bool MotionManager::waitForDeliveries(uint64_t count, double seconds) {
    std::unique_lock<std::mutex> lock(m_channel->mutex);
    return m_channel->delivered.wait_for(lock, std::chrono::duration<double>(seconds),
                                         [&] { return m_channel->deliveredCount >= count; });
}

}  // namespace platform
