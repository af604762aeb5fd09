// The 2D face configuration: the background sticker file, the face tracks
// and their failures (an empty track and more than ten tracks included).

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <string>

#include "effect/Features/Face2D/parser/Face2DParser.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"

using namespace VQE;

namespace {

const char* kBackground = R"({"parts": {"bg": {"frameCount": 4, "width": 64, "height": 64, "positionType": 0,
    "positionRelationType": 0, "triggerLoop": 0, "triggerDelay": 0, "triggerType": 0, "triggerStop": false,
    "zPosition": 0, "position": {"positionX": [{"index": 106}], "positionY": []}, "rotateCenter": [],
    "scale": {"scaleX": {"pointA": [], "pointB": []}, "scaleY": {"pointA": [], "pointB": []}}}}})";

std::string track(int numbers, const char* extra = "") {
    std::string out = R"({"pickType": 2, "track": [)";
    for (int i = 0; i < numbers; ++i) out += (i ? "," : "") + std::to_string(i % 2 ? 0.25 * i : -0.5);
    return out + "]" + extra + "}";
}

struct Result {
    bool ok;
    size_t tracks;
};

Result parse(calv_test::TempFolder& dir, const std::string& content) {
    dir.write("content.json", R"({"tag": "face2d", "content": )" + content + "}");
    Face2DParser parser;
    parser.setResourceDir(dir.path() + "/");
    auto param = parser.parse(dir.path() + "/content.json");
    return {param != nullptr, param ? dynamic_cast<vqe_filter_face_pick_config_st*>(param.get())->faceTracks.size() : 0};
}

}  // namespace

TEST(Face2DParserTest, ContentTable) {
    calv_test::TempFolder dir("face2d_parse");
    dir.write("bg.json", kBackground);
    std::string eleven;
    for (int i = 0; i < 11; ++i) eleven += (i ? "," : "") + track(8);
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += (i ? "," : "") + track(8);
    struct Case {
        const char* what;
        std::string content;
        bool ok;
    } cases[] = {
        {"two tracks", R"({"bgFramePath": "bg.json", "faceTrack": [)" + track(16) + "," + track(8) + "]}", true},
        {"no background", R"({"faceTrack": [)" + track(8) + "]}", false},
        {"background outside the folder", R"({"bgFramePath": "../bg.json", "faceTrack": [)" + track(8) + "]}", false},
        {"missing background file", R"({"bgFramePath": "none.json", "faceTrack": [)" + track(8) + "]}", false},
        {"no tracks", R"({"bgFramePath": "bg.json"})", false},
        {"empty track list", R"({"bgFramePath": "bg.json", "faceTrack": []})", false},
        {"12 numbers", R"({"bgFramePath": "bg.json", "faceTrack": [)" + track(12) + "]}", false},
        {"empty track", R"({"bgFramePath": "bg.json", "faceTrack": [)" + track(0) + "]}", false},
        {"track without numbers", R"({"bgFramePath": "bg.json", "faceTrack": [{"track": ["a"]}]})", false},
        {"no track key", R"({"bgFramePath": "bg.json", "faceTrack": [{"pickType": 1}]})", false},
        {"null element", R"({"bgFramePath": "bg.json", "faceTrack": [null]})", false},
        {"ten tracks", R"({"bgFramePath": "bg.json", "faceTrack": [)" + ten + "]}", true},
        {"eleven tracks", R"({"bgFramePath": "bg.json", "faceTrack": [)" + eleven + "]}", false},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(dir, c.content).ok, c.ok) << c.what;
}

TEST(Face2DParserTest, TracksBecomeQuadsWithYNegated) {
    calv_test::TempFolder dir("face2d_tracks");
    dir.write("bg.json", kBackground);
    dir.write("content.json", R"({"tag": "f", "content": {"bgFramePath": "bg.json", "memoryCache": 1,
        "faceTrack": [{"track": [-1, -1, 0, -1, 0, 0, -1, 0, 0.5, 0.5, 1, 0.5, 1, 1, 0.5, 1]}, {"track": [0,0,0,0,0,0,0,0]}]}})");
    Face2DParser parser;
    parser.setResourceDir(dir.path() + "/");
    auto param = parser.parse(dir.path() + "/content.json");
    ASSERT_TRUE(param);
    auto* config = dynamic_cast<vqe_filter_face_pick_config_st*>(param.get());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->filterType, "Face2D");
    ASSERT_EQ(config->bgSticker.stickerObjects.size(), 1u);
    EXPECT_EQ(config->bgSticker.stickerObjects[0].preloadFrameCount, 4);  // 64 KiB of frames fit 1 MiB
    ASSERT_EQ(config->faceTracks.size(), 2u);
    EXPECT_EQ(config->faceTracks[0].pickType, 1);
    ASSERT_EQ(config->faceTracks[0].frames.size(), 2u);
    const auto& second = config->faceTracks[0].frames[1];
    ASSERT_EQ(second.size(), 4u);
    EXPECT_FLOAT_EQ(second[0].x, 0.5f);
    EXPECT_FLOAT_EQ(second[0].y, -0.5f);
    EXPECT_FLOAT_EQ(second[2].y, -1.f);
    EXPECT_FLOAT_EQ(second[3].z, 0.f);

    // The tracks before a failing element stay in the record.
    Face2DParser partial;
    vqe_filter_face_pick_config_st record;
    cJSON* content = cJSON_Parse((R"({"faceTrack": [)" + track(8) + "," + track(12) + "]}").c_str());
    EXPECT_FALSE(partial.parseFaceTrack(content, record));
    cJSON_Delete(content);
    EXPECT_EQ(record.faceTracks.size(), 1u);
    EXPECT_EQ(record.faceTracks[0].pickType, 2);
}
