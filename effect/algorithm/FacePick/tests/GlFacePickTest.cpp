// Face picking on a real context: the picked texture of a rolled face, the
// published handles, the picker pool and the target size.

#include <cmath>
#include <memory>
#include <vector>

#include "effect/algorithm/FaceMesh/FaceZV106.h"
#include "effect/algorithm/FacePick/FacePickProcessor.h"
#include "effect/algorithm/FacePick/FacePickResult.h"
#include "effect/algorithm/FacePick/FacePicker.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

using chain_test::GlEngineTest;
using VQE::FacePickProcessor;
using VQE::FacePickResult;

namespace {

constexpr unsigned kW = 256;
constexpr unsigned kH = 256;
constexpr float kPi = 3.14159265f;

// A smooth pattern, so that sampling it rotated differs from the upright one
// only by interpolation.
void patternAt(float x, float y, unsigned char* px) {
    px[0] = static_cast<unsigned char>(128 + 100 * std::sin(x / 17.0f));
    px[1] = static_cast<unsigned char>(128 + 100 * std::cos(y / 23.0f));
    px[2] = static_cast<unsigned char>(128 + 80 * std::sin((x + y) / 31.0f));
    px[3] = 255;
}

// The pattern turned by `deg` about (cx, cy): pixel q shows the upright
// pattern at R(deg)(q - c) + c, so a face turned by -deg lands on the same content.
std::vector<unsigned char> frame(float deg, float cx, float cy) {
    std::vector<unsigned char> out(kW * kH * 4);
    const float a = deg * kPi / 180.0f;
    for (unsigned y = 0; y < kH; ++y) {
        for (unsigned x = 0; x < kW; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float dy = static_cast<float>(y) + 0.5f - cy;
            patternAt(cx + std::cos(a) * dx - std::sin(a) * dy, cy + std::sin(a) * dx + std::cos(a) * dy,
                      &out[(y * kW + x) * 4]);
        }
    }
    return out;
}

AIFaceInfoBase standardFace(float x, float y, float size, float roll, float cx, float cy) {
    AIFaceInfoBase f{};
    const VRC::Vec2* s = VQE::FaceZV106::stdFace106();
    const float a = -roll * kPi / 180.0f;
    for (int i = 0; i < 106; ++i) {
        const float px = x + s[i].x * size - cx;
        const float py = y + s[i].y * size - cy;
        f.points_array[i].x = cx + std::cos(a) * px - std::sin(a) * py;
        f.points_array[i].y = cy + std::sin(a) * px + std::cos(a) * py;
    }
    f.roll = roll;
    return f;
}

class GlFacePick : public GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        m_faces = std::make_unique<algorithm_result_face_st>();
        m_processor = std::make_unique<FacePickProcessor>("face_pick");
        m_processor->attach(m_engine.get());
    }
    void TearDown() override {
        m_processor.reset();
        GlEngineTest::TearDown();
    }
    VRC::CBundle bundle(int pickNum, unsigned w = kW, unsigned h = kH) {
        VRC::CBundle b;
        b.SetInt("face_pick_num", pickNum);
        b.SetInt("display_width", static_cast<int>(w));
        b.SetInt("display_height", static_cast<int>(h));
        b.SetHandle("facedetect", m_faces.get());
        return b;
    }
    // The frame texture as the engine's "src_texture", where pickers read by default.
    VRC::SharePtr<VRC::Texture> source(const std::vector<unsigned char>& rgba) {
        auto t = upload(rgba, kW, kH);
        m_engine->getTextureManager()->getOrCreate("src_texture", t->getTextureId(), VRC::TT_2D, kW, kH,
                                                   VRC::PF_RGBA8);
        return t;
    }
    void setFaces(std::initializer_list<AIFaceInfoBase> faces) {
        int i = 0;
        for (const AIFaceInfoBase& f : faces) m_faces->face_info.base_infos[i++] = f;
        m_faces->face_info.face_count = i;
    }

    std::unique_ptr<algorithm_result_face_st> m_faces;
    std::unique_ptr<FacePickProcessor> m_processor;
};

}  // namespace

TEST_F(GlFacePick, RolledFacePicksTheSameTextureAsTheUprightFace) {
    const float cx = 128, cy = 128;
    auto upright = source(frame(0, cx, cy));
    setFaces({standardFace(28, 20, 200, 0, cx, cy)});
    VRC::CBundle b = bundle(1);
    m_processor->process(b);
    ASSERT_EQ(m_processor->getPickerCount(), 1u);
    const auto* result = static_cast<const FacePickResult*>(b.GetHandle("face_pick_0"));
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result->texture, nullptr);
    EXPECT_EQ(result->texture->getWidth(), kW / 4);  // default scale 0.25
    const std::vector<unsigned char> first = read(result->texture);
    const int firstWidth = result->width;

    auto rolled = upload(frame(30, cx, cy), kW, kH);
    m_processor->getPicker(0)->setInputTexture(rolled.get());
    setFaces({standardFace(28, 20, 200, 30, cx, cy)});
    VRC::CBundle b2 = bundle(1);
    m_processor->process(b2);
    const std::vector<unsigned char> second = read(result->texture);
    EXPECT_NEAR(result->width, firstWidth, 1);

    // Tolerance: 12 levels per channel on all but 4 % of the covered pixels
    // (the rasterised edge of the face may move by a pixel).
    int covered = 0, off = 0;
    for (size_t i = 0; i < first.size(); i += 4) {
        if (first[i + 3] == 0 && second[i + 3] == 0) continue;
        ++covered;
        for (int c = 0; c < 4; ++c)
            if (std::abs(first[i + c] - second[i + c]) > 12) {
                ++off;
                break;
            }
    }
    EXPECT_GT(covered, static_cast<int>(first.size() / 4 / 2));
    EXPECT_LT(off, covered / 25) << off << " of " << covered;
}

TEST_F(GlFacePick, HandlesFollowThePickCount) {
    auto src = source(frame(0, 128, 128));
    setFaces({standardFace(0, 0, 80, 0, 0, 0), standardFace(80, 0, 80, 0, 0, 0), standardFace(160, 0, 80, 0, 0, 0)});
    VRC::CBundle b = bundle(2);
    m_processor->process(b);
    EXPECT_NE(b.GetHandle("face_pick_0"), nullptr);
    EXPECT_NE(b.GetHandle("face_pick_1"), nullptr);
    EXPECT_EQ(b.GetHandle("face_pick_2"), nullptr);
    EXPECT_EQ(static_cast<const FacePickResult*>(b.GetHandle("face_pick_1"))->index, 1);

    VRC::CBundle many = bundle(15);
    m_processor->process(many);
    EXPECT_EQ(m_processor->getPickerCount(), 10u);
    EXPECT_EQ(m_processor->getPickFaceNum(), 10);
    EXPECT_NE(many.GetHandle("face_pick_2"), nullptr);
    EXPECT_EQ(many.GetHandle("face_pick_3"), nullptr);  // only three faces

    VRC::CBundle none = bundle(-1);
    m_processor->process(none);
    EXPECT_EQ(m_processor->getPickerCount(), 0u);
    EXPECT_EQ(none.GetHandle("face_pick_0"), nullptr);
}

TEST_F(GlFacePick, FacesTurnedAwayAreSkipped) {
    auto src = source(frame(0, 128, 128));
    AIFaceInfoBase away = standardFace(0, 0, 80, 0, 0, 0);
    away.yaw = 95;
    setFaces({away, standardFace(80, 0, 80, 0, 0, 0)});
    VRC::CBundle b = bundle(2);
    m_processor->process(b);
    EXPECT_EQ(b.GetHandle("face_pick_0"), nullptr);
    EXPECT_NE(b.GetHandle("face_pick_1"), nullptr);
}

TEST_F(GlFacePick, TargetKeepsItsFirstSizeAndNoFacesDrawNothing) {
    auto src = source(frame(0, 128, 128));
    m_processor->setFaceTextureScale(0.5f);
    setFaces({standardFace(20, 20, 200, 0, 0, 0)});
    VRC::CBundle b = bundle(1);
    m_processor->process(b);
    VRC::Texture* target = m_processor->getPicker(0)->getTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getWidth(), kW / 2);
    VRC::CBundle bigger = bundle(1, 2 * kW, 2 * kH);
    m_processor->process(bigger);
    EXPECT_EQ(m_processor->getPicker(0)->getTarget(), target);
    EXPECT_EQ(target->getWidth(), kW / 2);
    EXPECT_EQ(target->getHeight(), kH / 2);

    m_faces->face_info.face_count = 0;
    VRC::CBundle empty = bundle(1);
    m_processor->process(empty);
    EXPECT_EQ(empty.GetHandle("face_pick_0"), nullptr);
    VRC::CBundle noRecord;
    noRecord.SetInt("face_pick_num", 1);
    m_processor->process(noRecord);
    EXPECT_EQ(noRecord.GetHandle("face_pick_0"), nullptr);
}

TEST_F(GlFacePick, NewPolicyGeneratorRebuildsThePickers) {
    auto src = source(frame(0, 128, 128));
    setFaces({standardFace(20, 20, 200, 0, 0, 0)});
    VRC::CBundle b = bundle(1);
    m_processor->process(b);
    int made = 0;
    m_processor->setPickPolicyGenerator([&made]() -> VQE::FacePickPolicy* {
        ++made;
        return new VQE::FullFacePickPolicy();
    });
    VRC::CBundle again = bundle(1);
    m_processor->process(again);
    EXPECT_EQ(made, 1);
    EXPECT_NE(again.GetHandle("face_pick_0"), nullptr);
}
