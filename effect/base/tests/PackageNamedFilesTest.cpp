// Files a package names in its JSON (configuration files, point and organ
// tables, shaders, sequence frames) are read only when they are the
// package's own: per package kind, the file read from a plain package is
// read without a refusal, and the same file made a link leading out of the
// package is refused with a level-6 line.  The readers that take a name the
// parser has already joined are given the link directly, as after a swap on
// disk: the open itself refuses it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "effect/Features/2DStickerV3/parser/Sticker2DV3Parser.h"
#include "effect/Features/BodyDistortion/BodyDistortionShaders.h"
#include "effect/Features/BodyDistortion/parser/BodyDistortionParser.h"
#include "effect/Features/FaceDistortionV2/parser/FaceDistortionV2Parser.h"
#include "effect/Features/FaceDistortionV3/FaceTextCursor.h"
#include "effect/Features/FaceInset/parser/FaceInsetParser.h"
#include "effect/Features/FaceStretch/parser/FaceStretchParser.h"
#include "effect/Features/SkinTone/parser/SkinToneParser.h"
#include "effect/base/ImageLoadingTask.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/testing/LogCapture.h"
#include "render_core/util/image/Image.h"

namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void writeImage(const fs::path& path) {
    fs::create_directories(path.parent_path());
    const std::vector<unsigned char> rgba(2 * 2 * 4, 128);
    ASSERT_TRUE(platform::testing::writePng(path.string(), rgba.data(), 2, 2));
}

struct Kind {
    const char* name;
    const char* file;  // the named file, relative to the package
    std::string text;  // its content; empty: a small PNG
    // Reads the package in `dir` (ending in "/"); true when the file was read.
    std::function<bool(const std::string& dir)> read;
};

// A feature package whose content.json names `file` under "path".
template <typename Parser>
bool parsePackage(const std::string& dir, const std::string& type) {
    writeText(dir + "content.json", R"({"tag": "t", "content": {"type": ")" + type + R"(", "path": "data.json"}})");
    Parser parser;
    parser.setResourceDir(dir);
    return parser.parse(dir + "content.json") != nullptr;
}

std::vector<Kind> kinds() {
    return {
        {"face distortion V2", "data.json", R"({"faceType": "x"})",
         [](const std::string& dir) { return parsePackage<VQE::FaceDistortionV2Parser>(dir, "FaceDistortionV2"); }},
        {"face inset", "data.json", "{}",
         [](const std::string& dir) { return parsePackage<VQE::FaceInsetParser>(dir, "FaceInsetCommon"); }},
        {"face stretch", "data.json", "{}",
         [](const std::string& dir) { return parsePackage<VQE::FaceStretchParser>(dir, "FaceStretchCommon"); }},
        {"body distortion", "data.json", "{}",
         [](const std::string& dir) { return parsePackage<VQE::BodyDistortionParser>(dir, "BodyDistortionCommon"); }},
        {"face distortion V3, Pomel, V6 tables", "points.txt", "1 2 3",
         [](const std::string& dir) {
             std::string text;
             return VQE::face_files::readWholeFile(dir + "points.txt", text) && text == "1 2 3";
         }},
        {"body distortion shader", "body.fs", "void main() {}",
         [](const std::string& dir) { return !VQE::BodyDistortionShaders::readShaderFile(dir + "body.fs").empty(); }},
        {"skin tone JSON", "skin.json", R"({"a": 1})",
         [](const std::string& dir) { return VQE::SkinToneParser::readJSONFromFile(dir + "skin.json") != nullptr; }},
        {"2D sticker V3 config", "sticker.json", R"({"texturefiles": [], "parts": {}})",
         [](const std::string& dir) {
             VQE::Sticker2DV3Parser parser;
             VQE::vqe_filter_2dsticker_v3_st record;
             return parser.parseStickerConfigFile(dir + "sticker.json", dir, &record);
         }},
        {"sequence frame (makeup, 2D sticker V3)", "seq/f000.png", "",
         [](const std::string& dir) {
             return static_cast<bool>(VQE::ImageLoadingTask::decodeFile(dir + "seq/f000.png", true));
         }},
        {"package image through the texture loader", "mask/m000.png", "",
         [](const std::string& dir) {
             return static_cast<bool>(VRC::Image::loadPackageFile("", dir + "mask/m000.png", 1));
         }},
    };
}

TEST(PackageNamedFiles, LinksLeavingThePackageAreRefusedPerKind) {
    const fs::path root = platform::testing::scratchDir("named_files", "links");
    int row = 0;
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const fs::path plain = root / ("plain_" + std::to_string(row));
        const fs::path linked = root / ("linked_" + std::to_string(row));
        const fs::path outside = root / ("outside_" + std::to_string(row));
        ++row;
        for (const fs::path& dir : {plain, linked, outside}) fs::remove_all(dir);
        for (const fs::path& dir : {plain, outside}) {
            if (kind.text.empty())
                writeImage(dir / kind.file);
            else
                writeText(dir / kind.file, kind.text);
        }
        fs::create_directories((linked / kind.file).parent_path());
        fs::create_symlink(outside / kind.file, linked / kind.file);

        const std::string refusal = "PackagePath: refused \"";
        {
            calv_test::LogCapture log;
            kind.read(plain.string() + "/");
            EXPECT_FALSE(log.contains(refusal)) << log.text();
        }
        calv_test::LogCapture log;
        EXPECT_FALSE(kind.read(linked.string() + "/"));
        EXPECT_EQ(log.levelOf(refusal), VQEBasic::VQELog::callbackLevel(6)) << log.text();
    }
}

// The readers that only open a file read a plain one whole.
TEST(PackageNamedFiles, PlainFilesAreRead) {
    const fs::path dir = platform::testing::scratchDir("named_files", "plain_read");
    for (const Kind& kind : kinds()) {
        if (std::string(kind.file) == "data.json") continue;  // the parsers want full records
        SCOPED_TRACE(kind.name);
        if (kind.text.empty())
            writeImage(dir / kind.file);
        else
            writeText(dir / kind.file, kind.text);
        EXPECT_TRUE(kind.read(dir.string() + "/"));
    }
}

}  // namespace
