#pragma once
// Helpers shared by the drawing tests of the GLES back ends.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "foundation/log/VQELog.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace rc_test {

// A GL test run once on an ES 2 and once on an ES 3 context; the parameter is
// the GL version of the classes under test (20 or 30).
class GlVersionTest : public platform::testing::GlTest, public ::testing::WithParamInterface<int> {
protected:
    platform::GLApi api() const override {
        return GetParam() == 20 ? platform::GLApi::ES2 : platform::GLApi::ES3;
    }
    bool es3() const { return GetParam() == 30; }
};

inline std::string versionName(const ::testing::TestParamInfo<int>& info) {
    return info.param == 20 ? "GLES20" : "GLES30";
}

// Counts log lines that contain a given text while it is alive.
class LogCounter {
public:
    explicit LogCounter(const char* needle) {
        s_needle = needle;
        s_count = 0;
        m_level = VQEBasic::VQELog::GetSingleton()->getLevel();
        VQEBasic::VQELog::GetSingleton()->setLevel(0);
        VQEBasic::VQELog::GetSingleton()->addLogFunc("rc_test_counter", &LogCounter::onLine);
    }
    ~LogCounter() {
        VQEBasic::VQELog::GetSingleton()->remvLogFunc("rc_test_counter");
        VQEBasic::VQELog::GetSingleton()->setLevel(m_level);
    }
    int count() const { return s_count; }

private:
    static int onLine(int, const char* text) {
        if (text && std::strstr(text, s_needle)) ++s_count;
        return 0;
    }
    static inline const char* s_needle = "";
    static inline std::atomic<int> s_count{0};
    int m_level;
};

}  // namespace rc_test
