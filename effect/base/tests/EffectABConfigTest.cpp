#include "effect/base/EffectABConfig.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using VQE::EffectABConfig;

namespace {

using JsonPtr = std::unique_ptr<cJSON, void (*)(cJSON*)>;
JsonPtr parseJson(const char* text) { return JsonPtr(cJSON_Parse(text), cJSON_Delete); }

class EffectABConfigTest : public ::testing::Test {
protected:
    void SetUp() override { EffectABConfig::resetForTesting(); }
    void TearDown() override { EffectABConfig::resetForTesting(); }
};

const cJSON* findEntry(const cJSON* array, const std::string& key) {
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, array) {
        const cJSON* k = cJSON_GetObjectItemCaseSensitive(item, "key");
        if (cJSON_IsString(k) && key == k->valuestring) return item;
    }
    return nullptr;
}

}  // namespace

TEST_F(EffectABConfigTest, DefaultTableHas63TypedEntries) {
    JsonPtr table = parseJson(EffectABConfig::requestABInfo());
    ASSERT_TRUE(table);
    ASSERT_EQ(cJSON_GetArraySize(table.get()), 63);
    struct Case {
        const char* key;
        int type;
        const char* value;  // as printed by cJSON
    } cases[] = {
        {"enable_rt_mem_report", 1, "0"},
        {"effect_ab_test_float", 2, "0"},
        {"effect_ab_test_string", 3, "\"Test string mock value\""},
        {"pesm_switch_render", 0, "true"},
        {"enable_gles30_fence", 0, "false"},
        {"enable_async_load_anim_seq", 1, "0"},
        {"enable_horizontal_algorithm_adapter", 0, "false"},
    };
    for (const auto& c : cases) {
        const cJSON* e = findEntry(table.get(), c.key);
        ASSERT_TRUE(e) << c.key;
        EXPECT_EQ(cJSON_GetObjectItem(e, "dataType")->valueint, c.type) << c.key;
        char* printed = cJSON_PrintUnformatted(cJSON_GetObjectItem(e, "defaultVal"));
        EXPECT_STREQ(printed, c.value) << c.key;
        cJSON_free(printed);
        EXPECT_TRUE(cJSON_IsString(cJSON_GetObjectItem(e, "description"))) << c.key;
    }
    // Every entry is readable through the typed getter of its own type.
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, table.get()) {
        std::string key = cJSON_GetObjectItem(item, "key")->valuestring;
        int type = cJSON_GetObjectItem(item, "dataType")->valueint;
        bool b;
        int i;
        float f;
        std::string s;
        bool ok = type == 0 ? EffectABConfig::getABValue("", key, b)
                : type == 1 ? EffectABConfig::getABValue("", key, i)
                : type == 2 ? EffectABConfig::getABValue("", key, f)
                            : EffectABConfig::getABValue("", key, s);
        EXPECT_TRUE(ok) << key;
    }
}

TEST_F(EffectABConfigTest, ReadsDefaultsAndConfiguredValues) {
    bool b = true;
    EXPECT_TRUE(EffectABConfig::getABValue("", "enable_gles30_fence", b));
    EXPECT_FALSE(b);
    bool on = true;
    EffectABConfig::configABValue("enable_gles30_fence", &on, EffectABConfig::AB_BOOL);
    EXPECT_TRUE(EffectABConfig::getABValue("", "enable_gles30_fence", b));
    EXPECT_TRUE(b);

    // A key outside the table is added with the type it is configured with.
    int32_t five = 5;
    EffectABConfig::configABValue("app_specific", &five, EffectABConfig::AB_INT);
    int i = 0;
    EXPECT_TRUE(EffectABConfig::getABValue("", "app_specific", i));
    EXPECT_EQ(i, 5);

    std::string s;
    EffectABConfig::configABValue("effect_ab_test_string", "quote \" and \\ slash", EffectABConfig::AB_STRING);
    EXPECT_TRUE(EffectABConfig::getABValue("", "effect_ab_test_string", s));
    EXPECT_EQ(s, "quote \" and \\ slash");

    EXPECT_FALSE(EffectABConfig::getABValue("", "no_such_key", b));
    EXPECT_FALSE(EffectABConfig::getABValue("", "", b));
    EXPECT_FALSE(EffectABConfig::getABValue("", "pesm_switch_render", static_cast<void*>(nullptr)));
}

TEST_F(EffectABConfigTest, TypeMismatchIsRefused) {
    int32_t one = 1;
    EffectABConfig::configABValue("pesm_switch_render", &one, EffectABConfig::AB_INT);
    EffectABConfig::configABValue("pesm_switch_render", &one, 7);
    float nan = std::numeric_limits<float>::quiet_NaN();
    EffectABConfig::configABValue("effect_ab_test_float", &nan, EffectABConfig::AB_FLOAT);
    EffectABConfig::configABValue(nullptr, &one, EffectABConfig::AB_INT);
    EffectABConfig::configABValue("pesm_switch_render", nullptr, EffectABConfig::AB_BOOL);
    bool b = false;
    EXPECT_TRUE(EffectABConfig::getABValue("", "pesm_switch_render", b));
    EXPECT_TRUE(b);
    float f = 1.f;
    EXPECT_TRUE(EffectABConfig::getABValue("", "effect_ab_test_float", f));
    EXPECT_EQ(f, 0.f);
    // The typed getters refuse a switch of another type.
    int i = 42;
    EXPECT_FALSE(EffectABConfig::getABValue("", "pesm_switch_render", i));
    EXPECT_EQ(i, 42);
}

TEST_F(EffectABConfigTest, ClientValuesAreIsolated) {
    ASSERT_TRUE(EffectABConfig::requestABInfoWithLicense("c"));
    bool off = false;
    EffectABConfig::configABValue("effect_config_c_pesm_switch_render", &off, EffectABConfig::AB_BOOL);
    bool b = true;
    EXPECT_TRUE(EffectABConfig::getABValue("c", "pesm_switch_render", b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(EffectABConfig::getABValue("", "pesm_switch_render", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(EffectABConfig::getABValue("d", "pesm_switch_render", b));
    EXPECT_TRUE(b);
}

TEST_F(EffectABConfigTest, ListingAClientNeverWipesItsValues) {
    bool off = false;
    // Configured before the client was ever listed ...
    EffectABConfig::configABValue("effect_config_c_pesm_switch_render", &off, EffectABConfig::AB_BOOL);
    // ... and listing (once, or again through the array form) keeps it.
    EffectABConfig::requestABInfoWithLicense("c");
    const char* ids[] = {"c"};
    char* buf = nullptr;
    ASSERT_TRUE(EffectABConfig::requestABInfoWithLicenseArray(ids, 1, &buf, false));
    EffectABConfig::freeABResultBuffer(&buf);
    bool b = true;
    EXPECT_TRUE(EffectABConfig::getABValue("c", "pesm_switch_render", b));
    EXPECT_FALSE(b);
}

TEST_F(EffectABConfigTest, ClientTextIsCachedAndParses) {
    const char* first = EffectABConfig::requestABInfoWithLicense("client-1");
    ASSERT_TRUE(first);
    JsonPtr table = parseJson(first);
    ASSERT_TRUE(table);
    EXPECT_EQ(cJSON_GetArraySize(table.get()), 126);
    EXPECT_TRUE(findEntry(table.get(), "pesm_switch_render"));
    EXPECT_TRUE(findEntry(table.get(), "effect_config_client-1_pesm_switch_render"));
    bool off = false;
    EffectABConfig::configABValue("pesm_switch_render", &off, EffectABConfig::AB_BOOL);
    EXPECT_EQ(EffectABConfig::requestABInfoWithLicense("client-1"), first);
    EXPECT_STREQ(EffectABConfig::requestABInfoWithLicense(""), EffectABConfig::requestABInfo());
    EXPECT_STREQ(EffectABConfig::requestABInfoWithLicense(nullptr), EffectABConfig::requestABInfo());
}

TEST_F(EffectABConfigTest, TextsEscapeWhatTheyPrint) {
    const char* nasty = "a\"b\\c\n}]";
    EffectABConfig::configABValue("effect_ab_test_string", nasty, EffectABConfig::AB_STRING);
    const char* id = "id\"with\\quotes";
    const char* text = EffectABConfig::requestABInfoWithLicense(id);
    JsonPtr table = parseJson(text);
    ASSERT_TRUE(table) << text;
    const cJSON* e = findEntry(table.get(), std::string("effect_config_") + id + "_effect_ab_test_string");
    ASSERT_TRUE(e);
    EXPECT_STREQ(cJSON_GetObjectItem(e, "defaultVal")->valuestring, nasty);
}

TEST_F(EffectABConfigTest, ArrayFormForSeveralClients) {
    const char* ids[] = {"a", "b"};
    char* buf = nullptr;
    ASSERT_TRUE(EffectABConfig::requestABInfoWithLicenseArray(ids, 2, &buf, true));
    JsonPtr table = parseJson(buf);
    ASSERT_TRUE(table) << buf;
    EXPECT_EQ(cJSON_GetArraySize(table.get()), 63 * 3);
    EXPECT_TRUE(findEntry(table.get(), "effect_config_a_enable_gles30_fence"));
    EXPECT_TRUE(findEntry(table.get(), "effect_config_b_enable_gles30_fence"));
    EXPECT_TRUE(EffectABConfig::freeABResultBuffer(&buf));
    EXPECT_EQ(buf, nullptr);
    EXPECT_FALSE(EffectABConfig::freeABResultBuffer(&buf));
    EXPECT_FALSE(EffectABConfig::freeABResultBuffer(nullptr));

    const char* withEmpty[] = {"a", ""};
    char* untouched = nullptr;
    EXPECT_FALSE(EffectABConfig::requestABInfoWithLicenseArray(withEmpty, 2, &untouched, true));
    EXPECT_EQ(untouched, nullptr);

    ASSERT_TRUE(EffectABConfig::requestABInfoWithLicenseArray(nullptr, 0, &buf, true));
    EXPECT_STREQ(buf, EffectABConfig::requestABInfo());
    EffectABConfig::freeABResultBuffer(&buf);
}

// Readers and writers from several threads; run under ThreadSanitizer to
// prove the table is guarded.
TEST_F(EffectABConfigTest, ConcurrentGetAndConfig) {
    constexpr int kThreads = 4;
    std::mutex m;
    std::condition_variable cv;
    int ready = 0;
    auto body = [&](int t) {
        {
            std::unique_lock<std::mutex> lock(m);
            ++ready;
            cv.notify_all();
            cv.wait(lock, [&] { return ready == kThreads; });
        }
        std::string id = "client" + std::to_string(t % 2);
        for (int n = 0; n < 200; ++n) {
            int32_t v = n;
            EffectABConfig::configABValue("enable_rt_mem_report", &v, EffectABConfig::AB_INT);
            int got = -1;
            EXPECT_TRUE(EffectABConfig::getABValue(id, "enable_rt_mem_report", got));
            EXPECT_GE(got, 0);
            if (n % 50 == 0) {
                EXPECT_TRUE(EffectABConfig::requestABInfoWithLicense(id.c_str()));
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(body, t);
    for (auto& th : threads) th.join();
}
