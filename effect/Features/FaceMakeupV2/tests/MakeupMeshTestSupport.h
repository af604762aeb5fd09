#pragma once
// The makeup filter on the demo photo with packages whose parts lay images
// on the face mesh: the package is written with its images and extra files,
// on the 512 x 512 standard face of the built-in package.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupFilterSupport.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupMeshReference.h"
#include "effect/base/ImageManager.h"
#include "foundation/log/VQELog.h"

namespace makeup_test {

// While alive, the engine's log lines (every level) are collected.
class VqeLogCapture {
public:
    VqeLogCapture() : m_level(VQEBasic::VQELog::GetSingleton()->getLevel()) {
        lines().clear();
        VQEBasic::VQELog::GetSingleton()->setLevel(0);
        VQEBasic::VQELog::GetSingleton()->addLogFunc("makeup-mesh-test", &collect);
    }
    ~VqeLogCapture() {
        VQEBasic::VQELog::GetSingleton()->remvLogFunc("makeup-mesh-test");
        VQEBasic::VQELog::GetSingleton()->setLevel(m_level);
    }
    int count(const std::string& text) const {
        int n = 0;
        for (const std::string& l : lines()) n += l.find(text) != std::string::npos;
        return n;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> all;
        return all;
    }

private:
    int m_level;
    static int collect(int, const char* text) {
        lines().push_back(text ? text : "");
        return 0;
    }
};

struct MeshPackageImage {
    std::string path;  // relative to the package
    std::vector<unsigned char> rgba;
    int width, height;
};

inline std::string builtinKeyPoints() {
    std::ifstream in(std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/resources/builtin/standface.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// An image of one colour.
inline MeshPackageImage solidImage(const std::string& path, int w, int h, unsigned char r, unsigned char g,
                               unsigned char b, unsigned char a = 255) {
    MeshPackageImage image{path, std::vector<unsigned char>(static_cast<size_t>(w * h * 4)), w, h};
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        image.rgba[i] = r, image.rgba[i + 1] = g, image.rgba[i + 2] = b, image.rgba[i + 3] = a;
    return image;
}

// An effect whose image manager uploads through the test's engine, so the
// parts' sequence players deliver frames.
class ImageEffect : public StubEffect {
public:
    VQE::ImageManager* getImageManager() override { return &images; }
    VQE::ImageManager images;
};

class GlMakeupMeshTest : public GlMakeupFilterBase {
protected:
    static constexpr int kSize = 512;

    void SetUp() override {
        GlMakeupFilterBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        photo = beauty_test::demoFrame(kSize, kSize);
        VQE::MakeupV2::restoreMakeupParts();
        imageEffect.images.setTextureManager(m_engine->getTextureManager());
    }
    void TearDown() override {
        filter.reset();
        imageEffect.images.forceCleanUp();
        GlMakeupFilterBase::TearDown();
    }

    void loadWith(const std::string& name, const std::vector<std::string>& parts,
                  const std::vector<MeshPackageImage>& images,
                  const std::vector<std::pair<std::string, std::string>>& files = {}, const std::string& version = "2.0") {
        PackageSpec s;
        s.keyPoints = builtinKeyPoints();
        s.parts = parts;
        s.faceID = "[0, 1]";
        s.version = version;
        loadSpec(name, s, images, files);
    }
    // loadWith of a package described in full (another face profile, say).
    void loadSpec(const std::string& name, const PackageSpec& s, const std::vector<MeshPackageImage>& images,
                  const std::vector<std::pair<std::string, std::string>>& files = {}) {
        const std::string folder = writePackage(platform::testing::scratchDir("makeup_mesh", name), s);
        for (const MeshPackageImage& image : images) {
            const std::string path = folder + image.path;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            ASSERT_TRUE(platform::testing::writePng(path, image.rgba.data(), image.width, image.height));
        }
        for (const auto& f : files) writeText(folder + f.first, f.second);
        VQE::FaceMakeupV2Parser parser;
        parser.setResourceDir(folder);
        std::unique_ptr<VQE::vqe_protocol_param_st> record = parser.parse(folder + "content.json");
        ASSERT_TRUE(record) << name;
        filter.reset(new VQE::FaceMakeupV2Filter());
        filter->setEffectInterface(&imageEffect);
        prepare(*filter, "makeup", kSize, kSize);
        filter->setParam(record.release());
        filter->buildParam();
        width = kSize;
        height = kSize;
        setFrame(photo);
    }

    // One frame drawn on a fresh copy of the photo; the result read back.
    std::vector<unsigned char> drawPhoto(int faces = 1) {
        setFrame(photo);
        frame(faces);
        return read(filter->getOutputTexture());
    }

    VQE::MakeupV2::makeup_base_param* record(size_t i) const {
        auto* config = dynamic_cast<VQE::MakeupV2::face_makeup_config*>(filter->getParam());
        return config ? config->filters.at(i).get() : nullptr;
    }

    ImageEffect imageEffect;
    std::vector<unsigned char> photo;
};

}  // namespace makeup_test
