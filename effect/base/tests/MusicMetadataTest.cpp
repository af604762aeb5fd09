#include <gtest/gtest.h>

#include <cJSON.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "effect/base/MusicMetadata.h"

namespace fs = std::filesystem;
using VQE::MusicMetadata;

namespace {

fs::path scratch(const std::string& name) {
    fs::path dir = fs::path(CALV_TEST_OUTPUT_DIR) / "music_metadata";
    fs::create_directories(dir);
    return dir / name;
}

std::string writeJson(const std::string& name, const std::string& text) {
    fs::path p = scratch(name);
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

}  // namespace

TEST(MusicMetadata, ParsesFloatArraysByKeyAndSkipsNonArrays) {
    std::string path = writeJson("beats.json", R"({"beats":[0.5,1,1.5],"onsets":[2],"title":"x","mixed":[1,"a",3]})");
    MusicMetadata m;
    ASSERT_EQ(0, m.parseFile(path));
    EXPECT_TRUE(m.isChanged());
    EXPECT_EQ((std::vector<float>{0.5f, 1.f, 1.5f}), m.get("beats"));
    EXPECT_EQ((std::vector<float>{2.f}), m.get("onsets"));
    EXPECT_TRUE(m.get("title").empty());
    EXPECT_EQ((std::vector<float>{1.f, 3.f}), m.get("mixed"));
}

TEST(MusicMetadata, SameFileParsesOnceUntilCleared) {
    std::string path = writeJson("once.json", R"({"beats":[1,2]})");
    MusicMetadata m;
    ASSERT_EQ(0, m.parseFile(path));
    // A rewrite is not seen: the second call finds the same file already loaded.
    writeJson("once.json", R"({"beats":[9]})");
    ASSERT_EQ(0, m.parseFile(path));
    EXPECT_FALSE(m.isChanged());
    EXPECT_EQ((std::vector<float>{1.f, 2.f}), m.get("beats"));

    m.clear();
    EXPECT_TRUE(m.isChanged());
    EXPECT_TRUE(m.getFilePath().empty());
    ASSERT_EQ(0, m.parseFile(path));
    EXPECT_TRUE(m.isChanged());
    EXPECT_EQ((std::vector<float>{9.f}), m.get("beats"));
}

TEST(MusicMetadata, EmptyObjectStoresNothingAndIsParsedAgain) {
    std::string path = writeJson("empty.json", "{}");
    MusicMetadata m;
    EXPECT_EQ(0, m.parseFile(path));
    EXPECT_TRUE(m.getAll().empty());
    writeJson("empty.json", R"({"beats":[4]})");
    EXPECT_EQ(0, m.parseFile(path));
    EXPECT_TRUE(m.isChanged());
    EXPECT_EQ((std::vector<float>{4.f}), m.get("beats"));
}

TEST(MusicMetadata, FailuresLeaveNoData) {
    MusicMetadata m;
    EXPECT_EQ(-1, m.parseFile(scratch("missing.json").string()));
    EXPECT_TRUE(m.getAll().empty());
    EXPECT_EQ(-1, m.parseFile(writeJson("broken.json", "{\"beats\": [1,")));
    EXPECT_TRUE(m.getAll().empty());
    EXPECT_EQ(0, m.parseFile(""));
    EXPECT_TRUE(m.isChanged());
}

TEST(MusicMetadata, GetOfMissingKeyEntersIt) {
    MusicMetadata m;
    EXPECT_TRUE(m.get("nothing").empty());
    EXPECT_EQ(1u, m.getAll().count("nothing"));
}

TEST(MusicMetadata, ParseDataReplacesAndKeepsPath) {
    std::string path = writeJson("keep.json", R"({"a":[1]})");
    MusicMetadata m;
    ASSERT_EQ(0, m.parseFile(path));
    cJSON* root = cJSON_Parse(R"({"b":[2,3]})");
    ASSERT_EQ(0, m.parseData(root));
    cJSON_Delete(root);
    EXPECT_EQ(path, m.getFilePath());
    EXPECT_EQ(0u, m.getAll().count("a"));
    EXPECT_EQ((std::vector<float>{2.f, 3.f}), m.get("b"));
    cJSON* number = cJSON_CreateNumber(3);
    EXPECT_EQ(-1, m.parseJson(number));
    cJSON_Delete(number);
}
