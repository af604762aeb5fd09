#pragma once
// Collects the logger's lines (at every level) for as long as it lives.

#include <mutex>
#include <string>
#include <vector>

#include "foundation/log/VQELog.h"

namespace actiontest {

class LogCapture {
public:
    LogCapture() {
        m_oldLevel = log()->getLevel();
        log()->setLevel(0);
        lines().clear();
        log()->addLogFunc("action-tests", &LogCapture::record);
    }
    ~LogCapture() {
        log()->remvLogFunc("action-tests");
        log()->setLevel(m_oldLevel);
    }
    bool contains(const std::string& text) const {
        std::lock_guard<std::mutex> lock(mutex());
        for (const auto& l : lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

private:
    static VQEBasic::VQELog* log() { return VQEBasic::VQELog::GetSingleton(); }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static int record(int, const char* text) {
        std::lock_guard<std::mutex> lock(mutex());
        lines().push_back(text);
        return 0;
    }
    int m_oldLevel;
};

}  // namespace actiontest
