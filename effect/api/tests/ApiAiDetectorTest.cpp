// The standalone detectors of the simplified interface over the scripted
// vision modules: handle numbers, argument checks, the copies into the
// public records and handles outliving a destroy that races a detect call.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "effect/api/DetectorHandleTable.h"
#include "effect/api/vqe_effect_ai_detector_api.h"
#include "vision/api/testing/ScriptedAnimojiModule.h"
#include "vision/api/testing/ScriptedFaceModules.h"
#include "vision/api/testing/ScriptedHandModule.h"

namespace {

using VQE::api::DetectorHandleTable;
using vision::testing::ScriptedAnimojiModule;
using vision::testing::ScriptedFaceAttrModule;
using vision::testing::ScriptedFaceModule;
using vision::testing::ScriptedHandModule;

const uint8_t kImage[16 * 8 * 4] = {};

TEST(DetectorHandleTable, NumbersCountFromOnePerKindAndAreNotReused) {
    DetectorHandleTable& table = DetectorHandleTable::instance();
    auto token = [] { return std::shared_ptr<void>(new int(0), [](void* p) { delete static_cast<int*>(p); }); };
    const int a = table.addHandle("TestKindA", token());
    const int b = table.addHandle("TestKindA", token());
    const int c = table.addHandle("TestKindB", token());
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(table.removeHandle("TestKindA", a), 0);
    EXPECT_EQ(table.addHandle("TestKindA", token()), 3);
    EXPECT_EQ(table.getHandle("TestKindA", a), nullptr);
    EXPECT_NE(table.getHandle("TestKindA", b), nullptr);
    EXPECT_EQ(table.getHandle("TestKindB", 2), nullptr);
    EXPECT_EQ(table.getHandle("NoSuchKind", 1), nullptr);
    EXPECT_EQ(table.addHandle("TestKindA", nullptr), -1);
    EXPECT_EQ(table.removeHandle("NoSuchKind", 1), -1);
    EXPECT_EQ(table.removeHandle("TestKindA", a), -1);
    EXPECT_EQ(table.removeHandle("TestKindA", 0), -1);
    EXPECT_EQ(table.removeHandle("TestKindA", int64_t(1) << 40), -1);
}

TEST(DetectorHandleTable, TheModuleHandleGoesWithTheLastReference) {
    DetectorHandleTable& table = DetectorHandleTable::instance();
    int released = 0;
    const int n = table.addHandle("TestKindRef", std::shared_ptr<void>(&released, [](void* p) {
                                      ++*static_cast<int*>(p);
                                  }));
    DetectorHandleTable::ModuleHandle held = table.getHandle("TestKindRef", n);
    EXPECT_EQ(table.removeHandle("TestKindRef", n), 0);
    EXPECT_EQ(released, 0);
    held.reset();
    EXPECT_EQ(released, 1);
}

class FaceDetectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(vqe_effect_ai_face_detect_create(0x200001, "/models/face.model", &handle), 0);
        faces = std::make_unique<vqe_ai_face_info_st>();
        masks = std::make_unique<vqe_ai_face_mask_result_st>();
    }
    void TearDown() override { vqe_effect_ai_face_detect_destroy(handle); }

    int detect(unsigned format = 1) {
        return vqe_effect_ai_face_detect(handle, kImage, format, 16, 8, 64, 2, 0x3f, faces.get());
    }

    ScriptedFaceModule module;
    int64_t handle = 0;
    std::unique_ptr<vqe_ai_face_info_st> faces;
    std::unique_ptr<vqe_ai_face_mask_result_st> masks;
};

TEST_F(FaceDetectorTest, CreateLoadsThePackageFromItsPath) {
    EXPECT_GT(handle, 0);
    EXPECT_EQ(module.last("FS_CreateHandler"), "FS_CreateHandler(config=0x200001, path=/models/face.model)");
    int64_t second = 0;
    ASSERT_EQ(vqe_effect_ai_face_detect_create(1, nullptr, &second), 0);
    EXPECT_EQ(second, handle + 1);
    EXPECT_EQ(module.last("FS_CreateHandler"), "FS_CreateHandler(config=0x1, path=)");
    EXPECT_EQ(vqe_effect_ai_face_detect_destroy(second), 0);

    ASSERT_EQ(vqe_effect_ai_face_detect_add_extra_model(handle, 0x400, "/models/extra.model"), 0);
    EXPECT_EQ(module.last("FS_AddExtraModel"), "FS_AddExtraModel(handle=h1, config=0x400, path=/models/extra.model)");
    module.answers["FS_AddExtraModel"] = -5;
    EXPECT_EQ(vqe_effect_ai_face_detect_add_extra_model(handle, 0x400, "/missing"), -5);
}

TEST_F(FaceDetectorTest, ARefusedCreateOrANullOutHandleRegistersNothing) {
    const int live = module.liveHandles();
    module.answers["FS_CreateHandler"] = -5;
    int64_t other = 77;
    EXPECT_EQ(vqe_effect_ai_face_detect_create(1, "/missing", &other), -22);
    EXPECT_EQ(other, 77);
    module.answers.clear();
    module.clearCalls();
    EXPECT_EQ(vqe_effect_ai_face_detect_create(1, "/models/face.model", nullptr), -47);
    EXPECT_TRUE(module.calls.empty());
    EXPECT_EQ(module.liveHandles(), live);
}

TEST_F(FaceDetectorTest, ParameterKindsOneAndTwoReachTheModule) {
    EXPECT_EQ(vqe_effect_ai_face_detect_setparam(handle, 1, 0.5f), 0);
    EXPECT_EQ(module.last("FS_SetParam"), "FS_SetParam(handle=h1, id=1, value=0.5)");
    module.answers["FS_SetParam"] = -1;
    EXPECT_EQ(vqe_effect_ai_face_detect_setparam(handle, 2, 3.0f), -1);
    module.clearCalls();
    EXPECT_EQ(vqe_effect_ai_face_detect_setparam(handle, 3, 1.0f), -39);
    EXPECT_EQ(vqe_effect_ai_face_detect_setparam(handle, 0, 1.0f), -39);
    EXPECT_EQ(module.count("FS_SetParam"), 0);
}

TEST_F(FaceDetectorTest, DetectPassesTheImageAndDerivesTheEyeDistance) {
    module.setFaces(2);
    module.faces.base_infos[1].points_array[74] = {10.0f, 10.0f};
    module.faces.base_infos[1].points_array[77] = {13.0f, 14.0f};
    ASSERT_EQ(detect(), 0);
    EXPECT_EQ(module.last("FS_DoPredict"),
              "FS_DoPredict(handle=h1, pixels=set, format=1, width=16, height=8, stride=64, rotation=2, config=0x3f)");
    ASSERT_EQ(faces->face_count, 2);
    // Face 0 of the double has point p at (p, 2p).
    EXPECT_FLOAT_EQ(faces->base_infos[0].eye_dist, std::hypot(3.0f, 6.0f));
    EXPECT_FLOAT_EQ(faces->base_infos[1].eye_dist, 5.0f);
    EXPECT_EQ(faces->base_infos[1].id, 101);

    module.answers["FS_DoPredict"] = -107;
    EXPECT_EQ(detect(), -107);
}

TEST_F(FaceDetectorTest, TenFacesAllGetTheirEyeDistanceAndAnOverlongCountIsClamped) {
    module.setFaces(10);
    module.faces.face_count = 12;  // a module reporting more than the record holds
    ASSERT_EQ(detect(), 0);
    for (int i = 0; i < 10; ++i) {
        const AIPoint& a = faces->base_infos[i].points_array[74];
        const AIPoint& b = faces->base_infos[i].points_array[77];
        EXPECT_FLOAT_EQ(faces->base_infos[i].eye_dist, std::hypot(a.x - b.x, a.y - b.y)) << i;
    }
}

TEST_F(FaceDetectorTest, MasksOfTwoFacesAreCopiedWithTheirCount) {
    module.setFaces(2);
    module.maskSize = 3;
    module.maskBytes = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::memset(masks.get(), 0xab, sizeof(*masks));
    struct Case {
        int kind;
        const char* function;
    };
    for (const Case& c : {Case{1, "FS_GetMouthMaskResult"}, Case{2, "FS_GetTeenMaskResult"},
                          Case{3, "FS_GetFaceMaskResult"}}) {
        SCOPED_TRACE(c.function);
        module.clearCalls();
        ASSERT_EQ(vqe_effect_ai_face_mask_detect(handle, 5, c.kind, masks.get()), 0);
        EXPECT_EQ(module.last("FS_Get"), std::string(c.function) + "(handle=h1, config=0x5)");
        EXPECT_EQ(masks->count, 2);
        for (int i = 0; i < 2; ++i) {
            const vqe_ai_face_mask_st& m = masks->masks[i];
            EXPECT_EQ(m.mask_size, 3);
            EXPECT_EQ(std::vector<uint8_t>(m.mask, m.mask + 9), module.maskBytes);
            EXPECT_EQ(m.mask[9], 0);  // only the module's 3 x 3 bytes are read
            EXPECT_EQ(std::vector<float>(m.warp_mat, m.warp_mat + 6), std::vector<float>(module.warp, module.warp + 6));
            EXPECT_EQ(m.face_id, 100 + i);
        }
        EXPECT_EQ(masks->masks[2].mask_size, int32_t(0xabababab));
    }
    module.answers["FS_GetFaceMaskResult"] = -112;
    masks->count = 9;
    EXPECT_EQ(vqe_effect_ai_face_mask_detect(handle, 0, 3, masks.get()), -112);
    EXPECT_EQ(masks->count, 9);
}

TEST_F(FaceDetectorTest, AnOversizedOrMissingMaskIsSkipped) {
    module.setFaces(2);
    module.maskSize = 300;
    module.maskBytes.assign(300 * 300, 7);
    std::memset(masks.get(), 0xab, sizeof(*masks));
    ASSERT_EQ(vqe_effect_ai_face_mask_detect(handle, 0, 1, masks.get()), 0);
    EXPECT_EQ(masks->count, 2);
    EXPECT_EQ(masks->masks[0].mask_size, int32_t(0xabababab));
    EXPECT_EQ(masks->masks[0].mask[0], 0xab);

    module.maskSize = 2;
    std::vector<uint8_t>().swap(module.maskBytes);  // a mask size without mask bytes (null)
    ASSERT_EQ(vqe_effect_ai_face_mask_detect(handle, 0, 1, masks.get()), 0);
    EXPECT_EQ(masks->masks[1].mask_size, int32_t(0xabababab));
}

TEST_F(FaceDetectorTest, AnUnknownMaskKindCallsNothing) {
    module.setFaces(1);
    module.clearCalls();
    masks->count = 4;
    EXPECT_EQ(vqe_effect_ai_face_mask_detect(handle, 0, 4, masks.get()), -104);
    EXPECT_EQ(vqe_effect_ai_face_mask_detect(handle, 0, 0, masks.get()), -104);
    EXPECT_EQ(masks->count, 4);
    EXPECT_TRUE(module.calls.empty());
}

TEST_F(FaceDetectorTest, NullRecordsAnswerWithoutCallingTheModule) {
    module.clearCalls();
    EXPECT_EQ(vqe_effect_ai_face_detect(handle, kImage, 1, 16, 8, 64, 0, 1, nullptr), -47);
    EXPECT_EQ(vqe_effect_ai_face_mask_detect(handle, 0, 1, nullptr), -47);
    EXPECT_TRUE(module.calls.empty());
}

TEST_F(FaceDetectorTest, AfterDestroyEveryCallAnswersUnknownHandle) {
    ASSERT_EQ(vqe_effect_ai_face_detect_destroy(handle), 0);
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.last("FS_ReleaseHandle"), "FS_ReleaseHandle(handle=h1)");
    module.clearCalls();
    EXPECT_EQ(vqe_effect_ai_face_detect_add_extra_model(handle, 1, "/m"), -5);
    EXPECT_EQ(vqe_effect_ai_face_detect_setparam(handle, 1, 1.0f), -5);
    EXPECT_EQ(vqe_effect_ai_face_detect_setparam(handle, 3, 1.0f), -5);
    EXPECT_EQ(detect(), -5);
    EXPECT_EQ(detect(4), -5);  // the handle is looked up before the format
    EXPECT_EQ(vqe_effect_ai_face_mask_detect(handle, 0, 1, masks.get()), -5);
    EXPECT_EQ(vqe_effect_ai_face_mask_detect(handle, 0, 4, masks.get()), -5);
    EXPECT_LT(vqe_effect_ai_face_detect_destroy(handle), 0);
    EXPECT_TRUE(module.calls.empty());
    // A number is never handed out again.
    int64_t next = 0;
    ASSERT_EQ(vqe_effect_ai_face_detect_create(1, "/m", &next), 0);
    EXPECT_NE(next, handle);
    EXPECT_EQ(vqe_effect_ai_face_detect_destroy(next), 0);
}

// The destroy runs while the detect call is inside the module: the call
// ends on its own handle, which is released after it, and the next call on
// the number answers -5.
TEST_F(FaceDetectorTest, ADestroyRacingADetectLetsTheDetectFinish) {
    module.setFaces(1);
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false, destroyed = false;
    module.duringPredict = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        inside = true;
        changed.notify_all();
        changed.wait(lock, [&] { return destroyed; });
    };
    int rc = -1;
    std::thread detector([&] { rc = detect(); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return inside; });
    }
    EXPECT_EQ(vqe_effect_ai_face_detect_destroy(handle), 0);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(module.liveHandles(), 1);  // still in use by the detect call
        destroyed = true;
    }
    changed.notify_all();
    detector.join();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(faces->face_count, 1);
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.badReleases(), 0);
    module.duringPredict = nullptr;
    EXPECT_EQ(detect(), -5);
}

// Pixel format 4 is refused by every detect function before its module is
// called, and the caller's record stays as it was.
TEST(StandaloneDetectors, PixelFormatAboveThreeLeavesTheOutputUntouched) {
    ScriptedFaceModule face;
    ScriptedFaceAttrModule attr;
    ScriptedHandModule hand;
    ScriptedAnimojiModule animoji;
    int64_t f = 0, a = 0, h = 0, m = 0;
    ASSERT_EQ(vqe_effect_ai_face_detect_create(1, "/f", &f), 0);
    ASSERT_EQ(vqe_effect_ai_face_attribute_create(1, "/a", &a), 0);
    ASSERT_EQ(vqe_effect_ai_hand_detect_create(&h), 0);
    ASSERT_EQ(vqe_effect_ai_animoji_create(&m), 0);
    face.clearCalls();
    attr.clearCalls();
    hand.clearCalls();
    animoji.clearCalls();

    auto faces = std::make_unique<vqe_ai_face_info_st>();
    faces->face_count = 42;
    EXPECT_EQ(vqe_effect_ai_face_detect(f, kImage, 4, 16, 8, 64, 0, 1, faces.get()), -38);
    EXPECT_EQ(faces->face_count, 42);

    AIFaceInfoBase base{};
    vqe_ai_face_attribute_info_st one{};
    one.age = 42;
    EXPECT_EQ(vqe_effect_ai_face_attribute_detect(a, kImage, 4, 16, 8, 64, &base, 1, &one), -38);
    EXPECT_EQ(one.age, 42);
    auto many = std::make_unique<vqe_ai_face_attribute_result_st>();
    many->face_count = 42;
    EXPECT_EQ(vqe_effect_ai_face_attribute_detect_batch(a, kImage, 4, 16, 8, 64, &base, 1, 1, many.get()), -38);
    EXPECT_EQ(many->face_count, 42);

    vqe_ai_hand_info_st hands[2] = {};
    hands[0].id = 42;
    int count = 2;
    EXPECT_EQ(vqe_effect_ai_hand_detect(h, kImage, 4, 16, 8, 64, 0, 1, hands, &count), -38);
    EXPECT_EQ(hands[0].id, 42);
    EXPECT_EQ(count, 2);

    auto info = std::make_unique<vqe_ai_animoji_info>();
    info->face_id = 42;
    EXPECT_EQ(vqe_effect_ai_animoji_detect(m, kImage, 4, 16, 8, 64, 0, info.get()), -38);
    const int ids[1] = {3};
    const float points[212] = {};
    EXPECT_EQ(vqe_effect_ai_animoji_detect_with_face(m, kImage, 4, 16, 8, 64, 0, 1, ids, points, info.get()), -38);
    EXPECT_EQ(info->face_id, 42);

    EXPECT_TRUE(face.calls.empty());
    EXPECT_TRUE(attr.calls.empty());
    EXPECT_TRUE(hand.calls.empty());
    EXPECT_TRUE(animoji.calls.empty());
    EXPECT_EQ(vqe_effect_ai_face_detect_destroy(f), 0);
    EXPECT_EQ(vqe_effect_ai_face_attribute_destroy(a), 0);
    EXPECT_EQ(vqe_effect_ai_hand_detect_destroy(h), 0);
    EXPECT_EQ(vqe_effect_ai_animoji_release(m), 0);
    EXPECT_EQ(face.liveHandles() + attr.liveHandles() + hand.liveHandles() + animoji.liveHandles(), 0);
}

class FaceAttributeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(vqe_effect_ai_face_attribute_create(3, "/models/attr.model", &handle), 0);
        for (int i = 0; i < 10; ++i) {
            module.result.attr_info[i].age = 20.0f + static_cast<float>(i);
            module.result.attr_info[i].exp_type = i;
            module.result.attr_info[i].exp_probs[6] = 0.5f;
            module.result.attr_info[i].extra1 = 0.25f;
        }
        for (int i = 0; i < 3; ++i) faces[i].id = 100 + i;
    }
    void TearDown() override { vqe_effect_ai_face_attribute_destroy(handle); }

    ScriptedFaceAttrModule module;
    int64_t handle = 0;
    AIFaceInfoBase faces[3] = {};
};

TEST_F(FaceAttributeTest, CreateLoadsFromThePathAndRefusalsAreTheModules) {
    EXPECT_EQ(module.last("FS_CreateAttrHandler"), "FS_CreateAttrHandler(config=0x3, path=/models/attr.model)");
    module.answers["FS_CreateAttrHandler"] = -5;
    int64_t other = 0;
    EXPECT_EQ(vqe_effect_ai_face_attribute_create(3, nullptr, &other), -5);
    EXPECT_EQ(module.last("FS_CreateAttrHandler"), "FS_CreateAttrHandler(config=0x3, path=)");
    EXPECT_EQ(vqe_effect_ai_face_attribute_create(3, "/a", nullptr), -47);
}

TEST_F(FaceAttributeTest, OneFaceIsPredictedIntoTheCallersRecord) {
    module.result.face_count = 1;
    vqe_ai_face_attribute_info_st out;
    std::memset(&out, 0xab, sizeof(out));
    ASSERT_EQ(vqe_effect_ai_face_attribute_detect(handle, kImage, 2, 16, 8, 48, &faces[1], 0x7, &out), 0);
    EXPECT_EQ(module.last("FS_DoAttrPredict"),
              "FS_DoAttrPredict(handle=h1, format=2, width=16, height=8, face=101, ability=0x7)");
    EXPECT_EQ(out.age, 20.0f);
    EXPECT_EQ(out.exp_probs[6], 0.5f);
    EXPECT_EQ(out.reserved[1], 0.25f);
    EXPECT_EQ(out.reserved[20], 0.0f);
    module.answers["FS_DoAttrPredict"] = -101;
    out.age = 1;
    EXPECT_EQ(vqe_effect_ai_face_attribute_detect(handle, kImage, 2, 16, 8, 48, &faces[1], 0x7, &out), -101);
    EXPECT_EQ(out.age, 1);
    EXPECT_EQ(vqe_effect_ai_face_attribute_detect(handle, kImage, 2, 16, 8, 48, &faces[1], 0x7, nullptr), -47);
}

TEST_F(FaceAttributeTest, ABatchIsCopiedInOrderWithItsCountAfterTheTenRecords) {
    module.result.face_count = 3;
    auto out = std::make_unique<vqe_ai_face_attribute_result_st>();
    ASSERT_EQ(vqe_effect_ai_face_attribute_detect_batch(handle, kImage, 0, 16, 8, 64, faces, 3, 0x1, out.get()), 0);
    EXPECT_EQ(module.last("FS_DoAttrPredictBatch"),
              "FS_DoAttrPredictBatch(handle=h1, format=0, width=16, height=8, count=3, ability=0x1)");
    ASSERT_EQ(out->face_count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out->face_attr_info[i].age, 20.0f + static_cast<float>(i));
        EXPECT_EQ(out->face_attr_info[i].exp_type, i);
    }
    module.result.face_count = 15;  // more than the record holds
    ASSERT_EQ(vqe_effect_ai_face_attribute_detect_batch(handle, kImage, 0, 16, 8, 64, faces, 3, 0x1, out.get()), 0);
    EXPECT_EQ(out->face_count, 10);
    EXPECT_EQ(out->face_attr_info[9].age, 29.0f);
}

TEST_F(FaceAttributeTest, SetParamAcceptsKindsOneAndTwo) {
    module.clearCalls();
    EXPECT_EQ(vqe_effect_ai_face_attribute_setparam(handle, 1, 0.5f), 0);
    EXPECT_EQ(vqe_effect_ai_face_attribute_setparam(handle, 2, 0.5f), 0);
    EXPECT_EQ(vqe_effect_ai_face_attribute_setparam(handle, 3, 0.5f), -39);
    EXPECT_TRUE(module.calls.empty());
    ASSERT_EQ(vqe_effect_ai_face_attribute_destroy(handle), 0);
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(vqe_effect_ai_face_attribute_setparam(handle, 1, 0.5f), -5);
    vqe_ai_face_attribute_info_st out{};
    EXPECT_EQ(vqe_effect_ai_face_attribute_detect(handle, kImage, 0, 16, 8, 64, faces, 1, &out), -5);
}

class HandDetectorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(vqe_effect_ai_hand_detect_create(&handle), 0); }
    void TearDown() override { vqe_effect_ai_hand_detect_destroy(handle); }

    ScriptedHandModule module;
    int64_t handle = 0;
};

TEST_F(HandDetectorTest, ModelKindsOneTwoFourAndEightReachTheModule) {
    for (int kind : {1, 2, 4, 8}) {
        EXPECT_EQ(vqe_effect_ai_hand_detect_setmodel(handle, kind, "/models/hand.model"), 0) << kind;
        EXPECT_EQ(module.last("HS_SetModel"),
                  "HS_SetModel(handle=h1, kind=" + std::to_string(kind) + ", path=/models/hand.model)");
    }
    module.clearCalls();
    for (int kind : {0, 3, 16, -1}) EXPECT_EQ(vqe_effect_ai_hand_detect_setmodel(handle, kind, "/m"), -47) << kind;
    EXPECT_TRUE(module.calls.empty());
    module.answers["HS_SetModel"] = -9;
    EXPECT_EQ(vqe_effect_ai_hand_detect_setmodel(handle, 1, "/m"), -9);
}

TEST_F(HandDetectorTest, HandsAreCopiedUpToTheCallersRoom) {
    EXPECT_EQ(vqe_effect_ai_hand_detect_setparam(handle, 2, 1.0f), 0);
    EXPECT_EQ(module.last("HS_SetParam"), "HS_SetParam(handle=h1, id=2, value=1)");
    module.hands.resize(2);
    module.hands[0].id = 7;
    module.hands[0].key_points[21] = {3.0f, 4.0f, true};
    module.hands[0].seq_action = 5;
    module.hands[1].id = 8;
    vqe_ai_hand_info_st out[2] = {};
    int count = 1;
    ASSERT_EQ(vqe_effect_ai_hand_detect(handle, kImage, 3, 16, 8, 48, 1, 0x9, out, &count), 0);
    EXPECT_EQ(module.last("HS_DoPredict"),
              "HS_DoPredict(handle=h1, format=3, width=16, height=8, stride=48, rotation=1, mode=9, delay=0)");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(out[0].id, 7);
    EXPECT_EQ(out[0].key_points[21].y, 4.0f);
    EXPECT_TRUE(out[0].key_points[21].is_detect);
    EXPECT_EQ(out[0].seq_action, 5);
    EXPECT_EQ(out[1].id, 0);
    count = 2;
    ASSERT_EQ(vqe_effect_ai_hand_detect(handle, kImage, 3, 16, 8, 48, 1, 0x9, out, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(out[1].id, 8);
    EXPECT_EQ(vqe_effect_ai_hand_detect(handle, kImage, 3, 16, 8, 48, 1, 0x9, out, nullptr), -47);
}

TEST_F(HandDetectorTest, ARefusedCreateAnswersMinus26AndDestroyReleases) {
    module.answers["HS_CreateHandler"] = -102;
    int64_t other = 0;
    EXPECT_EQ(vqe_effect_ai_hand_detect_create(&other), -26);
    EXPECT_EQ(vqe_effect_ai_hand_detect_create(nullptr), -47);
    ASSERT_EQ(vqe_effect_ai_hand_detect_destroy(handle), 0);
    EXPECT_EQ(module.liveHandles(), 0);
    int count = 2;
    vqe_ai_hand_info_st out[2] = {};
    EXPECT_EQ(vqe_effect_ai_hand_detect(handle, kImage, 0, 16, 8, 64, 0, 1, out, &count), -5);
    EXPECT_EQ(vqe_effect_ai_hand_detect_setmodel(handle, 1, "/m"), -5);
    EXPECT_EQ(vqe_effect_ai_hand_detect_setparam(handle, 1, 1.0f), -5);
}

TEST(AnimojiDetector, BothFrameCallsPassTheirArgumentsAndFillTheRecord) {
    ScriptedAnimojiModule module;
    for (int i = 0; i < 52; ++i) module.info.expression_coeffs[i] = static_cast<float>(i) / 52.0f;
    module.info.landmarks[479] = 33.0f;
    module.info.crop_affine[8] = 1.0f;
    module.info.face_status = 2;
    module.info.face_id = 9;
    int64_t handle = 0;
    ASSERT_EQ(vqe_effect_ai_animoji_create(&handle), 0);
    EXPECT_EQ(module.last("AM_CreateHandler"), "AM_CreateHandler()");
    ASSERT_EQ(vqe_effect_ai_animoji_set_model(handle, "/models/animoji.model", 128, 160), 0);
    EXPECT_EQ(module.last("AM_SetParamsFromSingleFile"),
              "AM_SetParamsFromSingleFile(handle=h1, path=/models/animoji.model, width=128, height=160)");
    module.answers["AM_SetParamsFromSingleFile"] = -5;
    EXPECT_EQ(vqe_effect_ai_animoji_set_model(handle, "/missing", 128, 128), -5);
    EXPECT_EQ(vqe_effect_ai_animoji_set_escale(handle, 3), 0);
    EXPECT_EQ(module.lastEscale, 3);

    auto info = std::make_unique<vqe_ai_animoji_info>();
    ASSERT_EQ(vqe_effect_ai_animoji_detect(handle, kImage, 1, 16, 8, 64, 2, info.get()), 0);
    EXPECT_EQ(module.last("AM_FaceDetectAndDoPredit("),
              "AM_FaceDetectAndDoPredit(handle=h1, pixels=set, format=1, width=16, height=8, stride=64, mode=2)");
    EXPECT_FLOAT_EQ(info->expression_coeffs[51], 51.0f / 52.0f);
    EXPECT_EQ(info->landmarks[479], 33.0f);
    EXPECT_EQ(info->face_status, 2);
    EXPECT_EQ(info->face_id, 9);

    std::vector<float> points(2 * 212, 0.0f);
    points[0] = 1.5f;
    points[1] = 2.0f;
    points[212] = 7.0f;
    points[213] = 8.0f;
    const int ids[2] = {4, 5};
    auto second = std::make_unique<vqe_ai_animoji_info>();
    ASSERT_EQ(vqe_effect_ai_animoji_detect_with_face(handle, kImage, 0, 16, 8, 64, 1, 2, ids, points.data(),
                                                     second.get()),
              0);
    EXPECT_EQ(module.last("AM_FaceDetectAndDoPreditWOFD"),
              "AM_FaceDetectAndDoPreditWOFD(handle=h1, pixels=set, format=0, width=16, height=8, stride=64, mode=1, "
              "count=2, faces=4@1.5,2 5@7,8)");
    EXPECT_EQ(second->face_id, 9);
    module.clearCalls();
    EXPECT_EQ(vqe_effect_ai_animoji_detect_with_face(handle, kImage, 0, 16, 8, 64, 1, 2, nullptr, points.data(),
                                                     second.get()),
              -47);
    EXPECT_EQ(vqe_effect_ai_animoji_detect(handle, kImage, 0, 16, 8, 64, 1, nullptr), -47);
    EXPECT_TRUE(module.calls.empty());
    module.answers["AM_FaceDetectAndDoPredit"] = -1;
    EXPECT_EQ(vqe_effect_ai_animoji_detect(handle, kImage, 0, 16, 8, 64, 1, info.get()), -1);

    EXPECT_EQ(vqe_effect_ai_animoji_release(handle), 0);
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(vqe_effect_ai_animoji_detect(handle, kImage, 0, 16, 8, 64, 1, info.get()), -5);
    EXPECT_EQ(vqe_effect_ai_animoji_set_escale(handle, 1), -5);
    EXPECT_EQ(vqe_effect_ai_animoji_set_model(handle, "/m", 1, 1), -5);
    // Releasing what is not there is not an error.
    EXPECT_EQ(vqe_effect_ai_animoji_release(handle), 0);
    EXPECT_EQ(vqe_effect_ai_animoji_release(987654), 0);
    EXPECT_EQ(module.badReleases(), 0);
}

}  // namespace
