// The V2 filter group and feature on real frames: face kinds, face slots and
// lists, per-face-id ratios, the hand-distance strength, deactivation, and
// the example package on the photo against the CPU copy of its shader.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceDistortion/tests/FaceDistortionTestSupport.h"
#include "effect/Features/FaceDistortionV2/DistortionFilter.h"
#include "effect/Features/FaceDistortionV2/DistortionGroup.h"
#include "effect/Features/FaceDistortionV2/FaceDistortionV2Feature.h"
#include "effect/Features/FaceDistortionV2/HandDistanceAnimator.h"
#include "effect/Features/FaceDistortionV2/tests/DistortionReference.h"
#include "effect/Features/FaceDistortionV2/tests/FaceDistortionV2TestSupport.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"

namespace {

using namespace VQE;
using VRC::Vec2;

// Two eye Bulges and a nose Pinch of the 106-point layout (all inside the
// first 76 points, so they also place on dog and cat faces).
vqe_filter_face_distortionV2_st* eyesAndNose(const std::string& faceType = "default") {
    auto* r = new vqe_filter_face_distortionV2_st();
    r->faceType = faceType;
    r->items = {fdv2_test::item(1, 74, 52, 55, 1.2f), fdv2_test::item(1, 72, 58, 61, 1.2f),
                fdv2_test::item(2, 46, 74, 72, 0.5f)};
    return r;
}

class GlFaceDistortionV2 : public chain_test::GlEngineTest {
protected:
    std::unique_ptr<FaceDistortionV2FilterGroup> makeGroup(vqe_filter_face_distortionV2_st* record,
                                                          const std::string& tag, int w, int h) {
        std::unique_ptr<FaceDistortionV2FilterGroup> g(new FaceDistortionV2FilterGroup());
        g->setTag(tag);
        g->setParam(record);
        g->buildGroupChain(0);
        attach(*g, w, h);
        return g;
    }
    void attach(FaceDistortionV2FilterGroup& g, int w, int h) {
        g.attachRenderEngine(m_engine.get());
        g.setViewport(VRC::Viewport(0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h)));
    }
    std::vector<unsigned char> through(FaceDistortionV2FilterGroup& g, const std::vector<unsigned char>& frame, int w,
                                       int h, VRC::CBundle& bundle) {
        auto input = upload(frame, static_cast<unsigned>(w), static_cast<unsigned>(h), "fdv2_input");
        g.setInputTexture(input.get(), 0);
        g.processNewFrame(bundle, 0);
        std::vector<unsigned char> out;
        EXPECT_NE(g.getStageOutputTexture(), nullptr);
        if (g.getStageOutputTexture()) out = read(g.getStageOutputTexture());
        CALV_EXPECT_NO_GL_ERROR();
        return out;
    }
    std::vector<bool> slots(FaceDistortionV2FilterGroup& g) {
        std::vector<bool> on;
        for (int i = 0; i < FaceDistortionV2FilterGroup::kSlots; ++i) on.push_back(g.group(i)->isEnable());
        return on;
    }
};

TEST_F(GlFaceDistortionV2, FaceKindsAndSlots) {
    const int w = 360, h = 640;
    const std::vector<unsigned char> frame = fd_test::checker(w, h);
    const FixedFace face = FixedFaceSource::syntheticFace(w, h, 90.f, Vec2(180.f, 260.f));
    auto human = fd_test::faceResult({face}, w, h);
    algorithm_result_cat_face_st cats;
    cats.face_count = 1;
    for (int k = 0; k < kCatFacePoints; ++k)
        cats.faces[0].points_array[k] = Vec2(face.points[size_t(k)].x, face.points[size_t(k)].y + 200.f);
    const std::vector<bool> onlyFirst = {true, false, false, false, false, false};
    const std::vector<bool> none(6, false);

    // "cat" reads the cat faces: the human face alone leaves the frame.
    auto cat = makeGroup(eyesAndNose("cat"), "fdv2_cat", w, h);
    VRC::CBundle humanOnly;
    humanOnly.SetHandle("facedetect", human.get());
    EXPECT_EQ(fdv2_test::over(through(*cat, frame, w, h, humanOnly), frame, 0), 0);
    EXPECT_EQ(cat->faceKind(), 2);
    EXPECT_EQ(slots(*cat), none);
    VRC::CBundle withCat;
    withCat.SetHandle("facedetect", human.get());
    withCat.SetHandle("catfacedetect", &cats);
    const std::vector<unsigned char> catOut = through(*cat, frame, w, h, withCat);
    EXPECT_EQ(slots(*cat), onlyFirst);
    // The cat sits 200 pixels lower: the rows of the human eyes stay.
    long upper = 0, lower = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (catOut[(size_t(y) * w + x) * 4] != frame[(size_t(y) * w + x) * 4]) (y < 330 ? upper : lower)++;
    EXPECT_EQ(upper, 0);
    EXPECT_GT(lower, 300);

    // Absent "faceType": human faces; three of them, no face list: slots 0..2.
    auto people = makeGroup(eyesAndNose(), "fdv2_people", w, h);
    EXPECT_EQ(people->faceKind(), 0);
    const std::vector<FixedFace> three = {FixedFaceSource::syntheticFace(w, h, 60.f, Vec2(90.f, 150.f)),
                                          FixedFaceSource::syntheticFace(w, h, 60.f, Vec2(270.f, 320.f)),
                                          FixedFaceSource::syntheticFace(w, h, 60.f, Vec2(120.f, 500.f))};
    auto threeResult = fd_test::faceResult(three, w, h);
    VRC::CBundle b3;
    b3.SetHandle("facedetect", threeResult.get());
    const std::vector<unsigned char> out3 = through(*people, frame, w, h, b3);
    EXPECT_EQ(slots(*people), (std::vector<bool>{true, true, true, false, false, false}));
    EXPECT_GT(fdv2_test::over(out3, frame, 8), 600);
    // A face list picks slots by face index; entries past the faces drop out.
    people->setFaceIndex({2, 7});
    through(*people, frame, w, h, b3);
    EXPECT_EQ(slots(*people), onlyFirst);
    // No face result at all: the frame passes unchanged.
    VRC::CBundle empty;
    EXPECT_EQ(fdv2_test::over(through(*people, frame, w, h, empty), frame, 0), 0);
    EXPECT_EQ(slots(*people), none);
}

TEST_F(GlFaceDistortionV2, RatiosPerFaceIdThroughTheFeature) {
    FaceDistortionV2Feature::registerFeature();
    FaceDistortionV2Feature feature;
    const std::string dir =
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceDistortionV2/resources/FaceDistortionV2Example/distortion/";
    EXPECT_EQ(feature.setIntensity("", 0.5f), -1);  // no filter group yet
    ASSERT_EQ(feature.initWithFile(dir), 0);
    EXPECT_EQ(feature.initWithConfig(nullptr), -1);
    EXPECT_EQ(feature.checkResExistOrLoaded(), 256);
    FaceDistortionV2FilterGroup* g = feature.filterGroup();
    ASSERT_TRUE(g);
    EXPECT_EQ(feature.getRenderProtocol(), g);
    EXPECT_EQ(g->getTag(), "FaceDistortionV2Example");
    EXPECT_EQ(g->group(3)->getTag(), "FaceDistortionV2Example:distortionGroup3");
    const int w = 360, h = 640;
    attach(*g, w, h);
    const std::vector<unsigned char> frame = fd_test::checker(w, h);
    std::vector<FixedFace> faces = {FixedFaceSource::syntheticFace(w, h, 60.f, Vec2(90.f, 150.f)),
                                    FixedFaceSource::syntheticFace(w, h, 60.f, Vec2(270.f, 320.f)),
                                    FixedFaceSource::syntheticFace(w, h, 60.f, Vec2(120.f, 500.f))};
    faces[0].id = 3;
    faces[1].id = 5;
    faces[2].id = 7;
    auto result = fd_test::faceResult(faces, w, h);
    VRC::CBundle bundle;
    bundle.SetHandle("facedetect", result.get());

    EXPECT_EQ(feature.setIntensity(FaceDistortionV2FilterGroup::FACE_ID_KEY, 5.f), 0);
    EXPECT_EQ(feature.setIntensity("", 0.3f), 0);
    EXPECT_EQ(feature.setIntensity("SomethingElse", 9.f), 0);
    through(*g, frame, w, h, bundle);
    EXPECT_EQ(g->slotRatios(), (std::vector<float>{1.f, 0.3f, 1.f, 0.f, 0.f, 0.f}));
    // The primitives of face 5 carry the ratio (Bulge scale 0.35 x 0.3).
    const float* p = g->group(1)->firstFilter()->getDistortions()[0]->GetParams().buffer.get();
    EXPECT_NEAR(p[4], 0.35f * 0.3f, 1e-6f);

    // A ratio of 0 takes face 7's distortion away for the frame.
    feature.setIntensity(FaceDistortionV2FilterGroup::FACE_ID_KEY, 7.f);
    feature.setIntensity(0.f);
    through(*g, frame, w, h, bundle);
    EXPECT_EQ(slots(*g), (std::vector<bool>{true, true, false, false, false, false}));

    // Face 5 leaves: its entry goes; the default ratio is untouched.
    auto without5 = fd_test::faceResult({faces[0], faces[2]}, w, h);
    VRC::CBundle b2;
    b2.SetHandle("facedetect", without5.get());
    through(*g, frame, w, h, b2);
    EXPECT_EQ(g->faceRatios().count(5), 0u);
    EXPECT_EQ(g->faceRatios().count(7), 1u);
    EXPECT_FLOAT_EQ(g->defaultRatio(), 1.f);
    feature.setIntensity(FaceDistortionV2FilterGroup::FACE_ID_KEY, -1.f);
    feature.setIntensity(FaceDistortionV2Feature::kRatioIntensityType, 0.6f);
    EXPECT_FLOAT_EQ(g->defaultRatio(), 0.6f);
    feature.setIntensity(3, 0.1f);  // other intensity types do nothing
    EXPECT_FLOAT_EQ(g->defaultRatio(), 0.6f);

    // setValue reaches the shared item; indices past the list are refused.
    EXPECT_TRUE(feature.setValue(0, 17, 0.1f));
    through(*g, frame, w, h, bundle);
    EXPECT_NEAR(g->group(0)->firstFilter()->getDistortions()[0]->GetParams().buffer[4], 0.1f * 0.6f, 1e-6f);
    EXPECT_FALSE(feature.setValue(7, 17, 0.1f));
    EXPECT_FALSE(feature.setValue(-1, 17, 0.1f));
}

TEST_F(GlFaceDistortionV2, ValuesFromAnAppThreadReachTheNextDrawWhileFramesDraw) {
    FaceDistortionV2Feature::registerFeature();
    FaceDistortionV2Feature feature;
    const std::string dir =
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceDistortionV2/resources/FaceDistortionV2Example/distortion/";
    ASSERT_EQ(feature.initWithFile(dir), 0);
    FaceDistortionV2FilterGroup* g = feature.filterGroup();
    ASSERT_TRUE(g);
    const int w = 180, h = 320;
    attach(*g, w, h);
    const std::vector<unsigned char> frame = fd_test::checker(w, h);
    auto result = fd_test::faceResult({FixedFaceSource::syntheticFace(w, h, 40.f, Vec2(90.f, 150.f))}, w, h);
    VRC::CBundle bundle;
    bundle.SetHandle("facedetect", result.get());
    through(*g, frame, w, h, bundle);

    std::atomic<bool> done{false};
    std::thread app([&] {
        for (int i = 0; i < 500; ++i) EXPECT_TRUE(feature.setValue(0, 17, 0.1f + 0.001f * float(i % 100)));
        done = true;
    });
    int frames = 0;
    while (!done.load() || frames < 3) {
        through(*g, frame, w, h, bundle);
        ++frames;
    }
    app.join();
    feature.setValue(0, 17, 0.25f);
    through(*g, frame, w, h, bundle);
    // The last value written is the one drawn (Bulge scale x the default ratio 1).
    EXPECT_NEAR(g->group(0)->firstFilter()->getDistortions()[0]->GetParams().buffer[4], 0.25f, 1e-6f);
}

TEST_F(GlFaceDistortionV2, HandDistanceDrivesTheStrengthAndDeactivationResets) {
    const int w = 360, h = 640;
    auto* record = eyesAndNose();
    record->handDistance.reset(new hand_distance_animator_st());
    record->handDistance->minRatio = 1.f;
    record->handDistance->maxRatio = 3.f;
    record->handDistance->frameCount = 2;
    record->trigger.reset(new vqe_ft_trigger_st());
    record->trigger->actionMask = 4;
    record->trigger->animation = true;
    record->trigger->animationLength = 10;
    record->trigger->keyValues = {0.0, 1.0};
    record->trigger->keyTimes = {0.0, 10.0};
    auto g = makeGroup(record, "fdv2_hands", w, h);
    const std::vector<unsigned char> frame = fd_test::checker(w, h);
    FixedFace face = FixedFaceSource::syntheticFace(w, h, 80.f, Vec2(180.f, 300.f));
    auto faces = fd_test::faceResult({face}, w, h, 4);
    AIRect& box = faces->face_info.base_infos[0].rect;
    box = AIRect{100, 200, 160, 280};  // diagonal 100
    algorithm_result_hand_st hands;
    hands.hand_count = 2;
    hands.hands[0].info.rect = AIRect{0, 0, 20, 20};
    hands.hands[1].info.rect = AIRect{300, 400, 320, 420};  // centres 500 apart: ratio 5
    VRC::CBundle bundle;
    bundle.SetHandle("facedetect", faces.get());
    bundle.SetHandle("handdetect", &hands);

    // The trigger sets a human face's strength; the animator still follows the hands.
    through(*g, frame, w, h, bundle);
    ASSERT_TRUE(g->trigger(0));
    EXPECT_NE(g->trigger(0)->getStatus(), FT_TRIGGER_IDLE);
    EXPECT_FLOAT_EQ(g->lastHandRatio(), 5.f);
    EXPECT_GT(g->animator()->current(), 0.f);
    through(*g, frame, w, h, bundle);
    EXPECT_FLOAT_EQ(g->animator()->current(), 1.f);  // two frames of approach

    // One hand in view: the last two-hand ratio stays the target.
    g->active(false);
    EXPECT_EQ(g->trigger(0)->getStatus(), FT_TRIGGER_IDLE);
    EXPECT_FLOAT_EQ(g->animator()->current(), 0.f);
    EXPECT_FLOAT_EQ(g->lastHandRatio(), -1.f);
    g->active(true);
    through(*g, frame, w, h, bundle);
    hands.hand_count = 1;
    through(*g, frame, w, h, bundle);
    EXPECT_FLOAT_EQ(g->lastHandRatio(), 5.f);
    EXPECT_FLOAT_EQ(g->animator()->current(), 1.f);
    // A face box without size keeps the last ratio.
    hands.hand_count = 2;
    box = AIRect{100, 200, 100, 200};
    through(*g, frame, w, h, bundle);
    EXPECT_FLOAT_EQ(g->lastHandRatio(), 5.f);
}

TEST_F(GlFaceDistortionV2, HandValueIsTheSlotRatioWithoutATrigger) {
    const int w = 360, h = 640;
    auto* record = eyesAndNose();
    record->handDistance.reset(new hand_distance_animator_st());
    record->handDistance->minRatio = 1.f;
    record->handDistance->maxRatio = 3.f;
    auto g = makeGroup(record, "fdv2_handvalue", w, h);
    FixedFace face = FixedFaceSource::syntheticFace(w, h, 80.f, Vec2(180.f, 300.f));
    auto faces = fd_test::faceResult({face}, w, h);
    faces->face_info.base_infos[0].rect = AIRect{0, 0, 60, 80};  // diagonal 100
    algorithm_result_hand_st hands;
    hands.hand_count = 2;
    hands.hands[0].info.rect = AIRect{0, 0, 0, 0};
    hands.hands[1].info.rect = AIRect{0, 200, 0, 200};  // ratio 2: the middle, strength 0
    VRC::CBundle bundle;
    bundle.SetHandle("facedetect", faces.get());
    bundle.SetHandle("handdetect", &hands);
    const std::vector<unsigned char> frame = fd_test::checker(w, h);
    EXPECT_EQ(fdv2_test::over(through(*g, frame, w, h, bundle), frame, 0), 0);
    EXPECT_FALSE(g->group(0)->isEnable());
    hands.hands[1].info.rect = AIRect{0, 300, 0, 300};  // ratio 3: strength 1
    EXPECT_GT(fdv2_test::over(through(*g, frame, w, h, bundle), frame, 8), 300);
    EXPECT_FLOAT_EQ(g->slotRatios()[0], 1.f);
}

TEST_F(GlFaceDistortionV2, ExamplePackageOnThePhotoMatchesTheReference) {
    FaceDistortionV2Feature::registerFeature();
    FaceDistortionV2Feature feature;
    ASSERT_EQ(feature.initWithFile(std::string(CALV_SOURCE_DIR) +
                                   "/effect/Features/FaceDistortionV2/resources/FaceDistortionV2Example/distortion/"),
              0);
    feature.checkResExistOrLoaded();
    FaceDistortionV2FilterGroup* g = feature.filterGroup();
    const int w = 512, h = 512;
    attach(*g, w, h);
    FixedFace face;
    ASSERT_TRUE(FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", face));
    const std::vector<unsigned char> frame = beauty_test::demoFrame(w, h);
    auto result = fd_test::faceResult({face}, w, h);
    VRC::CBundle bundle;
    bundle.SetHandle("facedetect", result.get());
    const std::vector<unsigned char> out = through(*g, frame, w, h, bundle);
    DistortionGroup* first = g->group(0);
    ASSERT_TRUE(first->firstFilter());
    EXPECT_FALSE(first->secondFilter());
    const std::vector<unsigned char> expected =
        fdv2_test::reference(frame, w, h, first->firstFilter()->getDistortions());
    EXPECT_GE(fdv2_test::over(expected, frame, 8), 2000) << "the package moved too little";
    const long n = fdv2_test::over(out, expected, 4);
    EXPECT_LE(n, w * h / 5000);
    if (n > w * h / 5000) expectImage(out, expected, w, h, 4, "fdv2_photo");
}

}  // namespace
