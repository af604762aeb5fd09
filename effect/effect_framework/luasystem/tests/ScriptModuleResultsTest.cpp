#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/GlobalFilter/VQEGlobalFeatureV2.h"
#include "effect/base/EffectScriptInfos.h"
#include "effect/base/RenderManager.h"
#include "effect/base/RenderManagerScript.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceMesh.h"
#include "foundation/Lua/LuaSandbox.h"
#include "effect/effect_framework/luasystem/binding/CalvorineModule.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "render_core/testing/LogCapture.h"

using calv_lua_test::run;
using calv_test::LogCapture;

namespace {

struct Case {
    const char* code;
    const char* expected;
};

class ScriptModuleResultsTest : public calv_lua_test::LuaStateTest<> {
protected:
    static void SetUpTestSuite() {
        VQE::registerRenderManagerScriptClasses();
        VQE::registerEffectScriptClasses();
        VQE::VQEGlobalFeatureV2::registerScriptClass();
    }
    void runCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.code);
            EXPECT_EQ(run(L, c.code), c.expected);
        }
    }
};

TEST_F(ScriptModuleResultsTest, KeyPointsAndRecordClasses) {
    runCases({
        {"local p = Calvorine.LuaKeyPoint3D() p.x = 1.5 p.y = 2 p.z = -3 p.is_detect = true "
         "return p.x .. ',' .. p.y .. ',' .. p.z .. ',' .. tostring(p.is_detect)",
         "1.5,2,-3,true"},
        {"local p = Calvorine.LuaKeyPoint() return p.x .. ',' .. tostring(p.is_detect)", "0,false"},
        {"return select(2, pcall(function() local p = Calvorine.LuaKeyPoint3D() p.z = 'a' end))",
         "Error in LuaKeyPoint3D::z (arg 2), expected 'float' got 'string'"},
        // Arrays inside records come out as bounded copies of their elements.
        {"local b = Calvorine.AIFaceInfoBase() local pts = b.points_array "
         "return pts:size() .. ',' .. tostring(pts[106]) .. ',' .. tostring(pts[-1]) .. ',' .. pts[105].x",
         "106,nil,nil,0"},
        {"local b = Calvorine.AIFaceInfoBase() local pts = b.points_array local p = Calvorine.AIPoint() p.x = 7 "
         "pts[3] = p b.points_array = pts return b.points_array[3].x",
         "7"},
        {"local pts = Calvorine.AIFaceInfoBase().points_array "
         "return select(2, pcall(function() pts[106] = Calvorine.AIPoint() end))",
         "Error in AIPointArray::__setitem (arg 2), expected 'int in 0..105' got '106'"},
        {"local f = Calvorine.AIFaceInfo() return f.base_infos:size() .. ',' .. f.extra_infos[9].lips_count .. ',' "
         ".. f.face_count",
         "10,0,0"},
        {"local h = Calvorine.HandInfo() h.rect = Calvorine.AIRect() return h.key_points:size() .. ',' "
         ".. h.key_points_extension:size() .. ',' .. tostring(h.key_points[0].is_detect)",
         "22,2,false"},
        {"local s = Calvorine.ZVShape() s.h = 4 s.w = 3 local r = Calvorine.algorithm_result() r.m_timeStamp = 0.5 "
         "r.m_type = 7 return s.h * s.w .. ',' .. r.m_type .. ',' .. r.m_timeStamp",
         "12,7,0.5"},
        {"local s = Calvorine.FaceBeautyScore() s.eyebrowdist = 0.5 return s.eyebrowdist", "0.5"},
        {"local a = Calvorine.floatArray(3) a[2] = 1.5 return a[2] .. ',' .. tostring(a[3]) .. ',' .. a:size()",
         "1.5,nil,3"},
    });
}

TEST_F(ScriptModuleResultsTest, CastsAreChecked) {
    runCases({
        {"return tostring(Calvorine.castEffectManager(Calvorine.LuaFaceInfo()))", "nil"},
        {"return tostring(Calvorine.castRenderManager(nil))", "nil"},
        {"return tostring(Calvorine.castVQEGlobalFeatureV2(Calvorine.LuaFaceInfo()))", "nil"},
        {"return tostring(Calvorine.castVQEGlobalFeatureV2(Calvorine.VQEGlobalFeatureV2())):match('^%S+')",
         "VQEGlobalFeatureV2"},
        {"return tostring(Calvorine.castEffectManager(Calvorine.VQEGlobalFeatureV2()))", "nil"},
        {"return tostring(Calvorine.castEffectManager(nil))", "nil"},
        {"return select(2, pcall(Calvorine.castEffectManager))",
         "Error in Calvorine::castEffectManager expected 1..1 args, got 0"},
        {"return select(2, pcall(Calvorine.castEffectManager, 5))",
         "Error in Calvorine::castEffectManager (arg 1), expected 'BaseLuaObject' got 'number'"},
        {"return tostring(Calvorine.autoCastBaseLuaObject(Calvorine.LuaHandInfo())):match('^%S+')", "LuaHandInfo"},
    });
}

TEST_F(ScriptModuleResultsTest, ConvertedTexturesNeedAManagerAndEnoughPixels) {
    LogCapture log;
    runCases({
        // Without a render manager nothing is made.
        {"return tostring(Calvorine.convertImageToTexture(nil, 'k', string.rep('x', 16), 2, 2, 3))", "nil"},
        // Fewer bytes than the pixels need, or a format of unknown size: refused before any read.
        {"return tostring(Calvorine.convertImageToTexture(nil, 'k', 'xyz', 2, 2, 3))", "nil"},
        {"return tostring(Calvorine.convertImageToTexture(nil, 'k', string.rep('x', 64), 2, 2, 12))", "nil"},
        {"return select(2, pcall(Calvorine.convertImageToTexture, nil, 'k', 'xyz', 0, 2, 3))",
         "Error in Calvorine::convertImageToTexture (arg 4), expected 'int in 1..16384' got '0'"},
        {"Calvorine.destroyConvertedTexture(nil, 'k') return 'done'", "done"},
    });
    EXPECT_TRUE(log.contains("3 bytes of format 3 do not hold 2x2 pixels"));
}

TEST_F(ScriptModuleResultsTest, FitVerticesComeFromTheRenderManager) {
    // The same vertices as native code gets, in order, one Vec3 each.
    for (int mode : {4, 0, -1}) {
        SCOPED_TRACE(mode);
        const std::vector<VRC::Vec3> native = VQE::RenderManager::getFitVertexCoord({720, 1280}, {1280, 720}, mode);
        ASSERT_FALSE(native.empty());
        const std::string call = "local v = Calvorine.getFitVertexCoord(Calvorine.Vec2(720, 1280), "
                                 "Calvorine.Vec2(1280, 720), " + std::to_string(mode) + ") ";
        EXPECT_EQ(run(L, call + "return #v"), std::to_string(native.size()));
        for (size_t i = 0; i < native.size(); ++i) {
            char check[256];
            std::snprintf(check, sizeof(check),
                          "local p = v[%zu] return math.abs(p.x - %.9g) < 1e-6 and math.abs(p.y - %.9g) < 1e-6 "
                          "and math.abs(p.z - %.9g) < 1e-6",
                          i + 1, native[i].x, native[i].y, native[i].z);
            EXPECT_EQ(run(L, call + check), "true") << i;
        }
    }
    runCases({
        {"return select(2, pcall(Calvorine.getFitVertexCoord, Calvorine.Vec2(1, 1), Calvorine.Vec2(1, 1)))",
         "Error in Calvorine::getFitVertexCoord expected 3..3 args, got 2"},
        {"return select(2, pcall(Calvorine.getFitVertexCoord, 1, Calvorine.Vec2(1, 1), 0))",
         "Error in Calvorine::getFitVertexCoord (arg 1), expected 'VRC::Vec2' got 'number'"},
    });
}

TEST_F(ScriptModuleResultsTest, UploadIsRefusedUnlessScriptsMayUseTheNetwork) {
    const char* upload = "return tostring(Calvorine.uploadImageByTexture('http://example.invalid/u', {a = 'b'}, "
                         "false, nil, 3, 1.0, Calvorine.Viewport()))";
    ASSERT_FALSE(VQE::LuaSandbox::socketModuleEnabled());
    {
        LogCapture log;
        EXPECT_EQ(run(L, upload), "false");
        EXPECT_TRUE(log.contains("uploadImageByTexture refused"));
    }
    // Allowed, the call goes through to the upload helper (which has nothing to read here).
    VQE::LuaSandbox::setSocketModuleEnabled(true);
    EXPECT_EQ(run(L, upload), "0");
    VQE::LuaSandbox::setSocketModuleEnabled(false);
    EXPECT_EQ(run(L, "return select(2, pcall(Calvorine.uploadImageByTexture, 'u'))"),
              "Error in Calvorine::uploadImageByTexture expected 7..7 args, got 1");
}

TEST_F(ScriptModuleResultsTest, FaceMeshArraysAreBoundedCopies) {
    auto vertices = std::make_unique<std::vector<float>>(std::vector<float>{1, 2, 3, 4, 5, 6});
    std::vector<uint16_t> faces = {0, 1, 2};
    face_fitting_mesh_config_st config;
    config.flist = faces.data();
    config.flist_count = 3;
    config.num_vertex = 2;
    algorithm_result_face_mesh_st record;
    record.face_mesh_info_count = 1;
    record.face_mesh_info[0].id = 8;
    record.face_mesh_info[0].vertex = vertices->data();
    record.face_mesh_info[0].vertex_count = 6;
    record.face_mesh_info[0].mvp[15] = 1;
    record.face_mesh_cfg = &config;
    record.view_width = 720;

    VQE::script::pushInstance(L, VQE::script::scriptClassOf<algorithm_result_face_mesh_st>(), &record, false);
    lua_setglobal(L, "mesh");
    runCases({
        {"kept = mesh.face_mesh_info[0] return kept.id .. ',' .. kept.vertex_count .. ',' .. kept.vertex[5]", "8,6,6"},
        {"return tostring(kept.vertex[6]) .. tostring(kept.normal[0]) .. tostring(mesh.face_mesh_info[1])",
         "nilnilnil"},
        {"return kept.mvp[16] .. ',' .. mesh.view_width .. ',' .. mesh.face_mesh_info:size()", "1,720,1"},
        {"local c = mesh.face_mesh_cfg return c.flist_count .. ',' .. c.flist[2] .. ',' .. tostring(c.flist[3]) "
         ".. ',' .. c.num_vertex",
         "3,2,nil,2"},
        {"return Calvorine.faceFittingMeshInfoArray_frompointer(mesh.face_mesh_info):cast().id", "8"},
        {"return Calvorine.faceFittingMeshInfoArray.frompointer(mesh.face_mesh_info)[0].id", "8"},
        {"return tostring(pcall(Calvorine.faceFittingMeshInfoArray_frompointer, Calvorine.floatArray(2)))", "false"},
        {"return select(2, pcall(function() kept.vertex = nil end))",
         "Error in face_fitting_mesh_info_st: no writable attribute 'vertex'"},
    });
    // The node's arrays go (it ran again): what the script kept is its own copy.
    vertices.reset();
    record.face_mesh_info[0].vertex = nullptr;
    EXPECT_EQ(run(L, "return kept.vertex[0] + kept.vertex[5]"), "7");
    lua_pushnil(L);
    lua_setglobal(L, "mesh");
}

}  // namespace
