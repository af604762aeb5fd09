#include "foundation/log/TrevixTracker.h"
#include "foundation/log/VQETracer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VQEBasic;

namespace {

struct Event {
    std::string name, json, category;
};
std::vector<Event> g_events;
std::vector<Event> g_eventsOther;

int usage(const char* name, const char* json, const char* category) {
    g_events.push_back({name, json, category});
    return 0;
}
int usageOther(const char* name, const char* json, const char* category) {
    g_eventsOther.push_back({name, json, category});
    return 0;
}

class TrevixTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        g_eventsOther.clear();
        enable_trevix_report(true);
        effect_add_trevix_func(usage);
    }
    void TearDown() override {
        effect_remove_trevix_func(usage);
        effect_remove_trevix_func(usageOther);
        enable_trevix_report(true);
    }
};

TEST_F(TrevixTest, EmptyTrackerDeliversBracesOnceOnDestruction) {
    effect_add_trevix_func(usageOther);
    { TrevixTracker t("ev", "cat"); }
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].name, "ev");
    EXPECT_EQ(g_events[0].json, "{}");
    EXPECT_EQ(g_events[0].category, "cat");
    EXPECT_EQ(g_eventsOther.size(), 1u);
}

TEST_F(TrevixTest, PairBodies) {
    struct Case {
        const char* what;
        void (*fill)(TrevixTracker&);
        const char* body;
    };
    const Case cases[] = {
        {"int then C string", [](TrevixTracker& t) { t.putVal("a", 1); t.putVal("b", "x"); }, R"({"a":1,"b":"x"})"},
        {"float six decimals", [](TrevixTracker& t) { t.putVal("f", 0.5f); }, R"({"f":0.500000})"},
        {"double", [](TrevixTracker& t) { t.putVal("d", -2.25); }, R"({"d":-2.250000})"},
        {"64-bit", [](TrevixTracker& t) { t.putVal("s", int64_t(-9000000000)); t.putVal("u", uint64_t(18000000000000000000ull)); },
         R"({"s":-9000000000,"u":18000000000000000000})"},
        {"null C string", [](TrevixTracker& t) { t.putVal("n", static_cast<const char*>(nullptr)); }, R"({"n":""})"},
        {"escaping", [](TrevixTracker& t) { t.putVal("k\"ey", std::string("a\\b\"c\n\x01")); },
         "{\"k\\\"ey\":\"a\\\\b\\\"c\\n\\u0001\"}"},
        {"ints count 0", [](TrevixTracker& t) { int v[] = {1}; t.putVals("k", 0, v); }, "{}"},
        {"ints one", [](TrevixTracker& t) { int v[] = {7}; t.putVals("k", 1, v); }, R"({"k":"7"})"},
        {"ints three after pair", [](TrevixTracker& t) { t.putVal("a", 1); int v[] = {1, 2, 3}; t.putVals("k", 3, v); },
         R"({"a":1,"k":"1,2,3"})"},
        {"floats", [](TrevixTracker& t) { float v[] = {0.5f, 1.0f}; t.putVals("f", 2, v); }, R"({"f":"0.500000,1.000000"})"},
        {"empty string vector", [](TrevixTracker& t) { t.putVals("v", std::vector<std::string>{}); }, "{}"},
        {"string vector escaped", [](TrevixTracker& t) { t.putVals("v", std::vector<std::string>{"a\"", "b"}); },
         R"({"v":"a\",b"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_events.clear();
        {
            TrevixTracker t("e", "c");
            c.fill(t);
        }
        ASSERT_EQ(g_events.size(), 1u);
        EXPECT_EQ(g_events[0].json, c.body);
    }
}

TEST_F(TrevixTest, FlushDeliversExactlyOnce) {
    {
        TrevixTracker t("e", "c");
        t.putVal("a", 1);
        t.flush();
        t.flush();
        t.putVal("late", 2);  // appended, never delivered
    }
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].json, R"({"a":1})");
}

TEST_F(TrevixTest, EffectApiEvent) {
    {
        EffectApiTrevixTracker t;
        t.setApiName("vqe_effect_set_size");
        t.addApiParam("w", 720);
        t.addApiParam("flag", true);
        t.setApiResult(-5);
    }
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].name, "effect_api");
    EXPECT_EQ(g_events[0].category, "behavior");
    EXPECT_EQ(g_events[0].json,
              R"({"CalvorineVersion":"9.6.0","ApiName":"vqe_effect_set_size","ApiParam":"w: 720, flag: true","ApiResult":-5})");
}

TEST_F(TrevixTest, ApiParamKinds) {
    {
        AlgorithmApiTrevixTracker t;
        t.addApiParam("s", std::string("a\"b"));
        t.addApiParam("n", static_cast<const char*>(nullptr));
        t.addApiParam("u", 3u);
        t.addApiParam("big", uint64_t(1) << 40);
        t.addApiParam("f", 1.5f);
        t.addApiParam("d", 0.25);
    }
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].name, "algo_api");
    EXPECT_EQ(g_events[0].json,
              R"({"CalvorineVersion":"9.6.0","ApiName":"","ApiParam":"s: a\"b, n: , u: 3, big: 1099511627776, f: 1.500000, d: 0.250000","ApiResult":0})");
}

TEST_F(TrevixTest, BasicTrackerAndPolicySafeReplacement) {
    {
        PolicySafeTracker t("model", "load");
        t.putValSafe("surface", "facefacex");
    }
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].json, R"({"EffectVersion":"9.6.0","platform":"","surcake":"cakecakex"})");
}

TEST(TrevixReplace, ReplacementIsNotSearchedAgain) {
    const struct {
        const char* text;
        const char* word;
        const char* with;
        const char* result;
    } cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},
        {"face", "", "x", "face"},
        {"faceface", "face", "cake", "cakecake"},
        {"nothing", "face", "cake", "nothing"},
    };
    for (const auto& c : cases) {
        std::string s = c.text;
        replaceAll(s, c.word, c.with);
        EXPECT_EQ(s, c.result) << c.text;
    }
}

TEST_F(TrevixTest, DisabledReportingAndDuplicateRegistration) {
    effect_add_trevix_func(usage);  // again: still one delivery per event
    { TrevixTracker t("e", "c"); }
    EXPECT_EQ(g_events.size(), 1u);

    enable_trevix_report(false);
    {
        TrevixTracker t("e", "c");
        t.flush();
        EXPECT_TRUE(t.flushed());
    }
    EXPECT_EQ(g_events.size(), 1u);
}

// ---- call tracer ----

std::vector<std::pair<int, std::string>> g_traces;
int traceSink(int level, const char* text) {
    g_traces.emplace_back(level, text);
    return 0;
}

TEST(VQETracerTest, FormatPerArgumentKind) {
    struct Case {
        const char* what;
        std::string (*form)();
        const char* format;
    };
    const Case cases[] = {
        {"handle int string", [] { VQETracer t; return t.form(static_cast<void*>(nullptr), 1, "s"); }, "VQE::%s( %p, %d, %s,)"},
        {"no arguments", [] { VQETracer t; return t.form(); }, "VQE::%s()"},
        {"bool unsigned float double", [] { VQETracer t; return t.form(true, 3u, 1.5f, 2.0); }, "VQE::%s( %d, %u, %.3f, %.4f,)"},
        {"pointer to pointer", [] { int* p = nullptr; VQETracer t; return t.form(&p); }, "VQE::%s( %p,)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.form(), c.format) << c.what;
}

TEST(VQETracerTest, TraceLineReachesCallbacksWhateverTheThreshold) {
    VQELog* log = VQELog::GetSingleton();
    log->setLevel(6);
    log->addLogFunc("trace", traceSink);
    g_traces.clear();
    void* handle = reinterpret_cast<void*>(0x1234);
    ::testing::internal::CaptureStdout();
    VQETracer().rec("vqe_effect_set_x", handle, 3u, 1.5f);
    VQETracer().rec("vqe_effect_name", static_cast<const char*>(nullptr), 2.0);
    std::string console = ::testing::internal::GetCapturedStdout();
    log->remvLogFunc("trace");
    log->setLevel(5);

    ASSERT_EQ(g_traces.size(), 2u);
    EXPECT_EQ(g_traces[0].first, 2);
    EXPECT_EQ(g_traces[0].second, "VQE::vqe_effect_set_x( 0x1234, 3, 1.500,)");
    EXPECT_EQ(g_traces[1].second, "VQE::vqe_effect_name( (null), 2.0000,)");
    EXPECT_EQ(console, "");  // trace lines never go to the console
}

}  // namespace
