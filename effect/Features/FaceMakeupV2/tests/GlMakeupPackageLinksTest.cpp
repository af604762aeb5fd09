// Files of a makeup package that are links leading out of it: every kind the
// parts and the reader open (the lips' colour table and mask, part masks,
// lash and eye materials, a part folder, shader and key-point files) is
// refused with a level-6 line, while the same file inside the package loads.
// The links are made after the package is parsed, as a package swapped on
// disk would be, so the open itself must refuse them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/MakeupLipSupport.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupPartCommon.h"
#include "effect/Features/FaceMakeupV2/parser/FaceMakeupV2Parser.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupPartTestSupport.h"
#include "render_core/core/Texture.h"
#include "render_core/testing/LogCapture.h"

namespace {

const char* const kRefused = "out of the package root";

void makeDir(const std::string& dir) { ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0); }

void writeImage(const std::string& path) {
    const std::vector<unsigned char> rgba(4 * 4 * 4, 200);
    makeDir(path.substr(0, path.rfind('/')));
    ASSERT_TRUE(platform::testing::writePng(path, rgba.data(), 4, 4));
}

void link(const std::string& target, const std::string& at) {
    makeDir(at.substr(0, at.rfind('/')));
    ::unlink(at.c_str());
    ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
}

class GlMakeupPackageLinksTest : public makeup_test::GlMakeupFilterBase {};

// Each row is a file a part opens, relative to the package; `folderLink`
// links the folder holding it rather than the file.
TEST_F(GlMakeupPackageLinksTest, ImagesLinkedOutOfThePackageAreRefused) {
    struct Row {
        const char* kind;
        const char* file;
        bool folderLink;
    };
    const Row rows[] = {
        {"colour_table", "lut512.png", false},   {"lips_mask", "mask.png", false},
        {"part_mask", "mask/m000.png", false},   {"lash_material", "lash/l000.png", false},
        {"eye_material", "eye/e000.png", false}, {"part_folder", "brow/b000.png", true},
    };
    const std::string outside = platform::testing::scratchDir("makeup_links", "outside") + "/";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const std::string root = platform::testing::scratchDir("makeup_links", row.kind) + "/";
        const std::string file = root + row.file;
        writeImage(file);
        ASSERT_TRUE(VQE::MakeupV2::loadImage(m_engine.get(), root, file));

        writeImage(outside + row.file);
        if (row.folderLink) {
            const std::string folder = std::string(row.file).substr(0, std::string(row.file).rfind('/'));
            ASSERT_EQ(system(("rm -rf '" + root + folder + "'").c_str()), 0);
            link(outside + folder, root + folder);
        } else {
            link(outside + row.file, file);
        }
        calv_test::LogCapture log;
        EXPECT_FALSE(VQE::MakeupV2::loadImage(m_engine.get(), root, file));
        EXPECT_EQ(log.levelOf(kRefused), VQEBasic::VQELog::callbackLevel(6)) << log.text();

        // The parts' own loader goes the same way.
        const std::string name(row.file);
        VQE::MakeupV2::vqe_resource_detail_st resource;
        resource.name = name.substr(0, name.size() - 4);
        EXPECT_FALSE(VQE::MakeupPart::loadImage(m_engine.get(), root, resource, ".png", 0));
    }
}

TEST_F(GlMakeupPackageLinksTest, ShaderAndKeyPointFilesLinkedOutAreRefused) {
    const std::string root = platform::testing::scratchDir("makeup_links", "texts") + "/";
    const std::string outside = platform::testing::scratchDir("makeup_links", "texts_outside") + "/";
    makeup_test::writeText(outside + "x.fs", "void main() {}\n");
    makeup_test::writeText(outside + "k.txt", "1 0 0");
    link(outside + "x.fs", root + "x.fs");
    link(outside + "k.txt", root + "k.txt");

    calv_test::LogCapture log;
    std::string shader = "kept";
    EXPECT_FALSE(VQE::FaceMakeupV2Parser::readShaderContent(root, root + "x.fs", shader));
    std::vector<float> points;
    EXPECT_FALSE(VQE::FaceMakeupV2Parser::readKeyPoints(root, root + "k.txt", points));
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(log.levelOf(kRefused), VQEBasic::VQELog::callbackLevel(6)) << log.text();

    // A missing shader file is no refusal: the part keeps its own program.
    EXPECT_TRUE(VQE::FaceMakeupV2Parser::readShaderContent(root, root + "none.fs", shader));
    EXPECT_EQ(shader, "");
}

}  // namespace
