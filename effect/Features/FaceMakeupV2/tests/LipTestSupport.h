#pragma once
// Lip parts through the makeup filter on the demo photo: the astronaut face
// with its extra contours, synthetic 256 x 256 lip-ring mouth masks placed by
// a warp computed from the fixture's lip box, and package images.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceMakeupV2/filter/FaceLipKeypointFilter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceLipKeypointPomelFilter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceLipSegmentFilter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceLipsV2Filter.h"
#include "effect/Features/FaceMakeupV2/param/tests/ParamTestSupport.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupFilterSupport.h"
#include "platform/gl/testing/ImageCompare.h"

namespace makeup_test {

// An RGBA image of w x h filled by f(x, y, out[4]).
template <typename F>
std::vector<unsigned char> makeImage(int w, int h, F f) {
    std::vector<unsigned char> px(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f(x, y, &px[static_cast<size_t>((y * w + x) * 4)]);
    return px;
}

// 64 x 64 lookup table of 4 x 4 tiles whose texels give f(r, g, b) for the
// cube levels (i / 15, j / 15, tile / 15).
template <typename F>
std::vector<unsigned char> lookupTable(F f) {
    return makeImage(64, 64, [&](int x, int y, unsigned char* o) {
        const int tile = (y / 16) * 4 + x / 16;
        float rgb[3] = {static_cast<float>(x % 16) / 15.f, static_cast<float>(y % 16) / 15.f,
                        static_cast<float>(tile) / 15.f};
        f(rgb);
        for (int k = 0; k < 3; ++k) o[k] = static_cast<unsigned char>(std::lround(std::clamp(rgb[k], 0.f, 1.f) * 255.f));
        o[3] = 255;
    });
}

// The box of the fixture's 64 lip contour points.
struct LipBox {
    float x0, y0, x1, y1;
};
inline LipBox lipBox() {
    AstronautFixture f;
    loadAstronaut(f);
    LipBox b{1e9f, 1e9f, -1e9f, -1e9f};
    for (const VRC::Vec2& p : f.lips) {
        b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

// Frame pixels to mask pixels: the lip box onto mask x 89..185, y 96..160
// (inside the 128-wide window at x 73), shifted right by dx mask pixels.
inline void lipWarp(float warp[6], float dx = 0.f) {
    const LipBox b = lipBox();
    const float a = 96.f / (b.x1 - b.x0), e = 64.f / (b.y1 - b.y0);
    warp[0] = a, warp[1] = 0.f, warp[2] = 89.f - a * b.x0 + dx;
    warp[3] = 0.f, warp[4] = e, warp[5] = 96.f - e * b.y0;
}

// A ring of 255 between two ellipses around the mask's lip place; 0 elsewhere.
inline std::vector<uint8_t> lipRing(int side) {
    std::vector<uint8_t> m(static_cast<size_t>(side * side), 0);
    const float k = static_cast<float>(side) / 256.f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float dx = (x + 0.5f) / k - 137.f, dy = (y + 0.5f) / k - 128.f;
            const float outer = (dx * dx) / (48.f * 48.f) + (dy * dy) / (32.f * 32.f);
            const float inner = (dx * dx) / (30.f * 30.f) + (dy * dy) / (10.f * 10.f);
            if (outer <= 1.f && inner >= 1.f) m[static_cast<size_t>(y * side + x)] = 255;
        }
    return m;
}

class GlLipPartBase : public GlMakeupFilterBase {
protected:
    static constexpr int kSize = 512;

    void SetUp() override {
        GlMakeupFilterBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        photo = beauty_test::demoFrame(kSize, kSize);
        // Other suites of this program put recording parts in the factory.
        using namespace VQE;
        MakeupV2::registerMakeupPart(MAKEUP_PART_LIPS_KEYPOINT, [] { return new FaceLipKeypointFilter(); });
        MakeupV2::registerMakeupPart(MAKEUP_PART_LIPS_KEYPOINT_POMEL, [] { return new FaceLipKeypointPomelFilter(); });
        MakeupV2::registerMakeupPart(MAKEUP_PART_LIPS_KEYPOINT_POMEL_SEG,
                                     [] { return new FaceLipKeypointPomelFilter(); });
        MakeupV2::registerMakeupPart(MAKEUP_PART_LIPS_SEG, [] { return new FaceLipSegmentFilter(); });
        MakeupV2::registerMakeupPart(MAKEUP_PART_LIPS_V2, [] { return new FaceLipsV2Filter(); });
    }
    void TearDown() override {
        masksOwned.clear();
        GlMakeupFilterBase::TearDown();
    }

    // A package of the given parts and extra files (PNG pixels of square
    // images, or texts), parsed and built as the makeup filter does.
    void loadLips(const std::string& name, const std::vector<std::string>& parts, int sdkType,
                  const std::vector<std::pair<std::string, std::vector<unsigned char>>>& images = {},
                  const std::vector<std::pair<std::string, std::string>>& texts = {}) {
        PackageSpec s = standardSpec(sdkType == 3 ? "standface287.txt" : "standface106.txt");
        s.sdkType = sdkType;
        s.faceID = "[0, 1]";
        s.parts = parts;
        const std::string dir = platform::testing::scratchDir("makeup_lips", name);
        for (const auto& img : images) {
            const int side = static_cast<int>(std::lround(std::sqrt(img.second.size() / 4)));
            ASSERT_TRUE(platform::testing::writePng(dir + "/" + img.first, img.second.data(), side, side));
        }
        for (const auto& t : texts) writeText(dir + "/" + t.first, t.second);
        folder = writePackage(dir, s);
        VQE::FaceMakeupV2Parser parser;
        parser.setResourceDir(folder);
        std::unique_ptr<VQE::vqe_protocol_param_st> record = parser.parse(folder + "content.json");
        ASSERT_TRUE(record) << name;
        filter.reset(new VQE::FaceMakeupV2Filter());
        filter->setEffectInterface(&effect);
        prepare(*filter, "makeup", kSize, kSize);
        filter->setParam(record.release());
        filter->buildParam();
        width = height = kSize;
        setFrame(photo);
    }

    // The JSON of an image resource of `count` images "<name>000.png" ...
    static std::string res(const std::string& name, int count = 1) {
        return "{\"imageCount\": " + std::to_string(count) + ", \"path\": \"\", \"name\": \"" + name +
               "\", \"imageInterval\": 0.04}";
    }

    // Draws one frame of one face with the contours of the fixture and, when
    // given, a mouth mask of side x side bytes placed by the warp.
    std::vector<unsigned char> drawFace(const std::vector<uint8_t>& mask = {}, int side = 0, float dx = 0.f,
                                        const std::vector<VRC::Vec2>* landmarks = nullptr) {
        AstronautFixture a;
        loadAstronaut(a);
        if (!detections) detections.reset(new Detections(a.landmarks, 2, width, height));
        detections->faces.face_info.face_count = faceCount;
        if (landmarks)
            for (size_t i = 0; i < 106; ++i) detections->faces.face_info.base_infos[0].points_array[i] =
                param_test::aiPoint((*landmarks)[i]);
        for (int f = 0; f < faceCount; ++f)
            detections->faces.face_info.extra_infos[f] = param_test::extraRecord(a, true, true, extraLips);
        algorithm_result_mouth_mask_info_st& masks = detections->masks;
        masks.count = 0;
        if (!mask.empty() || side != 0) {
            masks.reserve(2);
            masks.count = faceCount;
        }
        for (int f = 0; f < masks.count; ++f) {
            algorithm_face_mask_entry_st& e = masks.entries[f];
            e.face_mask_size = side;
            std::fill(e.mask, e.mask + algorithm_face_mask_entry_st::kMaxMaskBytes, 0);
            std::copy(mask.begin(), mask.begin() + std::min(mask.size(), sizeof(e.mask)), e.mask);
            lipWarp(e.warp_mat, dx);
        }
        setFrame(photo);
        VRC::CBundle bundle;
        detections->publish(bundle, false);
        bundle.SetBool("force_draw", true);
        filter->processNewFrame(bundle, 0);
        return read(filter->getOutputTexture());
    }

    static long changedPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int tol = 2) {
        long n = 0;
        for (size_t i = 0; i < a.size(); i += 4)
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(a[i + k]) - int(b[i + k])) > tol) {
                    ++n;
                    break;
                }
        return n;
    }

    VQE::MakeupBaseV2Filter* firstPart() const { return filter->getParts().at(0).get(); }

    std::vector<unsigned char> photo;
    std::string folder;
    bool extraLips = true;
    int faceCount = 1;  // the second face is the first moved right by 8 pixels  // the detector delivers the 64-point lip contour
    std::vector<std::vector<uint8_t>> masksOwned;
};

}  // namespace makeup_test
