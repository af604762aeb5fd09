#include <gtest/gtest.h>
#include <lua.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/api/vqe_effect_touch.h"
#include "effect/effect_framework/algorithm/AlgorithmResultAvatarDrive.h"
#include "effect/effect_framework/algorithm/AlgorithmResultBling.h"
#include "effect/effect_framework/algorithm/AlgorithmResultBuildingSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultClothesSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultEventKinds.h"
#include "effect/effect_framework/algorithm/AlgorithmResultExpression.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceAttrs.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceFivePart.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultJoint.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMug.h"
#include "effect/effect_framework/algorithm/AlgorithmResultNail.h"
#include "effect/effect_framework/algorithm/AlgorithmResultObjectDetect.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSceneRecognition.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/algorithm/AlgorithmResultTeeth.h"
#include "effect/effect_framework/algorithm/AlgorithmResultTrackingAr.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "effect/effect_framework/luasystem/LuaEventBase.h"
#include "effect/effect_framework/luasystem/binding/CalvorineModule.h"
#include "effect/effect_framework/luasystem/binding/ResultViewScriptClasses.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "effect/effect_framework/luasystem/views/LuaFaceViews.h"

using VQE::LuaEventBase;

namespace {

struct ViewTestEffect : LuaEventBase {
    const char* getClassName() const override { return "ViewTestEffect"; }
};
struct ViewTestFeature : LuaEventBase {
    const char* getClassName() const override { return "ViewTestFeature"; }
    int getClassType() const override { return kClassTypeFeature; }
};

template <class T>
void post(VQS::VqeEventSystem& bus, const T& payload) {
    ASSERT_TRUE(bus.ntfEvent(VQS::makeNtfEvent(payload)));
}

// Records as the adapters fill them, one per view, with values the getters must show.
algorithm_result_face_st faceRecord() {
    algorithm_result_face_st r;
    r.face_info.face_count = 4;
    AIFaceInfoBase* f = r.face_info.base_infos;
    f[0].action = 0x180;  // both eyes
    f[0].rect = AIRect{1, 2, 3, 4};
    f[0].yaw = 5;
    f[0].roll = 6;
    f[0].pitch = 7;
    f[0].points_array[0] = AIPoint{10, 11};
    f[0].points_array[105] = AIPoint{20, 21};
    f[1].action = 0x100;  // right eye
    f[1].id = 77;
    f[2].action = 0x80;   // left eye
    f[3].action = 0x280;  // left eye and head roll
    f[4].action = 0x100;  // beyond the count
    r.occlusion_count = 2;
    r.occlusion[1].prob = 0.25f;
    return r;
}

algorithm_result_hand_st handRecord() {
    algorithm_result_hand_st r;
    r.hand_count = 1;
    HandInfo& h = r.hands[0].info;
    h.id = 3;
    h.action = 5;
    h.rect = AIRect{10, 20, 30, 40};
    h.key_points[21] = ZVKeyPoint{1.5f, 2.5f, true};
    h.key_points_extension[1] = ZVKeyPoint{3, 4, true};
    return r;
}

algorithm_result_skeleton_st skeletonRecord() {
    algorithm_result_skeleton_st r;
    r.body_count = 1;
    r.width = 10.9f;
    r.height = 20.2f;
    r.bodies[0].rect = SkeletonRect{1.9f, 20.2f, 10.9f, 2.1f};
    r.bodies[0].id = 4;
    r.bodies[0].key_points[17] = SkeletonKeyPoint{5, 6, true, 0.5f};
    return r;
}

algorithm_result_face_attrs_st beautyRecord() {
    algorithm_result_face_attrs_st r;
    r.face_count = 2;
    algorithm_face_attrs_entry_st& e = r.faces[1];
    e.id = 9;
    e.plump_rate[0] = 0.5f;
    e.plump_rate[1] = 0.25f;
    e.double_rate[0] = 0.125f;
    e.double_rate[1] = 0.75f;
    e.attrs[0].value = 1.5f;    // face
    e.attrs[9].value = 3.5f;    // lwrinkle
    e.attrs[10].value = 4.5f;   // leyebag
    e.attrs[17].value = 2.5f;   // eyebrowdist
    return r;
}

algorithm_result_gaze_estimation_st gazeRecord() {
    algorithm_result_gaze_estimation_st r;
    r.face_count = 2;
    r.width = 640;
    r.height = 480;
    r.faces[0].face_id = 5;
    r.faces[0].mid_gaze[0] = 0.5f;
    r.faces[0].mid_gaze[1] = 0.25f;
    r.faces[0].mid_gaze[2] = 0.125f;
    r.faces[1].face_id = 6;
    r.faces[1].leye_pos2d[0] = 1;
    r.faces[1].leye_pos2d[1] = 2;
    r.faces[1].head_t[0] = 3;
    r.faces[1].head_t[1] = 4;
    r.faces[1].head_t[2] = 5;
    r.faces[2].face_id = 99;  // beyond the count
    return r;
}

class LuaResultViewsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        VQE::script::registerCalvorineBuiltins();
        using VQE::script::ClassBuilder;
        ClassBuilder<ViewTestEffect>("Test::ViewTestEffect", "ViewTestEffect").base<LuaEventBase>().done();
        ClassBuilder<ViewTestFeature>("Test::ViewTestFeature", "ViewTestFeature").base<LuaEventBase>().done();
    }
    void SetUp() override {
        effect.scriptsMgr().Init();
        feature = std::make_unique<ViewTestFeature>();
        feature->initWithlua(&effect, calv_lua_test::fixtureDir() + "results_pkg/");
        ASSERT_TRUE(feature->hasScript());
        feature->InitEventSystem(&bus);
    }
    lua_State* L() { return effect.scriptsMgr().getState(); }
    std::vector<std::string> takeCalls() { return calv_lua_test::takeCalls(effect.scriptsMgr()); }
    std::vector<std::string> deliver() {
        bus.processNtf(10000);
        return takeCalls();
    }

    ViewTestEffect effect;
    VQS::VqeEventSystem bus;
    std::unique_ptr<ViewTestFeature> feature;
};

using Calls = std::vector<std::string>;

TEST_F(LuaResultViewsTest, EachResultReachesItsScriptFunctionAsItsView) {
    struct Case {
        const char* what;
        std::function<void()> post;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"face: action numbering, occlusion default, bounded points", [&] { post(bus, faceRecord()); },
         "face|4|2|32768|16384|268451840|0|0.25|1|1,2,3,4|77|5|6|7|10|21|nil|nil|20,21|nil|nil|nil|0|vqe_face_info_st"},
        {"face count above the slots: no count, the ten slots copied",
         [&] {
             algorithm_result_face_st r = faceRecord();
             r.face_info.face_count = 11;
             post(bus, r);
         },
         "face|0|2|32768|16384|268451840|32768|0.25|1|1,2,3,4|77|5|6|7|10|21|nil|nil|20,21|nil|floatArray|nil|0|vqe_face_info_st"},
        {"no hand: the preset rectangle", [&] { post(bus, algorithm_result_hand_st()); },
         "hand|0|1,1000000,1,1000000|0,0,0,0|nil|0|0|0,0,false|nil|0,0,false|nil"},
        {"one hand", [&] { post(bus, handRecord()); },
         "hand|1|10,20,30,40|0,0,0,0|nil|3|5|1.5,2.5,true|nil|3,4,true|nil"},
        {"skeleton: truncated pixels", [&] { post(bus, skeletonRecord()); },
         "skeleton|1|10|20|1,2,10,20|4|0|5,6,true|nil|nil"},
        {"face beauty scores", [&] { post(bus, beautyRecord()); }, "beauty|2|0.5|0.75|1.5|2.5|3.5|4.5|9|2.5|0|nil"},
        {"five part scores",
         [&] {
             algorithm_result_face_beauty_five_part_st r;
             r.mode = 2;
             r.first_face.beauty_id = 3;
             r.first_face.part_scores[0] = 0.5f;
             r.first_face.part_scores[4] = 0.25f;
             r.second_face.beauty_id = 1;
             r.second_face.part_scores[2] = 0.75f;
             r.reset = 1;
             post(bus, r);
         },
         "five|2|3|0.5|0.25|0|1|0.75|1"},
        {"gender from the expression event",
         [&] {
             VQS::ExpressionEvent e{};
             for (float& p : e.boyProb) p = -1.0f;
             e.faceCount = 2;
             e.boyProb[0] = 0.9f;
             e.boyProb[1] = 0.1f;
             post(bus, e);
         },
         "gender|1|0|0|0|0"},
        {"joints",
         [&] {
             algorithm_result_jointV2_st r;
             r.number = 8;
             r.key_points_x[7] = 100;
             r.key_points_y[7] = 200;
             r.key_points_detected[7] = true;
             post(bus, r);
         },
         "joint|8|100|200|true|false|0|false"},
        {"bling corners",
         [&] {
             algorithm_result_bling_st r;
             r.corners_count = 2;
             r.corners[1] = BlingCornerPoint{0.5f, 0.25f, 0.75f};
             post(bus, r);
         },
         "bling|2|0.5,0.25|0.75|nil|0|2"},
        {"gaze: ids -1 beyond the count", [&] { post(bus, gazeRecord()); },
         "gaze|2|640|480|5,6,-1,-1,-1,-1,-1,-1,-1,-1|1,2|3,4,5|0.5,0.25,0.125|nil"},
        {"building segmentation",
         [&] { post(bus, algorithm_result_buildingSegParam_st{64, 32, 0.5f, 0.25f}); }, "building|0.5|0.25|64|32"},
        {"clothes segmentation",
         [&] { post(bus, algorithm_result_clothesSegParam_st{10, 20, 1, 2, 3, 4, 0.5f, -0.5f}); },
         "clothes|0.5|-0.5|1|2|3|4|10|20"},
        {"scene recognition: only the second subscription",
         [&] {
             algorithm_result_scene_recognition_st r;
             r.result_index = 4;
             r.classes[2] = {0.5f, true};
             post(bus, r);
         },
         "scene|4|0.5,1|nil"},
        {"objects",
         [&] {
             algorithm_result_object_detect_st r;
             r.object_count = 1;
             r.object_type = 2;
             r.objects[0] = ObjectDetectEntry{10, 40, 30, 20, 0, 0.5f};
             post(bus, r);
         },
         "object|1|2|10,20,30,40|nil"},
        {"tracking AR",
         [&] {
             algorithm_result_tracking_ar_st r;
             r.objectId = 7;
             r.status = 1;
             r.pose[15] = 1.0f;
             r.isMirrored = true;
             post(bus, r);
         },
         "track|7|1|1|true|7"},
        {"mugs",
         [&] {
             algorithm_result_mug_st r;
             r.mug_count = 2;
             r.mug_rects[1] = MugRect{0.5f, 1.0f, 0.75f, 0.25f};
             r.mug_points[1][3] = MugPoint{0.125f, 0.375f};
             r.mug_probs[1] = 0.5f;
             r.mug_ids[1] = 3;
             post(bus, r);
         },
         "mug|2|0.5,0.25,0.75,1|0.125,0.375|0.5|3"},
        {"teeth",
         [&] {
             algorithm_result_teeth_st r;
             r.face_count = 1;
             r.teeth[0].face_id = 6;
             r.teeth[0].teeth_pts[7] = TeethPoint{0.25f, 0.5f};
             post(bus, r);
         },
         "teeth|1|0.25,0.5|6"},
        {"nails",
         [&] {
             algorithm_result_nail_keypoint_st r;
             r.nail_count = 1;
             r.nail_rects[0] = NailRect{0.5f, 1.0f, 0.75f, 0.25f};
             r.nail_points[0][7] = NailPoint{0.25f, 0.5f};
             r.nail_classes[0] = 3;
             r.nail_classes[1] = 4;  // beyond the count
             post(bus, r);
         },
         "nail|1|0.5,0.25,0.75,1|0.25,0.5|3|0"},
        {"manipulation", [&] { post(bus, vqe_manipulate_data_st{4, 0.5f, 0.25f, 0.125f, -1.0f, 2.0f, 3}); },
         "manipulate|4|0.5|0.25|0.125|-1"},
        {"duet manipulation", [&] { post(bus, vqe_manipulate_duet_data_st{2, 1.0f, 2.0f, 3.0f, 4.0f, 0.0f, 0}); },
         "manipulateDuet|2|1|2|3|4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.post();
        EXPECT_EQ(deliver(), Calls{c.expected});
    }
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaResultViewsTest, DirectHandlersAndKindsWithoutAScriptFunction) {
    algorithm_result_avatar_drive_st avatar;
    avatar.count = 2;
    avatar.entries[1].ID = 7;
    avatar.entries[1].succ = 1;
    VQS::NtfEvent<algorithm_result_avatar_drive_st> drive(avatar);
    EXPECT_TRUE(feature->handleAvatarDriveInfoEvent(&drive));
    EXPECT_EQ(takeCalls(), Calls{"avatar|2|7|1|0"});

    // The first scene handler is reached only when called directly.
    algorithm_result_scene_recognition_st scene;
    scene.result_index = 3;
    VQS::NtfEvent<algorithm_result_scene_recognition_st> sceneEvent(scene);
    EXPECT_TRUE(feature->handleSceneInfoEvent(&sceneEvent));
    EXPECT_EQ(takeCalls(), Calls{"sceneInfo|3"});

    // These kinds are received but never reach the script, whatever it defines.
    VQS::NtfEvent<algorithm_result_avatar3d_st> avatar3d;
    EXPECT_TRUE(feature->handleAvatar3DEvent(&avatar3d));
    post(bus, algorithm_result_swapper_me_st_event());
    post(bus, algorithm_result_async_blockgan_event_st());
    post(bus, algorithm_result_object_tracking_st());
    post(bus, algorithm_result_cloth_mesh_st());
    EXPECT_TRUE(deliver().empty());

    // A result kind whose function the script lacks answers true without a view.
    ViewTestFeature bare;
    bare.initWithlua(&effect, calv_lua_test::fixtureDir() + "0123456789abcdef0123456789abcdef_1.0/");
    ASSERT_TRUE(bare.hasScript());
    VQS::NtfEvent<algorithm_result_face_st> face(faceRecord());
    EXPECT_TRUE(bare.handleFaceInfoEvent(&face));
}

TEST_F(LuaResultViewsTest, ResultHandlersFollowTheExecuteByRule) {
    const auto folder = calv_lua_test::scratchDir("results_execute_by");
    calv_lua_test::writeFile(folder / "event.lua",
                             "EventHandles = { executeBy = 'filter',\n"
                             "  handleFaceInfoEvent = function(self, v) calls = { 'face ' .. v:getFaceCount() } end }\n");
    ViewTestFeature excluded;
    excluded.initWithlua(&effect, folder.string() + "/");
    ASSERT_TRUE(excluded.hasScript());
    VQS::NtfEvent<algorithm_result_face_st> face(faceRecord());
    EXPECT_FALSE(excluded.handleFaceInfoEvent(&face));
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(LuaResultViewsTest, ADestroyedObjectLeavesNoSubscription) {
    const uint64_t keys[] = {
        VQS::NtfEvent<VQS::ExpressionEvent>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_face_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_hand_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_skeleton_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_face_attrs_st>::getEventKeyStatic(),
        VQS::NtfEvent<vqe_manipulate_data_st>::getEventKeyStatic(),
        VQS::NtfEvent<vqe_manipulate_duet_data_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_jointV2_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_face_beauty_five_part_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_gaze_estimation_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_bling_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_buildingSegParam_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_clothesSegParam_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_object_tracking_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_swapper_me_st_event>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_async_blockgan_event_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_cloth_mesh_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_scene_recognition_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_object_detect_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_tracking_ar_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_mug_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_teeth_st>::getEventKeyStatic(),
        VQS::NtfEvent<algorithm_result_nail_keypoint_st>::getEventKeyStatic(),
    };
    for (uint64_t key : keys) EXPECT_EQ(bus.consumerCount(key), 1u);
    feature.reset();
    for (uint64_t key : keys) EXPECT_EQ(bus.consumerCount(key), 0u);
    // Results posted after the object went reach nobody.
    post(bus, faceRecord());
    EXPECT_TRUE(deliver().empty());
}

TEST_F(LuaResultViewsTest, KeptViewsAndArraysStayTheScriptsOwn) {
    post(bus, faceRecord());
    post(bus, handRecord());
    post(bus, gazeRecord());
    post(bus, beautyRecord());
    EXPECT_EQ(deliver().size(), 4u);
    calv_lua_test::run(L(), "saved = {} for k, v in pairs(kept) do saved[k] = v end");
    // The next frame's results change nothing the script saved.
    post(bus, algorithm_result_face_st());
    post(bus, algorithm_result_hand_st());
    EXPECT_EQ(deliver().size(), 2u);
    lua_gc(L(), LUA_GCCOLLECT, 0);

    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"return saved.facePoints[0] .. ',' .. saved.facePoints[211]", "10,21"},
        {"return tostring(saved.facePoints[212]) .. tostring(saved.facePoints[-1]) .. tostring(saved.facePoints.x)",
         "nilnilnil"},
        {"return saved.facePoints:size()", "212"},
        // The points array shares the view's data: a write reaches both.
        {"saved.facePoints[1] = 42 return saved.face:getFace106Point(0, 0).y", "42"},
        {"local ok, err = pcall(function() saved.facePoints[212] = 1 end) return tostring(ok) .. ' ' .. err",
         "false Error in floatArray::__setitem (arg 2), expected 'int in 0..211' got '212'"},
        {"return Calvorine.floatArray_frompointer(saved.facePoints)[211]", "21"},
        {"return tostring(pcall(Calvorine.floatArray_frompointer, saved.face))", "false"},
        {"return saved.face:getFaceAction(0) .. ',' .. saved.face:getFaceCount()", "2,4"},
        {"return saved.hand:getHandId(0) .. ',' .. saved.hand:getHandCount()", "3,1"},
        {"return saved.gaze:getFaceId(1) .. ',' .. saved.gaze.width", "6,640"},
        {"return saved.beauty:getFaceBeautyScore(1).leyebag", "4.5"},
        // The opaque face info keeps the face view's data even when the view goes.
        {"local info = saved.face:getFaceInfo() saved.face = nil collectgarbage() return tostring(info):match('^%S+')",
         "vqe_face_info_st"},
        {"local p = saved.facePoints saved.face = nil collectgarbage() collectgarbage() return p[210]", "20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(calv_lua_test::run(L(), c.code), c.expected);
    }
}

TEST_F(LuaResultViewsTest, ViewMethodsCheckTheirArguments) {
    post(bus, faceRecord());
    deliver();
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"return select(2, pcall(kept.face.getFaceRect, kept.face))",
         "Error in LuaFaceInfo::getFaceRect expected 2..2 args, got 1"},
        {"return select(2, pcall(kept.face.getFaceRect, kept.face, 'a'))",
         "Error in LuaFaceInfo::getFaceRect (arg 2), expected 'int' got 'string'"},
        {"return select(2, pcall(kept.face.getFaceRect, Calvorine.LuaHandInfo(), 0))",
         "Error in LuaFaceInfo::getFaceRect (arg 1), expected 'LuaFaceInfo' got 'userdata'"},
        {"return (select(2, pcall(kept.face.getFace106Point, kept.face, 0, 1, 2)))",
         "Wrong arguments for overloaded function 'LuaFaceInfo::getFace106Point'\n"
         "  Possible C/C++ prototypes are:\n"
         "    LuaFaceInfo::getFace106Point(int)\n"
         "    LuaFaceInfo::getFace106Point(int,int)\n"},
        {"return Calvorine.autoCastBaseLuaObject(kept.face):getFaceID(1)", "77"},
        {"return tostring(Calvorine.autoCastBaseLuaObject(kept.face)):match('^%S+')", "LuaFaceInfo"},
        {"return Calvorine.LuaFaceInfo():getFaceCount()", "0"},
        // A second handle on a view ends with the view: using it is an argument error, not a freed read.
        {"local c = Calvorine.autoCastBaseLuaObject(Calvorine.LuaFaceInfo()) collectgarbage() collectgarbage() "
         "return select(2, pcall(c.getFaceCount, c))",
         "Error in LuaFaceInfo::getFaceCount (arg 1), expected 'LuaFaceInfo' got 'userdata'"},
        {"return Calvorine.LuaSwapperMeInfo():getWidth() .. tostring(Calvorine.LuaSwapperMeEventInfo()"
         ":getOriFaceCheckStatus(3)) .. tostring(Calvorine.LuaSwapperMeInfo():getData())",
         "0falsenil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(calv_lua_test::run(L(), c.code), c.expected);
    }
}

// What a view copies, checked on the native side where the script cannot reach.
TEST(ResultViewCopyRules, CountsBoundTheCopies) {
    algorithm_result_face_st face = faceRecord();
    face.face_info.face_count = -3;
    face.occlusion_count = -1;
    LuaFaceInfo negative(face);
    EXPECT_EQ(negative.getFaceCount(), 0);
    EXPECT_EQ(negative.data().face.base_infos[0].action, 0u);  // a negative count copies nothing
    EXPECT_FLOAT_EQ(negative.getFaceOcclusion(0), 1.0f);

    vqe_face_expression_st expression;
    expression.face_count = 2;
    expression.faces[0].exp_type = 3;
    expression.faces[1].exp_type = -1;
    expression.faces[2].exp_type = 3;  // beyond the count
    LuaFaceExpressionInfo view(expression);
    const struct {
        int i;
        uint32_t expected;
    } rows[] = {{0, 1024u}, {1, 0u}, {2, 0u}, {-1, 0u}, {10, 0u}};
    for (const auto& row : rows) EXPECT_EQ(view.getExpressionType(row.i), row.expected) << row.i;
    expression.faces[0].exp_type = 7;  // no such expression
    EXPECT_EQ(LuaFaceExpressionInfo(expression).getExpressionType(0), 0u);

    algorithm_result_pet_face_st pets;
    pets.face_count = 1;
    pets.faces[0].face_pet_type = 2;
    pets.faces[0].rect = AIRect{1, 2, 3, 4};
    std::unique_ptr<BaseLuaObject> petView(static_cast<BaseLuaObject*>(pets.generateLuaObject()));
    auto* pet = dynamic_cast<LuaFacePetInfo*>(petView.get());
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->getFaceType(0), 2);
    EXPECT_EQ(pet->getFaceRect(0)->bottom, 4);
    EXPECT_FALSE(pet->getFaceRect(10).has_value());

    // Records without a view answer null.
    algorithm_result_cloth_mesh_st mesh;
    EXPECT_EQ(mesh.generateLuaObject(), nullptr);
}

}  // namespace
