#pragma once
// Test helper: while alive, engine log lines are delivered synchronously and
// collected instead of printed.  Restores the previous print function after.

#include <mutex>
#include <string>
#include <vector>

#include "foundation/log/LELogSystem.h"

namespace calv_testing {

class EngineLogCapture {
public:
    EngineLogCapture() {
        auto* log = LustrinEngine::LELogSystem::instance();
        log->WaitForDelivery();
        m_savedPrint = log->GetPrintFunc();
        m_savedSync = log->GetLogSync();
        log->SetLogSync(true);
        log->SetPrintFunc([this](const char* line, bool) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_lines.emplace_back(line);
        });
    }
    ~EngineLogCapture() {
        auto* log = LustrinEngine::LELogSystem::instance();
        log->SetPrintFunc(m_savedPrint);
        log->SetLogSync(m_savedSync);
    }
    EngineLogCapture(const EngineLogCapture&) = delete;
    EngineLogCapture& operator=(const EngineLogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }
    // Number of lines containing the text.
    int count(const std::string& text) const {
        std::lock_guard<std::mutex> lock(m_lock);
        int n = 0;
        for (const auto& line : m_lines)
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.clear();
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
    LustrinEngine::LELogSystem::PrintFunc m_savedPrint;
    bool m_savedSync = false;
};

}  // namespace calv_testing
