// The inset filter on a real context with the photo and its face fixture:
// the published textures against a CPU reference of the crop (turned
// upright, rim alpha, premultiplied), the transparent texture on failure and
// the input handed on unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceDistortionV3/tests/MeshProbe.h"
#include "effect/Features/FaceInset/FaceInsetConfig.h"
#include "effect/Features/FaceInset/FaceInsetFilter.h"
#include "effect/Features/FaceInset/parser/FaceInsetParser.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/base/RCResultTexture.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"
#include "render_core/core/CBundle.h"

namespace {

using VQE::FaceInsetFilter;
using VQE::FixedFace;
using VQE::FixedFaceSource;
using VQE::vqe_face_inset_info_st;
using VQE::vqe_filter_face_inset_st;

constexpr int kSize = 512;
constexpr int kTolerance = 3;

FixedFace astronaut() {
    FixedFace face;
    EXPECT_TRUE(FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", face));
    return face;
}

VQE::vqe_face_inset_mix_point_st landmarkMix(int i) {
    VQE::vqe_face_inset_point_st p;
    p.relationType = "face106";
    p.idx = std::to_string(i);
    p.weight = 1.f;
    VQE::vqe_face_inset_mix_point_st m;
    m.points.push_back(p);
    m.valid = true;
    return m;
}

// The mouth inset: the 12 outer-lip landmarks, placed by the mouth corners.
vqe_face_inset_info_st mouthInset(const std::string& key) {
    vqe_face_inset_info_st inset;
    inset.keyname = key;
    for (int i : {84, 90}) {
        VQE::vqe_face_inset_position_st pos;
        pos.point = landmarkMix(i);
        pos.valid = true;
        inset.positions.push_back(pos);
    }
    for (int i : VQE::FaceInsetParser::organLandmarks("mouth")) inset.srcPoints.push_back(landmarkMix(i));
    inset.paddingScale = 0.25f;
    inset.valid = true;
    return inset;
}

class GlFaceInsetFilter : public chain_test::GlEngineTest {
protected:
    // The cache holds the published textures: it goes before the context.
    void TearDown() override {
        m_effect.reset();
        m_input = static_cast<VRC::Texture*>(nullptr);
        chain_test::GlEngineTest::TearDown();
    }
    std::unique_ptr<FaceInsetFilter> makeFilter(const std::vector<vqe_face_inset_info_st>& insets) {
        std::unique_ptr<FaceInsetFilter> f(new FaceInsetFilter());
        prepare(*f, "inset", kSize, kSize);
        auto* record = new vqe_filter_face_inset_st();
        record->insets = insets;
        f->setParam(record);
        f->setEffectInterface(m_effect.get());
        return f;
    }
    // One frame; the bundle's face record stays in `source`.
    void drawFrame(FaceInsetFilter& filter, FixedFaceSource& source, const std::vector<unsigned char>& frame) {
        m_input = upload(frame, kSize, kSize, "inset_input");
        filter.setInputTexture(m_input.get(), 0);
        VqeRequirement need;
        need.setAlgorithm(0);
        source.refreshAlgorithm(need);
        m_bundle = VRC::CBundle();
        source.processWithBuffer(nullptr, kSize, kSize, 0, 0, m_bundle, 1.f, 1.f);
        m_bundle.SetInt("display_width", kSize);
        m_bundle.SetInt("display_height", kSize);
        filter.processNewFrame(m_bundle, 0);
        CALV_EXPECT_NO_GL_ERROR();
    }
    void expectMouthCrop(const std::vector<unsigned char>& frame, const FixedFace& face, const std::string& name,
                         float& aspect);
    VQE::RCResultTexture* result(const std::string& key) {
        VRC::SharePtr<VQE::RCResultBase> r = m_effect->cache.getRenderResult(key);
        return dynamic_cast<VQE::RCResultTexture*>(r.get());
    }
    void expectTransparentPixel(const std::string& key) {
        VQE::RCResultTexture* r = result(key);
        ASSERT_NE(r, nullptr) << key;
        VRC::SharePtr<VRC::Texture> t = r->getTexturePtr();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->getWidth(), 1u);
        EXPECT_EQ(t->getHeight(), 1u);
        EXPECT_EQ(read(t.get()), std::vector<unsigned char>(4, 0));
    }

    std::unique_ptr<protocol_test::FakeEffect> m_effect{new protocol_test::FakeEffect()};
    VRC::SharePtr<VRC::Texture> m_input;
    VRC::CBundle m_bundle;
};

// The mouth texture of `face` on `frame` against the CPU crop; the texture's
// width over height comes back in `aspect`.
void GlFaceInsetFilter::expectMouthCrop(const std::vector<unsigned char>& frame, const FixedFace& face,
                                        const std::string& name, float& aspect) {
    FixedFaceSource source({face});
    const vqe_face_inset_info_st inset = mouthInset("mouth");
    auto filter = makeFilter({inset});
    drawFrame(*filter, source, frame);
    EXPECT_EQ(filter->getLastRendered(), 1);
    VQE::RCResultTexture* r = result("mouth");
    ASSERT_NE(r, nullptr);
    VRC::SharePtr<VRC::Texture> texture = r->getTexturePtr();
    ASSERT_TRUE(texture);
    const int w = static_cast<int>(texture->getWidth()), h = static_cast<int>(texture->getHeight());
    ASSERT_GT(w, 20);
    ASSERT_GT(h, 5);
    aspect = float(w) / float(h);
    const std::vector<unsigned char> out = read(texture.get());

    // The same geometry on the CPU.
    vqe_filter_face_inset_st record;
    record.insets = {inset};
    VQE::FaceInsetConfig config;
    config.setConfig(&record);
    config.setFaceResult(&source.record(), kSize, kSize);
    std::vector<VRC::Vec3> v;
    std::vector<VRC::Vec2> uv;
    std::vector<float> alpha;
    std::vector<uint16_t> idx;
    VRC::Mat4 mvp, info;
    ASSERT_TRUE(config.updateSingleInset(0, v, uv, alpha, idx, mvp, info));
    EXPECT_FLOAT_EQ(r->getTransform().get(3, 0), config.getEyeDistance());
    EXPECT_NEAR(r->getWidth(), config.getLastRect().w / kSize, 1e-5);
    // Vertices in texels of the inset texture; u, v where they sample the frame.
    std::vector<mesh_probe::Vertex> mesh;
    for (size_t k = 0; k < v.size(); ++k) {
        const VRC::Vec4 clip = mvp * VRC::Vec4(v[k].x, v[k].y, 0.f, 1.f);
        mesh.push_back({(clip.x + 1.f) * 0.5f * w, (clip.y + 1.f) * 0.5f * h, uv[k].x * kSize, uv[k].y * kSize});
    }
    std::vector<unsigned char> expected(out.size(), 0);
    std::vector<char> skip(static_cast<size_t>(w * h), 0);
    long covered = 0, edgeAlphaLow = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const mesh_probe::Probe p = mesh_probe::probe(mesh, idx, 0, x + 0.5, y + 0.5, 0.05);
            const size_t i = static_cast<size_t>(y * w + x);
            if (p.triangle < 0) continue;
            if (p.onEdge) {
                skip[i] = 1;
                continue;
            }
            const size_t t = static_cast<size_t>(p.triangle);
            const double a = std::clamp(p.weights[0] * alpha[idx[t]] + p.weights[1] * alpha[idx[t + 1]] +
                                            p.weights[2] * alpha[idx[t + 2]],
                                        0.0, 1.0);
            for (int c = 0; c < 3; ++c)
                expected[i * 4 + c] = static_cast<unsigned char>(
                    std::lround(mesh_probe::samplePixel(frame, kSize, kSize, p.u, p.v, c) * a * 255.0));
            expected[i * 4 + 3] = static_cast<unsigned char>(std::lround(a * 255.0));
            ++covered;
            edgeAlphaLow += a < 0.5;
        }
    EXPECT_GT(covered, w * h / 3);
    EXPECT_GT(edgeAlphaLow, 0) << "the rim fades";
    std::vector<unsigned char> masked = out;
    for (size_t i = 0; i < skip.size(); ++i)
        if (skip[i]) std::copy(&expected[i * 4], &expected[i * 4 + 4], &masked[i * 4]);
    expectImage(masked, expected, static_cast<unsigned>(w), static_cast<unsigned>(h), kTolerance, name);
    // The chain sees the input.
    EXPECT_EQ(filter->getOutputTexture(), m_input.get());
    EXPECT_EQ(read(filter->getOutputTexture()), frame);
}

TEST_F(GlFaceInsetFilter, MouthTextureMatchesTheCpuCrop) {
    float upright = 0.f;
    expectMouthCrop(beauty_test::demoFrame(kSize, kSize), astronaut(), "inset_mouth", upright);
    // A face turned by a roll of -25 degrees: the crop turns it back, so the
    // mouth keeps the shape it has upright.
    FixedFace turned = FixedFaceSource::syntheticFace(kSize, kSize, 90.f, VRC::Vec2(250.f, 220.f), -25.f);
    FixedFace level = FixedFaceSource::syntheticFace(kSize, kSize, 90.f, VRC::Vec2(250.f, 220.f), 0.f);
    float turnedAspect = 0.f, levelAspect = 0.f;
    expectMouthCrop(beauty_test::demoFrame(kSize, kSize), level, "inset_mouth_level", levelAspect);
    expectMouthCrop(beauty_test::demoFrame(kSize, kSize), turned, "inset_mouth_turned", turnedAspect);
    EXPECT_NEAR(turnedAspect, levelAspect, 0.1f * levelAspect);
    EXPECT_GT(levelAspect, 1.5f);
}

TEST_F(GlFaceInsetFilter, FailuresPublishTheTransparentPixelUnlessCtrlOutKeepsTheLastTexture) {
    const std::vector<unsigned char> frame = beauty_test::demoFrame(kSize, kSize);
    FixedFace face = astronaut();
    vqe_face_inset_info_st keep = mouthInset("keep");
    keep.ctrlOut = true;
    vqe_face_inset_info_st plain = mouthInset("plain");
    vqe_face_inset_info_st second = mouthInset("second");
    second.faceID = 1;
    vqe_face_inset_info_st huge = mouthInset("huge");
    huge.paddingScale = 1e30f;  // a rim no texture can hold
    auto filter = makeFilter({keep, plain, second, huge});
    FixedFaceSource source({face});
    drawFrame(*filter, source, frame);
    EXPECT_EQ(filter->getLastRendered(), 2);
    expectTransparentPixel("second");  // one face only
    expectTransparentPixel("huge");
    VRC::SharePtr<VRC::Texture> good = result("keep")->getTexturePtr();
    ASSERT_TRUE(good);
    EXPECT_GT(good->getWidth(), 1u);

    // The mouth leaves the frame: one outline point below the display.
    FixedFace moved = face;
    for (VRC::Vec2& p : moved.points) p = VRC::Vec2(p.x, p.y + 380.f);
    source.setFaces({moved});
    drawFrame(*filter, source, frame);
    EXPECT_EQ(filter->getLastRendered(), 0);
    expectTransparentPixel("plain");
    ASSERT_NE(result("keep"), nullptr);
    EXPECT_EQ(result("keep")->getTexturePtr().get(), good.get()) << "ctrlOut keeps the last good texture";
    EXPECT_EQ(read(filter->getOutputTexture()), frame);

    // Without a face result nothing is touched.
    const size_t entries = m_effect->cache.renderResultCount();
    VRC::CBundle empty;
    filter->processNewFrame(empty, 0);
    EXPECT_EQ(m_effect->cache.renderResultCount(), entries);
    EXPECT_EQ(result("keep")->getTexturePtr().get(), good.get());
}

TEST_F(GlFaceInsetFilter, TargetsReceiveTheInputAndExclusionSkipsTheCache) {
    const std::vector<unsigned char> frame = beauty_test::demoFrame(kSize, kSize);
    auto filter = makeFilter({mouthInset("mouth")});
    chain_test::TintFilter next(VRC::Vec4(1.f, 1.f, 1.f, 1.f));
    prepare(next, "next", kSize, kSize);
    filter->addTarget(&next, 0);
    filter->setExclusive(VQE::EXCLUSIVE_ALL_PARAM, true);
    FixedFaceSource source({astronaut()});
    drawFrame(*filter, source, frame);
    EXPECT_EQ(m_effect->cache.renderResultCount(), 0u);
    ASSERT_NE(next.getOutputTexture(), nullptr);
    EXPECT_EQ(read(next.getOutputTexture()), frame);
    filter->setExclusive(VQE::EXCLUSIVE_ALL_PARAM, false);
    drawFrame(*filter, source, frame);
    EXPECT_EQ(m_effect->cache.renderResultCount(), 1u);
    EXPECT_EQ(read(next.getOutputTexture()), frame);
    filter->removeAllTargets();
}

}  // namespace
