// The face-part beauty filter's events, as the bus delivers them: the
// five-part scores every frame, the one-face and two-face summaries after
// the stable frames, resets, and the similarity bands and hold.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "effect/Features/FacePartBeauty/FacePartBeautyFeature.h"
#include "effect/Features/FacePartBeauty/FacePartBeautyFilter.h"
#include "effect/Features/FacePartBeauty/parser/FacePartBeautyParser.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceFivePart.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFacePartBeauty.h"
#include "effect/effect_framework/event/IEventConsumer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "render_core/core/CBundle.h"

namespace VQE {
namespace {

// What one frame posted, in order of kind.
struct FrameEvents {
    std::vector<algorithm_result_face_beauty_five_part_st> fivePart;
    std::vector<algorithm_result_face_similar_one_st> one;
    std::vector<algorithm_result_face_similar_two_st> two;
};

struct Recorder : VQS::IEventConsumer {
    FrameEvents frame;
    bool onFive(const VQS::NtfEvent<algorithm_result_face_beauty_five_part_st>* e) {
        frame.fivePart.push_back(e->data());
        return true;
    }
    bool onOne(const VQS::NtfEvent<algorithm_result_face_similar_one_st>* e) {
        frame.one.push_back(e->data());
        return true;
    }
    bool onTwo(const VQS::NtfEvent<algorithm_result_face_similar_two_st>* e) {
        frame.two.push_back(e->data());
        return true;
    }
};

class FacePartBeautyEvents : public ::testing::Test {
protected:
    void SetUp() override {
        m_filter.InitEventSystem(&m_bus);
        m_recorder.InitEventSystem(&m_bus);
        m_recorder.addConsumerFunc(&Recorder::onFive);
        m_recorder.addConsumerFunc(&Recorder::onOne);
        m_recorder.addConsumerFunc(&Recorder::onTwo);
    }

    static algorithm_result_facepartbeauty_st result(int mode, int best, float distance = 1.0f, int reset = 0) {
        algorithm_result_facepartbeauty_st r;
        r.faceNum = mode;
        r.distance = distance;
        r.faceChange = reset;
        for (int f = 0; f < 2; ++f) {
            r.faces[f].beauty_id = best;
            for (int k = 0; k < 5; ++k) r.faces[f].beauty_score[k] = 10.f * (k + 1) + f;
        }
        return r;
    }

    // One frame with `r` under `key` (none when null), and what it posted.
    FrameEvents frame(algorithm_result_facepartbeauty_st* r, const char* key = "facepartbeauty") {
        VRC::CBundle bundle;
        if (r) bundle.SetHandle(key, r);
        m_recorder.frame = FrameEvents();
        m_filter.processFaceDetectResult(bundle);
        m_bus.processNtf(10000);
        return m_recorder.frame;
    }

    VQS::VqeEventSystem m_bus;
    FacePartBeautyFilter m_filter;
    Recorder m_recorder;
};

TEST_F(FacePartBeautyEvents, SameOneFaceResultSettlesOnThePartOfTheSixthStableFrame) {
    auto r = result(1, 2);
    struct Row {
        int frame;
        int best;   // the result's best part this frame
        int onePart;  // -2: no one-face event
        int oneScore;
    } rows[] = {
        // The first frame changes the mode from none to one face: a reset.
        {1, 2, -1, 0}, {2, 2, -2, 0}, {3, 2, -2, 0}, {4, 2, -2, 0}, {5, 2, -2, 0}, {6, 2, -2, 0},
        // The sixth usable frame after the reset settles on its best part...
        {7, 2, 2, 30},
        // ...and keeps it while the result stays usable, with the new scores.
        {8, 4, 2, 30}, {9, 0, 2, 30},
    };
    for (const Row& row : rows) {
        r.faces[0].beauty_id = row.best;
        const FrameEvents e = frame(&r);
        ASSERT_EQ(e.fivePart.size(), 1u) << row.frame;
        EXPECT_EQ(e.fivePart[0].mode, 1);
        EXPECT_EQ(e.fivePart[0].reset, row.frame == 1 ? 1 : 0) << row.frame;
        EXPECT_EQ(e.fivePart[0].first_face.beauty_id, row.best);
        EXPECT_FLOAT_EQ(e.fivePart[0].first_face.part_scores[4], 50.f);
        EXPECT_TRUE(e.two.empty());
        if (row.onePart == -2) {
            EXPECT_TRUE(e.one.empty()) << row.frame;
            continue;
        }
        ASSERT_EQ(e.one.size(), 1u) << row.frame;
        EXPECT_EQ(e.one[0].part, row.onePart) << row.frame;
        EXPECT_EQ(e.one[0].score, row.oneScore) << row.frame;
    }
    EXPECT_EQ(m_filter.getStableCount(), 8);
    for (int i = 0; i < 5; ++i) frame(&r);
    EXPECT_EQ(m_filter.getStableCount(), FacePartBeautyFilter::kStableCap);
}

TEST_F(FacePartBeautyEvents, NoFaceSendsTheScoresAndAnEmptyOneFaceEvent) {
    auto none = result(0, 3);
    const FrameEvents e = frame(&none);
    ASSERT_EQ(e.fivePart.size(), 1u);
    EXPECT_EQ(e.fivePart[0].mode, 0);
    EXPECT_EQ(e.fivePart[0].reset, 0) << "mode 0 is the starting mode";
    EXPECT_FLOAT_EQ(e.fivePart[0].first_face.part_scores[0], 0.f) << "no face, no scores";
    ASSERT_EQ(e.one.size(), 1u);
    EXPECT_EQ(e.one[0].part, -1);
    EXPECT_EQ(e.one[0].score, 0);
}

TEST_F(FacePartBeautyEvents, ResetsRestartTheCount) {
    auto one = result(1, 1);
    for (int i = 0; i < 8; ++i) frame(&one);
    ASSERT_EQ(m_filter.getOneFacePart(), 1);

    // One face to two faces: that frame counts as a reset.
    auto two = result(2, 3, 0.9f);
    FrameEvents e = frame(&two);
    ASSERT_EQ(e.fivePart.size(), 1u);
    EXPECT_EQ(e.fivePart[0].reset, 1);
    EXPECT_FLOAT_EQ(e.fivePart[0].second_face.part_scores[0], 11.f);
    ASSERT_EQ(e.one.size(), 1u);
    EXPECT_EQ(e.one[0].part, -1);
    EXPECT_EQ(m_filter.getStableCount(), 0);
    EXPECT_EQ(m_filter.getOneFacePart(), -1);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(frame(&two).two.empty()) << i;
    e = frame(&two);
    ASSERT_EQ(e.two.size(), 1u);
    EXPECT_EQ(e.two[0].similarity, 99);
    EXPECT_EQ(e.two[0].part, 3);
    EXPECT_EQ(e.two[0].score, 40);

    // A reset value other than 1 stops the summaries without an event.
    two.faceChange = 2;
    e = frame(&two);
    EXPECT_TRUE(e.one.empty());
    EXPECT_TRUE(e.two.empty());
    EXPECT_EQ(m_filter.getStableCount(), 0);
    EXPECT_EQ(m_filter.getTwoFacePart(), -1);
}

TEST_F(FacePartBeautyEvents, IndexedResultWinsAndAbsentResultPostsNothing) {
    auto r = result(0, 0);
    EXPECT_EQ(frame(&r, "facepartbeauty_1").fivePart.size(), 1u);
    EXPECT_EQ(frame(&r, "facepartbeauty_0").fivePart.size(), 0u);
    EXPECT_EQ(frame(nullptr).fivePart.size(), 0u);
}

TEST_F(FacePartBeautyEvents, PartOutsideTheFiveScoresZero) {
    auto r = result(1, 9);
    for (int i = 0; i < 6; ++i) frame(&r);
    const FrameEvents e = frame(&r);
    ASSERT_EQ(e.one.size(), 1u);
    EXPECT_EQ(e.one[0].part, 9);
    EXPECT_EQ(e.one[0].score, 0);
}

TEST(FacePartBeautySimilarity, BandsAtTheirBoundsWithAFixedGenerator) {
    const float above1 = std::nextafter(1.0f, 2.0f);
    const float above125 = std::nextafter(1.25f, 2.0f);
    struct Row {
        float distance;
        int low;   // r = 0
        int high;  // r = 9
    } rows[] = {
        {0.5f, 99, 99},    {0.95f, 99, 99},  {0.97f, 91, 95},  {1.0f, 91, 95},   {above1, 86, 90},
        {1.03f, 86, 90},   {1.06f, 81, 85},  {1.1f, 76, 80},   {1.14f, 71, 75},  {1.18f, 66, 70},
        {1.22f, 61, 65},   {1.25f, 61, 65},  {above125, 51, 60}, {1.33f, 41, 50}, {1.37f, 31, 40},
        {1.4f, 21, 30},    {1.44f, 16, 20},  {1.5f, 5, 8},     {std::nanf(""), 5, 8},
    };
    for (const Row& row : rows) {
        FacePartBeautyFilter low, high;
        low.setRandomSource([] { return 0u; });
        high.setRandomSource([] { return 9u; });
        EXPECT_EQ(low.cal_ave_similar_score(row.distance), row.low) << row.distance;
        EXPECT_EQ(high.cal_ave_similar_score(row.distance), row.high) << row.distance;
    }
}

TEST(FacePartBeautySimilarity, ReportedValueHoldsWithinFifteen) {
    FacePartBeautyFilter filter;
    filter.setRandomSource([] { return 2u; });
    EXPECT_EQ(filter.smoothedSimilarity(0.9f), 99);
    EXPECT_EQ(filter.smoothedSimilarity(1.1f), 78) << "21 away: reported and kept";
    EXPECT_EQ(filter.smoothedSimilarity(1.07f), 78) << "83 is within 15 of the kept 78";
    EXPECT_EQ(filter.getLastSimilarity(), 78);
}

TEST(FacePartBeautySimilarity, OwnGeneratorIsUntouchedByTheProcessWideOne) {
    FacePartBeautyFilter a, b;
    a.setRandomSeed(7);
    b.setRandomSeed(7);
    std::vector<int> first, second;
    for (int i = 0; i < 20; ++i) {
        first.push_back(a.cal_ave_similar_score(1.4f));
        std::srand(static_cast<unsigned>(i));
        (void)std::rand();
        second.push_back(b.cal_ave_similar_score(1.4f));
    }
    EXPECT_EQ(first, second);
}

TEST(FacePartBeautyFeatureTest, RegisteredWithParserAndFilter) {
    FeatureRegisterConfig::registerFeatures();
    std::unique_ptr<VQEBaseFeature> feature(VQEFeatureFactory::createFeature("FacePartBeauty"));
    auto* typed = dynamic_cast<FacePartBeautyFeature*>(feature.get());
    ASSERT_TRUE(typed);
    EXPECT_EQ(feature->getType(), "FacePartBeauty");
    EXPECT_EQ(feature->initWithConfig(nullptr), -1);
    EXPECT_EQ(typed->setIntensity(0.5f), -1) << "no filter yet";

    std::unique_ptr<BaseParser> parser(ParserFactory::getParser("FacePartBeauty"));
    ASSERT_TRUE(dynamic_cast<FacePartBeautyParser*>(parser.get()));
    parser->setResourceDir("/pkg/fpb/");
    std::unique_ptr<vqe_protocol_param_st> record(parser->createProtocol());
    EXPECT_EQ(record->filterType, "FacePartBeauty");
    cJSON* content = cJSON_CreateObject();
    EXPECT_TRUE(parser->parseContent(content, record.get()));
    EXPECT_EQ(static_cast<vqe_filter_facepartbeauty_config_st*>(record.get())->resourceDir, "/pkg/fpb/");
    EXPECT_FALSE(parser->parseContent(nullptr, record.get()));
    vqe_base_filter_st other;
    EXPECT_FALSE(parser->parseContent(content, &other));
    cJSON_Delete(content);

    std::unique_ptr<VQEFilter> filter(VQEFilterFactory::createFilter("FacePartBeauty"));
    ASSERT_TRUE(dynamic_cast<FacePartBeautyFilter*>(filter.get()));
    EXPECT_EQ(filter->checkResExistOrLoaded(), 256);
}

}  // namespace
}  // namespace VQE
