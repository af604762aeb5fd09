// The three example packages (made by tools/stickergen) loaded through their
// features and drawn on the demo photo: every part lands where its placement
// says, with the colour of the frame it should be showing.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/2DSticker/Sticker2DFeature.h"
#include "effect/Features/2DSticker/filter/Sticker2DFilter.h"
#include "effect/Features/2DSticker/tests/StickerGlSupport.h"
#include "effect/Features/2DStickerV2/Sticker2DV2Feature.h"
#include "effect/Features/2DStickerV2/filter/Sticker2DV2Filter.h"
#include "effect/Features/Base/2DBase/StickerUtil/DetectPointAlgorithmUtil.h"
#include "effect/Features/Base/2DBase/StickerUtil/Process/Sticker2DProcessor.h"
#include "effect/Features/Base/3DBase/base/scene/TimeLineMessageCenter.h"
#include "effect/Features/Face2D/Face2DFeature.h"
#include "effect/Features/Face2D/filter/Face2DFilter.h"
#include "effect/algorithm/FacePick/FacePickResult.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using namespace sticker_test;

namespace {

std::string package(const char* feature, const char* name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/Features/" + feature + "/resources/" + name + "/sticker/";
}

class GlStickerPackagesTest : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        if (IsSkipped()) return;
        m_photo = loadRgba(astronautPath(), m_w, m_h);
        if (m_photo.empty()) GTEST_SKIP() << "no demo photo at " << astronautPath();
        m_frame = upload(m_photo, static_cast<unsigned>(m_w), static_cast<unsigned>(m_h));
        m_bundle.SetInt("display_width", m_w);
        m_bundle.SetInt("display_height", m_h);
        m_bundle.SetHandle("timeline_message_center", &m_centre);
    }
    void TearDown() override {
        m_features.clear();
        m_frame = VRC::SharePtr<VRC::Texture>();
        for (auto& t : m_faceTextures) t = VRC::SharePtr<VRC::Texture>();
        GlEngineTest::TearDown();
    }

    template <class Feature>
    VQEFilter* load(const std::string& folder) {
        Feature::registerFeature();
        auto feature = std::make_unique<Feature>();
        EXPECT_EQ(feature->initWithFile(folder), 0) << folder;
        auto* filter = dynamic_cast<VQEFilter*>(feature->getRenderProtocol());
        if (filter) {
            prepare(*filter, "package", static_cast<unsigned>(m_w), static_cast<unsigned>(m_h));
            filter->setFaceIndex({0});
        }
        m_features.push_back(std::move(feature));
        return filter;
    }

    std::vector<unsigned char> step(VQEFilter& filter) {
        filter.setInputTexture(m_frame.get(), 0);
        filter.processNewFrame(m_bundle, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return read(filter.getStageOutputTexture());
    }

    std::vector<unsigned char> m_photo;
    int m_w = 0, m_h = 0;
    VRC::SharePtr<VRC::Texture> m_frame;
    VRC::SharePtr<VRC::Texture> m_faceTextures[2];
    TimeLineMessageCenter m_centre;
    VRC::CBundle m_bundle;
    std::vector<std::unique_ptr<VQEBaseFeature>> m_features;
};

}  // namespace

TEST_F(GlStickerPackagesTest, FirstGenerationOnTheAstronaut) {
    auto faces = std::make_unique<algorithm_result_face_st>();
    AIFaceInfoBase& face = faces->face_info.base_infos[0];
    for (auto& p : face.points_array) p = AIPoint{222.f, 96.f};
    face.points_array[46] = AIPoint{222.f, 136.f};
    faces->face_info.face_count = 1;
    m_bundle.SetHandle("facedetect", faces.get());
    auto* filter = dynamic_cast<Sticker2DFilter*>(load<Sticker2DFeature>(package("2DSticker", "sticker_g1")));
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(filter->initialize(m_bundle, dynamic_cast<vqe_filter_2dsticker_st*>(filter->getParam())));
    ASSERT_EQ(filter->getProcessors().size(), 5u);
    for (const auto& p : filter->getProcessors()) ASSERT_TRUE(waitLoaded(*p->getLoader(), p->getFramePaths()));

    // Palette offsets of the parts' first frames, in the generator's part order.
    const std::map<std::string, int> offset = {{"face", 0}, {"banner", 3}, {"hand", 5}, {"sender", 7}, {"receiver", 10}};
    auto quadOf = [&](const vqe_2dsticker_object_st& part) {
        StickerQuad q;
        if (part.positionRelationType == 0) {
            EXPECT_TRUE(DetectPointAlgorithmUtil::calculateScreenSticker(part, m_w, m_h, q, true));
        } else {
            std::vector<VRC::Vec2> points;
            for (const auto& p : face.points_array) points.emplace_back(p.x, p.y);
            DetectPointAlgorithmUtil util;
            util.setDetectInfo(points, 0.f, 0.f);
            util.setStickerInfo(part, m_w, m_h);
            EXPECT_TRUE(util.calculateFaceSticker(q));
        }
        return q;
    };
    for (int draw = 0; draw < 4; ++draw) {
        const auto out = step(*filter);
        // The receiver shows from the draw on which the sender's first frame
        // is shown again (it pushes "go"); the hand part waits for a gesture.
        std::vector<unsigned char> expected = m_photo;
        for (const auto& p : filter->getProcessors()) {
            const vqe_2dsticker_object_st& part = p->getStickerObject();
            const bool visible = part.name == "hand" ? false : part.name == "receiver" ? draw >= 1 : true;
            if (!visible) continue;
            expected = compositeReference(expected, m_w, m_h, quadOf(part), offset.at(part.name) + p->getCurFrameIndex(), 1.f);
        }
        expectImage(out, expected, m_w, m_h, 2, "package_sticker_g1_" + std::to_string(draw));
    }
    // The banner sits at the bottom: rows 432 to 496 of the 512-row photo.
    const auto& banner = filter->getProcessors()[1]->getStickerObject();
    ASSERT_EQ(banner.name, "banner");
    const StickerQuad q = quadOf(banner);
    EXPECT_NEAR((q[0].y + 1.f) / 2.f * m_h, 432.f, 1e-3f);
    EXPECT_NEAR((q[0].x + 1.f) / 2.f * m_w, 224.f, 1e-3f);
}

TEST_F(GlStickerPackagesTest, SecondGenerationOnASyntheticCat) {
    auto cats = std::make_unique<algorithm_result_cat_face_st>();
    for (auto& p : cats->faces[0].points_array) p = VRC::Vec2(300.f, 200.f);
    cats->faces[0].points_array[20] = VRC::Vec2(300.f, 248.f);
    cats->face_count = 1;
    m_bundle.SetHandle("catfacedetect", cats.get());
    auto* filter = dynamic_cast<Sticker2DV2Filter*>(load<Sticker2DV2Feature>(package("2DStickerV2", "sticker_g2")));
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(filter->initialize(dynamic_cast<vqe_filter_2dsticker_st*>(filter->getParam())));
    const auto& p = *filter->getProcessors()[0];
    ASSERT_TRUE(waitLoaded(*p.getLoader(), p.getFramePaths()));
    // s = 48 / 32: a 96 x 96 quad whose top-centre is cat point 10.
    const StickerQuad quad = {VRC::Vec2(252.f / 256 - 1, 200.f / 256 - 1), VRC::Vec2(348.f / 256 - 1, 200.f / 256 - 1),
                              VRC::Vec2(252.f / 256 - 1, 296.f / 256 - 1), VRC::Vec2(348.f / 256 - 1, 296.f / 256 - 1)};
    for (int draw = 0; draw < 4; ++draw)
        expectImage(step(*filter), compositeReference(m_photo, m_w, m_h, quad, draw / 2, 1.f), m_w, m_h, 2,
                    "package_sticker_g2_" + std::to_string(draw));
}

TEST_F(GlStickerPackagesTest, FaceTwoDWithTwoPickedFaces) {
    const unsigned char colours[2][4] = {{10, 250, 10, 255}, {250, 10, 250, 255}};
    FacePickResult results[2];
    for (int i = 0; i < 2; ++i) {
        std::vector<unsigned char> face(16 * 16 * 4);
        for (size_t k = 0; k < face.size(); k += 4) std::copy(colours[i], colours[i] + 4, face.begin() + k);
        m_faceTextures[i] = upload(face, 16, 16);
        results[i].texture = m_faceTextures[i].get();
        results[i].index = i;
        m_bundle.SetHandle(FacePickResult::FACE_PICK_RESULT_NAME[i], &results[i]);
    }
    auto* filter = dynamic_cast<Face2DFilter*>(load<Face2DFeature>(package("Face2D", "face2d")));
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(filter->initialize());
    EXPECT_EQ(filter->getFacePickNum(), 2);
    ASSERT_TRUE(waitLoaded(*filter->getProcessor()->getLoader(), filter->getProcessor()->getFramePaths()));
    // The 64-pixel background covers the photo; its holes (8..24 and 40..56 x
    // 36..52 of 64) scale by 8.  Slot 0 alternates holes with the frames,
    // slot 1 stays under hole 1 (slot 0 drawn first, so slot 1 on top).
    for (int draw = 0; draw < 4; ++draw) {
        const auto out = step(*filter);
        const int f = filter->getProcessor()->getCurFrameIndex();
        ASSERT_EQ(f, draw / 2);
        const std::vector<int> background = patchRgb(f);
        auto at = [&](int x, int y) {
            const unsigned char* p = &out[(static_cast<size_t>(y) * m_w + x) * 4];
            return std::vector<int>{p[0], p[1], p[2]};
        };
        EXPECT_EQ(at(4, 4), background);
        EXPECT_EQ(at(300, 200), background);
        const size_t photoAt = (128 * static_cast<size_t>(m_w) + 128) * 4;
        const std::vector<int> photo = {m_photo[photoAt], m_photo[photoAt + 1], m_photo[photoAt + 2]};
        const std::vector<int> face0(colours[0], colours[0] + 3);
        EXPECT_EQ(at(16 * 8, 16 * 8), f % 2 == 0 ? face0 : photo) << "frame " << f;
        EXPECT_EQ(at(48 * 8, 44 * 8), std::vector<int>(colours[1], colours[1] + 3));
    }
}
