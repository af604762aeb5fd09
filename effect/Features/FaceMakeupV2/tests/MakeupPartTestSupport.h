#pragma once
// Shared by the drawing tests of the mesh parts: a package with part
// materials written as PNG files, built into the makeup filter on a real
// engine, and the premultiplied blend every blended part computes.

#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/tests/MakeupFilterSupport.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupMeshRaster.h"

namespace makeup_test {

struct PackageImage {
    std::string path;  // relative to the package
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

// A sequence entry of one image: <path><name>000.png.
inline std::string imageEntry(const char* key, const char* path, const char* name) {
    return std::string("\"") + key + "\": {\"imageCount\": 1, \"path\": \"" + path + "\", \"name\": \"" + name +
           "\", \"imageInterval\": 0}";
}

class GlMakeupPartTest : public GlMakeupFilterBase {
protected:
    // load() with images written into the package before it is parsed; the
    // parsed records of the parts stay readable in `records`.
    void loadWithImages(const std::string& name, const PackageSpec& spec, const std::vector<PackageImage>& images,
                        int w, int h, const std::vector<unsigned char>& pixels) {
        const std::string folder = writePackage(platform::testing::scratchDir("makeup_part", name), spec);
        for (const PackageImage& image : images) {
            const std::string path = folder + image.path;
            const std::string dir = path.substr(0, path.rfind('/'));
            ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
            ASSERT_TRUE(platform::testing::writePng(path, image.rgba.data(), image.width, image.height));
        }
        VQE::FaceMakeupV2Parser parser;
        parser.setResourceDir(folder);
        std::unique_ptr<VQE::vqe_protocol_param_st> record = parser.parse(folder + "content.json");
        ASSERT_TRUE(record) << name;
        VQE::FaceMakeupV2Parser copyParser;
        copyParser.setResourceDir(folder);
        recordCopy = copyParser.parse(folder + "content.json");
        filter.reset(new VQE::FaceMakeupV2Filter());
        filter->setEffectInterface(&effect);
        prepare(*filter, "makeup", static_cast<unsigned>(w), static_cast<unsigned>(h));
        filter->setParam(record.release());
        filter->buildParam();
        width = w;
        height = h;
        setFrame(pixels);
    }
    const VQE::MakeupV2::makeup_base_param& partRecord(size_t i) const {
        return *static_cast<const VQE::MakeupV2::face_makeup_config*>(recordCopy.get())->filters.at(i);
    }

    std::unique_ptr<VQE::vqe_protocol_param_st> recordCopy;
};

// The blended parts' colour stage with the normal blend: src and m are
// premultiplied (0..1), m already scaled by the intensity.
inline std::array<double, 4> blendNormal(const std::array<double, 4>& src, const std::array<double, 4>& m) {
    const double sa = src[3] > 0 ? src[3] : src[3] + 1e-6;
    const double ma = m[3] > 0 ? m[3] : m[3] + 1e-6;
    const double alpha = src[3] + m[3] * (1 - src[3]);
    std::array<double, 4> out{};
    for (int c = 0; c < 3; ++c) {
        const double base = std::clamp(src[c] / sa, 0.0, 1.0);
        const double blend = std::clamp(m[c] / ma, 0.0, 1.0);
        out[c] = (base + (blend - base) * m[3]) * alpha;
    }
    out[3] = alpha;
    return out;
}

inline void store(const std::array<double, 4>& v, unsigned char* out) {
    for (int c = 0; c < 4; ++c) out[c] = toByte(v[c]);
}

}  // namespace makeup_test
