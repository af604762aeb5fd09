// Pick and emplace on the demo photo with its face fixture: the emplaced
// frame against a CPU reference (the chain's image, the camera frame
// through the scaled quad, the published mask), the in-place scale, and
// frames that must pass unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/BigMouth/BigMouthEmplaceFilter.h"
#include "effect/Features/BigMouth/BigMouthPickFilter.h"
#include "effect/Features/BigMouth/PartsPick/PartsPickPolicy.h"
#include "effect/Features/BigMouth/PartsPick/PartsPickResult.h"
#include "effect/Features/BigMouth/parser/BigMouthParser.h"
#include "effect/Features/FaceMakeupV2/tests/AstronautFixture.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"

namespace {

using calv_test::FloatImage;
using VQE::FixedFace;
using VQE::FixedFaceSource;
using VRC::Vec2;

constexpr int kSize = 512;

class GlBigMouthEmplace : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        chain_test::GlEngineTest::SetUp();
        m_photo = beauty_test::demoFrame(kSize, kSize);
        m_background = m_photo;
        // A background unlike the camera frame shows where each is drawn.
        for (size_t i = 0; i < m_background.size(); ++i)
            if (i % 4 != 3) m_background[i] = static_cast<unsigned char>(255 - m_background[i]);
        ASSERT_TRUE(FixedFaceSource::loadFaceFile(makeup_test::astronautDataDir() + "/astronaut_face106.json", m_face));
    }

    struct Run {
        std::vector<unsigned char> out;
        std::vector<unsigned char> mask;
        VQE::PartsPickResult result;
        bool drawn = false;
    };

    // One frame through pick (unless skipped) and emplace with the fixed
    // scale (no trigger).
    Run run(bool withPick, bool withFace = true, bool inPlace = false, bool withConfig = true, bool withSource = true) {
        Run r;
        // The unprocessed camera frame, as the host registers it.
        auto source = upload(m_photo, kSize, kSize, "src_texture");
        if (withSource) m_engine->getTextureManager()->addTexture(source);
        auto input = upload(m_background, kSize, kSize, "emplace_input");
        auto output = empty(kSize, kSize);
        VQE::BigMouthPickFilter pick;
        prepare(pick, "pick", kSize, kSize);
        VQE::BigMouthEmplaceFilter emplace;
        prepare(emplace, "emplace", kSize, kSize);
        if (withConfig) {
            auto* config = new VQE::vqe_filter_big_mouth_st();
            config->filterType = "BigMouthEmplace";
            if (inPlace) {
                // A trigger without animation values reads 1; inverted, the
                // scale is the cut's own 1.8.
                config->trigger = std::make_unique<VQE::vqe_ft_trigger_st>();
                config->defaultInvisible = true;
            }
            emplace.setParam(config);
        }
        emplace.setInputTexture(input.get(), 0);
        emplace.setOutputTexture(output.get());

        FixedFaceSource faces(withFace ? std::vector<FixedFace>{m_face} : std::vector<FixedFace>{});
        VqeRequirement req;
        req.setAlgorithm(0);
        faces.refreshAlgorithm(req);
        VRC::CBundle bundle;
        faces.processWithBuffer(nullptr, kSize, kSize, 0, 0, bundle, 1.f, 1.f);
        bundle.SetInt("display_width", kSize);
        bundle.SetInt("display_height", kSize);
        if (withPick) pick.draw(bundle);
        emplace.processNewFrame(bundle, 0);
        auto* picked = static_cast<VQE::PartsPickResult*>(bundle.GetHandle("mouth_0"));
        if (picked) {
            r.result = *picked;
            r.mask = read(picked->texture);
        }
        r.drawn = picked != nullptr;
        r.out = read(output.get());
        CALV_EXPECT_NO_GL_ERROR();
        m_engine->getTextureManager()->removeTexture("src_texture");
        return r;
    }

    // What the emplace draws at scale s over the background.
    std::vector<unsigned char> reference(const Run& r, float s, std::vector<char>& skip) {
        const FloatImage photo = FloatImage::fromRgba8(m_photo.data(), kSize, kSize);
        const FloatImage mask = FloatImage::fromRgba8(r.mask.data(), kSize, kSize);
        const float* box = r.result.policy->getPartsBoundBox();
        const Vec2 c = r.result.policy->getPartsCenter();
        const float x0 = c.x + s * (box[0] - c.x), x1 = c.x + s * (box[2] - c.x);
        const float y0 = c.y + s * (box[1] - c.y), y1 = c.y + s * (box[3] - c.y);
        std::vector<unsigned char> out = m_background;
        skip.assign(kSize * kSize, 0);
        const float edge = 2.f / kSize;  // one pixel in clip units
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const float px = 2.f * (x + 0.5f) / kSize - 1.f, py = 2.f * (y + 0.5f) / kSize - 1.f;
                const size_t i = static_cast<size_t>(y * kSize + x);
                if (std::fabs(px - x0) < edge || std::fabs(px - x1) < edge || std::fabs(py - y0) < edge ||
                    std::fabs(py - y1) < edge) {
                    skip[i] = 1;  // the fill rule decides
                    continue;
                }
                if (px < x0 || px > x1 || py < y0 || py > y1) continue;
                // The quad maps the screen affinely back to the cut of the
                // box scaled 1.8.
                const float qx = c.x + (px - c.x) * 1.8f / s, qy = c.y + (py - c.y) * 1.8f / s;
                const float u = qx * 0.5f + 0.5f, v = qy * 0.5f + 0.5f;
                const calv_test::Rgba f = photo.sample(u, v);
                const float a = mask.sample(u, v).a;
                const float fc[3] = {f.r, f.g, f.b};
                for (int k = 0; k < 3; ++k) {
                    const float bg = m_background[i * 4 + k] / 255.f;
                    out[i * 4 + k] = static_cast<unsigned char>(std::lround((bg + (fc[k] - bg) * a) * 255.f));
                }
                out[i * 4 + 3] = 255;
            }
        return out;
    }

    std::vector<unsigned char> m_photo;
    std::vector<unsigned char> m_background;
    FixedFace m_face;
};

int worstDiff(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, const std::vector<char>& skip) {
    int worst = 0;
    for (size_t i = 0; i < skip.size(); ++i) {
        if (skip[i]) continue;
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(a[i * 4 + k] - b[i * 4 + k]));
    }
    return worst;
}

TEST_F(GlBigMouthEmplace, PickAndEmplaceFollowReference) {
    Run r = run(true);
    ASSERT_TRUE(r.drawn);
    std::vector<char> skip;
    const std::vector<unsigned char> expected = reference(r, 3.5f, skip);
    EXPECT_LE(worstDiff(r.out, expected, skip), 4);
    // The mouth was really pasted: many pixels differ from the background.
    EXPECT_GT(beauty_test::countOver(r.out, m_background, 40), 500);
}

TEST_F(GlBigMouthEmplace, ScaleOfTheCutLeavesMouthInPlace) {
    Run r = run(true, true, true);
    ASSERT_TRUE(r.drawn);
    std::vector<char> skip;
    const std::vector<unsigned char> expected = reference(r, 1.8f, skip);
    EXPECT_LE(worstDiff(r.out, expected, skip), 4);
}

TEST_F(GlBigMouthEmplace, FramesWithoutMouthPassUnchanged) {
    for (bool withFace : {true, false}) {
        Run r = run(false, withFace);
        EXPECT_FALSE(r.drawn);
        std::vector<char> none(kSize * kSize, 0);
        EXPECT_EQ(worstDiff(r.out, m_background, none), 0) << withFace;
    }
}

TEST_F(GlBigMouthEmplace, NoConfigurationOrNoCameraFramePasses) {
    struct Case {
        const char* name;
        bool config, source;
    } cases[] = {{"no configuration", false, true}, {"no camera frame registered", true, false}};
    for (const Case& c : cases) {
        Run r = run(true, true, false, c.config, c.source);
        EXPECT_TRUE(r.drawn) << c.name;  // the mask was there
        std::vector<char> none(kSize * kSize, 0);
        EXPECT_EQ(worstDiff(r.out, m_background, none), 0) << c.name;
    }
}

}  // namespace
