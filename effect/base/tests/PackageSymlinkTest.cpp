// Symbolic links inside a package are followed before anything is opened: a
// link that leads out of the package is refused wherever a package names a
// file or folder, and a link that stays inside it works as the file would.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "effect/Features/GlobalFilter/VQEGlobalFilterParserV2.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/base/tests/FeatureTestSupport.h"
#include "effect/effect_framework/config/EffectParser.h"
#include "effect/effect_framework/luasystem/LuaScriptsMgr.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/testing/LogCapture.h"
#include "render_core/util/image/Image.h"

namespace fs = std::filesystem;
using calv_lua_test::writeFile;
using calv_test::LogCapture;
using feature_test::FakeEffectManager;

namespace {

// A 16-byte PKM 2.0 header (ETC2 RGBA, 4x4) and one block.
std::string pkmFile() {
    std::string s("PKM 20", 6);
    s += std::string("\x00\x03\x00\x04\x00\x04\x00\x04\x00\x04", 10);
    s += std::string(16, '\x7f');
    return s;
}

void writeRgbaPng(const fs::path& path, unsigned char red) {
    fs::create_directories(path.parent_path());
    const unsigned char pixels[16] = {red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255};
    ASSERT_TRUE(platform::testing::writePng(path.string(), pixels, 2, 2, false));
}

// One package beside an outside folder that holds a copy of everything the
// package could name: a feature folder, a colour filter, an image's compressed
// sibling, a sub-package and a script.
class PackageSymlinks : public ::testing::Test {
public:
    void SetUp() override {
        feature_test::registerTestTypes();
        root = fs::path(platform::testing::scratchDir("PackageSymlinks", "world"));
        pkg = root / "pkg";
        outside = root / "outside";

        writeFile(outside / "feat" / "content.json", R"({"tag": "outside", "content": {}})");
        writeFile(outside / "feat" / "event.lua", "escaped = true\nEventHandles = {}\n");
        writeFile(outside / "event.lua", "escaped = true\nEventHandles = {}\n");
        writeRgbaPng(outside / "lut.png", 200);
        writeFile(outside / "a.pkm", pkmFile());
        writeFile(outside / "sub" / "config.json", R"({"effect": {"Link": [{"type": "T", "path": "x", "zorder": 1}]}})");

        writeFile(pkg / "feat" / "content.json", R"({"tag": "inside", "content": {}})");
        writeFile(pkg / "feat" / "event.lua", "EventHandles = {}\n");
        writeFile(pkg / "filter" / "config.json", R"({"content": {"warm": {"shader_type": 1}}})");
        writeRgbaPng(pkg / "filter" / "warm" / "warm.png", 100);
        writeRgbaPng(pkg / "a.png", 100);
        writeFile(pkg / "config.json",
                  R"({"version": "9.0", "name": "links", "effect": {"Link": [], "SubLink": [{"path": "sub"}]}})");
    }

    bool featureBuilds(const std::string& relative, bool* scripted = nullptr) {
        std::unique_ptr<VQE::VQEBaseFeature> feature(
            VQE::VQEFeatureFactory::buildFeature(&manager, "TestFeature", pkg.string(), relative, nullptr));
        if (scripted) *scripted = feature && feature->hasScript();
        return feature != nullptr;
    }
    bool escaped() {
        lua_State* L = manager.scriptsMgr().getState();
        lua_getglobal(L, "escaped");
        const bool set = !lua_isnil(L, -1);
        lua_pop(L, 1);
        return set;
    }
    bool filterParses() {
        VQE::VQEGlobalFilterParserV2 parser;
        VQE::vqe_filter_color_filter_st record;
        return parser.parseFilter((pkg / "filter").string(), &record);
    }
    bool pkmSiblingUsed() {
        std::unique_ptr<VRC::Image> image = VRC::Image::loadFile((pkg / "a.png").string(), 1);
        return image && dynamic_cast<VRC::CompressedImage*>(image.get()) != nullptr;
    }
    bool subLinkExpanded() {
        VQE::EffectParser parser;
        auto effect = parser.parse(pkg.string(), nullptr);
        if (!effect) return false;
        for (const auto& link : effect->links)
            if (link.path == "sub/x") return true;
        return false;
    }

    fs::path root, pkg, outside;
    FakeEffectManager manager;
};

TEST_F(PackageSymlinks, LinksOutOfThePackageAreRefused) {
    struct Case {
        const char* what;
        std::function<void(PackageSymlinks&)> plant;  // the link
        std::function<bool(PackageSymlinks&)> used;   // whether the outside file was used
    };
    const Case cases[] = {
        {"feature folder",
         [](PackageSymlinks& t) { fs::create_directory_symlink(t.outside / "feat", t.pkg / "evil"); },
         [](PackageSymlinks& t) { return t.featureBuilds("evil") || t.escaped(); }},
        {"colour filter lookup image",
         [](PackageSymlinks& t) {
             fs::remove(t.pkg / "filter" / "warm" / "warm.png");
             fs::create_symlink(t.outside / "lut.png", t.pkg / "filter" / "warm" / "warm.png");
         },
         [](PackageSymlinks& t) { return t.filterParses(); }},
        {"compressed sibling",
         [](PackageSymlinks& t) { fs::create_symlink(t.outside / "a.pkm", t.pkg / "a.pkm"); },
         [](PackageSymlinks& t) { return t.pkmSiblingUsed(); }},
        {"sub-link folder",
         [](PackageSymlinks& t) { fs::create_directory_symlink(t.outside / "sub", t.pkg / "sub"); },
         [](PackageSymlinks& t) { return t.subLinkExpanded(); }},
        {"event script",
         [](PackageSymlinks& t) {
             fs::remove(t.pkg / "feat" / "event.lua");
             fs::create_symlink(t.outside / "event.lua", t.pkg / "feat" / "event.lua");
         },
         [](PackageSymlinks& t) {
             bool scripted = false;
             t.featureBuilds("feat", &scripted);
             return scripted || t.escaped();
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        c.plant(*this);
        LogCapture log;
        EXPECT_FALSE(c.used(*this)) << c.what;
        EXPECT_EQ(log.levelOf("leads"), VQEBasic::VQELog::callbackLevel(6)) << c.what << "\n" << log.text();
    }
}

TEST_F(PackageSymlinks, LinksThatStayInsideThePackageWork) {
    // The same kinds of link, each pointing at a file of the package itself.
    fs::create_directory_symlink(pkg / "feat", pkg / "alias");
    bool scripted = false;
    EXPECT_TRUE(featureBuilds("alias", &scripted));
    EXPECT_TRUE(scripted);

    // A colour filter's folder is the package of its images.
    writeRgbaPng(pkg / "filter" / "shared" / "lut.png", 100);
    fs::remove(pkg / "filter" / "warm" / "warm.png");
    fs::create_symlink("../shared/lut.png", pkg / "filter" / "warm" / "warm.png");
    EXPECT_TRUE(filterParses());

    writeFile(pkg / "real.pkm", pkmFile());
    fs::create_symlink("real.pkm", pkg / "a.pkm");
    EXPECT_TRUE(pkmSiblingUsed());

    writeFile(pkg / "subreal" / "config.json", R"({"effect": {"Link": [{"type": "T", "path": "x", "zorder": 1}]}})");
    fs::create_directory_symlink(pkg / "subreal", pkg / "sub");
    EXPECT_TRUE(subLinkExpanded());
}

}  // namespace
