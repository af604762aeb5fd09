#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <pthread.h>
#include <string>

#include "extension/ExtensionErrors.h"
#include "extension/GHExtensionDelegate.h"
#include "extension/tests/FakeEngine.h"

using namespace tavro::rtc::extension;
using extension_test::FakeEngine;

namespace {

// The engine call a property makes, as "name arg|arg|..." without the handle.
std::string describe(const extension_test::EngineCall& call) {
    std::string s = call.name;
    for (size_t i = 1; i < call.args.size(); ++i) s += (i == 1 ? " " : "|") + call.args[i];
    return s;
}

struct PropertyCase {
    const char* name;
    const char* key;
    std::string value;
    // Bytes handed over: -1 the text and its NUL, otherwise exactly this many
    // bytes of `value` in a buffer of that size (no NUL unless inside).
    long size;
    int answer;
    const char* call;  // "" when no engine call may be made
};

const PropertyCase kCases[] = {
    {"intensity_float", "vqe_effect_ai_set_intensity", R"({"fIntensity": 0.5})", -1, 0,
     "vqe_effect_ai_set_intensity 12|0.5"},
    {"intensity_integer_refused", "vqe_effect_ai_set_intensity", R"({"fIntensity": 1})", -1, kExtBadCall, ""},
    {"intensity_one_point_zero", "vqe_effect_ai_set_intensity", R"({"fIntensity": 1.0})", -1, 0,
     "vqe_effect_ai_set_intensity 12|1"},
    {"intensity_exponent", "vqe_effect_ai_set_intensity", R"({"fIntensity": 5e-1})", -1, 0,
     "vqe_effect_ai_set_intensity 12|0.5"},
    {"intensity_beyond_float", "vqe_effect_ai_set_intensity", R"({"fIntensity": 1e39})", -1, kExtBadCall, ""},
    {"intensity_missing", "vqe_effect_ai_set_intensity", R"({"intensity": 0.5})", -1, kExtBadCall, ""},
    {"update_node", "vqe_effect_ai_composer_update_node",
     R"({"nodePath": "/beauty", "nodeTag": "smooth", "value": 0.25})", -1, 0,
     "vqe_effect_ai_composer_update_node /beauty|smooth|0.25"},
    {"update_node_integer_value", "vqe_effect_ai_composer_update_node",
     R"({"nodePath": "/beauty", "nodeTag": "smooth", "value": 1})", -1, kExtBadCall, ""},
    {"update_node_missing_tag", "vqe_effect_ai_composer_update_node", R"({"nodePath": "/b", "value": 0.5})", -1,
     kExtBadCall, ""},
    {"set_nodes_skips_non_strings", "vqe_effect_ai_composer_set_nodes", R"(["a", 3, "b"])", -1, 0,
     "vqe_effect_ai_composer_set_nodes a,b|2"},
    {"set_nodes_empty", "vqe_effect_ai_composer_set_nodes", "[]", -1, 0, "vqe_effect_ai_composer_set_nodes |0"},
    {"set_nodes_object_refused", "vqe_effect_ai_composer_set_nodes", R"({"a": "b"})", -1, kExtBadCall, ""},
    {"orientation_float_refused", "vqe_effect_ai_set_orientation", R"({"orientation": 90.0})", -1, kExtBadCall,
     ""},
    {"orientation", "vqe_effect_ai_set_orientation", R"({"orientation": 90})", -1, 0,
     "vqe_effect_ai_set_orientation 90"},
    {"orientation_beyond_int32", "vqe_effect_ai_set_orientation", R"({"orientation": 4294967296})", -1,
     kExtBadCall, ""},
    {"first_of_repeated_member_counts", "vqe_effect_ai_set_orientation",
     R"({"orientation": 180, "orientation": "x"})", -1, 0, "vqe_effect_ai_set_orientation 180"},
    {"set_mode", "vqe_effect_ai_composer_set_mode", R"({"mode": 1, "orderType": 0})", -1, 0,
     "vqe_effect_ai_composer_set_mode 1|0"},
    {"set_mode_string_refused", "vqe_effect_ai_composer_set_mode", R"({"mode": "1", "orderType": 0})", -1,
     kExtBadCall, ""},
    {"set_mode_array_refused", "vqe_effect_ai_composer_set_mode", "[1, 0]", -1, kExtBadCall, ""},
    {"set_effect", "vqe_effect_ai_set_effect", R"({"strPath": "/pkg/sticker"})", -1, 0,
     "vqe_effect_ai_set_effect /pkg/sticker"},
    {"set_effect_number_refused", "vqe_effect_ai_set_effect", R"({"strPath": 3})", -1, kExtBadCall, ""},
    {"string_with_nul_refused", "vqe_effect_ai_set_effect", R"({"strPath": "/pkg\u0000/../x"})", -1, kExtBadCall,
     ""},
    {"color_filter", "vqe_effect_ai_set_color_filter_v2", R"({"strPath": "/filters/warm"})", -1, 0,
     "vqe_effect_ai_set_color_filter_v2 /filters/warm"},
    {"unknown_key_valid_json", "some_other_key", R"({"x": 1})", -1, 0, ""},
    {"unknown_key_invalid_json", "some_other_key", "{x: 1}", -1, kExtBadCall, ""},
    {"trailing_text_refused", "vqe_effect_ai_set_orientation", R"({"orientation": 90}{"orientation": 1})", -1,
     kExtBadCall, ""},
    {"trailing_white_space", "vqe_effect_ai_set_orientation", "  {\"orientation\": 90} \n", -1, 0,
     "vqe_effect_ai_set_orientation 90"},
    {"size_zero_refused", "vqe_effect_ai_set_orientation", R"({"orientation": 90})", 0, kExtBadCall, ""},
    // Exactly the JSON's bytes and no terminator: read within the size.
    {"no_terminator_within_size", "vqe_effect_ai_set_orientation", R"({"orientation": 270})", 20, 0,
     "vqe_effect_ai_set_orientation 270"},
    // The size cuts the text short: the cut text is what is parsed.
    {"size_cuts_the_text", "vqe_effect_ai_set_orientation", R"({"orientation": 270})", 12, kExtBadCall, ""},
    // A NUL inside the size ends the text; what follows is not read as JSON.
    {"nul_before_size_ends_the_text", "vqe_effect_ai_set_orientation",
     std::string(R"({"orientation": 7})") + '\0' + "garbage", 26, 0, "vqe_effect_ai_set_orientation 7"},
    // Values nest no deeper than the commands need, with room for ignored members.
    {"ignored_member_nested_within_limit", "vqe_effect_ai_set_intensity",
     R"({"fIntensity": 0.5, "extra": [[[[[[[[[[[[[[{"a": 1}]]]]]]]]]]]]]]})", -1, 0,
     "vqe_effect_ai_set_intensity 12|0.5"},
    {"nested_past_limit_refused", "vqe_effect_ai_set_intensity",
     R"({"fIntensity": 0.5, "extra": [[[[[[[[[[[[[[[{"a": 1}]]]]]]]]]]]]]]]})", -1, kExtBadCall, ""},
    {"brackets_inside_strings_do_not_nest", "vqe_effect_ai_set_effect",
     R"({"strPath": "[[[[[[[[[[[[[[[[[[[[\"[[[[{{{{{{{{{{{{{{{{{{{{"})", -1, 0,
     "vqe_effect_ai_set_effect [[[[[[[[[[[[[[[[[[[[\"[[[[{{{{{{{{{{{{{{{{{{{{"},
    {"unknown_key_nested_past_limit_refused", "some_other_key", std::string(40, '[') + std::string(40, ']'), -1,
     kExtBadCall, ""},
};

class PropertyCommandTest : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(PropertyCommandTest, AnswersAndCallsAsTheTableSays) {
    const PropertyCase& c = GetParam();
    FakeEngine engine;
    GHExtensionDelegate delegate(&engine);

    int answer;
    if (c.size < 0) {
        answer = delegate.SetProperty(c.key, c.value.c_str(), c.value.size() + 1);
    } else {
        // A heap buffer of exactly `size` bytes, so a read past it is caught
        // by AddressSanitizer.
        const size_t size = static_cast<size_t>(c.size);
        std::unique_ptr<char[]> buffer(new char[size ? size : 1]);
        std::memcpy(buffer.get(), c.value.data(), std::min(size, c.value.size()));
        answer = delegate.SetProperty(c.key, buffer.get(), size);
    }
    EXPECT_EQ(answer, c.answer);
    const auto calls = engine.calls();
    if (*c.call) {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(describe(calls[0]), c.call);
        EXPECT_EQ(calls[0].args[0], "0") << "not started: the call goes to no handle";
    } else {
        EXPECT_TRUE(calls.empty()) << describe(calls[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(PropertyCommand, PropertyCommandTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PropertyCase>& info) { return info.param.name; });

TEST(PropertyCommand, NullKeyOrValueIsABadCall) {
    FakeEngine engine;
    GHExtensionDelegate delegate(&engine);
    EXPECT_EQ(delegate.SetProperty(nullptr, "{}", 3), kExtBadCall);
    EXPECT_EQ(delegate.SetProperty("vqe_effect_ai_set_effect", nullptr, 3), kExtBadCall);
    EXPECT_TRUE(engine.calls().empty());
}

TEST(PropertyCommand, InitOnlyOnceAfterSuccessButAgainAfterFailure) {
    FakeEngine engine;
    GHExtensionDelegate delegate(&engine);
    const std::string init = R"({"strModelDir": "/models", "deviceName": "hostsim"})";

    EXPECT_EQ(delegate.SetProperty("vqe_effect_ai_init", "{}", 3), kExtBadCall) << "members missing";
    engine.setResult("vqe_effect_ai_init", -6);
    EXPECT_EQ(delegate.SetProperty("vqe_effect_ai_init", init.c_str(), init.size() + 1), kExtEngineCallFailed);
    EXPECT_FALSE(delegate.isInitialised());

    engine.setResult("vqe_effect_ai_init", 0);
    EXPECT_EQ(delegate.SetProperty("vqe_effect_ai_init", init.c_str(), init.size() + 1), 0);
    EXPECT_TRUE(delegate.isInitialised());
    EXPECT_EQ(delegate.SetProperty("vqe_effect_ai_init", "{}", 3), kExtAlreadyInitialised)
        << "tested before the value's members";

    const auto calls = engine.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(describe(calls[1]), "vqe_effect_ai_init 0|0|/models|hostsim");
}

TEST(PropertyCommand, EngineFailureIsAnsweredWithTheCallFailedCode) {
    FakeEngine engine;
    GHExtensionDelegate delegate(&engine);
    engine.setResult("vqe_effect_ai_set_effect", -47);
    const char* value = R"({"strPath": "/missing"})";
    EXPECT_EQ(delegate.SetProperty("vqe_effect_ai_set_effect", value, std::strlen(value) + 1),
              kExtEngineCallFailed);
    EXPECT_EQ(engine.calls().size(), 1u);
}

TEST(PropertyCommand, GetPropertyWritesNothing) {
    FakeEngine engine;
    GHExtensionDelegate delegate(&engine);
    char buffer[8] = "keepme";
    EXPECT_EQ(delegate.GetProperty("vqe_effect_ai_init", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "keepme");
}

TEST(PropertyCommand, WithoutAnEngineCommandsAreRefusedAndOtherKeysAccepted) {
    GHExtensionDelegate delegate(nullptr);
    const char* value = R"({"orientation": 90})";
    EXPECT_EQ(delegate.SetProperty("vqe_effect_ai_set_orientation", value, std::strlen(value) + 1), kExtNoEngine);
    EXPECT_EQ(delegate.SetProperty("unrelated", value, std::strlen(value) + 1), 0);
    EXPECT_EQ(delegate.SetProperty("vqe_effect_ai_set_orientation", "{", 2), kExtBadCall);
}

}  // namespace

// A hostile host can nest a value far deeper than a recursive parser survives;
// the answer must come back as a bad call on a thread with a small stack.
TEST(PropertyCommand, DeepNestingIsABadCallOnASmallStack) {
    const size_t kDepth = 100000;
    const std::string values[] = {
        std::string(kDepth, '['),
        std::string(kDepth, '[') + std::string(kDepth, ']'),
        [&] {
            std::string s;
            for (size_t i = 0; i < kDepth; ++i) s += "{\"a\":";
            return s + "1" + std::string(kDepth, '}');
        }(),
    };
    for (const std::string& value : values) {
        FakeEngine engine;
        GHExtensionDelegate delegate(&engine);
        struct Call {
            GHExtensionDelegate* delegate;
            const std::string* value;
            int answer;
        } call{&delegate, &value, 1};
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
        pthread_t thread;
        ASSERT_EQ(pthread_create(
                      &thread, &attr,
                      [](void* p) -> void* {
                          auto* c = static_cast<Call*>(p);
                          c->answer = c->delegate->SetProperty("vqe_effect_ai_set_effect", c->value->c_str(),
                                                               c->value->size() + 1);
                          return nullptr;
                      },
                      &call),
                  0);
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
        EXPECT_EQ(call.answer, kExtBadCall) << value.substr(0, 8);
        EXPECT_TRUE(engine.calls().empty());
    }
}
