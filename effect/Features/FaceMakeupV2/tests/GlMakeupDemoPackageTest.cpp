// The committed demo package on the demo photo: blush on the cheeks, shadow
// over the eyes and colour on the lips, the frame away from the face as it
// was (the blend mask is black there).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/tests/MakeupMeshTestSupport.h"
#include "render_core/core/TextureManager.h"

namespace {

class GlMakeupDemoPackageTest : public makeup_test::GlMakeupMeshTest {};

TEST_F(GlMakeupDemoPackageTest, MakeupShowsOnTheFaceOnly) {
    VRC::SharePtr<VRC::Texture> src(m_engine->getTextureManager()->createTexture(
        "src_texture", VRC::TT_2D, kSize, kSize, 0, VRC::PF_RGBA8, photo.data(), false));
    m_engine->getTextureManager()->addTexture(src);
    const std::string folder = std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/resources/demo/";
    VQE::FaceMakeupV2Parser parser;
    parser.setResourceDir(folder);
    std::unique_ptr<VQE::vqe_protocol_param_st> record = parser.parse(folder + "content.json");
    ASSERT_TRUE(record);
    filter.reset(new VQE::FaceMakeupV2Filter());
    filter->setEffectInterface(&imageEffect);
    prepare(*filter, "makeup", kSize, kSize);
    filter->setParam(record.release());
    filter->buildParam();
    width = height = kSize;
    ASSERT_EQ(filter->getParts().size(), 14u) << "mask, eye part, brows, liquify, lashes, pupil, mouth, teeth, "
                                                 "four lip parts, blend layer, points";
    const std::vector<unsigned char> out = drawPhoto();

    const auto& p = *filter->getFaceParams().at(0)->getFaceVertex(106);
    const auto moved = [&](const VRC::Vec2& at) {
        const size_t i = (static_cast<size_t>(at.y) * kSize + static_cast<size_t>(at.x)) * 4;
        return std::abs(out[i] - photo[i]) + std::abs(out[i + 1] - photo[i + 1]) + std::abs(out[i + 2] - photo[i + 2]);
    };
    const auto between = [](const VRC::Vec2& a, const VRC::Vec2& b, float t) {
        return VRC::Vec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    };
    EXPECT_GT(moved(between(p[6], p[46], 0.3f)), 10) << "blush on the cheek";
    EXPECT_GT(moved(between(p[87], p[98], 0.5f)), 10) << "colour on the upper lip";
    EXPECT_EQ(moved(VRC::Vec2(2, 2)), 0) << "the corner keeps the frame";
    m_engine->getTextureManager()->removeTexture("src_texture");
    src.reset();
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
