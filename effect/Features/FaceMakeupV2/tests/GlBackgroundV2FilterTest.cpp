// The makeup copy filter on a real context: a whole-target copy replaces the
// target; a mesh copy (plain, through a matrix, or as a rectangle) changes
// only the pixels under the mesh, each taken from the source pixel under it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/BackgroundV2Filter.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/RenderObject.h"

namespace {

using VQE::BackgroundV2Filter;

constexpr unsigned kW = 16, kH = 12;

class GlBackgroundV2FilterTest : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        chain_test::GlEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_source = upload(chain_test::pattern(kW, kH), kW, kH);
        m_fill = std::vector<unsigned char>(kW * kH * 4);
        for (size_t i = 0; i < m_fill.size(); i += 4) {
            m_fill[i] = 10, m_fill[i + 1] = 20, m_fill[i + 2] = 250, m_fill[i + 3] = 255;
        }
        m_target = upload(m_fill, kW, kH);
        m_filter.reset(new BackgroundV2Filter());
        m_filter->setRenderEngine(m_engine.get());
    }
    void TearDown() override {
        m_filter.reset();  // its GL objects go before the engine's context
        m_source.reset();
        m_target.reset();
        chain_test::GlEngineTest::TearDown();
    }
    // The expected target: the source where `copied` says so, the fill elsewhere.
    std::vector<unsigned char> expected(bool (*copied)(unsigned x, unsigned y)) {
        std::vector<unsigned char> want = m_fill;
        const std::vector<unsigned char> src = chain_test::pattern(kW, kH);
        for (unsigned y = 0; y < kH; ++y)
            for (unsigned x = 0; x < kW; ++x)
                if (copied(x, y))
                    for (int k = 0; k < 4; ++k) want[(y * kW + x) * 4 + k] = src[(y * kW + x) * 4 + k];
        return want;
    }

    std::unique_ptr<BackgroundV2Filter> m_filter;
    VRC::SharePtr<VRC::Texture> m_source;
    VRC::SharePtr<VRC::Texture> m_target;
    std::vector<unsigned char> m_fill;
};

// The left half of clip space as two triangles.
const std::vector<VRC::Vec2> kLeftHalf = {VRC::Vec2(-1, -1), VRC::Vec2(0, -1), VRC::Vec2(-1, 1), VRC::Vec2(0, 1)};
const std::vector<uint16_t> kQuad = {0, 1, 2, 1, 2, 3};

TEST_F(GlBackgroundV2FilterTest, WithoutAMeshTheTargetBecomesTheSource) {
    VRC::Mat4 ignored;
    ignored.set(0.5f, 0, 0, 0.3f, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    ASSERT_TRUE(m_filter->draw(m_source.get(), m_target.get(), VRC::SharePtr<VRC::RenderObject>(), ignored));
    EXPECT_TRUE(m_filter->isInit());
    expectImage(read(m_target.get()), chain_test::pattern(kW, kH), kW, kH, 0, "background_whole");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlBackgroundV2FilterTest, AMeshKeepsTheOtherPixels) {
    VRC::SharePtr<VRC::RenderObject> mesh(VRC::RenderObject::create(kLeftHalf, kQuad, {}));
    ASSERT_TRUE(m_filter->draw(m_source.get(), m_target.get(), mesh, VRC::Mat4::IDENTITY));
    expectImage(read(m_target.get()), expected([](unsigned x, unsigned) { return x < kW / 2; }), kW, kH, 0,
                "background_mesh");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlBackgroundV2FilterTest, AMeshThroughAMatrixCopiesWhereItLands) {
    VRC::Mat4 shift;
    shift.set(1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);  // x + 1 in clip space
    ASSERT_TRUE(m_filter->drawRect(m_source.get(), m_target.get(), kLeftHalf, kQuad, shift));
    expectImage(read(m_target.get()), expected([](unsigned x, unsigned) { return x >= kW / 2; }), kW, kH, 0,
                "background_rect");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlBackgroundV2FilterTest, RefusesWhatItCannotDraw) {
    BackgroundV2Filter detached;
    EXPECT_FALSE(detached.draw(m_source.get(), m_target.get(), VRC::SharePtr<VRC::RenderObject>(), VRC::Mat4::IDENTITY));
    EXPECT_FALSE(m_filter->draw(nullptr, m_target.get(), VRC::SharePtr<VRC::RenderObject>(), VRC::Mat4::IDENTITY));
    EXPECT_FALSE(m_filter->draw(m_source.get(), nullptr, VRC::SharePtr<VRC::RenderObject>(), VRC::Mat4::IDENTITY));
    EXPECT_FALSE(m_filter->drawRect(m_source.get(), m_target.get(), {}, {}, VRC::Mat4::IDENTITY));
    expectImage(read(m_target.get()), m_fill, kW, kH, 0, "background_untouched");
}

}  // namespace
