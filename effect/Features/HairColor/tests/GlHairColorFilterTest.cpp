// The hair colour filter on the demo photo: a synthetic soft mask over the
// astronaut's hair, given as bytes and as a texture, with the solid and the
// template example packages, against a CPU reference of the shader; frames
// that must pass unchanged; the face-following smoothing per face id.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/HairColor/HairColorFeature.h"
#include "effect/Features/HairColor/HairColorFilter.h"
#include "effect/Features/HairColor/parser/HairColorParser.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHairColor.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/TextureState.h"

namespace {

using calv_test::FloatImage;

constexpr int kSize = 512;
constexpr int kMask = 256;  // the mask covers the frame at half resolution
// The hair box in [0, 1] of the frame (x0, y0, x1, y1).
constexpr float kX0 = 0.25f, kY0 = 0.0f, kX1 = 0.65f, kY1 = 0.3f;

std::string package(const char* name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/Features/HairColor/resources/" + name + "/hair/";
}

// 255 over the hair (an ellipse above the face with a soft rim), 0 elsewhere;
// rows are frame rows.
std::vector<uint8_t> hairMask() {
    std::vector<uint8_t> m(kMask * kMask, 0);
    for (int y = 0; y < kMask; ++y)
        for (int x = 0; x < kMask; ++x) {
            const float fx = (x + 0.5f) * 2.f, fy = (y + 0.5f) * 2.f;  // frame pixels
            const float hair = std::hypot((fx - 226.f) / 80.f, (fy - 60.f) / 50.f);
            const float face = std::hypot((fx - 224.f) / 48.f, (fy - 125.f) / 50.f);
            float v = std::clamp((1.f - hair) * 6.f, 0.f, 1.f) * std::clamp((face - 1.f) * 6.f, 0.f, 1.f);
            m[y * kMask + x] = static_cast<uint8_t>(std::lround(v * 255.f));
        }
    return m;
}

class GlHairColor : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        chain_test::GlEngineTest::SetUp();
        VQE::FeatureRegisterConfig::registerFeatures();
        m_photo = beauty_test::demoFrame(kSize, kSize);
        m_mask = hairMask();
        m_hair = std::make_unique<algorithm_result_hair_color_st>();
        setMaskBytes(m_mask, kMask, kMask);
        m_hair->rect.left = kX0;
        m_hair->rect.top = kY0;
        m_hair->rect.right = kX1;
        m_hair->rect.bottom = kY1;
        m_hair->reflection = 1.2f;
    }
    void TearDown() override {
        m_feature.reset();
        chain_test::GlEngineTest::TearDown();
    }

    void setMaskBytes(const std::vector<uint8_t>& bytes, int w, int h) {
        std::copy(bytes.begin(), bytes.end(), m_hair->mask);
        m_hair->width = w;
        m_hair->height = h;
        m_hair->reserved = -1;
    }

    struct Frame {
        std::vector<unsigned char> out;
        bool drew = false;
    };

    // Frames through the package's filter; `each` may change the record
    // before each frame.
    template <class Each>
    std::vector<Frame> runFrames(const std::string& folder, int frames, Each each,
                                 VQE::HairColorFilter** kept = nullptr) {
        std::vector<Frame> result;
        m_feature = std::make_unique<VQE::HairColorFeature>();
        EXPECT_EQ(m_feature->initWithFile(folder), 0) << folder;
        auto* filter = dynamic_cast<VQE::HairColorFilter*>(m_feature->getRenderProtocol());
        EXPECT_TRUE(filter);
        if (!filter) return result;
        prepare(*filter, "hair", kSize, kSize);
        auto input = upload(m_photo, kSize, kSize);
        auto output = empty(kSize, kSize);
        filter->setInputTexture(input.get(), 0);
        filter->setOutputTexture(output.get());
        for (int i = 0; i < frames; ++i) {
            VRC::CBundle bundle;
            each(i, bundle);
            filter->processNewFrame(bundle, 0);
            Frame f;
            f.out = read(output.get());
            f.drew = filter->isInitialized();
            result.push_back(std::move(f));
        }
        CALV_EXPECT_NO_GL_ERROR();
        if (kept) *kept = filter;
        return result;
    }
    std::vector<unsigned char> run(const std::string& folder, bool withHair = true) {
        auto frames = runFrames(folder, 1, [&](int, VRC::CBundle& b) {
            if (withHair) b.SetHandle("haircolor", m_hair.get());
        });
        return frames.empty() ? std::vector<unsigned char>() : frames[0].out;
    }

    // The shader over the frame inside the box; `fill` gives the colour at a
    // template coordinate.  Pixels on the box's edges are left to the fill rule.
    template <class Fill>
    std::vector<unsigned char> reference(float strength, float reflector, Fill fill, std::vector<char>& skip) const {
        std::vector<unsigned char> rgba(m_mask.size() * 4, 0);
        for (size_t i = 0; i < m_mask.size(); ++i) rgba[i * 4 + 3] = m_mask[i];
        const FloatImage mask = FloatImage::fromRgba8(rgba.data(), kMask, kMask);
        std::vector<unsigned char> out = m_photo;
        skip.assign(kSize * kSize, 0);
        const float edge = 1.f / kSize;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
                const size_t i = static_cast<size_t>(y * kSize + x);
                if (std::fabs(u - kX0) < edge || std::fabs(u - kX1) < edge || std::fabs(v - kY0) < edge ||
                    std::fabs(v - kY1) < edge) {
                    skip[i] = 1;
                    continue;
                }
                if (u < kX0 || u > kX1 || v < kY0 || v > kY1) continue;
                const float m = mask.sample(u, v).a;
                const float c[3] = {m_photo[i * 4] / 255.f, m_photo[i * 4 + 1] / 255.f, m_photo[i * 4 + 2] / 255.f};
                float hairColour[3];
                fill((u - kX0) / (kX1 - kX0), (v - kY0) / (kY1 - kY0), hairColour);
                const float lum = 0.212671f * c[0] + 0.715160f * c[1] + 0.072169f * c[2];
                const float L = lum > 0.008856f ? 116.f * std::cbrt(lum) - 16.f : 903.3f * lum;
                float l = L / 100.f * 255.f / reflector;
                l = (1.f / (1.f + std::exp(-l / 200.f)) - 0.5f) * 800.f;
                l = l * m + 255.f * (1.f - m);
                const float s = std::clamp(strength * (1.f + (c[0] + c[1] + c[2]) / 3.f), 0.f, 1.f);
                for (int k = 0; k < 3; ++k) {
                    const float mixed = (hairColour[k] * s + c[k] * (1.f - s)) * m + c[k] * (1.f - m);
                    out[i * 4 + k] = static_cast<unsigned char>(std::lround(std::clamp(l * mixed / 255.f, 0.f, 1.f) * 255.f));
                }
            }
        return out;
    }
    static auto solid(float r, float g, float b) {
        return [r, g, b](float, float, float* out) {
            out[0] = r;
            out[1] = g;
            out[2] = b;
        };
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

    // Pixels whose whole bilinear footprint in the mask is 0.
    bool maskClear(int x, int y) const {
        const int mx = x / 2, my = y / 2;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int cx = std::clamp(mx + dx, 0, kMask - 1), cy = std::clamp(my + dy, 0, kMask - 1);
                if (m_mask[cy * kMask + cx] != 0) return false;
            }
        return true;
    }

    std::vector<unsigned char> m_photo;
    std::vector<uint8_t> m_mask;
    std::unique_ptr<algorithm_result_hair_color_st> m_hair;
    std::unique_ptr<VQE::HairColorFeature> m_feature;
};

// "B03070" of the solid example.
constexpr float kSolid[3] = {176.f / 255.f, 48.f / 255.f, 112.f / 255.f};

TEST_F(GlHairColor, SolidFillFromBytesAndFromATextureFollowTheReference) {
    std::vector<char> skip;
    const auto expected = reference(0.3f, 1.2f, solid(kSolid[0], kSolid[1], kSolid[2]), skip);
    const auto fromBytes = run(package("haircolor_solid"));
    EXPECT_LE(worst(fromBytes, expected, skip), 3);
    EXPECT_GT(beauty_test::countOver(fromBytes, m_photo, 20), 3000) << "the hair was really recoloured";

    // The same mask in the alpha of an RGBA texture the algorithm side owns
    // and registered with the texture manager for the frame.
    std::vector<unsigned char> rgba(m_mask.size() * 4, 0);
    for (size_t i = 0; i < m_mask.size(); ++i) rgba[i * 4 + 3] = m_mask[i];
    auto texture = upload(rgba, kMask, kMask);
    texture->setName("hair_mask_of_the_frame");
    m_engine->getTextureManager()->addTexture(texture);
    m_hair->reserved = static_cast<int32_t>(texture->getTextureId());
    std::fill(m_hair->mask, m_hair->mask + algorithm_result_hair_color_st::kMaskBytes, 0);
    const auto fromTexture = run(package("haircolor_solid"));
    EXPECT_LE(worst(fromTexture, expected, skip), 3);
    EXPECT_EQ(read(texture.get()), rgba) << "the wrapped texture is only read";
    m_engine->getTextureManager()->removeTexture("hair_mask_of_the_frame");
}

TEST_F(GlHairColor, AMaskNameNoRegisteredTextureHoldsIsNeverWrapped) {
    std::vector<char> skip;
    const auto expected = reference(0.3f, 1.2f, solid(kSolid[0], kSolid[1], kSolid[2]), skip);
    // A texture that was the mask once and is gone now: its name may be reused by anything.
    GLuint gone = 0;
    glGenTextures(1, &gone);
    glDeleteTextures(1, &gone);
    m_hair->reserved = static_cast<int32_t>(gone);
    {
        // The mask bytes are there: they are used, with one line.
        calv_test::LogCapture log;
        const auto frames = runFrames(package("haircolor_solid"), 2, [&](int, VRC::CBundle& b) {
            b.SetHandle("haircolor", m_hair.get());
        });
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_LE(worst(frames[1].out, expected, skip), 3);
        EXPECT_EQ(log.count("is not a texture of this frame, its mask bytes are used"), 1);
    }
    // No bytes either: no mask, nothing drawn, one line.
    const auto without = run(package("haircolor_solid"), false);
    m_hair->width = m_hair->height = 0;
    calv_test::LogCapture log;
    const auto frames = runFrames(package("haircolor_solid"), 2, [&](int, VRC::CBundle& b) {
        b.SetHandle("haircolor", m_hair.get());
    });
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].out, without);
    EXPECT_EQ(log.count("no mask drawn"), 1);
}

TEST_F(GlHairColor, TemplateFillFollowsTheReference) {
    const FloatImage tpl = FloatImage::load(package("haircolor_template") + "hair_template.png");
    ASSERT_EQ(tpl.width, 96);
    std::vector<char> skip;
    // Rotation 0: the template spans the box, its first row at the box's y0.
    const auto expected = reference(0.6f * 0.8f, 1.2f,
                                    [&](float s, float t, float* out) {
                                        const calv_test::Rgba c = tpl.sample(s, t);
                                        out[0] = c.r;
                                        out[1] = c.g;
                                        out[2] = c.b;
                                    },
                                    skip);
    const auto out = run(package("haircolor_template"));
    EXPECT_LE(worst(out, expected, skip), 3);
    EXPECT_GT(beauty_test::countOver(out, m_photo, 20), 3000);
}

TEST_F(GlHairColor, UnmaskedPixelsAndFramesWithoutAResultAreTheInput) {
    const auto out = run(package("haircolor_solid"));
    long checked = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (!maskClear(x, y)) continue;
            ++checked;
            for (int k = 0; k < 3; ++k) ASSERT_EQ(out[(y * kSize + x) * 4 + k], m_photo[(y * kSize + x) * 4 + k]) << x << "," << y;
        }
    EXPECT_GT(checked, 100000);

    std::vector<char> none(kSize * kSize, 0);
    EXPECT_EQ(worst(run(package("haircolor_solid"), false), m_photo, none), 0) << "no haircolor result";
    struct Case {
        const char* name;
        int w, h;
    } cases[] = {{"zero width", 0, kMask}, {"zero height", kMask, 0}, {"larger than the record", 512, 512}};
    for (const Case& c : cases) {
        m_hair->width = c.w;
        m_hair->height = c.h;
        EXPECT_EQ(worst(run(package("haircolor_solid")), m_photo, none), 0) << c.name;
    }
}

TEST_F(GlHairColor, ReflectorNotAboveZeroCountsAsOne) {
    std::vector<char> skip;
    const auto expected = reference(0.3f, 1.f, solid(kSolid[0], kSolid[1], kSolid[2]), skip);
    for (float reflector : {0.f, -2.f}) {
        m_hair->reflection = reflector;
        EXPECT_LE(worst(run(package("haircolor_solid")), expected, skip), 3) << reflector;
    }
}

TEST_F(GlHairColor, MaskFollowsItsBytesFrameByFrame) {
    // A second frame with an empty mask draws nothing of the first.
    std::vector<uint8_t> empty(m_mask.size(), 0);
    auto frames = runFrames(package("haircolor_solid"), 2, [&](int i, VRC::CBundle& b) {
        setMaskBytes(i == 0 ? m_mask : empty, kMask, kMask);
        b.SetHandle("haircolor", m_hair.get());
    });
    ASSERT_EQ(frames.size(), 2u);
    std::vector<char> none(kSize * kSize, 0);
    EXPECT_GT(worst(frames[0].out, m_photo, none), 20);
    EXPECT_EQ(worst(frames[1].out, m_photo, none), 0);
}

TEST_F(GlHairColor, StrengthAndWrapFromTheFill) {
    VQE::HairColorFilter* filter = nullptr;
    runFrames(package("haircolor_solid"), 1, [](int, VRC::CBundle&) {}, &filter);
    ASSERT_TRUE(filter);
    EXPECT_FLOAT_EQ(filter->getStrength(), 0.3f) << "no strength: 0.6 x 0.5";
    runFrames(package("haircolor_template"), 1, [](int, VRC::CBundle&) {}, &filter);
    ASSERT_TRUE(filter);
    VRC::TextureState* state = filter->getRenderState()->getTextureState("templateTexture");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->m_wrapS, VRC::WM_CLAMP) << "96 x 48 is not a power of two";

    // A 64 x 32 template repeats.
    calv_test::TempFolder folder("hair_pot");
    ASSERT_FALSE(folder.path().empty());
    const std::vector<unsigned char> tpl(64 * 32 * 4, 200);
    ASSERT_TRUE(platform::testing::writePng(folder.path() + "/pot.png", tpl.data(), 64, 32));
    std::ofstream(folder.path() + "/content.json")
        << R"({"tag": "pot", "content": {"fill": {"type": 1, "colorTemplate": "pot.png"}}})";
    runFrames(folder.path() + "/", 1, [](int, VRC::CBundle&) {}, &filter);
    ASSERT_TRUE(filter);
    state = filter->getRenderState()->getTextureState("templateTexture");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->m_wrapS, VRC::WM_REPEAT);
    EXPECT_EQ(state->m_wrapT, VRC::WM_REPEAT);
    EXPECT_EQ(state->m_wrapR, VRC::WM_REPEAT);
}

TEST_F(GlHairColor, FillsThatCannotDrawLeaveTheFrame) {
    struct Case {
        const char* name;
        bool withFill;
        int type;
        const char* templatePath;
    } cases[] = {{"no fill", false, 0, ""},
                 {"template that does not load", true, 1, "/nonexistent/hair_template.png"},
                 {"template type without a name", true, 2, ""}};
    for (const Case& c : cases) {
        VQE::HairColorFilter filter;
        auto* config = new VQE::vqe_filter_haircolor_st();
        if (c.withFill) {
            config->fill = std::make_unique<VQE::vqe_hair_color_fill_st>();
            config->fill->type = c.type;
            config->fill->colorTemplate = c.templatePath;
        }
        filter.setParam(config);
        prepare(filter, "hair_unusable", kSize, kSize);
        auto input = upload(m_photo, kSize, kSize);
        auto output = empty(kSize, kSize);
        filter.setInputTexture(input.get(), 0);
        filter.setOutputTexture(output.get());
        VRC::CBundle bundle;
        bundle.SetHandle("haircolor", m_hair.get());
        filter.processNewFrame(bundle, 0);
        EXPECT_FALSE(filter.fillUsable()) << c.name;
        std::vector<char> none(kSize * kSize, 0);
        EXPECT_EQ(worst(read(output.get()), m_photo, none), 0) << c.name;
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlHairColor, StretchedLayoutSpansSevenTenthsOfTheTemplateFromThePitch) {
    VQE::HairColorFilter filter;
    auto* config = new VQE::vqe_filter_haircolor_st();
    config->fill = std::make_unique<VQE::vqe_hair_color_fill_st>();
    config->fill->type = 1;
    config->fill->colorTemplate = package("haircolor_template") + "hair_template.png";
    config->fill->followFace = true;
    config->fill->stretchY = true;
    filter.setParam(config);
    prepare(filter, "hair_stretch", kSize, kSize);
    VRC::CBundle none;
    auto input = upload(m_photo, kSize, kSize);
    auto output = empty(kSize, kSize);
    filter.setInputTexture(input.get(), 0);
    filter.setOutputTexture(output.get());
    filter.processNewFrame(none, 0);  // initialises
    ASSERT_TRUE(filter.fillUsable());

    AIFaceInfoBase face{};
    for (int p = 0; p < 106; ++p) face.points_array[p] = {220.f, 120.f};
    face.points_array[52] = {190.f, 100.f};
    face.points_array[55] = {250.f, 104.f};
    face.pitch = 30.f;
    face.roll = 12.f;
    face.id = 7;
    std::vector<VRC::Vec3> positions;
    std::vector<unsigned short> indices;
    std::vector<VRC::Vec2> uvs;
    ASSERT_TRUE(filter.getVertices(positions, indices, uvs, face, *m_hair));
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_EQ(indices, (std::vector<unsigned short>{0, 1, 2, 2, 1, 3}));
    ASSERT_EQ(uvs.size(), 4u);
    // Rotation 0: corners 0 and 1 carry the first v, 2 and 3 the second.
    EXPECT_NEAR(uvs[0].y, 0.15f + 0.15f * 30.f / 60.f, 1e-4f);
    EXPECT_NEAR(uvs[2].y - uvs[0].y, 0.7f, 1e-4f);
    for (const VRC::Vec3& p : positions) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));

    // Eyes at one point give no scale: no layout, and nothing not finite.
    face.points_array[55] = face.points_array[52];
    face.id = 8;
    positions.clear();
    indices.clear();
    uvs.clear();
    EXPECT_FALSE(filter.getVertices(positions, indices, uvs, face, *m_hair));
    EXPECT_TRUE(positions.empty());
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlHairColor, FaceFollowingKeepsSmoothersOnlyForFacesInTheFrame) {
    // A package of our own: the solid fill laid out from the first face.
    VQE::HairColorFilter filter;
    auto* config = new VQE::vqe_filter_haircolor_st();
    config->fill = std::make_unique<VQE::vqe_hair_color_fill_st>();
    config->fill->colors.push_back(VRC::Color(1.f, 0.f, 0.f, 1.f));
    config->fill->followFace = true;
    filter.setParam(config);
    prepare(filter, "hair_follow", kSize, kSize);
    auto input = upload(m_photo, kSize, kSize);
    auto output = empty(kSize, kSize);
    filter.setInputTexture(input.get(), 0);
    filter.setOutputTexture(output.get());

    algorithm_result_face_st faces;
    for (int p = 0; p < 106; ++p) {
        faces.face_info.base_infos[0].points_array[p] = {200.f + p % 10, 90.f + p / 10};
        faces.face_info.base_infos[1].points_array[p] = {300.f + p % 10, 200.f + p / 10};
    }
    struct Step {
        std::vector<int> ids;
        std::vector<int> kept;
    } steps[] = {{{1}, {1}}, {{1, 2}, {1}}, {{2}, {2}}, {{}, {}}};
    for (const Step& s : steps) {
        faces.face_info.face_count = static_cast<int>(s.ids.size());
        for (size_t i = 0; i < s.ids.size(); ++i) faces.face_info.base_infos[i].id = s.ids[i];
        VRC::CBundle bundle;
        bundle.SetHandle("haircolor", m_hair.get());
        bundle.SetHandle("facedetect", &faces);
        filter.processNewFrame(bundle, 0);
        EXPECT_EQ(filter.smoothedFaceIds(), s.kept) << s.ids.size();
        if (!s.ids.empty()) {
            std::vector<char> none(kSize * kSize, 0);
            EXPECT_GT(worst(read(output.get()), m_photo, none), 20) << "the face's layout was drawn";
        }
    }
    // Only the first face is laid out, so the second id never gains smoothers;
    // with no face the frame is the input.
    std::vector<char> none(kSize * kSize, 0);
    EXPECT_EQ(worst(read(output.get()), m_photo, none), 0);
    CALV_EXPECT_NO_GL_ERROR();
}

// The hair module's 360 x 640 mask fits the record and colours the hair
// (the same hair as the 256 x 256 mask, resampled).
TEST_F(GlHairColor, AModuleSizedMaskColoursTheHair) {
    constexpr int mw = 360, mh = 640;
    std::vector<uint8_t> big(static_cast<size_t>(mw) * mh);
    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x) big[static_cast<size_t>(y) * mw + x] = m_mask[(y * kMask / mh) * kMask + x * kMask / mw];
    ASSERT_LE(big.size(), algorithm_result_hair_color_st::kMaskBytes);
    setMaskBytes(big, mw, mh);
    const auto out = run(package("haircolor_solid"));
    EXPECT_GT(beauty_test::countOver(out, m_photo, 20), 3000) << "the hair was recoloured";
    long same = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (!maskClear(x, y)) continue;
            bool equal = true;
            for (int k = 0; k < 3; ++k) equal = equal && out[(y * kSize + x) * 4 + k] == m_photo[(y * kSize + x) * 4 + k];
            same += equal ? 1 : 0;
        }
    EXPECT_GT(same, 100000) << "pixels away from the hair stay";
}

}  // namespace
