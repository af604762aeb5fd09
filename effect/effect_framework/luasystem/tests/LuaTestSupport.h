#pragma once
// Helpers for the script host tests: a log recorder and scratch package folders.

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/log/VQELog.h"

namespace calv_lua_test {

// Records every log line while alive; lowers the threshold so debug lines arrive.
class LogRecorder {
public:
    explicit LogRecorder(int threshold = 0) {
        auto* log = VQEBasic::VQELog::GetSingleton();
        m_savedLevel = log->getLevel();
        log->setLevel(threshold);
        lines().clear();
        log->addLogFunc("calv_lua_test", &LogRecorder::record);
    }
    ~LogRecorder() {
        auto* log = VQEBasic::VQELog::GetSingleton();
        log->remvLogFunc("calv_lua_test");
        log->setLevel(m_savedLevel);
    }
    // Lines containing `text`.
    int count(const std::string& text) const {
        std::lock_guard<std::mutex> g(lock());
        int n = 0;
        for (const auto& l : lines())
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
    std::string all() const {
        std::lock_guard<std::mutex> g(lock());
        std::string out;
        for (const auto& l : lines()) out += l + "\n";
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> g(lock());
        lines().clear();
    }

private:
    static int record(int, const char* text) {
        std::lock_guard<std::mutex> g(lock());
        lines().push_back(text);
        return 0;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    int m_savedLevel;
};

// A fresh folder under the test output directory.
inline std::filesystem::path scratchDir(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(CALV_TEST_OUTPUT_DIR) / "lua" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string fixtureDir() { return std::string(CALV_SOURCE_DIR) + "/effect/effect_framework/luasystem/tests/data/"; }

}  // namespace calv_lua_test
