#include "effect/base/ParseDetectActionUtil.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

namespace {
bool parse(const char* text, vqe_detect_action_st& out) {
    cJSON* j = cJSON_Parse(text);
    EXPECT_TRUE(j) << text;
    bool ok = VQE::ParseDetectActionUtil::parseDetectAction(j, &out);
    cJSON_Delete(j);
    return ok;
}
}  // namespace

TEST(ParseDetectAction, RequiredAndOptionalKeys) {
    vqe_detect_action_st a;
    a.triggerDisappear = a.triggerRestart = true;
    ASSERT_TRUE(parse(R"({"triggerLoop": 2, "triggerDelay": 300, "triggerType": 5, "triggerStop": true})", a));
    EXPECT_EQ(a.triggerLoop, 2);
    EXPECT_EQ(a.triggerDelay, 300);
    EXPECT_EQ(a.triggerType, 5);
    EXPECT_TRUE(a.triggerStop);
    EXPECT_FALSE(a.triggerDisappear);
    EXPECT_FALSE(a.triggerRestart);

    vqe_detect_action_st b;
    ASSERT_TRUE(parse(R"({"triggerLoop": 1, "triggerDelay": 0, "triggerType": 1, "triggerStop": false,
                          "triggerDisappear": true, "triggerRestart": 1})", b));
    EXPECT_TRUE(b.triggerDisappear);
    EXPECT_FALSE(b.triggerRestart);
}

TEST(ParseDetectAction, FirstMissingRequiredKeyStopsWithEarlierFieldsSet) {
    vqe_detect_action_st a;
    a.triggerType = 9;
    EXPECT_FALSE(parse(R"({"triggerLoop": 4, "triggerDelay": 7, "triggerStop": true})", a));
    EXPECT_EQ(a.triggerLoop, 4);
    EXPECT_EQ(a.triggerDelay, 7);
    EXPECT_EQ(a.triggerType, 9);
    EXPECT_FALSE(a.triggerStop);

    vqe_detect_action_st b;
    EXPECT_FALSE(parse(R"({"triggerLoop": 1, "triggerDelay": 1, "triggerType": 1, "triggerStop": 1})", b));
    EXPECT_FALSE(VQE::ParseDetectActionUtil::parseDetectAction(nullptr, &b));
}
