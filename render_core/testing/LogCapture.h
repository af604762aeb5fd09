#pragma once
// Test helper: records the log lines written while it is alive, at the
// threshold it sets (0: every line) and above.

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/log/VQELog.h"

namespace calv_test {

class LogCapture {
public:
    explicit LogCapture(int threshold = 0) {
        auto* log = VQEBasic::VQELog::GetSingleton();
        m_oldLevel = log->getLevel();
        log->setLevel(threshold);
        {
            std::lock_guard<std::mutex> lock(mutex());
            lines().clear();
            levels().clear();
        }
        log->addLogFunc("calv_test_capture", &record);
    }
    ~LogCapture() {
        auto* log = VQEBasic::VQELog::GetSingleton();
        log->remvLogFunc("calv_test_capture");
        log->setLevel(m_oldLevel);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> all() const {
        std::lock_guard<std::mutex> lock(mutex());
        return lines();
    }
    bool contains(const std::string& part) const {
        auto copy = all();
        return std::any_of(copy.begin(), copy.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    size_t count() const { return all().size(); }
    // Lines containing part.
    int count(const std::string& part) const {
        std::lock_guard<std::mutex> lock(mutex());
        return static_cast<int>(std::count_if(lines().begin(), lines().end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        }));
    }
    // Every line, one a line: for failure messages.
    std::string text() const {
        std::string out;
        for (const std::string& l : all()) out += l + "\n";
        return out;
    }
    // Callback level (VQELog::callbackLevel) of the first line containing part, -1 if none.
    int levelOf(const std::string& part) const {
        std::lock_guard<std::mutex> lock(mutex());
        for (size_t i = 0; i < lines().size(); ++i) {
            if (lines()[i].find(part) != std::string::npos) return levels()[i];
        }
        return -1;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex());
        lines().clear();
        levels().clear();
    }

private:
    static int record(int level, const char* text) {
        std::lock_guard<std::mutex> lock(mutex());
        lines().push_back(text ? text : "");
        levels().push_back(level);
        return 0;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static std::vector<int>& levels() {
        static std::vector<int> l;
        return l;
    }
    int m_oldLevel = 5;
};

}  // namespace calv_test
