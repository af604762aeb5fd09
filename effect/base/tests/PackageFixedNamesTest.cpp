// Files a package holds under fixed names, and files its JSON names
// (configuration files, point and organ tables, shaders, sequence frames),
// are the package's own: each reader reads the real file, and refuses one that
// is a link leading out of the package (with its level-6 refusal line), the
// outside file's content unread.  The readers that take a name the parser has
// already joined are given the link directly, as after a swap on disk: the
// open itself refuses it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "effect/Features/2DStickerV3/parser/Sticker2DV3Parser.h"
#include "effect/Features/Beauty/parser/VQEFaceBeautyParser.h"
#include "effect/Features/BodyDistortion/BodyDistortionShaders.h"
#include "effect/Features/BodyDistortion/parser/BodyDistortionParser.h"
#include "effect/Features/FaceDistortionV2/parser/FaceDistortionV2Parser.h"
#include "effect/Features/FaceDistortionV3/FaceTextCursor.h"
#include "effect/Features/FaceInset/parser/FaceInsetParser.h"
#include "effect/Features/FaceStretch/parser/FaceStretchParser.h"
#include "effect/Features/GlobalFilter/VQEGlobalFilterParserV2.h"
#include "effect/Features/SkinTone/parser/SkinToneParser.h"
#include "effect/base/BaseParser.h"
#include "effect/base/EffectEventParser.h"
#include "effect/base/ImageLoadingTask.h"
#include "effect/effect_framework/config/EffectParser.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/testing/LogCapture.h"
#include "render_core/util/image/Image.h"

namespace fs = std::filesystem;

namespace {

const std::string kEffectPackage =
    std::string(CALV_SOURCE_DIR) + "/effect/effect_framework/config/tests/data/packages/full";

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
    const char* file;    // the fixed name, relative to the package folder
    std::string text;    // what the file holds
    bool effectPackage;  // the package starts as a copy of a full effect package
    // Reads the package in `dir` (ending in "/"); true when the file was read.
    std::function<bool(const std::string& dir)> read;
    bool image = false;  // the file is a small PNG rather than `text`
    // The end of the refusal line after the file name; null: the open's own.
    const char* refusal = nullptr;
};

// A parser that joins the name to the package refuses the link there.
const char* const kJoinRefusal = "\": a symbolic link leads it out of the package root";

std::vector<Kind> kinds() {
    const std::string record = R"({"tag": "t", "content": {}})";
    return {
        {"feature content.json", "content.json", record, false,
         [](const std::string& dir) {
             VQE::BaseParser parser;
             parser.setResourceDir(dir);
             return parser.parse(dir + "content.json") != nullptr;
         }},
        {"effect.event", "effect.event", R"({"events": []})", false,
         [](const std::string& dir) {
             std::vector<VQE::EventToAction> out;
             return VQE::EffectEventParser::parseEventsFromContent(out, dir + "effect.event");
         }},
        {"beauty.json", "beauty.json", record, false,
         [](const std::string& dir) { return VQE::VQEFaceBeautyParser().parseFilter(dir) != nullptr; }},
        {"colour filter config.json", "config.json", R"({"tag": "c", "content": {"f": {"type": 1}}})", false,
         [](const std::string& dir) {
             VQE::VQEGlobalFilterParserV2 parser;
             VQE::vqe_filter_color_filter_st record;
             parser.parseFilter(dir, &record);
             return record.tag == "c";
         }},
        {"effect config.json", "config.json", "", true,
         [](const std::string& dir) { return VQE::EffectParser().parse(dir, nullptr) != nullptr; }},
        {"effect extra.json", "extra.json", R"({"general_audio": true})", true,
         [](const std::string& dir) {
             auto e = VQE::EffectParser().parse(dir, nullptr);
             return e && e->generalAudio;
         }},
    };
}

// A feature package whose content.json names `file` under "path".
template <typename Parser>
bool parsePackage(const std::string& dir, const std::string& type) {
    writeText(dir + "content.json", R"({"tag": "t", "content": {"type": ")" + type + R"(", "path": "data.json"}})");
    Parser parser;
    parser.setResourceDir(dir);
    return parser.parse(dir + "content.json") != nullptr;
}

std::vector<Kind> namedKinds() {
    return {
        {"face distortion V2", "data.json", R"({"faceType": "x"})", false,
         [](const std::string& dir) { return parsePackage<VQE::FaceDistortionV2Parser>(dir, "FaceDistortionV2"); },
         false, kJoinRefusal},
        {"face inset", "data.json", "{}", false,
         [](const std::string& dir) { return parsePackage<VQE::FaceInsetParser>(dir, "FaceInsetCommon"); }, false,
         kJoinRefusal},
        {"face stretch", "data.json", "{}", false,
         [](const std::string& dir) { return parsePackage<VQE::FaceStretchParser>(dir, "FaceStretchCommon"); }, false,
         kJoinRefusal},
        {"body distortion", "data.json", "{}", false,
         [](const std::string& dir) { return parsePackage<VQE::BodyDistortionParser>(dir, "BodyDistortionCommon"); },
         false, kJoinRefusal},
        {"face distortion V3, Pomel, V6 tables", "points.txt", "1 2 3", false,
         [](const std::string& dir) {
             std::string text;
             return VQE::face_files::readWholeFile(dir + "points.txt", text) && text == "1 2 3";
         }},
        {"body distortion shader", "body.fs", "void main() {}", false,
         [](const std::string& dir) { return !VQE::BodyDistortionShaders::readShaderFile(dir + "body.fs").empty(); }},
        {"skin tone JSON", "skin.json", R"({"a": 1})", false,
         [](const std::string& dir) { return VQE::SkinToneParser::readJSONFromFile(dir + "skin.json") != nullptr; }},
        {"2D sticker V3 config", "sticker.json", R"({"texturefiles": [], "parts": {}})", false,
         [](const std::string& dir) {
             VQE::Sticker2DV3Parser parser;
             VQE::vqe_filter_2dsticker_v3_st record;
             return parser.parseStickerConfigFile(dir + "sticker.json", dir, &record);
         }},
        {"sequence frame (makeup, 2D sticker V3)", "seq/f000.png", "", false,
         [](const std::string& dir) {
             return static_cast<bool>(VQE::ImageLoadingTask::decodeFile(dir + "seq/f000.png", true));
         },
         true},
        {"package image through the texture loader", "mask/m000.png", "", false,
         [](const std::string& dir) {
             return static_cast<bool>(VRC::Image::loadPackageFile("", dir + "mask/m000.png", 1));
         },
         true},
    };
}

// Per kind: the file read from a plain package is read without a refusal;
// the same file made a link out of the package is refused at level 6.
void expectLinksRefused(const std::string& area, const std::vector<Kind>& table, bool plainIsRead) {
    const fs::path root = platform::testing::scratchDir(area, "links");
    int row = 0;
    for (const Kind& kind : table) {
        SCOPED_TRACE(kind.name);
        const fs::path plain = root / ("plain_" + std::to_string(row));
        const fs::path linked = root / ("linked_" + std::to_string(row));
        const fs::path outside = root / ("outside_" + std::to_string(row));
        ++row;
        for (const fs::path& dir : {plain, linked}) {
            fs::remove_all(dir);
            if (kind.effectPackage) {
                fs::create_directories(dir);
                fs::copy(kEffectPackage, dir, fs::copy_options::recursive);
            }
        }
        std::string text = kind.text;
        if (text.empty()) {
            std::ifstream in(fs::path(kEffectPackage) / kind.file, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        for (const fs::path& dir : {plain, outside}) {
            if (kind.image)
                writeImage(dir / kind.file);
            else
                writeText(dir / kind.file, text);
        }
        fs::remove(linked / kind.file);
        fs::create_directories((linked / kind.file).parent_path());
        fs::create_symlink(outside / kind.file, linked / kind.file);

        // The refusal line names the file (an effect package refuses other
        // names of its own as well).
        const std::string refusal = std::string(kind.file) +
                                    (kind.refusal ? kind.refusal : "\": the opened file leads out of the package root");
        {
            calv_test::LogCapture log;
            const bool read = kind.read(plain.string() + "/");
            if (plainIsRead) EXPECT_TRUE(read) << log.text();
            EXPECT_FALSE(log.contains(refusal)) << log.text();
        }
        calv_test::LogCapture log;
        EXPECT_FALSE(kind.read(linked.string() + "/"));
        const std::string line = "PackagePath: refused \"";
        EXPECT_TRUE(log.contains(line) && log.contains(refusal) && log.contains(linked.string())) << log.text();
        EXPECT_EQ(log.levelOf(line), VQEBasic::VQELog::callbackLevel(6)) << log.text();
    }
}

TEST(PackageFixedNames, LinksLeavingThePackageAreRefusedPerKind) { expectLinksRefused("fixed_names", kinds(), true); }

// The parsers of these kinds want full records, so a plain package is only
// shown free of refusals; the readers that only open a file read it whole.
TEST(PackageNamedFiles, LinksLeavingThePackageAreRefusedPerKind) {
    expectLinksRefused("named_files", namedKinds(), false);
}

TEST(PackageNamedFiles, PlainFilesAreRead) {
    const fs::path dir = platform::testing::scratchDir("named_files", "plain_read");
    for (const Kind& kind : namedKinds()) {
        if (std::string(kind.file) == "data.json") continue;  // the parsers want full records
        SCOPED_TRACE(kind.name);
        if (kind.image)
            writeImage(dir / kind.file);
        else
            writeText(dir / kind.file, kind.text);
        EXPECT_TRUE(kind.read(dir.string() + "/"));
    }
}

}  // namespace
