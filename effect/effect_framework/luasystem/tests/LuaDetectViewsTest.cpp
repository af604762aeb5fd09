#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "effect/effect_framework/luasystem/binding/CalvorineModule.h"
#include "effect/effect_framework/luasystem/binding/ResultViewScriptClasses.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "effect/effect_framework/luasystem/views/LuaDetectViews.h"

using calv_lua_test::run;

namespace {

class LuaDetectViewsTest : public calv_lua_test::LuaStateTest<> {
protected:
    void give(const char* name, BaseLuaObject* view) {
        LuaPlus::LuaObject handle = VQE::script::adoptView(L, view);
        ASSERT_FALSE(handle.IsNil());
        handle.Push(L);
        lua_setglobal(L, name);
    }
    void expectRows(const std::vector<std::pair<const char*, const char*>>& rows) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.first);
            EXPECT_EQ(run(L, row.first), row.second);
        }
    }
};

TEST_F(LuaDetectViewsTest, SceneSatisfiedBytesBecomeZeroOrOne) {
    algorithm_result_scene_recognition_st r;
    r.result_index = 7;
    r.classes[3] = {0.75f, true};
    r.classes[21] = {0.25f, false};
    give("v", static_cast<BaseLuaObject*>(r.generateLuaObject()));
    expectRows({
        {"return v:getResult()", "7"},
        {"local p = v:getScene(3) return p.x .. ',' .. p.y", "0.75,1"},
        {"local p = v:getScene(21) return p.x .. ',' .. p.y", "0.25,0"},
        {"return tostring(v:getScene(22)) .. tostring(v:getScene(-1))", "nilnil"},
    });
}

TEST_F(LuaDetectViewsTest, MugsTeethAndNailsCopyOnlyTheirCount) {
    algorithm_result_mug_st mugs;
    mugs.mug_count = 1;
    mugs.mug_rects[0] = {0.1f, 0.5f, 0.25f, 0.75f};
    mugs.mug_points[0][3] = {0.5f, 0.25f};
    mugs.mug_probs[0] = 0.5f;
    mugs.mug_ids[0] = 4;
    mugs.mug_ids[1] = 9;  // beyond the count
    give("mug", static_cast<BaseLuaObject*>(mugs.generateLuaObject()));

    algorithm_result_teeth_st teeth;
    teeth.face_count = 1;
    teeth.teeth[0].face_id = 3;
    teeth.teeth[0].teeth_pts[7] = {0.5f, 0.75f};
    give("teeth", static_cast<BaseLuaObject*>(teeth.generateLuaObject()));

    algorithm_result_nail_keypoint_st nails;
    nails.nail_count = 12;  // more than the block holds
    nails.nail_rects[4] = {0.5f, 1.0f, 0.75f, 0.25f};
    nails.nail_points[4][7] = {0.25f, 0.5f};
    nails.nail_classes[4] = 2;
    give("nail", new LuaNailInfo(nails));

    expectRows({
        {"local r = mug:getMugRect(0) return mug:getMugCount() .. '|' .. r.left .. ',' .. r.top .. ',' .. r.right .. "
         "',' .. r.bottom",
         "1|0.10000000149012,0.75,0.25,0.5"},
        {"local p = mug:getPoint(0, 3) return p.x .. ',' .. p.y .. '|' .. tostring(mug:getPoint(0, 4))",
         "0.5,0.25|nil"},
        {"return mug:getProb(0) .. ',' .. mug:getId(0) .. ',' .. mug:getId(1) .. ',' .. mug:getId(10)", "0.5,4,0,0"},
        {"return mug.mug_count .. ',' .. mug.mugRect:size() .. ',' .. mug.points[3].x .. ',' .. mug.ids[1] "
         ".. ',' .. mug.probs[1]",
         "1,10,0.5,4,0.5"},
        {"return teeth:getFaceCount() .. ',' .. teeth:getId(0) .. ',' .. teeth:getPoint(0, 7).y .. ',' "
         ".. tostring(teeth:getPoint(0, 8)) .. ',' .. teeth.points:size() .. ',' .. teeth.ids[1]",
         "1,3,0.75,nil,80,3"},
        {"local r = nail:getNailRect(4) return nail:getNailCount() .. ',' .. r.top .. ',' .. nail:getCls(4) .. ',' "
         ".. nail:getCls(5) .. ',' .. nail:getPoint(4, 7).y .. ',' .. nail.nailRtNum .. ',' .. nail.cls[5]",
         "12,0.25,2,0,0.5,12,2"},
    });
}

TEST_F(LuaDetectViewsTest, ObjectsTrackingAndMatting) {
    algorithm_result_object_detect_st objects;
    objects.object_count = 2;
    objects.object_type = 3;
    objects.objects[1] = ObjectDetectEntry{10, 40, 30, 20, 0, 0.5f};
    give("obj", static_cast<BaseLuaObject*>(objects.generateLuaObject()));

    algorithm_result_tracking_ar_st tracking;
    tracking.objectId = 5;
    tracking.status = 1;
    tracking.accuracy = 0.5f;
    tracking.pose[15] = 1.0f;
    tracking.isMirrored = true;
    give("track", static_cast<BaseLuaObject*>(tracking.generateLuaObject()));

    auto matting = std::make_unique<algorithm_result_matting_st>();
    matting->image_buffer = std::make_shared<algorithm_image_result_buffer>();
    matting->image_buffer->pixel_format = 3;
    matting->mask_width = 500;  // claims more than the record holds
    matting->mask_height = 500;
    matting->mask[15] = 200;
    matting->mask[algorithm_result_matting_st::kMaskBytes - 1] = 7;
    matting->result_rect = {0.0f, 1.0f, 0.5f, 0.25f};
    give("mat", static_cast<BaseLuaObject*>(matting->generateLuaObject()));
    matting.reset();

    expectRows({
        {"local r = obj:getObjectRect(1) return obj:getCount() .. ',' .. obj:getType() .. '|' .. r.left .. ',' "
         ".. r.top .. ',' .. r.right .. ',' .. r.bottom .. '|' .. tostring(obj:getObjectRect(5))",
         "2,3|10,20,30,40|nil"},
        {"return track:getObjectId() .. ',' .. track:getStatus() .. ',' .. track:getAccuracy() .. ',' "
         ".. tostring(track:isMirrored()) .. ',' .. track:getPose(15) .. ',' .. track:getPose(16) .. ',' "
         ".. track:getPose(-1)",
         "5,1,0.5,true,1,0,0"},
        {"local d = mat:getData() return mat:getWidth() .. ',' .. d:size() .. ',' .. d[15] .. ',' .. d[179199] "
         ".. ',' .. tostring(d[179200]) .. ',' .. mat:getPixelFormat() .. ',' .. mat:getResultRect().top",
         "500,179200,200,7,nil,3,0.25"},
    });
}

TEST_F(LuaDetectViewsTest, TrackingRecordCopyIsTheViewsOwnAndWritable) {
    algorithm_result_tracking_ar_st tracking;
    tracking.objectId = 5;
    tracking.pose[3] = 2.0f;
    tracking.isMirrored = true;
    give("track", static_cast<BaseLuaObject*>(tracking.generateLuaObject()));
    expectRows({
        {"local r = track.objectTrackInfo return r.objectId .. ',' .. r.pose[4] .. ',' .. tostring(r.isMirrored)",
         "5,2,true"},
        // A read is a copy: changing it leaves the view alone until it is written back.
        {"local r = track.objectTrackInfo r.objectId = 9 return track:getObjectId()", "5"},
        {"local r = track.objectTrackInfo r.objectId = 9 r.status = 1 track.objectTrackInfo = r "
         "return track:getObjectId() .. ',' .. track:getStatus() .. ',' .. track:getPose(3)",
         "9,1,2"},
        {"local r = Calvorine.algorithm_result_tracking_ar_st() r.accuracy = 0.5 track.objectTrackInfo = r "
         "return track:getAccuracy() .. ',' .. track:getObjectId() .. ',' .. tostring(track:isMirrored())",
         "0.5,0,false"},
        {"return (select(2, pcall(function() track.objectTrackInfo = 3 end))):match('expected') ~= nil", "true"},
    });
}

TEST_F(LuaDetectViewsTest, MattingViewKeepsTheSharedImageAlive) {
    std::weak_ptr<algorithm_image_result_buffer> image;
    std::unique_ptr<BaseLuaObject> view;
    {
        algorithm_result_matting_st matting;
        matting.image_buffer = std::make_shared<algorithm_image_result_buffer>();
        image = matting.image_buffer;
        view.reset(static_cast<BaseLuaObject*>(matting.generateLuaObject()));
    }
    ASSERT_STREQ(view->getClassName(), "LuaMattingInfo");
    EXPECT_FALSE(image.expired());  // the record is gone, the view still holds the image
    view.reset();
    EXPECT_TRUE(image.expired());
}

TEST_F(LuaDetectViewsTest, MattingRecordHandsOutItsNonRealTimeImage) {
    auto matting = std::make_unique<algorithm_result_matting_st>();
    LuaPlus::LuaObject record = GetEffectLuaObject(L, "algorithm_result_matting_st", matting.get());
    ASSERT_FALSE(record.IsNil());
    record.Push(L);
    lua_setglobal(L, "rec");
    EXPECT_EQ(run(L, "return tostring(rec:getUnRealTimeModeBuffer())"), "nil");

    matting->image_buffer = std::make_shared<algorithm_image_result_buffer>();
    expectRows({
        {"img = rec:getUnRealTimeModeBuffer() return Calvorine.autoCastBaseLuaObject(img) ~= nil", "true"},
        {"return select('#', pcall(rec.getUnRealTimeModeBuffer))", "2"},
    });
    // The image goes with its last owner: the script's handle is cut loose
    // instead of pointing at freed memory.
    matting->image_buffer.reset();
    EXPECT_EQ(run(L, "return pcall(Calvorine.autoCastBaseLuaObject, img)"), "false");
    record = LuaPlus::LuaObject();
    lua_pushnil(L);
    lua_setglobal(L, "rec");
    lua_gc(L, LUA_GCCOLLECT, 0);
}

}  // namespace
