#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

#include "effect/effect_framework/luasystem/binding/CalvorineModule.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"

using calv_lua_test::run;

namespace {

class FaceMeshScript : public calv_lua_test::LuaStateTest<> {};

// A face record with two faces whose landmarks spread over the frame.
const char* kTwoFaces =
    "local info = Calvorine.AIFaceInfo() info.face_count = 2 "
    "local faces = info.base_infos "
    "for f = 0, 1 do local b = faces[f] local pts = b.points_array "
    "  for i = 0, 105 do local p = Calvorine.AIPoint() p.x = 100 * f + i p.y = 2 * i pts[i] = p end "
    "  b.points_array = pts faces[f] = b end "
    "info.base_infos = faces ";

}  // namespace

TEST_F(FaceMeshScript, BuildsAMeshFromAFaceRecord) {
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
        {"local m = Calvorine.FaceZV106() local v = m:getMeshVertex() return #v .. ',' .. #m:getMeshIndices()", "0,0"},
        {"local m = Calvorine.FaceZV106() %s m:buildFaceMesh(info) "
         "return #m:getMeshVertex() .. ',' .. #m:getMeshUV() .. ',' .. #m:getMeshIndices(0) .. ',' .. "
         "tostring(m:isValid(info)) .. ',' .. m:getMeshVertex()[146].x .. ',' .. m:getMeshIndices()[769] - "
         "m:getMeshIndices()[1]",
         "290,290,1536,true,100,145"},
        {"local m = Calvorine.GenFaceMask106() %s m:buildFaceMesh(info) return #m:getMeshVertex()", "290"},
        // The 295-point mesh takes face records or tables of 212 numbers.
        {"local m = Calvorine.FaceZV295() %s local t = {} for i = 1, 212 do t[i] = i end "
         "m:buildFaceMesh106p({info.base_infos[1], t}) "
         "return #m:getMeshVertex() .. ',' .. #m:getMeshUV(2) .. ',' .. #m:getMeshIndices(2) .. ',' .. "
         "m:getMeshVertex()[1].x .. ',' .. m:getMeshVertex()[296].x",
         "590,590,3312,100,1"},
        {"local m = Calvorine.GenFaceMask() %s m:buildFaceMesh106p({}) return #m:getMeshVertex()", "0"},
        {"local m = Calvorine.FaceZV351() %s m:buildFaceMesh(info) "
         "return #m:getMeshVertex() .. ',' .. #m:getMeshIndices() .. ',' .. tostring(m:isValid(info))",
         "678,3888,false"},
        {"local m = Calvorine.GenFaceMask351() %s m:buildFaceMesh(info) return #m:getMeshUV()", "678"},
    };
    for (const auto& c : cases) {
        char code[2048];
        std::snprintf(code, sizeof code, c.code, kTwoFaces);
        SCOPED_TRACE(code);
        EXPECT_EQ(run(L, code), c.expected);
    }
}

TEST_F(FaceMeshScript, WrongArgumentsRaiseScriptErrors) {
    const char* cases[] = {
        "local m = Calvorine.FaceZV106() m:buildFaceMesh(12345678)",
        "local m = Calvorine.FaceZV106() m:buildFaceMesh(Calvorine.AIFaceInfoBase())",
        "local m = Calvorine.FaceZV106() m:buildFaceMesh()",
        "local m = Calvorine.FaceZV106() m:isValid(0)",
        "Calvorine.FaceZV106().buildFaceMesh(42, Calvorine.AIFaceInfo())",
        "local m = Calvorine.FaceZV106() m:getMeshUV('x')",
        "local m = Calvorine.FaceZV295() m:buildFaceMesh106p({12345678})",
        "local m = Calvorine.FaceZV295() m:buildFaceMesh106p(12345678)",
        "local m = Calvorine.FaceZV295() m:buildFaceMesh106p({{1, 2, 3}})",
        "local m = Calvorine.FaceZV106() m:buildFaceMesh106p({})",
        "local m = Calvorine.FaceZV295() m:getMeshUV(100000)",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        const std::string code = std::string("local ok, err = pcall(function() ") + c +
                                 " end) return tostring(ok) .. ':' .. tostring(err ~= nil)";
        EXPECT_EQ(run(L, code), "false:true");
    }
}
