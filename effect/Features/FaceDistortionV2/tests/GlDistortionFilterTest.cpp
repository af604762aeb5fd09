// Generated distortion passes on a real context: every shader compiles and
// links, each primitive matches the CPU copy of its code block, the
// parameters follow the landmarks, and a pass in colour-mover mode followed
// by its mover gives the image of the composed distortions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortion/tests/FaceDistortionTestSupport.h"
#include "effect/Features/FaceDistortionV2/DistortionFilter.h"
#include "effect/Features/FaceDistortionV2/DistortionGroup.h"
#include "effect/Features/FaceDistortionV2/tests/DistortionReference.h"
#include "effect/Features/FaceDistortionV2/tests/FaceDistortionV2TestSupport.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"

namespace {

using namespace VQE;
using fdv2_test::item;
using VRC::Vec2;

struct Pass {
    std::vector<vqe_face_distortionV2_item_st> items;
    std::vector<std::unique_ptr<DistortionBase>> prims;
    std::unique_ptr<DistortionFilter> filter;
    std::vector<float> points;
};

class GlDistortionFilter : public chain_test::GlEngineTest {
protected:
    std::unique_ptr<Pass> makePass(std::vector<vqe_face_distortionV2_item_st> items, const std::string& tag, int w,
                                   int h) {
        FaceDistortionV2FilterGroup::registerDistortions();
        std::unique_ptr<Pass> p(new Pass());
        p->items = std::move(items);
        std::vector<DistortionBase*> list;
        for (auto& it : p->items) {
            p->prims.emplace_back(DistortionFactory::createDistortion(it.type));
            DistortionBase* d = p->prims.back().get();
            EXPECT_TRUE(d);
            if (!d) continue;
            d->m_item = &it;
            d->initParamBuf();
            list.push_back(d);
        }
        p->filter.reset(new DistortionFilter());
        p->filter->setDistortions(list);
        p->filter->generate();
        prepare(*p->filter, tag.c_str(), static_cast<unsigned>(w), static_cast<unsigned>(h));
        return p;
    }

    std::vector<unsigned char> run(Pass& p, const std::vector<unsigned char>& frame, int w, int h,
                                   std::vector<float> points) {
        p.points = std::move(points);
        p.filter->m_facePoints = p.points.data();
        p.filter->m_pointCount = static_cast<int>(p.points.size() / 2);
        auto input = upload(frame, static_cast<unsigned>(w), static_cast<unsigned>(h), "dv2_input");
        p.filter->setInputTexture(input.get(), 0);
        VRC::CBundle bundle;
        p.filter->processNewFrame(bundle, 0);
        std::vector<unsigned char> out;
        if (p.filter->getOutputTexture()) out = read(p.filter->getOutputTexture());
        CALV_EXPECT_NO_GL_ERROR();
        return out;
    }

    void expectReference(const std::vector<unsigned char>& out, const std::vector<unsigned char>& expected, int w,
                         int h, int tol, const std::string& name) {
        ASSERT_EQ(out.size(), expected.size()) << name;
        // A handful of pixels may sit on a fold where float and double disagree.
        const long n = fdv2_test::over(out, expected, tol);
        EXPECT_LE(n, w * h / 5000) << name;
        if (n > w * h / 5000) expectImage(out, expected, static_cast<unsigned>(w), static_cast<unsigned>(h), tol, name);
    }
};

TEST_F(GlDistortionFilter, GeneratedShadersCompileAndLink) {
    struct Case {
        std::string name;
        std::vector<int> types;
        bool mover;
    };
    std::vector<Case> cases;
    for (int t : {1, 2, 3, 4, 5, 8}) cases.push_back({"kind" + std::to_string(t), {t}, false});
    for (int n : {1, 20, 21, 73, 80}) cases.push_back({"bulges" + std::to_string(n), std::vector<int>(n, 1), n > 20});
    std::vector<int> mixed;
    for (int i = 0; i < 25; ++i) mixed.push_back(std::vector<int>{1, 2, 3, 4, 5, 8}[static_cast<size_t>(i % 6)]);
    cases.push_back({"mixed25", mixed, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<vqe_face_distortionV2_item_st> items;
        for (int t : c.types) items.push_back(item(t, 46, 74, 77, 0.4f));
        auto p = makePass(items, "compile_" + c.name, 64, 64);
        EXPECT_EQ(p->filter->usingColorMover(), c.mover);
        p->filter->initialize();
        EXPECT_TRUE(p->filter->isInitialized());
        CALV_EXPECT_NO_GL_ERROR();
    }
}

TEST_F(GlDistortionFilter, EachKindMatchesItsTemplate) {
    const int w = 360, h = 640;
    const std::vector<unsigned char> frame = fd_test::checker(w, h);
    const VQE::FixedFace face = VQE::FixedFaceSource::syntheticFace(w, h, 120.f, Vec2(180.f, 300.f), 10.f);
    const std::vector<float> pts = fdv2_test::normalised(face, w, h);

    auto signed1 = item(1, 46, 74, 77, 0.6f);
    signed1.sign_x = 1;
    auto shift = item(3, 46, 74, 77, 0.5f);
    shift.t_idx1 = -1;
    auto stretch = item(8, 46, 74, 77, 0.6f);
    stretch.t_idx2 = stretch.t_idx3 = 16;
    stretch.t_lamda2 = 0.25f;
    auto turned = item(2, 46, 74, 77, 0.6f);
    turned.angle_type = 1;
    turned.angle_dir_start_idx = 74;
    turned.angle_dir_end_idx = 77;
    turned.ry_scale = 0.3f;
    struct Case {
        const char* name;
        vqe_face_distortionV2_item_st it;
        long minMoved;
    };
    const Case cases[] = {
        {"dv2_bulge", item(1, 46, 74, 77, 0.6f), 2000}, {"dv2_pinch", item(2, 46, 74, 77, 0.6f), 2000},
        {"dv2_bulge_sign", signed1, 800},               {"dv2_shift", shift, 500},
        {"dv2_twist", item(4, 46, 74, 77, 0.6f), 200},  {"dv2_bulgeex", item(5, 46, 74, 77, 0.6f), 2000},
        {"dv2_stretch", stretch, 500},                  {"dv2_turned_ellipse", turned, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = makePass({c.it}, c.name, w, h);
        const std::vector<unsigned char> out = run(*p, frame, w, h, pts);
        const std::vector<unsigned char> expected = fdv2_test::reference(frame, w, h, p->filter->getDistortions());
        EXPECT_GE(fdv2_test::over(expected, frame, 8), c.minMoved) << "the reference moved too little";
        expectReference(out, expected, w, h, 3, c.name);
    }

    // Default scale and range: the centre region is sampled at a quarter of
    // the distance by a Bulge and at twice by a Pinch.
    for (const auto& kind : {std::make_pair(1, 0.25), std::make_pair(2, 2.0)}) {
        auto p = makePass({item(kind.first, 46, 74, 77, 0.6f)}, "dv2_ratio" + std::to_string(kind.first), w, h);
        run(*p, frame, w, h, pts);
        const float* b = p->filter->getDistortions()[0]->GetParams().buffer.get();
        double su, sv;
        fdv2_test::samplePoint(p->filter->getDistortions(), double(h) / w, b[0] + 0.002, b[1], su, sv);
        EXPECT_NEAR((su - b[0]) / 0.002, kind.second, 0.01 * kind.second) << kind.first;
    }

    // A sign flag (1, 0) leaves the half with negative x untouched.
    {
        auto p = makePass({signed1}, "dv2_sign_half", w, h);
        const std::vector<unsigned char> out = run(*p, frame, w, h, pts);
        const int cx = static_cast<int>(p->filter->getDistortions()[0]->GetParams().buffer[0] * w);
        long changedLeft = 0, changedRight = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 4; ++k)
                    if (out[(size_t(y) * w + x) * 4 + k] != frame[(size_t(y) * w + x) * 4 + k]) {
                        (x < cx - 1 ? changedLeft : changedRight) += 1;
                        break;
                    }
        EXPECT_EQ(changedLeft, 0);
        EXPECT_GT(changedRight, 500);
    }
    // A Stretch whose target is its centre leaves the frame.
    {
        auto p = makePass({item(8, 46, 74, 77, 0.6f)}, "dv2_stretch_still", w, h);
        EXPECT_EQ(fdv2_test::over(run(*p, frame, w, h, pts), frame, 1), 0);
    }
}

TEST_F(GlDistortionFilter, ParametersFollowTheLandmarks) {
    const int w = 100, h = 200;  // aspect 2
    std::vector<float> pts(106 * 2, 0.f);
    const auto setP = [&pts](int i, float x, float y) {
        pts[size_t(2 * i)] = x;
        pts[size_t(2 * i + 1)] = y;
    };
    setP(0, 0.2f, 0.3f);
    setP(1, 0.6f, 0.3f);
    setP(2, 0.6f, 0.5f);
    setP(3, 0.4f, 0.4f);
    setP(4, 0.4f, 0.4f);  // same as 3: a zero-length direction
    const auto base = [](int type) {
        vqe_face_distortionV2_item_st it = item(type, 0, 0, 1, 1.f);
        it.c_idx2 = 1;
        it.c_idx3 = 2;
        it.c_lamda1 = 0.5f;
        it.c_lamda2 = 0.5f;  // 0.5 P0 + 0.5 (0.5 P1 + 0.5 P2) = (0.4, 0.35)
        it.rx_cood = 0;      // |dx| of P0, P1 = 0.4
        it.ry_cood = 1;      // |v dy| of P1, P2 = 0.4
        it.ry_idx1 = 1;
        it.ry_idx2 = 2;
        it.rx_scale = 0.5f;
        it.ry_scale = 0.25f;
        return it;
    };
    auto bulge = base(1);
    bulge.angle_type = 1;
    bulge.angle_dir_start_idx = 1;
    bulge.angle_dir_end_idx = 2;  // straight down in the frame: +90 degrees
    auto againstY = base(2);
    againstY.angle_type = 2;
    againstY.angle_dir_start_idx = 0;
    againstY.angle_dir_end_idx = 1;  // along +x: -90 degrees from the y axis
    auto still = base(4);
    still.angle_type = 1;
    still.angle_dir_start_idx = 3;
    still.angle_dir_end_idx = 4;
    auto shift = base(3);
    shift.t_idx1 = -1;
    auto stretch = base(8);
    stretch.t_idx1 = 3;
    stretch.t_idx2 = stretch.t_idx3 = 3;
    auto trueDistance = base(1);
    trueDistance.rx_cood = 2;
    trueDistance.rx_idx1 = 0;
    trueDistance.rx_idx2 = 2;  // sqrt(0.4^2 + (2 * 0.2)^2)
    auto p = makePass({bulge, againstY, still, shift, stretch, trueDistance}, "dv2_params", w, h);
    p->filter->m_ratio = 0.5f;
    run(*p, std::vector<unsigned char>(size_t(w * h * 4), 128), w, h, pts);
    const auto& d = p->filter->getDistortions();
    const float pi = 3.14159265f;
    const auto buf = [&d](size_t i) { return d[i]->GetParams().buffer.get(); };
    EXPECT_NEAR(buf(0)[0], 0.4f, 1e-5f);
    EXPECT_NEAR(buf(0)[1], 0.35f, 1e-5f);
    EXPECT_NEAR(buf(0)[2], 0.2f, 1e-5f);
    EXPECT_NEAR(buf(0)[3], 0.1f, 1e-5f);
    EXPECT_NEAR(buf(0)[4], 0.25f, 1e-6f);  // scale times the ratio
    EXPECT_NEAR(buf(0)[10], pi / 2, 1e-5f);
    EXPECT_NEAR(buf(1)[10], -pi / 2, 1e-5f);
    EXPECT_EQ(buf(2)[10], 0.f);
    // Shift without a target point: centre + (x radius, 0); scale (curve, t_scale) times the ratio.
    EXPECT_NEAR(buf(3)[6], 0.6f, 1e-5f);
    EXPECT_NEAR(buf(3)[7], 0.35f, 1e-5f);
    EXPECT_NEAR(buf(3)[4], 0.75f, 1e-5f);
    EXPECT_NEAR(buf(3)[5], 0.2f, 1e-5f);
    // Stretch: target pulled from the centre towards P3 by the ratio.
    EXPECT_NEAR(buf(4)[4], 0.4f, 1e-5f);
    EXPECT_NEAR(buf(4)[5], 0.375f, 1e-5f);
    EXPECT_NEAR(buf(5)[2], 0.5f * std::sqrt(0.16f + 0.16f), 1e-5f);

    // A landmark moved at run time outside the face: that primitive sits out.
    p->items[0].c_idx1 = 500;
    run(*p, std::vector<unsigned char>(size_t(w * h * 4), 128), w, h, pts);
    EXPECT_EQ(buf(0)[11], 0.f);
    EXPECT_EQ(buf(1)[11], 1.f);
}

TEST_F(GlDistortionFilter, ColorMoverModeGivesTheComposedImage) {
    const int w = 360, h = 640;
    const std::vector<unsigned char> frame = fdv2_test::smooth(w, h);
    const VQE::FixedFace face = VQE::FixedFaceSource::syntheticFace(w, h, 120.f, Vec2(180.f, 300.f), -6.f);
    std::vector<float> pts = fdv2_test::normalised(face, w, h);
    vqe_filter_face_distortionV2_st record;
    const int centres[] = {74, 77, 46, 16, 93, 4, 28, 52, 61, 84, 90, 43};
    const int kinds[] = {1, 2, 4, 5, 1, 3, 8, 2};
    for (int i = 0; i < 25; ++i) {
        auto it = item(kinds[i % 8], centres[i % 12], 74, 77, 0.25f);
        it.scale_x = it.scale_y = 0.15f;
        it.t_scale = 0.2f;
        if (it.type == 8) {
            it.t_idx2 = it.t_idx3 = 46;
            it.t_lamda2 = 0.1f;
        }
        record.items.push_back(it);
    }
    FaceDistortionV2FilterGroup::registerDistortions();
    DistortionGroup group;
    group.setTag("dv2_mover");
    group.setParam(&record);
    group.attachRenderEngine(m_engine.get());
    group.setViewport(VRC::Viewport(0, 0, w, h));
    group.buildFilterChain(0);
    ASSERT_TRUE(group.firstFilter() && group.firstMover());
    EXPECT_TRUE(group.firstFilter()->usingColorMover());
    group.setFacePoints(pts.data(), 106);
    auto input = upload(frame, w, h, "dv2_mover_input");
    group.setInputTexture(input.get(), 0);
    VRC::CBundle bundle;
    group.processNewFrame(bundle, 0);
    ASSERT_NE(group.getStageOutputTexture(), nullptr);
    EXPECT_EQ(group.firstFilter()->getOutputTexture()->getWidth(), unsigned(w / 2));
    const std::vector<unsigned char> out = read(group.getStageOutputTexture());
    CALV_EXPECT_NO_GL_ERROR();
    const std::vector<unsigned char> expected = fdv2_test::reference(frame, w, h, group.firstFilter()->getDistortions());
    EXPECT_GE(fdv2_test::over(expected, frame, 8), 3000);
    expectReference(out, expected, w, h, 4, "dv2_mover");

    // Without a face the group is off and hands its input on.
    group.setFacePoints(nullptr, 0);
    group.setInputTexture(input.get(), 0);
    group.processNewFrame(bundle, 0);
    EXPECT_FALSE(group.isEnable());
    EXPECT_EQ(group.getStageOutputTexture(), input.get());
}

}  // namespace
