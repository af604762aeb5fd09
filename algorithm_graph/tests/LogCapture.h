#pragma once
// Collects the lines the engine log delivers while the object lives.

#include <mutex>
#include <string>
#include <vector>

#include "foundation/log/LELogSystem.h"

namespace Zask {
namespace testing {

class LogCapture {
public:
    LogCapture() {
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
    ~LogCapture() {
        auto* log = LustrinEngine::LELogSystem::instance();
        log->SetLogSync(m_savedSync);
        log->SetPrintFunc(m_savedPrint);
    }

    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }
    // Lines that contain the text.
    size_t count(const std::string& text) {
        size_t n = 0;
        for (const std::string& line : lines()) n += line.find(text) != std::string::npos;
        return n;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.clear();
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
    LustrinEngine::LELogSystem::PrintFunc m_savedPrint;
    bool m_savedSync = false;
};

}  // namespace testing
}  // namespace Zask
