#include "vision/core/testing/PackageFixtures.h"

#include <cstdio>
#include <fstream>

#include "foundation/Files/FileUtils.h"

namespace vorpa {
namespace testing {

vpack::PackageSpec twoModelSpec(const std::string& tag) {
    vpack::PackageSpec spec;
    spec.tag = tag;
    spec.version = "3.2.1-test";
    spec.seeded = true;
    spec.seed = 1234;
    vpack::ModelSpec det;
    det.name = "det";
    det.config = "7767517\n3 3\nInput data 0 1 data\nConvolution conv1 1 1 data conv1 0=8 1=3\n";
    det.weight = std::string("\x00\x01\x02\xff\x80weights-of-det", 19);
    det.keyBytes = 32;
    vpack::ModelSpec kp;
    kp.name = "kp";
    kp.config = "kp network \xc3\xa9\xff text";  // bytes above 0x7f count negative in the hash
    kp.weight = std::string(37, '\x5a');
    kp.keyBytes = 16;
    kp.reserved = 0xDEADBEEF;
    spec.models = {det, kp};
    spec.floats = {{"CropMarginv1", 0.25f}, {"threshold", -3.5f}};
    spec.ints = {{"CropTypev1", 2}, {"det_input_w", -160}};
    return spec;
}

std::string packageBytes(const vpack::PackageSpec& spec, const std::string& keyRow) {
    std::string out;
    std::string error;
    if (!vpack::writePackageForRow(spec, keyRow, out, &error)) {
        std::fprintf(stderr, "test package not written: %s\n", error.c_str());
        return std::string();
    }
    return out;
}

std::string writeTestFile(const std::string& name, const std::string& bytes) {
    const std::string path = std::string(CALV_VISION_TEST_OUTPUT_DIR) + "/vision_core/" + name;
    LustrinEngine::FileUtils::CreateParentDirs(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace testing
}  // namespace vorpa
