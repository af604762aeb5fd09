// The detection-result calls of both C interfaces on an engine whose
// algorithm side hands out prepared records: handle and record checks, the
// reshaping of the simplified interface, the fixed answers and the release
// of scanned codes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "effect/api/tests/ApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/base/TarselResultMemory.h"
#include "effect/base/tests/ScriptedResultSide.h"
#include "effect/effect_framework/algorithm/AlgorithmResultExpression.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/algorithm/AlgorithmResultTarsel.h"

namespace {

using RecordCall = std::function<int(void*, vqe_base_effect_info_st*)>;

struct NamedCall {
    const char* name;
    RecordCall call;
};

#define CALL(f) NamedCall{#f, [](void* h, vqe_base_effect_info_st* r) { return f(h, r); }}
const std::vector<NamedCall>& effectGetters() {
    static const std::vector<NamedCall> calls = {
        CALL(vqe_effect_get_face_detect_result),
        CALL(vqe_effect_get_skeleton_detect_result),
        CALL(vqe_effect_get_microphone_attention_detect_result),
        CALL(vqe_effect_get_face_cat_detect_result),
        CALL(vqe_effect_get_hand_detect_result),
        CALL(vqe_effect_get_hand_detect_roi_result),
        CALL(vqe_effect_get_expression_detect_result),
        CALL(vqe_effect_get_avatar_drive_result),
        CALL(vqe_effect_get_tarsel_detetct_result),
        CALL(vqe_effect_get_bling_detect_result),
        CALL(vqe_effect_get_portait_matting_detect_result),
        CALL(vqe_effect_get_sky_seg_detect_result),
        CALL(vqe_effect_get_mug_detect_result),
        CALL(vqe_effect_get_head_seg_detect_result),
        CALL(vqe_effect_get_hair_color_detect_result),
        CALL(vqe_effect_get_face_fitting_detect_result),
        NamedCall{"vqe_effect_get_general_algorithm_result",
                  [](void* h, vqe_base_effect_info_st* r) { return vqe_effect_get_general_algorithm_result(h, r, 0, 0); }},
    };
    return calls;
}

// The simplified interface's getters with a caller record of their kind.
const std::vector<NamedCall>& aiGetters() {
    static const std::vector<NamedCall> calls = {
        NamedCall{"vqe_effect_ai_get_face_detect_result",
                  [](void* h, vqe_base_effect_info_st* r) {
                      return vqe_effect_ai_get_face_detect_result(h, reinterpret_cast<vqe_ai_face_info_st*>(r));
                  }},
        NamedCall{"vqe_effect_ai_get_face_seg_result",
                  [](void* h, vqe_base_effect_info_st* r) {
                      return vqe_effect_ai_get_face_seg_result(h, 1, reinterpret_cast<vqe_ai_face_mask_result_st*>(r));
                  }},
        NamedCall{"vqe_effect_ai_get_hand_detect_result",
                  [](void* h, vqe_base_effect_info_st* r) {
                      return vqe_effect_ai_get_hand_detect_result(h, reinterpret_cast<vqe_ai_hand_result_st*>(r));
                  }},
        NamedCall{"vqe_effect_ai_get_skeleton_detect_result",
                  [](void* h, vqe_base_effect_info_st* r) {
                      return vqe_effect_ai_get_skeleton_detect_result(h,
                                                                      reinterpret_cast<vqe_ai_skeleton_result_st*>(r));
                  }},
        NamedCall{"vqe_effect_ai_get_face_attr_detect_result",
                  [](void* h, vqe_base_effect_info_st* r) {
                      return vqe_effect_ai_get_face_attr_detect_result(
                          h, reinterpret_cast<vqe_ai_face_attribute_result_st*>(r));
                  }},
    };
    return calls;
}
#undef CALL

// Room for any kind's record.
struct AnyRecord {
    alignas(16) uint8_t bytes[262144] = {};
    vqe_base_effect_info_st* get() { return reinterpret_cast<vqe_base_effect_info_st*>(bytes); }
};

class ApiResults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(em_test::initWithShelf(entry.manager(), shelf), 0); }

    em_test::ResultShelf shelf;
    api_test::TableEntry entry;
};

TEST_F(ApiResults, HandleAndRecordChecksComeFirst) {
    std::vector<NamedCall> calls = effectGetters();
    calls.insert(calls.end(), aiGetters().begin(), aiGetters().end());
    AnyRecord record;
    for (const NamedCall& c : calls) {
        SCOPED_TRACE(c.name);
        shelf.asked = 0;
        EXPECT_EQ(c.call(nullptr, record.get()), -5);
        EXPECT_EQ(c.call(nullptr, nullptr), -5);
        EXPECT_EQ(c.call(api_test::neverUsedHandle(), record.get()), -6);
        // A null record is refused like an unknown handle, before the engine is asked.
        EXPECT_EQ(c.call(entry.handle(), nullptr), -6);
        EXPECT_EQ(shelf.asked, 0);
    }
}

TEST_F(ApiResults, EffectInterfacePassesTheEngineCodesThrough) {
    struct Row {
        RecordCall call;
        int expected;
    };
    const Row rows[] = {
        {[](void* h, vqe_base_effect_info_st* r) { return vqe_effect_get_face_detect_result(h, r); }, -12},
        {[](void* h, vqe_base_effect_info_st* r) { return vqe_effect_get_hand_detect_result(h, r); }, -14},
        {[](void* h, vqe_base_effect_info_st* r) { return vqe_effect_get_face_cat_detect_result(h, r); }, -13},
        {[](void* h, vqe_base_effect_info_st* r) { return vqe_effect_get_microphone_attention_detect_result(h, r); },
         -1},
        {[](void* h, vqe_base_effect_info_st* r) { return vqe_effect_get_hand_detect_roi_result(h, r); }, -123},
        {[](void* h, vqe_base_effect_info_st* r) { return vqe_effect_get_bling_detect_result(h, r); }, -1},
        // An unknown bit of the general getter.
        {[](void* h, vqe_base_effect_info_st* r) { return vqe_effect_get_general_algorithm_result(h, r, 127, 0); },
         -11},
        {[](void* h, vqe_base_effect_info_st* r) { return vqe_effect_get_general_algorithm_result(h, r, 500, 0); },
         -11},
    };
    AnyRecord record;
    for (const Row& row : rows) EXPECT_EQ(row.call(entry.handle(), record.get()), row.expected);

    auto& faces = shelf.put<algorithm_result_face_st>(0);
    faces.face_info.face_count = 3;
    vqe_ai_face_info_st out{};
    ASSERT_EQ(vqe_effect_get_face_detect_result(entry.handle(), reinterpret_cast<vqe_base_effect_info_st*>(&out)), 0);
    EXPECT_EQ(out.face_count, 3);
}

TEST_F(ApiResults, EngineWithoutAlgorithmSideAnswersNotInitialised) {
    api_test::TableEntry bare;  // created, never initialised
    AnyRecord record;
    EXPECT_EQ(vqe_effect_get_face_detect_result(bare.handle(), record.get()), -9);
    EXPECT_EQ(vqe_effect_get_bling_detect_result(bare.handle(), record.get()), -10);
    EXPECT_EQ(vqe_effect_ai_get_hand_detect_result(bare.handle(), reinterpret_cast<vqe_ai_hand_result_st*>(record.bytes)),
              -9);
}

TEST(ApiResultsFixed, RetiredCallsAnswerTheirFixedCode) {
    struct Row {
        const char* name;
        int answer;
        int expected;
    };
    int junk = 0;
    auto* r = reinterpret_cast<vqe_base_effect_info_st*>(&junk);
    const Row rows[] = {
        {"face_attrs", vqe_effect_get_face_attrs_detect_result(nullptr, nullptr), -3},
        {"scene_recognition", vqe_effect_get_scene_recognition_detect_result(&junk, r), -3},
        {"object_tracking", vqe_effect_get_object_tracking_result(nullptr, r), -3},
        {"algorithm_detect", vqe_effect_get_algorithm_detect_result(&junk, nullptr), 0},
        {"distortion_param", vqe_effect_get_distortion_param(nullptr, nullptr), 0},
    };
    for (const Row& row : rows) EXPECT_EQ(row.answer, row.expected) << row.name;
}

TEST_F(ApiResults, ScannedCodesAreReleasedExactlyOnce) {
    auto& scan = shelf.put<algorithm_result_tarsel_st>(16);
    for (int codes : {0, 3}) {
        SCOPED_TRACE(codes);
        scan.codes.clear();
        for (int i = 0; i < codes; ++i) {
            vqe_tarsel_code code;
            code.type = i;
            code.text = "code " + std::to_string(i);
            code.points = {{1, 1}, {2, 2}};
            scan.codes.push_back(code);
        }
        const int64_t before = VQE::tarselLiveBlocks();
        vqe_tarsel_detect_result_st out{};
        ASSERT_EQ(vqe_effect_get_tarsel_detetct_result(entry.handle(), reinterpret_cast<vqe_base_effect_info_st*>(&out)),
                  0);
        EXPECT_EQ(out.code_count, codes);
        EXPECT_NE(out.codes, nullptr);  // an array also for no codes
        EXPECT_EQ(VQE::tarselLiveBlocks() - before, 1 + 2 * codes);
        // The handle is not used by the release.
        EXPECT_EQ(vqe_effect_free_tarsel_detetct_result(nullptr, &out), 0);
        EXPECT_EQ(VQE::tarselLiveBlocks(), before);
        EXPECT_EQ(out.codes, nullptr);
        EXPECT_EQ(out.code_count, 0);
        // A second release finds nothing to free.
        EXPECT_EQ(vqe_effect_free_tarsel_detetct_result(entry.handle(), &out), 0);
        EXPECT_EQ(VQE::tarselLiveBlocks(), before);
    }
    EXPECT_EQ(vqe_effect_free_tarsel_detetct_result(entry.handle(), nullptr), -47);
}

TEST_F(ApiResults, SimplifiedFaceResultGetsTheEyeDistance) {
    auto& faces = shelf.put<algorithm_result_face_st>(0);
    faces.face_info.face_count = 2;
    faces.face_info.base_infos[0].points_array[74] = AIPoint{0, 0};
    faces.face_info.base_infos[0].points_array[77] = AIPoint{3, 4};
    faces.face_info.base_infos[1].points_array[74] = AIPoint{10, 10};
    faces.face_info.base_infos[1].points_array[77] = AIPoint{10, 2};
    faces.face_info.base_infos[2].eye_dist = 0;
    auto out = std::make_unique<vqe_ai_face_info_st>();
    ASSERT_EQ(vqe_effect_ai_get_face_detect_result(entry.handle(), out.get()), 0);
    EXPECT_FLOAT_EQ(out->base_infos[0].eye_dist, 5);
    EXPECT_FLOAT_EQ(out->base_infos[1].eye_dist, 8);
    EXPECT_FLOAT_EQ(out->base_infos[2].eye_dist, 0);  // beyond face_count
}

TEST_F(ApiResults, SimplifiedMasksAreBoundedByTheCallersTenEntries) {
    auto& faces = shelf.put<algorithm_result_face_st>(0);
    faces.mouth_mask = std::make_shared<algorithm_result_mouth_mask_info_st>();
    ASSERT_TRUE(faces.mouth_mask->reserve(12));
    faces.mouth_mask->count = 12;
    for (int i = 0; i < 12; ++i) {
        faces.mouth_mask->entries[i].id = 100 + i;
        faces.mouth_mask->entries[i].face_mask_size = 256;
        faces.mouth_mask->entries[i].mask[65535] = static_cast<uint8_t>(i);
    }
    faces.teeth_mask = std::make_shared<algorithm_result_teeth_mask_info_st>();  // no faces

    auto out = std::make_unique<vqe_ai_face_mask_result_st>();
    ASSERT_EQ(vqe_effect_ai_get_face_seg_result(entry.handle(), 1, out.get()), 0);
    EXPECT_EQ(out->count, 10);
    EXPECT_EQ(out->masks[9].face_id, 109);
    EXPECT_EQ(out->masks[9].mask[65535], 9);
    EXPECT_EQ(out->masks[0].mask_size, 256);

    // No masks: 0 and a count of 0 (not the earlier call's 10).
    ASSERT_EQ(vqe_effect_ai_get_face_seg_result(entry.handle(), 2, out.get()), 0);
    EXPECT_EQ(out->count, 0);
    // Kind 4: 0 and the record untouched.
    out->count = 77;
    out->masks[0].face_id = 55;
    EXPECT_EQ(vqe_effect_ai_get_face_seg_result(entry.handle(), 4, out.get()), 0);
    EXPECT_EQ(out->count, 77);
    EXPECT_EQ(out->masks[0].face_id, 55);
    // A missing sub-result is the engine's -12.
    EXPECT_EQ(vqe_effect_ai_get_face_seg_result(entry.handle(), 3, out.get()), -12);
}

TEST_F(ApiResults, SimplifiedHandsAreTwoPublicRecordsThenTheCount) {
    auto& hands = shelf.put<algorithm_result_hand_st>(10);
    hands.hand_count = 3;
    hands.hands[0].info.id = 1;
    hands.hands[1].info.id = 2;
    hands.hands[1].info.seq_action = 6;
    vqe_ai_hand_result_st out{};
    ASSERT_EQ(vqe_effect_ai_get_hand_detect_result(entry.handle(), &out), 0);
    EXPECT_EQ(out.hand_count, 2);
    EXPECT_EQ(out.hands[0].id, 1);
    EXPECT_EQ(out.hands[1].id, 2);
    EXPECT_EQ(out.hands[1].seq_action, 6);
}

TEST_F(ApiResults, SimplifiedSkeletonsAreAtMostTwoWithTruncatedRectangles) {
    auto& bodies = shelf.put<algorithm_result_skeleton_st>(11);
    bodies.body_count = 5;
    bodies.bodies[0].rect = SkeletonRect{-1.7f, 2.9f, 100.99f, -0.5f};
    bodies.bodies[1].key_points[17] = SkeletonKeyPoint{4.5f, 6.5f, true, 0.9f};
    bodies.bodies[1].key_points[16] = SkeletonKeyPoint{1, 1, false, 0.9f};
    vqe_ai_skeleton_result_st out{};
    ASSERT_EQ(vqe_effect_ai_get_skeleton_detect_result(entry.handle(), &out), 0);
    EXPECT_EQ(out.skeleton_count, 2);
    EXPECT_EQ(out.skeletons[0].rect[0], -1);
    EXPECT_EQ(out.skeletons[0].rect[1], 2);
    EXPECT_EQ(out.skeletons[0].rect[2], 100);
    EXPECT_EQ(out.skeletons[0].rect[3], 0);
    EXPECT_FLOAT_EQ(out.skeletons[1].key_points[17].x, 4.5f);
    EXPECT_EQ(out.skeletons[1].key_points[17].detected, 1);
    EXPECT_EQ(out.skeletons[1].key_points[16].detected, 0);
}

TEST_F(ApiResults, SimplifiedAttributesComeFromTheExpressionResult) {
    auto& expressions = shelf.put<vqe_face_expression_st>(12);
    expressions.face_count = 1;
    expressions.faces[0].boy_prob = 0.8f;
    vqe_ai_face_attribute_result_st out{};
    ASSERT_EQ(vqe_effect_ai_get_face_attr_detect_result(entry.handle(), &out), 0);
    EXPECT_EQ(out.face_count, 1);
    EXPECT_FLOAT_EQ(out.face_attr_info[0].boy_prob, 0.8f);
}

}  // namespace
