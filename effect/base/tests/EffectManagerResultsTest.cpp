// The effect manager's detection-result getters against an algorithm side
// that hands out prepared records: readiness codes, the code without a
// result, and what a result copies (bounded by the caller's record).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/api/vqe_effect_result_types.h"
#include "effect/base/EffectManager.h"
#include "effect/base/TarselResultMemory.h"
#include "effect/base/tests/ScriptedResultSide.h"
#include "effect/effect_framework/algorithm/AlgorithmResultAvatarDrive.h"
#include "effect/effect_framework/algorithm/AlgorithmResultBling.h"
#include "effect/effect_framework/algorithm/AlgorithmResultExpression.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceAttrs.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceMesh.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHairColor.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMug.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSceneRecognition.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/algorithm/AlgorithmResultTarsel.h"

using VQE::EffectManager;

namespace {

// A record big enough for every kind, so a getter that writes past its
// kind's layout stays inside the test's memory (AddressSanitizer watches the
// typed records of the content checks).
struct AnyRecord {
    alignas(16) uint8_t bytes[262144] = {};
    VQE::vqe_base_effect_info_st* get() { return reinterpret_cast<VQE::vqe_base_effect_info_st*>(bytes); }
};

struct GetterRow {
    const char* name;
    std::function<int(EffectManager&, VQE::vqe_base_effect_info_st*)> call;
    int notReady;
    int noResult;
};

#define ROW(getter, notReady, noResult) \
    GetterRow { #getter, [](EffectManager& m, VQE::vqe_base_effect_info_st* r) { return m.getter(r); }, notReady, noResult }

const std::vector<GetterRow>& getterRows() {
    static const std::vector<GetterRow> rows = {
        ROW(getFaceDetectResult, -9, -12),
        ROW(getFaceMouthSegResult, -9, -12),
        ROW(getFaceTeethSegResult, -9, -12),
        ROW(getFaceRestSegResult, -9, -12),
        GetterRow{"getGeneralAlgorithmResult",
                  [](EffectManager& m, VQE::vqe_base_effect_info_st* r) { return m.getGeneralAlgorithmResult(r, 91, 0); },
                  -11, -11},
        ROW(getMicrophoneAttentionResult, -9, -1),
        ROW(getHandDetectResult, -9, -14),
        ROW(getHandDetectRoiResult, -9, -123),
        ROW(getSkeletonDetectResult, -9, -14),
        ROW(getCatFaceDetectResult, -9, -13),
        ROW(getExpressionResult, -9, -12),
        ROW(getFaceAttrsResult, -9, -12),
        ROW(getTarselDetectResult, -9, -1),
        ROW(getSceneRecognitionDetectResult, -9, -1),
        ROW(getAvatarDriveResult, -9, -1),
        ROW(getBlingDetectResult, -10, -1),
        ROW(getYornDetectResult, -10, -1),
        ROW(getPortraitMattingDetectResult, -10, -1),
        ROW(getSkySegDetectResult, -10, -1),
        ROW(getMugDetectResult, -10, -1),
        ROW(getHairColorDetectResult, -10, -1),
        ROW(getFaceFittingDetectResult, -10, -1),
        ROW(getHeadSegDetectResult, -10, -1),
    };
    return rows;
}
#undef ROW

class EffectManagerResults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(em_test::initWithShelf(manager, shelf), 0); }

    template <class Out>
    VQE::vqe_base_effect_info_st* as(Out& out) {
        return reinterpret_cast<VQE::vqe_base_effect_info_st*>(&out);
    }

    em_test::ResultShelf shelf;
    EffectManager manager;
};

TEST(EffectManagerResultsReadiness, EveryGetterAnswersItsNotReadyCodeBeforeInit) {
    EffectManager created;
    for (const GetterRow& row : getterRows()) {
        AnyRecord record;
        EXPECT_EQ(row.call(created, record.get()), row.notReady) << row.name;
    }
    EXPECT_EQ(created.getAlgorithmResult(1), nullptr);
}

TEST_F(EffectManagerResults, EveryGetterAnswersItsNoResultCodeWhenReady) {
    for (const GetterRow& row : getterRows()) {
        AnyRecord record;
        EXPECT_EQ(row.call(manager, record.get()), row.noResult) << row.name;
    }
    EXPECT_EQ(manager.getAlgorithmResult(1), nullptr);
}

TEST_F(EffectManagerResults, GettersThatTakeNoRecordAnswerMinusOneForNone) {
    // Bling, Yorn, matting, sky, mug, hair, face fitting and head segmentation
    // refuse a missing caller record even with a result present.
    shelf.put<algorithm_result_bling_st>(22).corners_count = 1;
    shelf.put<algorithm_result_hair_color_st>(2);
    shelf.put<algorithm_result_face_mesh_st>(9);
    shelf.put<algorithm_result_head_seg_st>(35);
    shelf.put<algorithm_result_matting_st>(1);
    shelf.put<algorithm_result_matting_st>(14);
    shelf.put<algorithm_result_mug_st>(21);
    for (auto call : {&EffectManager::getBlingDetectResult, &EffectManager::getYornDetectResult,
                      &EffectManager::getPortraitMattingDetectResult, &EffectManager::getSkySegDetectResult,
                      &EffectManager::getMugDetectResult, &EffectManager::getHairColorDetectResult,
                      &EffectManager::getFaceFittingDetectResult, &EffectManager::getHeadSegDetectResult}) {
        EXPECT_EQ((manager.*call)(nullptr), -1);
    }
    // The others need a record: a null one is refused, not dereferenced.
    shelf.put<algorithm_result_face_st>(0).face_info.face_count = 1;
    EXPECT_EQ(manager.getFaceDetectResult(nullptr), -47);
}

TEST_F(EffectManagerResults, FaceBlockIsCopiedWhole) {
    auto& faces = shelf.put<algorithm_result_face_st>(0);
    faces.face_info.face_count = 2;
    faces.face_info.base_infos[1].points_array[5] = AIPoint{7, 8};
    faces.face_info.base_infos[1].id = 42;
    faces.face_info.extra_infos[1].lips_count = 64;
    vqe_ai_face_info_st out{};
    ASSERT_EQ(manager.getFaceDetectResult(as(out)), 0);
    EXPECT_EQ(out.face_count, 2);
    EXPECT_EQ(out.base_infos[1].id, 42);
    EXPECT_FLOAT_EQ(out.base_infos[1].points_array[5].y, 8);
    EXPECT_EQ(out.extra_infos[1].lips_count, 64);
    // The record itself by mask (bit 0), no copy.
    EXPECT_EQ(manager.getAlgorithmResult(1), &faces);
    EXPECT_EQ(manager.getAlgorithmResult(2), nullptr);
}

TEST_F(EffectManagerResults, MaskGettersCopyTheirSubResult) {
    auto& faces = shelf.put<algorithm_result_face_st>(0);
    faces.teeth_mask = std::make_shared<algorithm_result_teeth_mask_info_st>();
    ASSERT_TRUE(faces.teeth_mask->reserve(3));
    faces.teeth_mask->count = 3;
    faces.teeth_mask->entries[2].mask[100] = 77;
    faces.teeth_mask->entries[2].id = 9;
    faces.face_mask = std::make_shared<algorithm_result_face_mask_info_st>();  // no faces

    algorithm_result_teeth_mask_info_st teeth;
    ASSERT_EQ(manager.getFaceTeethSegResult(as(teeth)), 0);
    ASSERT_EQ(teeth.count, 3);
    EXPECT_EQ(teeth.entries[2].mask[100], 77);
    EXPECT_EQ(teeth.entries[2].id, 9);

    // No faces: 0 and nothing copied.
    algorithm_result_face_mask_info_st rest;
    rest.count = 1;
    EXPECT_EQ(manager.getFaceRestSegResult(as(rest)), 0);
    EXPECT_EQ(rest.count, 1);
    // Missing sub-result: -12.
    algorithm_result_mouth_mask_info_st mouth;
    EXPECT_EQ(manager.getFaceMouthSegResult(as(mouth)), -12);
}

TEST_F(EffectManagerResults, ListsCopyAtMostTheirCapacityAndWriteTheNumberCopied) {
    auto& hands = shelf.put<algorithm_result_hand_st>(10);
    hands.hand_count = 3;  // more than the record holds
    hands.hands[1].info.id = 5;
    hands.hands[1].info.key_points[21].is_detect = true;
    auto& cats = shelf.put<algorithm_result_cat_face_st>(7);
    cats.face_count = 12;
    cats.faces[9].id = 99;
    auto& heads = shelf.put<algorithm_result_head_seg_st>(35);
    heads.head_count = 4;
    heads.heads[1].mask[5] = 3;

    vqe_hand_detect_result_st handOut{};
    int sentinel = 0;
    handOut.hands[0].reserved_segment = &sentinel;
    ASSERT_EQ(manager.getHandDetectResult(as(handOut)), 0);
    EXPECT_EQ(handOut.hand_count, 2);
    EXPECT_EQ(handOut.hands[1].info.id, 5);
    EXPECT_TRUE(handOut.hands[1].info.key_points[21].is_detect);
    EXPECT_EQ(handOut.hands[0].reserved_segment, &sentinel);  // only the public part is written

    vqe_cat_face_detect_result_st catOut{};
    ASSERT_EQ(manager.getCatFaceDetectResult(as(catOut)), 0);
    EXPECT_EQ(catOut.face_count, 10);
    EXPECT_EQ(catOut.faces[9].id, 99);

    vqe_head_seg_detect_result_st headOut{};
    ASSERT_EQ(manager.getHeadSegDetectResult(as(headOut)), 0);
    EXPECT_EQ(headOut.head_count, 2);
    EXPECT_EQ(headOut.heads[1].mask[5], 3);
}

TEST_F(EffectManagerResults, SkeletonCountGoesToTheSecondWordAndBodiesFollow) {
    auto& bodies = shelf.put<algorithm_result_skeleton_st>(11);
    bodies.body_count = 5;
    bodies.bodies[4].id = 4;
    bodies.bodies[4].rect.top = 3.5f;
    bodies.bodies[0].key_points[17] = SkeletonKeyPoint{1, 2, true, 0.5f};
    vqe_skeleton_detect_result_st out{};
    out.reserved = 1234;
    ASSERT_EQ(manager.getSkeletonDetectResult(as(out)), 0);
    EXPECT_EQ(out.reserved, 1234);
    EXPECT_EQ(out.body_count, 5);
    EXPECT_EQ(out.bodies[4].id, 4);
    EXPECT_FLOAT_EQ(out.bodies[4].rect[3], 3.5f);
    EXPECT_TRUE(out.bodies[0].key_points[17].is_detect);
    EXPECT_FLOAT_EQ(out.bodies[0].key_points[17].score, 0.5f);
}

TEST_F(EffectManagerResults, ExpressionsAndAttributesResetTheCountFirst) {
    vqe_ai_face_attribute_result_st expressions{};
    expressions.face_count = 7;
    EXPECT_EQ(manager.getExpressionResult(as(expressions)), -12);
    EXPECT_EQ(expressions.face_count, 0);

    auto& result = shelf.put<vqe_face_expression_st>(12);
    result.face_count = 2;
    result.faces[1].age = 31;
    result.faces[1].exp_probs[6] = 0.25f;
    ASSERT_EQ(manager.getExpressionResult(as(expressions)), 0);
    EXPECT_EQ(expressions.face_count, 2);
    EXPECT_FLOAT_EQ(expressions.face_attr_info[1].age, 31);
    EXPECT_FLOAT_EQ(expressions.face_attr_info[1].exp_probs[6], 0.25f);

    auto& attrs = shelf.put<algorithm_result_face_attrs_st>(49);
    attrs.face_count = 11;  // beyond the 10 entries
    attrs.faces[9].id = 8;
    struct {
        int32_t count;
        algorithm_face_attrs_entry_st faces[10];
    } attrOut{};
    ASSERT_EQ(manager.getFaceAttrsResult(as(attrOut)), 0);
    EXPECT_EQ(attrOut.count, 10);
    EXPECT_EQ(attrOut.faces[9].id, 8);
}

TEST_F(EffectManagerResults, ExpressionsNeedTheFrameworksAlgorithmSystem) {
    // Any other algorithm side answers "not initialised".
    class OtherSide : public VQE::AlgorithmSystemInterface {
    public:
        int init(ResourceFinder*, const std::string&, VQS::VqeEventSystem*) override { return 0; }
        int refreshAlgorithm(const VqeRequirement&) override { return 0; }
        int processWithBuffer(const uint8_t*, int32_t, int32_t, int32_t, int32_t, VRC::CBundle&, float,
                              float) override {
            return 0;
        }
    };
    EffectManager other;
    other.setAlgorithmSystemFactory([] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new OtherSide()); });
    ASSERT_EQ(other.init(nullptr, &em_test::noResultFinder, "unit", nullptr), 0);
    AnyRecord record;
    EXPECT_EQ(other.getExpressionResult(record.get()), -9);
    EXPECT_EQ(other.getFaceAttrsResult(record.get()), -9);
    EXPECT_EQ(other.getHandDetectResult(record.get()), -14);  // the other getters only need a side
}

TEST_F(EffectManagerResults, BlockResultsCopyTheirFields) {
    auto& avatar = shelf.put<algorithm_result_avatar_drive_st>(44);
    vqe_avatar_drive_result_st avatarOut{};
    EXPECT_EQ(manager.getAvatarDriveResult(as(avatarOut)), -1);  // count 0
    avatar.count = 1;
    avatar.width = 64;
    avatar.entries[0].beta[51] = 0.75f;
    avatar.timestamp = 2.5;
    ASSERT_EQ(manager.getAvatarDriveResult(as(avatarOut)), 0);
    EXPECT_EQ(avatarOut.count, 1);
    EXPECT_EQ(avatarOut.width, 64);
    EXPECT_FLOAT_EQ(avatarOut.entries[0].beta[51], 0.75f);
    EXPECT_DOUBLE_EQ(avatarOut.timestamp, 2.5);

    auto& bling = shelf.put<algorithm_result_bling_st>(22);
    bling.corners_count = 3;
    bling.corners[2] = BlingCornerPoint{1, 2, 0.5f};
    vqe_bling_detect_result_st blingOut{};
    ASSERT_EQ(manager.getBlingDetectResult(as(blingOut)), 0);
    EXPECT_EQ(blingOut.corners_count, 3);
    EXPECT_FLOAT_EQ(blingOut.corners[2].quality, 0.5f);

    auto& hair = shelf.put<algorithm_result_hair_color_st>(2);
    hair.mask[131071] = 200;
    hair.width = 256;
    hair.height = 512;
    hair.rect.bottom = 0.25f;
    auto hairOut = std::make_unique<vqe_hair_color_detect_result_st>();
    ASSERT_EQ(manager.getHairColorDetectResult(as(*hairOut)), 0);
    EXPECT_EQ(hairOut->reserved, hair.reserved);
    EXPECT_EQ(hairOut->mask[131071], 200);
    EXPECT_EQ(hairOut->width, 256);
    EXPECT_EQ(hairOut->height, 512);
    EXPECT_FLOAT_EQ(hairOut->rect[3], 0.25f);

    auto& meshes = shelf.put<algorithm_result_face_mesh_st>(9);
    meshes.face_mesh_info_count = 1;
    meshes.face_mesh_info[0].id = 6;
    meshes.view_width = 320;
    vqe_face_fitting_detect_result_st meshOut{};
    ASSERT_EQ(manager.getFaceFittingDetectResult(as(meshOut)), 0);
    // The address of the result itself, not a copy.
    EXPECT_EQ(static_cast<const void*>(meshOut.mesh_info), static_cast<const void*>(&meshes.face_mesh_info[0]));
    EXPECT_EQ(meshOut.mesh_info[0].id, 6);
    EXPECT_EQ(meshOut.mesh_count, 1);
    EXPECT_EQ(meshOut.view_width, 320);
}

// A caller's record with a guard band behind it: a copy past the record's
// end shows in the guard.
template <class Record>
struct Guarded {
    Record record{};
    uint8_t guard[64];
    Guarded() { std::memset(guard, 0xAB, sizeof(guard)); }
    bool guardIntact() const {
        for (uint8_t b : guard)
            if (b != 0xAB) return false;
        return true;
    }
};

TEST_F(EffectManagerResults, MattingAndSkyMasksStopAtTheCallersCapacity) {
    struct Row {
        const char* name;
        int bit;
        int (EffectManager::*get)(VQE::vqe_base_effect_info_st*);
        int32_t skyValid;
    };
    const Row rows[] = {
        {"portrait matting", 1, &EffectManager::getPortraitMattingDetectResult, 0},
        {"sky", 14, &EffectManager::getSkySegDetectResult, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto& matting = shelf.put<algorithm_result_matting_st>(row.bit);
        matting.mask[0] = 1;
        matting.mask[VQE_MATTING_MASK_BYTES - 1] = 9;
        matting.mask[VQE_MATTING_MASK_BYTES] = 77;  // beyond the caller's record
        matting.mask_width = 128;
        matting.mask_height = 224;
        matting.sky_valid = row.skyValid;
        matting.sky_channels = 4;
        auto out = std::make_unique<Guarded<vqe_matting_detect_result_st>>();
        ASSERT_EQ((manager.*row.get)(as(out->record)), 0);
        EXPECT_EQ(out->record.mask[0], 1);
        EXPECT_EQ(out->record.mask[VQE_MATTING_MASK_BYTES - 1], 9);
        EXPECT_EQ(out->record.width, 128);
        EXPECT_EQ(out->record.height, 224);
        EXPECT_EQ(out->record.sky_valid, row.skyValid);
        EXPECT_TRUE(out->guardIntact());
        // Another record kind under the bit is no mask result.
        shelf.put<algorithm_result_mug_st>(row.bit);
        EXPECT_EQ((manager.*row.get)(as(out->record)), -1);
    }
}

TEST_F(EffectManagerResults, MugPartsAreCopiedAndTheCountBounded) {
    auto& mugs = shelf.put<algorithm_result_mug_st>(21);
    mugs.mug_rects[9] = MugRect{0.1f, 0.2f, 0.3f, 0.4f};
    mugs.mug_points[9][3] = MugPoint{0.5f, 0.6f};
    mugs.mug_probs[9] = 0.75f;
    mugs.mug_ids[9] = 12;
    const struct {
        int32_t count;
        int32_t copied;
    } counts[] = {{2, 2}, {12, 10}, {-3, 0}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c.count);
        mugs.mug_count = c.count;
        Guarded<vqe_mug_detect_result_st> out;
        ASSERT_EQ(manager.getMugDetectResult(as(out.record)), 0);
        EXPECT_EQ(out.record.count, c.copied);
        EXPECT_FLOAT_EQ(out.record.rects[9].bottom, 0.2f);
        EXPECT_FLOAT_EQ(out.record.rects[9].top, 0.4f);
        EXPECT_FLOAT_EQ(out.record.points[9][3].y, 0.6f);
        EXPECT_FLOAT_EQ(out.record.probs[9], 0.75f);
        EXPECT_EQ(out.record.ids[9], 12);
        EXPECT_TRUE(out.guardIntact());
    }
}

TEST_F(EffectManagerResults, SceneClassesAndTheChosenIndexAreCopied) {
    auto& scenes = shelf.put<algorithm_result_scene_recognition_st>(58);
    scenes.classes[0] = SceneRecognitionClass{0.25f, false};
    scenes.classes[21] = SceneRecognitionClass{0.5f, true};
    scenes.result_index = 21;
    Guarded<vqe_scene_recognition_result_st> out;
    ASSERT_EQ(manager.getSceneRecognitionDetectResult(as(out.record)), 0);
    EXPECT_FLOAT_EQ(out.record.classes[0].prob, 0.25f);
    EXPECT_FALSE(out.record.classes[0].satisfied);
    EXPECT_FLOAT_EQ(out.record.classes[21].prob, 0.5f);
    EXPECT_TRUE(out.record.classes[21].satisfied);
    EXPECT_EQ(out.record.result_index, 21);
    EXPECT_TRUE(out.guardIntact());
    EXPECT_EQ(manager.getSceneRecognitionDetectResult(nullptr), -47);
}

TEST_F(EffectManagerResults, GeneralResultGoesThroughTheProvider) {
    shelf.put<algorithm_result_bling_st>(91);
    AnyRecord record;
    EXPECT_EQ(manager.getGeneralAlgorithmResult(record.get(), 91, 0), -14);  // the provider's copier answers
    EXPECT_EQ(manager.getGeneralAlgorithmResult(record.get(), 100, 0), -11);  // no result for the bit
}

TEST_F(EffectManagerResults, CodeScanResultIsAllocatedForTheCaller) {
    auto& scan = shelf.put<algorithm_result_tarsel_st>(16);
    scan.zoom_in_factor = 1.5f;
    vqe_tarsel_code first;
    first.type = 3;
    first.text = "hello";
    first.points = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    vqe_tarsel_code second;
    second.type = 4;
    scan.codes = {first, second};

    const int64_t before = VQE::tarselLiveBlocks();
    vqe_tarsel_detect_result_st out{};
    ASSERT_EQ(manager.getTarselDetectResult(as(out)), 0);
    ASSERT_EQ(out.code_count, 2);
    EXPECT_FLOAT_EQ(out.zoom_in_factor, 1.5f);
    ASSERT_NE(out.codes, nullptr);
    EXPECT_EQ(out.codes[0].type, 3);
    EXPECT_STREQ(out.codes[0].text, "hello");
    ASSERT_EQ(out.codes[0].point_count, 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(out.codes[0].points[k].x, first.points[k].x);
        EXPECT_FLOAT_EQ(out.codes[0].points[k].y, first.points[k].y);
    }
    EXPECT_EQ(out.codes[1].type, 4);
    EXPECT_STREQ(out.codes[1].text, "");
    EXPECT_EQ(out.codes[1].points, nullptr);
    EXPECT_EQ(out.codes[1].point_count, 0);
    // Array, two texts, one point array.
    EXPECT_EQ(VQE::tarselLiveBlocks() - before, 4);
    VQE::releaseTarselResult(out);
    EXPECT_EQ(VQE::tarselLiveBlocks(), before);

    // A result of another kind under the bit is no code-scan result.
    shelf.put<algorithm_result_bling_st>(16);
    EXPECT_EQ(manager.getTarselDetectResult(as(out)), -1);
}

}  // namespace
