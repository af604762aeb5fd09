#include "tools/vision-models/tests/VisionModelsFixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <opencv2/imgcodecs.hpp>

#include "tools/nnconvert/testing/ModelInputs.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"

namespace visionmodels {

namespace {

// Test processes may run side by side: each makes its own folder and
// removes it when it ends.
struct ScratchDir {
    std::string path;
    ~ScratchDir() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
};

}  // namespace

const std::string& PackageDir() {
    static ScratchDir scratch;
    static const std::string dir = [] {
        const std::string root = std::string(CALV_TEST_OUTPUT_DIR) + "/vision-models";
        std::string out = root + "/XXXXXX";
        if (std::system(("mkdir -p '" + root + "'").c_str()) != 0 || !mkdtemp(&out[0])) {
            ADD_FAILURE() << "cannot make a folder under " << root;
            return std::string();
        }
        scratch.path = out;
        const std::string cmd = std::string(VISION_MODELS_SCRIPT) + " --nnconvert " + NNCONVERT_PATH + " --vpack " +
                                VPACK_PATH + " --out " + out + " --facemean " + FACEMEAN_PATH + " --folder " + out +
                                "/folder >/dev/null";
        if (std::system(cmd.c_str()) != 0) {
            ADD_FAILURE() << "the vision-models script failed: " << cmd
                          << " (scripts/setup-deps fetches the models)";
            return std::string();
        }
        return out;
    }();
    return dir;
}

std::string ModelFolder() { return PackageDir().empty() ? std::string() : PackageDir() + "/folder"; }

std::string ReadPackageFile(const std::string& name) {
    if (PackageDir().empty()) return std::string();
    std::ifstream in(PackageDir() + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool ExtractModel(const std::string& package, const std::string& keyRow, const std::string& model,
                  std::map<std::string, std::string>& entry) {
    const std::string bytes = ReadPackageFile(package);
    if (bytes.empty()) {
        ADD_FAILURE() << package << " is missing or empty";
        return false;
    }
    vorpa::package::ModelPackage pkg(vorpa::package::packageKey(keyRow));
    if (pkg.InitFromBuf(bytes.data(), static_cast<int>(bytes.size())) != 0 || pkg.Extract(model, entry) != 0 ||
        !entry.count("config") || !entry.count("weight")) {
        ADD_FAILURE() << package << ": no model \"" << model << "\" under the key of " << keyRow;
        return false;
    }
    return true;
}

const cv::Mat& AstronautBgr() {
    static const cv::Mat photo = [] {
        cv::Mat image = cv::imread(nnconvert::testing::DemoPhotoPath(), cv::IMREAD_COLOR);
        if (image.empty())
            ADD_FAILURE() << nnconvert::testing::DemoPhotoPath() << " cannot be read (scripts/setup-deps fetches it)";
        return image;
    }();
    return photo;
}

}  // namespace visionmodels
