#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include "render_core/testing/LogCapture.h"
#include "render_core/util/json/WDJJson.h"

using VRC::WDJJson;

TEST(WDJJson, NavigatesByNameAndIndex) {
    auto root = WDJJson::parse(R"({"name":"fx","size":[640,480.5],"on":true,"nested":{"k":-2}})");
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isObject());
    EXPECT_EQ(root->getChildNum(), 4);
    EXPECT_STREQ((*root)["name"]->toString(), "fx");
    EXPECT_EQ((*root)["name"]->name(), "name");
    WDJJson* size = root->get("size");
    ASSERT_TRUE(size && size->isArray());
    EXPECT_EQ((*size)[0]->toInt(), 640);
    EXPECT_FLOAT_EQ((*size)[1]->toFloat(), 480.5f);
    EXPECT_EQ((*size)[1]->name(), "");
    EXPECT_EQ((*size)[2], nullptr);
    EXPECT_EQ((*size)[-1], nullptr);
    EXPECT_TRUE((*root)["on"]->toBool());
    EXPECT_EQ((*(*root)["nested"])["k"]->toInt(), -2);

    // Wrong-type reads give neutral values.
    EXPECT_EQ((*root)["name"]->toInt(), 0);
    EXPECT_STREQ((*root)["on"]->toString(), "");
    EXPECT_FALSE((*root)["name"]->toBool());
    EXPECT_EQ((*root)["name"]->toDouble(), 0.0);
}

TEST(WDJJson, ViewsAreCachedAndShared) {
    auto root = WDJJson::parse(R"({"a":1,"b":2})");
    WDJJson* byName = root->get("b");
    EXPECT_EQ(root->get("b"), byName);
    calv_test::LogCapture log;
    // Member b reached by position shares the view cached by name, with the
    // duplicate note.
    EXPECT_EQ((*root)[1], byName);
    EXPECT_TRUE(log.contains("WDJJson: Note !!! b field is duplicated !!! ignore the new value !!!"));
    EXPECT_EQ((*root)[1], byName);
}

TEST(WDJJson, MissesAreCachedButDoNotHideElements) {
    auto root = WDJJson::parse(R"([5,6])");
    EXPECT_EQ(root->get("1"), nullptr);  // arrays have no named members
    ASSERT_NE((*root)[1], nullptr);
    EXPECT_EQ((*root)[1]->toInt(), 6);

    auto obj = WDJJson::parse(R"({"x":1})");
    EXPECT_EQ(obj->get("missing"), nullptr);
    EXPECT_EQ(obj->get("missing"), nullptr);
    EXPECT_EQ(obj->get("X")->toInt(), 1);  // case-insensitive like cJSON
}

TEST(WDJJson, ParseFailureAndOwnership) {
    EXPECT_EQ(WDJJson::parse("{broken"), nullptr);
    EXPECT_EQ(WDJJson::parse(nullptr), nullptr);

    // A non-owning view leaves the tree alone; the tree is freed by its owner
    // (checked under AddressSanitizer by the leak and double-free detectors).
    cJSON* tree = cJSON_Parse(R"({"a":[1]})");
    {
        WDJJson view(tree, false);
        EXPECT_EQ((*view["a"])[0]->toInt(), 1);
    }
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(tree, "a")), 1);
    cJSON_Delete(tree);

    WDJJson empty(nullptr, false);
    EXPECT_EQ(empty.get("a"), nullptr);
    EXPECT_EQ(empty[0], nullptr);
    EXPECT_EQ(empty.getChildNum(), 0);
    EXPECT_FALSE(empty.isNumber());
    EXPECT_STREQ(empty.toString(), "");
}
