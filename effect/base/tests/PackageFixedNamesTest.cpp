// Files a package holds under fixed names are the package's own: each reader
// reads the real file, and refuses one that is a link leading out of the
// package (with its refusal line), the outside file's content unread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "effect/Features/Beauty/parser/VQEFaceBeautyParser.h"
#include "effect/Features/GlobalFilter/VQEGlobalFilterParserV2.h"
#include "effect/base/BaseParser.h"
#include "effect/base/EffectEventParser.h"
#include "effect/effect_framework/config/EffectParser.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/testing/LogCapture.h"

namespace fs = std::filesystem;

namespace {

const std::string kEffectPackage = std::string(CALV_SOURCE_DIR) + "/effect/effect_framework/config/tests/data/packages/full";

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct Kind {
    const char* name;
    const char* file;        // the fixed name, relative to the package folder
    std::string text;        // what the file holds
    bool effectPackage;      // the package starts as a copy of a full effect package
    // Reads the package in `dir` (ending in "/"); true when the file was read.
    std::function<bool(const std::string& dir)> read;
};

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

TEST(PackageFixedNames, LinksLeavingThePackageAreRefusedPerKind) {
    const fs::path root = platform::testing::scratchDir("fixed_names", "links");
    int row = 0;
    for (const Kind& kind : kinds()) {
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
        writeText(plain / kind.file, text);
        writeText(outside / kind.file, text);
        fs::remove(linked / kind.file);
        fs::create_directories(linked);
        fs::create_symlink(outside / kind.file, linked / kind.file);

        // The refusal line names the file (an effect package refuses other
        // names of its own as well).
        const std::string refusal = std::string("/") + kind.file + "\": the opened file lies outside the package root";
        {
            calv_test::LogCapture log;
            EXPECT_TRUE(kind.read(plain.string() + "/")) << log.text();
            EXPECT_FALSE(log.contains(refusal)) << log.text();
        }
        calv_test::LogCapture log;
        EXPECT_FALSE(kind.read(linked.string() + "/"));
        EXPECT_TRUE(log.contains("PackagePath: refused \"" + linked.string()) && log.contains(refusal)) << log.text();
    }
}

}  // namespace
