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

// Stand-ins laid out as the detection records the views are built from.
struct Rect4 {
    float left, bottom, right, top;
};
struct Point2 {
    float x, y;
};
struct SceneRows {
    struct {
        float prob;
        bool satisfied;
    } classes[22];
    int32_t result_index;
};
struct MugRows {
    Rect4 mug_rects[10];
    Point2 mug_points[10][4];
    float mug_probs[10];
    int32_t mug_ids[10];
    int32_t mug_count;
};
struct TeethRows {
    struct {
        int32_t face_id;
        Point2 teeth_pts[8];
    } teeth[10];
    int32_t face_count;
};
struct NailBlock {
    Rect4 nail_rects[5];
    int32_t nail_count;
    Point2 nail_points[5][8];
    int32_t nail_classes[5];
};
struct ObjectRows {
    struct {
        int32_t left, bottom, right, top, unused;
        float prob;
    } objects[5];
    int32_t object_count;
    int32_t object_type;
};
struct TrackingRows {
    int32_t objectId;
    int32_t status;
    float accuracy;
    float pose[16];
    bool isMirrored;
};
struct ImageBuffer {
    int32_t pixel_format;
};
struct MattingRows {
    std::shared_ptr<ImageBuffer> image_buffer;
    uint8_t mask[16];
    int32_t mask_width, mask_height;
    Rect4 result_rect;
};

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
    SceneRows r{};
    r.result_index = 7;
    r.classes[3] = {0.75f, true};
    r.classes[21] = {0.25f, false};
    give("v", new LuaSceneInfo(r));
    expectRows({
        {"return v:getResult()", "7"},
        {"local p = v:getScene(3) return p.x .. ',' .. p.y", "0.75,1"},
        {"local p = v:getScene(21) return p.x .. ',' .. p.y", "0.25,0"},
        {"return tostring(v:getScene(22)) .. tostring(v:getScene(-1))", "nilnil"},
    });
}

TEST_F(LuaDetectViewsTest, MugsTeethAndNailsCopyOnlyTheirCount) {
    MugRows mugs{};
    mugs.mug_count = 1;
    mugs.mug_rects[0] = {0.1f, 0.5f, 0.25f, 0.75f};
    mugs.mug_points[0][3] = {0.5f, 0.25f};
    mugs.mug_probs[0] = 0.5f;
    mugs.mug_ids[0] = 4;
    mugs.mug_ids[1] = 9;  // beyond the count
    give("mug", new LuaMugInfo(mugs));

    TeethRows teeth{};
    teeth.face_count = 1;
    teeth.teeth[0].face_id = 3;
    teeth.teeth[0].teeth_pts[7] = {0.5f, 0.75f};
    give("teeth", new LuaTeethInfo(teeth));

    NailBlock nails{};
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
    ObjectRows objects{};
    objects.object_count = 2;
    objects.object_type = 3;
    objects.objects[1] = {10, 40, 30, 20, 0, 0.5f};
    give("obj", new LuaObjectInfo(objects));

    TrackingRows tracking{};
    tracking.objectId = 5;
    tracking.status = 1;
    tracking.accuracy = 0.5f;
    tracking.pose[15] = 1.0f;
    tracking.isMirrored = true;
    give("track", new LuaTrackingArInfo(tracking));

    MattingRows matting{};
    matting.image_buffer = std::make_shared<ImageBuffer>(ImageBuffer{3});
    matting.mask_width = 100;  // claims more than the record holds
    matting.mask_height = 100;
    matting.mask[15] = 200;
    matting.result_rect = {0.0f, 1.0f, 0.5f, 0.25f};
    give("mat", new LuaMattingInfo(matting));
    matting.image_buffer.reset();

    expectRows({
        {"local r = obj:getObjectRect(1) return obj:getCount() .. ',' .. obj:getType() .. '|' .. r.left .. ',' "
         ".. r.top .. ',' .. r.right .. ',' .. r.bottom .. '|' .. tostring(obj:getObjectRect(5))",
         "2,3|10,20,30,40|nil"},
        {"return track:getObjectId() .. ',' .. track:getStatus() .. ',' .. track:getAccuracy() .. ',' "
         ".. tostring(track:isMirrored()) .. ',' .. track:getPose(15) .. ',' .. track:getPose(16) .. ',' "
         ".. track:getPose(-1)",
         "5,1,0.5,true,1,0,0"},
        {"local d = mat:getData() return mat:getWidth() .. ',' .. d:size() .. ',' .. d[15] .. ',' "
         ".. tostring(d[16]) .. ',' .. mat:getPixelFormat() .. ',' .. mat:getResultRect().top",
         "100,16,200,nil,3,0.25"},
    });
}

}  // namespace
