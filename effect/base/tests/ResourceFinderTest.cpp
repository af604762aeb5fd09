#include "effect/base/ResourceFinder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "effect/effect_framework/algorithm/ModelInfo.h"
#include "render_core/util/file/FileResource.h"

namespace {

struct FreeDeleter {
    void operator()(char* p) const { free(p); }
};
using CStr = std::unique_ptr<char, FreeDeleter>;

std::string found(void* handle, const char* dir, const char* name) {
    CStr s(findFileResourcePath(handle, dir, name));
    return s ? std::string(s.get()) : std::string("<null>");
}

int g_handleTag[4];

}  // namespace

TEST(ResourceFinder, BuiltInFinderJoinsRegisteredFolder) {
    void* h = &g_handleTag[0];
    ResourceFinder::createFromFileDir(h, "models");
    struct Case {
        const char* registered;
        const char* dir;
        const char* name;
        const char* out;
    } cases[] = {
        {"models", "face", "det.model", "file://models/face/det.model"},
        {"models/", "face", "det.model", "file://models/face/det.model"},
        {"models", nullptr, "det.model", "file://models/det.model"},
        {"models", nullptr, nullptr, "file://models"},
        {"models", "", nullptr, "file://models/"},
        {"", nullptr, "det.model", "file://det.model"},
        // Names stay inside the model folder.
        {"models", "../etc", "passwd", "<null>"},
        {"models", nullptr, "/etc/passwd", "<null>"},
        {"models", "face", "../../x", "<null>"},
        {"models", "face", "../x.model", "file://models/face/../x.model"},
    };
    for (const auto& c : cases) {
        ResourceFinder::createFromFileDir(h, c.registered);
        EXPECT_EQ(found(h, c.dir, c.name), c.out) << c.registered << " " << (c.dir ? c.dir : "null") << " "
                                                  << (c.name ? c.name : "null");
    }
    ResFinder::GetResCollect()->detach(h);
    EXPECT_EQ(found(h, nullptr, "x"), "<null>");
}

TEST(ResourceFinder, HandleDirectoryTable) {
    void* h = &g_handleTag[1];
    ResourceFinder::createFromFileDir(h, "/data/m");
    EXPECT_EQ(ResourceFinder::getEffectHandleDir(h), "/data/m");
    ResourceFinder::createFromFileDir(h, "/data/n");
    EXPECT_EQ(ResourceFinder::getEffectHandleDir(h), "/data/n");
    EXPECT_EQ(ResourceFinder::getEffectHandleDir(&g_handleTag[2]), "");
    ResourceFinder::createFromFileDir(h, nullptr);
    EXPECT_EQ(ResourceFinder::getEffectHandleDir(h), "");
    {
        // Destroying a finder detaches its handle, whichever finder it used.
        ResourceFinder finder(h, &findFileResourcePath, nullptr);
        EXPECT_EQ(ResourceFinder::pResCollect, ResFinder::GetResCollect());
    }
    std::string entry;
    EXPECT_FALSE(ResFinder::GetResCollect()->copyEntry(h, entry));
}

namespace {
int g_releaseCount = 0;
void* g_released = nullptr;
const char* g_answer = "file:///data/m/x.model";
char* hostFinder(void*, const char*, const char*) { return strdup(g_answer); }
char* nullFinder(void*, const char*, const char*) { return nullptr; }
void countingReleaser(void* p) {
    ++g_releaseCount;
    g_released = p;
    free(p);
}
}  // namespace

TEST(ResourceFinder, LooksUpThroughHostAndReleasesOnce) {
    g_releaseCount = 0;
    ResourceFinder finder(&g_handleTag[3], &hostFinder, &countingReleaser);
    std::shared_ptr<FileResource> res = finder.findResource("face", "x.model");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->getUri(), "file:///data/m/x.model");
    EXPECT_EQ(g_releaseCount, 1);
    EXPECT_EQ(finder.findResourceFilePath("face", "x.model"), "/data/m/x.model");
    EXPECT_EQ(g_releaseCount, 2);

    ResourceFinder noAnswer(&g_handleTag[3], &nullFinder, &countingReleaser);
    EXPECT_FALSE(noAnswer.findResource("face", "x.model"));
    EXPECT_EQ(noAnswer.findResourceFilePath("face", "x.model"), "");
    EXPECT_EQ(g_releaseCount, 2);

    std::shared_ptr<FileResource> direct = noAnswer.findResourceWithApath("/data/m/x.model");
    EXPECT_EQ(direct->getUri(), "file:///data/m/x.model");
    EXPECT_EQ(direct->getPath(), "/data/m/x.model");
}

TEST(ResourceFinder, FillsModelInfo) {
    g_releaseCount = 0;
    ResourceFinder finder(&g_handleTag[3], &hostFinder, &countingReleaser);
    auto info = std::make_shared<VQE::ModelInfo>();
    g_answer = "file:///data/m/hand_v2.3_md50123456789abcdef0123456789abcdef.model";
    std::string path = finder.findResourceFilePath("hand", "hand/hand_v2.3.model", info);
    EXPECT_EQ(path, "/data/m/hand_v2.3_md50123456789abcdef0123456789abcdef.model");
    EXPECT_EQ(info->name(), "hand");
    EXPECT_EQ(info->modelDir(), "hand");
    EXPECT_EQ(info->md5(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(info->path(), std::string("file://") + path);
    EXPECT_TRUE(info->changed());
    info->flush();
    EXPECT_FALSE(info->changed());
    EXPECT_TRUE(finder.findResource(nullptr, "det.model", info));
    EXPECT_TRUE(info->changed());
    EXPECT_EQ(g_releaseCount, 2);
    g_answer = "file:///data/m/x.model";
}

TEST(ModelInfo, NameTable) {
    struct Case {
        const char* in;
        const char* dir;
        const char* name;
    } cases[] = {
        {"hand/hand_v2.3.model", "hand", "hand"},
        {"det.model", "det.model", "det.model"},
        {"_v1.model", "_v1.model", "_v1.model"},
        {"a/b/", "a/b/", "a/b/"},
        {"a/x_v1_v2.model", "a", "x_v1"},
    };
    for (const auto& c : cases) {
        VQE::ModelInfo info;
        info.setModelName(c.in);
        EXPECT_EQ(info.modelDir(), c.dir) << c.in;
        EXPECT_EQ(info.name(), c.name) << c.in;
        EXPECT_TRUE(info.changed());
    }
}

TEST(ModelInfo, Md5Table) {
    const std::string hex = "0123456789abcdef0123456789ABCDEF";
    std::filesystem::create_directories(CALV_TEST_OUTPUT_DIR);
    const std::string file = std::string(CALV_TEST_OUTPUT_DIR) + "/plain.model";
    std::ofstream(file) << "abc";
    struct Case {
        std::string path;
        std::string md5;
    } cases[] = {
        {"/m/x_md5" + hex + ".model", hex},
        // Exactly 32 characters after the tag are the digest too.
        {"/m/x_md5" + hex, hex},
        // A tag followed by something that is not a digest is no digest.
        {"/m/x_md5" + std::string(32, 'z') + ".model", ""},
        {"/a/short.model", ""},
        {"/a/" + std::string(40, 'q'), ""},
        // Without a digest in the name, the file's own digest.
        {file, "900150983cd24fb0d6963f7d28e17f72"},
        {"file://" + file, "900150983cd24fb0d6963f7d28e17f72"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VQE::ModelInfo::getModelMd5(c.path), c.md5) << c.path;
    }
    VQE::ModelInfo info;
    info.setModelPath("/a/short.model");
    EXPECT_EQ(info.md5(), "");
    EXPECT_EQ(info.path(), "/a/short.model");
}

TEST(ResourceFinder, BuiltInFinderFollowsLinksOnlyInsideTheModelFolder) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(CALV_TEST_OUTPUT_DIR) / "ResourceFinderLinks";
    fs::remove_all(root);
    fs::create_directories(root / "models" / "face");
    fs::create_directories(root / "outside");
    std::ofstream(root / "models" / "face" / "det.model") << "model";
    std::ofstream(root / "outside" / "secret.model") << "secret";
    fs::create_symlink(root / "outside" / "secret.model", root / "models" / "evil.model");
    fs::create_directory_symlink(root / "outside", root / "models" / "evildir");
    fs::create_symlink(root / "models" / "face" / "det.model", root / "models" / "alias.model");

    void* h = &g_handleTag[3];
    const std::string models = (root / "models").string();
    ResourceFinder::createFromFileDir(h, models.c_str());
    EXPECT_EQ(found(h, nullptr, "evil.model"), "<null>");
    EXPECT_EQ(found(h, "evildir", "secret.model"), "<null>");
    EXPECT_EQ(found(h, "evildir", nullptr), "<null>");
    EXPECT_EQ(found(h, nullptr, "alias.model"), "file://" + models + "/alias.model");
    EXPECT_EQ(found(h, "face", "det.model"), "file://" + models + "/face/det.model");
    ResFinder::GetResCollect()->detach(h);
}
