// The face GAN filter on the demo photo with its face fixture: solid-colour
// eye crops under a plain (translation) transform, loaded through the
// example packages, against a CPU reference of the shader; frames and
// entries that must leave the picture alone.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceGan/FaceGanFeature.h"
#include "effect/Features/FaceGan/FaceGanFilter.h"
#include "effect/Features/FaceGan/parser/FaceGanParser.h"
#include "effect/Features/FaceMakeupV2/tests/AstronautFixture.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceGan.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"

namespace {

using calv_test::FloatImage;

constexpr int kSize = 512;
constexpr int kCrop = 128;
// The band inside the crop, in crop pixels: 40 x 32 around the crop centre.
constexpr int kBandLeft = 44, kBandTop = 48, kBandRight = 84, kBandBottom = 80;
const unsigned char kEyeColour[3] = {20, 200, 60};

std::string packageDir(const char* name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceGan/resources/" + name + "/eyes/";
}

class GlFaceGan : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        chain_test::GlEngineTest::SetUp();
        VQE::FeatureRegisterConfig::registerFeatures();
        m_photo = beauty_test::demoFrame(kSize, kSize);
        makeup_test::AstronautFixture fixture;
        ASSERT_TRUE(makeup_test::loadAstronaut(fixture));
        const float scale = static_cast<float>(kSize) / static_cast<float>(fixture.width);
        m_eyes[0] = VRC::Vec2(fixture.landmarks[74].x * scale, fixture.landmarks[74].y * scale);
        m_eyes[1] = VRC::Vec2(fixture.landmarks[77].x * scale, fixture.landmarks[77].y * scale);
        m_result = std::make_unique<algorithm_result_face_gan_st>();
        m_result->image_width = kSize;
        m_result->image_height = kSize;
        m_result->face_count = 2;
        for (int i = 0; i < 2; ++i) fillEye(m_result->faces[i], m_eyes[i], 0.5f);
    }

    // A solid crop whose centre sits on `centre` (crop = frame - offset).
    void fillEye(FaceGanEntry& e, const VRC::Vec2& centre, float score) {
        e.faceID = 1;
        e.objectType = 1;
        e.doubleRate = score;
        e.outWidth = e.outHeight = kCrop;
        e.outChannel = 3;
        for (int p = 0; p < kCrop * kCrop; ++p)
            for (int k = 0; k < 3; ++k) e.data[p * 3 + k] = kEyeColour[k];
        const float ox = std::round(centre.x) - kCrop / 2, oy = std::round(centre.y) - kCrop / 2;
        const float affine[6] = {1.f, 0.f, -ox, 0.f, 1.f, -oy};
        std::copy(affine, affine + 6, e.affine);
        e.rect[0] = kBandLeft;
        e.rect[1] = kBandTop;
        e.rect[2] = kBandRight;
        e.rect[3] = kBandBottom;
    }

    // One frame through the package's filter.
    std::vector<unsigned char> run(const std::string& package, bool withResult, int* drawn = nullptr) {
        VQE::FaceGanFeature feature;
        EXPECT_EQ(feature.initWithFile(package), 0) << package;
        auto* filter = dynamic_cast<VQE::FaceGanFilter*>(feature.getRenderProtocol());
        EXPECT_TRUE(filter);
        if (!filter) return {};
        EXPECT_EQ(feature.setIntensity(0.3f), 0);
        prepare(*filter, "facegan", kSize, kSize);
        auto input = upload(m_photo, kSize, kSize);
        auto output = empty(kSize, kSize);
        filter->setInputTexture(input.get(), 0);
        filter->setOutputTexture(output.get());
        VRC::CBundle bundle;
        if (withResult) bundle.SetHandle("facegan", m_result.get());
        filter->processNewFrame(bundle, 0);
        if (drawn) *drawn = filter->getLastDrawnEyes();
        CALV_EXPECT_NO_GL_ERROR();
        return read(output.get());
    }

    // What the shader draws: inside each eye's band the frame mixed with the
    // crop colour by alpha x the mask's weight there; elsewhere the frame.
    // Pixels within one of the band's edges are left to the fill rule.
    std::vector<unsigned char> reference(const std::vector<float>& alphas, const FloatImage& mask,
                                         std::vector<char>& skip) {
        std::vector<unsigned char> out = m_photo;
        skip.assign(kSize * kSize, 0);
        for (int eye = 0; eye < 2; ++eye) {
            const FaceGanEntry& e = m_result->faces[eye];
            const float x0 = kBandLeft - e.affine[2], x1 = kBandRight - e.affine[2];
            const float y0 = kBandTop - e.affine[5], y1 = kBandBottom - e.affine[5];
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    const float px = x + 0.5f, py = y + 0.5f;
                    const size_t i = static_cast<size_t>(y * kSize + x);
                    if (std::fabs(px - x0) < 1.f || std::fabs(px - x1) < 1.f || std::fabs(py - y0) < 1.f ||
                        std::fabs(py - y1) < 1.f) {
                        if (px > x0 - 1.f && px < x1 + 1.f && py > y0 - 1.f && py < y1 + 1.f) skip[i] = 1;
                        continue;
                    }
                    if (px < x0 || px > x1 || py < y0 || py > y1) continue;
                    const float weight = mask.sample((px - x0) / (x1 - x0), (py - y0) / (y1 - y0)).r;
                    const float a = alphas[eye] * weight;
                    for (int k = 0; k < 3; ++k) {
                        const float src = m_photo[i * 4 + k] / 255.f;
                        out[i * 4 + k] =
                            static_cast<unsigned char>(std::lround((src + (kEyeColour[k] / 255.f - src) * a) * 255.f));
                    }
                }
        }
        return out;
    }

    static int worst(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                     const std::vector<char>& skip) {
        int w = 0;
        for (size_t i = 0; i < skip.size(); ++i) {
            if (skip[i]) continue;
            for (int k = 0; k < 3; ++k) w = std::max(w, std::abs(a[i * 4 + k] - b[i * 4 + k]));
        }
        return w;
    }

    static FloatImage generatedMaskImage() {
        const std::vector<uint8_t> mask = VQE::FaceGanFilter::generatedMask();
        std::vector<unsigned char> rgba(mask.size() * 4, 255);
        for (size_t i = 0; i < mask.size(); ++i) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = mask[i];
        return FloatImage::fromRgba8(rgba.data(), kCrop, kCrop);
    }

    std::vector<unsigned char> m_photo;
    VRC::Vec2 m_eyes[2];
    std::unique_ptr<algorithm_result_face_gan_st> m_result;
};

TEST(FaceGanMask, GeneratedMaskIsASoftRectangle) {
    const std::vector<uint8_t> m = VQE::FaceGanFilter::generatedMask();
    ASSERT_EQ(m.size(), static_cast<size_t>(kCrop * kCrop));
    EXPECT_EQ(m[64 * kCrop + 64], 255) << "the middle is untouched by the blur";
    EXPECT_LT(m[0], 10) << "a corner stays near zero";
    EXPECT_LT(m[5 * kCrop + 64], m[30 * kCrop + 64]) << "the zero rows pull the rim down";
    EXPECT_GT(m[64 * kCrop + 1], 0) << "the blur reaches into the zero columns";
    EXPECT_LT(m[64 * kCrop + 1], 200);
}

TEST_F(GlFaceGan, HalfScoreMixesHalfUnderTheGeneratedMask) {
    int drawn = 0;
    const std::vector<unsigned char> out = run(packageDir("facegan"), true, &drawn);
    EXPECT_EQ(drawn, 2);
    std::vector<char> skip;
    // Score 0.5: 1 - 0.5 eased twice is still 0.5.
    const std::vector<unsigned char> expected = reference({0.5f, 0.5f}, generatedMaskImage(), skip);
    EXPECT_LE(worst(out, expected, skip), 3);
    EXPECT_GT(beauty_test::countOver(out, m_photo, 20), 1000) << "the eyes were really drawn";
    // Away from the bands (and their edge pixels) the frame is the input, exactly.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const size_t i = static_cast<size_t>(y * kSize + x);
            if (skip[i] || expected[i * 4] != m_photo[i * 4] || expected[i * 4 + 1] != m_photo[i * 4 + 1]) continue;
            bool inBand = false;
            for (int eye = 0; eye < 2; ++eye) {
                const FaceGanEntry& e = m_result->faces[eye];
                inBand = inBand || (x + 1 >= kBandLeft - e.affine[2] && x <= kBandRight - e.affine[2] + 1 &&
                                    y + 1 >= kBandTop - e.affine[5] && y <= kBandBottom - e.affine[5] + 1);
            }
            if (inBand) continue;
            for (int k = 0; k < 3; ++k) ASSERT_EQ(out[i * 4 + k], m_photo[i * 4 + k]) << x << "," << y;
        }
}

TEST_F(GlFaceGan, CropRowsThatAreNotWordAlignedKeepTheirColours) {
    // 125 pixels of 3 bytes: rows of 375 bytes, read with no padding.
    for (int eye = 0; eye < 2; ++eye) {
        FaceGanEntry& e = m_result->faces[eye];
        e.outWidth = 125;
        e.outHeight = 125;
    }
    const std::vector<unsigned char> out = run(packageDir("facegan"), true);
    std::vector<char> skip;
    // The band and its mapping are unchanged: u, v are divided by the crop size,
    // and the mask is laid over the band alone.
    EXPECT_LE(worst(out, reference({0.5f, 0.5f}, generatedMaskImage(), skip), skip), 3);
}

TEST_F(GlFaceGan, ScoreEndsTakeAllOrNothingOfTheEdit) {
    m_result->faces[0].doubleRate = 0.f;
    m_result->faces[1].doubleRate = 1.f;
    const std::vector<unsigned char> out = run(packageDir("facegan"), true);
    std::vector<char> skip;
    EXPECT_LE(worst(out, reference({1.f, 0.f}, generatedMaskImage(), skip), skip), 3);
}

TEST_F(GlFaceGan, MaskImageReplacesTheGeneratedMask) {
    const std::vector<unsigned char> out = run(packageDir("facegan_mask"), true);
    std::vector<char> skip;
    const FloatImage image = FloatImage::load(packageDir("facegan_mask") + "eye_mask.png");
    ASSERT_EQ(image.width, kCrop);
    EXPECT_LE(worst(out, reference({0.5f, 0.5f}, image, skip), skip), 3);
    EXPECT_GT(worst(out, reference({0.5f, 0.5f}, generatedMaskImage(), skip), skip), 20);
}

TEST_F(GlFaceGan, FramesAndEntriesThatLeaveThePictureAlone) {
    std::vector<char> none(kSize * kSize, 0);
    int drawn = -1;
    EXPECT_EQ(worst(run(packageDir("facegan"), false, &drawn), m_photo, none), 0) << "no facegan result";
    EXPECT_EQ(drawn, 0);

    struct Case {
        const char* name;
        void (*spoil)(FaceGanEntry&);
    } cases[] = {
        {"type 0", [](FaceGanEntry& e) { e.objectType = 0; }},
        {"four channels", [](FaceGanEntry& e) { e.outChannel = 4; }},
        {"crop larger than the record", [](FaceGanEntry& e) { e.outWidth = 256; }},
        {"zero-size crop", [](FaceGanEntry& e) { e.outHeight = 0; }},
        {"singular transform", [](FaceGanEntry& e) { e.affine[0] = e.affine[4] = 0.f; }},
    };
    const auto saved = std::make_unique<algorithm_result_face_gan_st>(*m_result);
    for (const Case& c : cases) {
        *m_result = *saved;
        c.spoil(m_result->faces[0]);
        c.spoil(m_result->faces[1]);
        EXPECT_EQ(worst(run(packageDir("facegan"), true, &drawn), m_photo, none), 0) << c.name;
        EXPECT_EQ(drawn, 0) << c.name;
    }

    // Entries past the count are never read, nor past the record's slots.
    *m_result = *saved;
    m_result->face_count = 1;
    std::vector<char> skip;
    const std::vector<unsigned char> firstOnly = run(packageDir("facegan"), true, &drawn);
    EXPECT_EQ(drawn, 1);
    m_result->face_count = 2;
    std::vector<unsigned char> expected = reference({0.5f, 0.f}, generatedMaskImage(), skip);
    EXPECT_LE(worst(firstOnly, expected, skip), 3);
    *m_result = *saved;
    m_result->face_count = 1000;
    run(packageDir("facegan"), true, &drawn);
    EXPECT_EQ(drawn, 2) << "the other slots are type 0";
}

TEST(FaceGanParserTest, MaskPathIsReadAndConfinedToThePackage) {
    VQE::FaceGanParser parser;
    parser.setResourceDir("/pkg/eyes/");
    struct Case {
        const char* json;
        bool ok;
        const char* mask;
    } cases[] = {
        {R"({"eyeMaskPath": "m.png"})", true, "m.png"},
        {R"({})", true, ""},
        {R"({"eyeMaskPath": 3})", true, ""},
        {R"({"eyeMaskPath": "../m.png"})", false, ""},
        {R"({"eyeMaskPath": "/etc/m.png"})", false, ""},
    };
    for (const Case& c : cases) {
        cJSON* json = cJSON_Parse(c.json);
        VQE::vqe_filter_facegan_config_st record;
        EXPECT_EQ(parser.parseContent(json, &record), c.ok) << c.json;
        if (c.ok) {
            EXPECT_EQ(record.eyeMaskPath, c.mask) << c.json;
            EXPECT_EQ(record.resourceDir, "/pkg/eyes/");
        }
        cJSON_Delete(json);
    }
    VQE::vqe_base_filter_st other;
    cJSON* json = cJSON_Parse("{}");
    EXPECT_FALSE(parser.parseContent(json, &other));
    EXPECT_FALSE(parser.parseContent(nullptr, nullptr));
    cJSON_Delete(json);
    std::unique_ptr<VQE::vqe_protocol_param_st> created(parser.createProtocol());
    EXPECT_EQ(created->filterType, "FaceGan");
}

}  // namespace
