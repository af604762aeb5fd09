#pragma once
// Helpers for the archive tests: a capture of the library's log lines and
// per-test file paths under the test temporary folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "second_engine/AssetModule/Module/YMArchive.h"

namespace ymtest {

struct LogLine {
    unsigned level;
    std::string text;
};

class LogCapture {
public:
    LogCapture() { YM::LogSystem::SetListener(&LogCapture::Record, this); }
    ~LogCapture() { YM::LogSystem::SetListener(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool Has(unsigned level, const std::string& text) const {
        for (const LogLine& l : lines)
            if (l.level == level && l.text == text) return true;
        return false;
    }
    bool HasPrefix(unsigned level, const std::string& prefix) const {
        for (const LogLine& l : lines)
            if (l.level == level && l.text.compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    }
    void Clear() { lines.clear(); }
    std::vector<LogLine> lines;

private:
    static void Record(unsigned level, const char* message, void* user) {
        static_cast<LogCapture*>(user)->lines.push_back({level, message});
    }
};

// A path without extension, unique to the running test.
inline std::string TestPath(const std::string& stem) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" + stem;
    for (char& c : name)
        if (c == '/') c = '_';
    return ::testing::TempDir() + "ym_" + name;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    return bytes;
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Builds raw archive bytes by hand, for layouts the writers no longer produce.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& Tag(const char* t) {
        while (*t) data.push_back(uint8_t(*t++));
        return *this;
    }
    template <class T>
    Bytes& Put(T v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        data.insert(data.end(), p, p + sizeof(T));
        return *this;
    }
    Bytes& Str(const std::string& s) {
        Put<uint32_t>(uint32_t(s.size()));
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& Zeros(size_t n) {
        data.insert(data.end(), n, 0);
        return *this;
    }
};

}  // namespace ymtest
