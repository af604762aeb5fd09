// Script class "GeneralEffectFeature" of the "Calvorine" module.
//
// Every wrapper reads and checks its arguments in a helper that owns the
// C++ objects it builds and answers -1 after pushing the error text; the
// wrapper raises the script error only after that helper has returned, so
// the long jump never skips a destructor.
//
// Out-arguments come back as extra results (getUniformFloat answers the
// result and the value); the extended algorithm parameters of the CPU pushes
// are given as a list of requested algorithm bits, so no script handles a
// native record.

#include <lua.hpp>

#include <map>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/GeneralEffectFeature.h"
#include "effect/Features/GeneralEffect/LuaBrush2dParam.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "render_core/core/Texture.h"

namespace VQE {

namespace {

using namespace script;
using Feature = GeneralEffectFeature;

template <int (*F)(lua_State*)>
int guarded(lua_State* L) {
    const int n = F(L);
    return n < 0 ? raiseError(L) : n;
}

Feature* self(lua_State* L, int argc) {
    if (!checkArgCount(L, argc, argc)) return nullptr;
    return getSelf<Feature>(L, 1);
}

bool str(lua_State* L, int idx, std::string& out) {
    if (lua_type(L, idx) != LUA_TSTRING) {
        pushArgError(L, idx, "char const *");
        return false;
    }
    size_t size = 0;
    const char* s = lua_tolstring(L, idx, &size);
    out.assign(s, size);
    return true;
}

// A string, or nil for "none".
bool optStr(lua_State* L, int idx, std::string& out, bool& isNull) {
    isNull = lua_isnil(L, idx);
    return isNull || str(L, idx, out);
}

template <class T>
bool num(lua_State* L, int idx, T& out) {
    return ScriptValue<T>::get(L, idx, out);
}

// A 1-based array of numbers; nil elements count as 0.  A non-table gives an empty list.
template <class T>
std::vector<T> numberList(lua_State* L, int idx) {
    std::vector<T> out;
    if (!lua_istable(L, idx)) return out;
    const size_t n = lua_objlen(L, idx);
    out.reserve(n);
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, idx, static_cast<int>(i));
        out.push_back(lua_type(L, -1) == LUA_TNUMBER ? numberFromLua<T>(lua_tonumber(L, -1)) : T{});
        lua_pop(L, 1);
    }
    return out;
}

int pushBool(lua_State* L, bool v) {
    lua_pushboolean(L, v ? 1 : 0);
    return 1;
}
int pushInt(lua_State* L, int v) {
    lua_pushnumber(L, v);
    return 1;
}

// (pass, isFragment, uniform) at 2, 3, 4.
struct UniformRef {
    std::string pass, name;
    int isFragment = 1;
};
bool uniformRef(lua_State* L, UniformRef& u) { return str(L, 2, u.pass) && num(L, 3, u.isFragment) && str(L, 4, u.name); }

// ---- life cycle, intensities

int resetProtocol(lua_State* L) {
    Feature* f = self(L, 1);
    if (!f) return -1;
    f->resetProtocol();
    return 0;
}

int setFeatureGeneralStatus(lua_State* L) {
    Feature* f = self(L, 2);
    bool on = false;
    if (!f || !num(L, 2, on)) return -1;
    f->setFeatureGeneralStatus(on);
    return 0;
}

int setFeatureEnable(lua_State* L) {
    Feature* f = self(L, 2);
    int v = 0;
    if (!f || !num(L, 2, v)) return -1;
    return pushInt(L, f->setFeatureEnableResult(v));
}

int getFeatureEnable(lua_State* L) {
    Feature* f = self(L, 1);
    return f ? pushInt(L, f->getFeatureEnable()) : -1;
}

int setIntensity(lua_State* L) {
    Feature* f = self(L, 3);
    std::string name;
    float v = 0.f;
    if (!f || !str(L, 2, name) || !num(L, 3, v)) return -1;
    return pushInt(L, f->setIntensity(name, v));
}

int getIntensity(lua_State* L) {
    Feature* f = self(L, 2);
    std::string name;
    if (!f || !str(L, 2, name)) return -1;
    float v = 0.f;
    const int r = f->getIntensity(name, v);
    lua_pushnumber(L, r);
    lua_pushnumber(L, v);
    return 2;
}

int setExclusive(lua_State* L) {
    Feature* f = self(L, 3);
    std::string name;
    bool excluded = false;
    if (!f || !str(L, 2, name) || !num(L, 3, excluded)) return -1;
    f->setExclusive(name, excluded);
    return 0;
}

int clearExclusive(lua_State* L) {
    Feature* f = self(L, 1);
    if (!f) return -1;
    f->clearExclusive();
    return 0;
}

// ---- brush

// (name, LuaBrush2dParam): the holder's record goes to the named brush pass
// (every enabled one for "").
int setBrush2DParameters(lua_State* L) {
    Feature* f = self(L, 3);
    std::string pass;
    if (!f || !str(L, 2, pass)) return -1;
    LuaBrush2dParam* param = getSelf<LuaBrush2dParam>(L, 3);
    if (!param) return -1;
    return pushBool(L, f->setBrush2DParameters(pass, &param->record));
}

// (name, LuaBrush2dParam): the fields its validMask marks are read into the holder.
int getBrush2DParameters(lua_State* L) {
    Feature* f = self(L, 3);
    std::string pass;
    if (!f || !str(L, 2, pass)) return -1;
    LuaBrush2dParam* param = getSelf<LuaBrush2dParam>(L, 3);
    if (!param) return -1;
    return pushBool(L, f->getBrush2DParameters(pass, &param->record));
}

int getBrush2DIncBBox(lua_State* L) {
    Feature* f = getSelf<Feature>(L, 1);
    if (!f) return -1;
    return pushBool(L, f->getBrush2DIncBBox());
}

// LuaBrush2dParam setters: one field each, validMask untouched.
template <class T, T vqe_brush2d_param_st::*Field, bool NonNegative>
int setBrushField(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return -1;
    LuaBrush2dParam* p = getSelf<LuaBrush2dParam>(L, 1);
    T value{};
    if (!p || !num(L, 2, value)) return -1;
    if constexpr (NonNegative) {
        if (value < T{}) value = T{};
    }
    p->record.*Field = value;
    return 0;
}

int setUseOrientation(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return -1;
    LuaBrush2dParam* p = getSelf<LuaBrush2dParam>(L, 1);
    if (!p || !num(L, 2, p->record.useOrientation)) return -1;
    return 0;
}

int setBrushColor(lua_State* L) {
    if (!checkArgCount(L, 5, 5)) return -1;
    LuaBrush2dParam* p = getSelf<LuaBrush2dParam>(L, 1);
    if (!p) return -1;
    float colour[4] = {};
    for (int i = 0; i < 4; ++i)
        if (!num(L, i + 2, colour[i])) return -1;
    for (int i = 0; i < 4; ++i) p->record.colour[i] = colour[i] < 0.f ? 0.f : colour[i];
    return 0;
}

int getAllParams(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return -1;
    LuaBrush2dParam* p = getSelf<LuaBrush2dParam>(L, 1);
    if (!p) return -1;
    constexpr uint32_t kParameterFields = (1u << 11) - 1;  // strokeSize .. colour
    p->record.validMask = kParameterFields;
    lua_pushvalue(L, 1);
    return 1;
}

// ---- uniforms

int setUniformRenderCache(lua_State* L) {
    Feature* f = self(L, 5);
    UniformRef u;
    std::string key;
    if (!f || !uniformRef(L, u) || !str(L, 5, key)) return -1;
    return pushBool(L, f->setUniformRenderCache(u.pass, u.isFragment, u.name, key));
}

int setUniformInt(lua_State* L) {
    Feature* f = self(L, 5);
    UniformRef u;
    int32_t v = 0;
    if (!f || !uniformRef(L, u) || !num(L, 5, v)) return -1;
    return pushBool(L, f->setUniformInt(u.pass, u.isFragment, u.name, v));
}

int setUniformFloat(lua_State* L) {
    Feature* f = self(L, 5);
    UniformRef u;
    float v = 0.f;
    if (!f || !uniformRef(L, u) || !num(L, 5, v)) return -1;
    return pushBool(L, f->setUniformFloat(u.pass, u.isFragment, u.name, v));
}

int getUniformFloat(lua_State* L) {
    Feature* f = self(L, 4);
    UniformRef u;
    if (!f || !uniformRef(L, u)) return -1;
    float v = 0.f;
    const bool ok = f->getUniformFloat(u.pass, u.isFragment, u.name, v);
    lua_pushboolean(L, ok ? 1 : 0);
    lua_pushnumber(L, v);
    return 2;
}

template <int N>
int setUniformVecN(lua_State* L) {
    Feature* f = self(L, 4 + N);
    UniformRef u;
    float v[4] = {0.f, 0.f, 0.f, 0.f};
    if (!f || !uniformRef(L, u)) return -1;
    for (int i = 0; i < N; ++i)
        if (!num(L, 5 + i, v[i])) return -1;
    bool ok = false;
    if (N == 2) ok = f->setUniformVec2(u.pass, u.isFragment, u.name, v[0], v[1]);
    if (N == 3) ok = f->setUniformVec3(u.pass, u.isFragment, u.name, v[0], v[1], v[2]);
    if (N == 4) ok = f->setUniformVec4(u.pass, u.isFragment, u.name, v[0], v[1], v[2], v[3]);
    return pushBool(L, ok);
}

// The matrix as a table of 9 numbers, row after row.
int setUniformMat3(lua_State* L) {
    Feature* f = self(L, 5);
    UniformRef u;
    if (!f || !uniformRef(L, u)) return -1;
    if (!lua_istable(L, 5)) {
        pushArgError(L, 5, "VRC::Mat3 const &");
        return -1;
    }
    const std::vector<float> m = numberList<float>(L, 5);
    if (m.size() != 9) {
        pushArgError(L, 5, "VRC::Mat3 const &");
        return -1;
    }
    VRC::Mat3 mat(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
    return pushBool(L, f->setUniformMat3(u.pass, u.isFragment, u.name, mat));
}

int setUniformImagePath(lua_State* L) {
    Feature* f = self(L, 5);
    UniformRef u;
    std::string path;
    if (!f || !uniformRef(L, u) || !str(L, 5, path)) return -1;
    return pushBool(L, f->setUniformImagePath(u.pass, u.isFragment, u.name, path));
}

int setUniformInputEffectIndex(lua_State* L) {
    Feature* f = self(L, 5);
    UniformRef u;
    int32_t v = 0;
    if (!f || !uniformRef(L, u) || !num(L, 5, v)) return -1;
    return pushBool(L, f->setUniformInputEffectIndex(u.pass, u.isFragment, u.name, v));
}

int setUniformLocalInput(lua_State* L) {
    Feature* f = self(L, 4);
    UniformRef u;
    if (!f || !uniformRef(L, u)) return -1;
    return pushBool(L, f->setUniformLocalInput(u.pass, u.isFragment, u.name));
}

int setUniformTextureStar(lua_State* L) {
    Feature* f = self(L, 5);
    UniformRef u;
    VRC::Texture* texture = nullptr;
    if (!f || !uniformRef(L, u) || !getObjectArg<VRC::Texture>(L, 5, texture)) return -1;
    return pushBool(L, f->setUniformTextureStar(u.pass, u.isFragment, u.name, texture));
}

int setAttributeFromRenderCache(lua_State* L) {
    Feature* f = self(L, 3);
    std::string pass, key;
    if (!f || !str(L, 2, pass) || !str(L, 3, key)) return -1;
    return pushBool(L, f->setAttributeFromRenderCache(pass, key));
}

// ---- commands

int pushCommandMove(lua_State* L) {
    Feature* f = self(L, 4);
    std::string a, b, p;
    bool pn = false;
    if (!f || !str(L, 2, a) || !str(L, 3, b) || !optStr(L, 4, p, pn)) return -1;
    return pushBool(L, f->pushCommandMove(a.c_str(), b.c_str(), pn ? nullptr : p.c_str()));
}

int pushCommandRemove(lua_State* L) {
    Feature* f = self(L, 3);
    std::string a, p;
    bool pn = false;
    if (!f || !str(L, 2, a) || !optStr(L, 3, p, pn)) return -1;
    return pushBool(L, f->pushCommandRemove(a.c_str(), pn ? nullptr : p.c_str()));
}

int pushCommandGrab(lua_State* L) {
    Feature* f = self(L, 10);
    std::string name, p;
    bool pn = false;
    float v[6];
    int32_t g = 0;
    if (!f || !str(L, 2, name)) return -1;
    for (int i = 0; i < 6; ++i)
        if (!num(L, 3 + i, v[i])) return -1;
    if (!optStr(L, 9, p, pn) || !num(L, 10, g)) return -1;
    return pushBool(L, f->pushCommandGrab(name.c_str(), v[0], v[1], v[2], v[3], v[4], v[5],
                                          pn ? nullptr : p.c_str(), g));
}

int pushCommandGrabSegMaskInfo(lua_State* L) {
    Feature* f = self(L, 4);
    std::string target, generator;
    int32_t value = 0;
    if (!f || !str(L, 2, target) || !str(L, 3, generator) || !num(L, 4, value)) return -1;
    return pushBool(L, f->pushCommandGrabSegMaskInfo(target.c_str(), generator.c_str(), value));
}

int pushCommandHistogram(lua_State* L) {
    Feature* f = self(L, 2);
    std::string name;
    if (!f || !str(L, 2, name)) return -1;
    return pushBool(L, f->pushCommandHistogram(name.c_str()));
}

int pushCommandHistogramCalculation(lua_State* L) {
    Feature* f = self(L, 5);
    std::string name, shader;
    bool shaderNull = false, average = false;
    VRC::Vec4 rect(0.f, 0.f, 1.f, 1.f);
    if (!f || !str(L, 2, name) || !optStr(L, 3, shader, shaderNull) || !num(L, 4, average) ||
        !ScriptValue<VRC::Vec4>::get(L, 5, rect))
        return -1;
    return pushBool(L, f->pushCommandHistogramCalculation(name.c_str(), shaderNull ? nullptr : shader.c_str(),
                                                          average, rect));
}

int pushRefHistogram(lua_State* L) {
    Feature* f = self(L, 3);
    float value = 0.f;
    uint8_t index = 0;
    if (!f || !num(L, 2, value) || !getIntegerInRange(L, 3, index, 0, 255)) return -1;
    return pushBool(L, f->pushRefHistogram(value, index));
}

template <bool Put>
int pushAlgorithm(lua_State* L) {
    Feature* f = self(L, 5);
    std::string name;
    int32_t kind = 0, p1 = 0, p2 = 0;
    if (!f || !str(L, 2, name) || !num(L, 3, kind) || !num(L, 4, p1) || !num(L, 5, p2)) return -1;
    return pushBool(L, Put ? f->pushCommandPutAlgorithm(name.c_str(), kind, p1, p2)
                           : f->pushCommandGrabAlgorithm(name.c_str(), kind, p1, p2));
}

// A table of string keys to string (or number) values.
bool paramsArg(lua_State* L, int idx, std::map<std::string, std::string>& out) {
    if (!lua_istable(L, idx)) {
        pushArgError(L, idx, "std::map< std::string,std::string > const &");
        return false;
    }
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)) {
            // Copy the value first: lua_tolstring would turn a number key into a string under lua_next.
            lua_pushvalue(L, -1);
            size_t n = 0;
            const char* v = lua_tolstring(L, -1, &n);
            std::string value(v, n);
            lua_pop(L, 1);
            const char* k = lua_tolstring(L, -2, &n);
            out[std::string(k, n)] = value;
        }
        lua_pop(L, 1);
    }
    return true;
}

// nil, or a list of algorithm bits the run asks for.
bool extParamArg(lua_State* L, int idx, VqeAlgorithmArrayExtParam& out) {
    if (lua_isnoneornil(L, idx)) return true;
    if (!lua_istable(L, idx)) {
        pushArgError(L, idx, "vqe_algorithm_ext_param_st");
        return false;
    }
    for (int bit : numberList<int>(L, idx)) out.requirement.setAlgorithm(bit);
    return true;
}

int pushCommandGrabCPUAlgorithm(lua_State* L) {
    if (!checkArgCount(L, 2, 3)) return -1;
    Feature* f = getSelf<Feature>(L, 1);
    std::map<std::string, std::string> params;
    VqeAlgorithmArrayExtParam ext;
    if (!f || !paramsArg(L, 2, params) || !extParamArg(L, 3, ext)) return -1;
    return pushInt(L, f->pushCommandGrabCPUAlgorithm(params, ext));
}

int pushCommandGrabCPUAlgorithmByOffset(lua_State* L) {
    Feature* f = self(L, 4);
    std::map<std::string, std::string> params;
    VqeAlgorithmArrayExtParam ext;
    if (!f || !paramsArg(L, 2, params) || !extParamArg(L, 3, ext)) return -1;
    if (!lua_istable(L, 4)) {
        pushArgError(L, 4, "std::map< int,std::vector< int > > const &");
        return -1;
    }
    std::map<int32_t, std::vector<int32_t>> offsets;
    lua_pushnil(L);
    while (lua_next(L, 4) != 0) {
        if (lua_type(L, -2) == LUA_TNUMBER)
            offsets[numberFromLua<int32_t>(lua_tonumber(L, -2))] = numberList<int32_t>(L, lua_gettop(L));
        lua_pop(L, 1);
    }
    return pushInt(L, f->pushCommandGrabCPUAlgorithmByOffset(params, ext, offsets));
}

// ---- draw data

std::vector<VRC::Vec3> vec3List(const std::vector<float>& v) {
    std::vector<VRC::Vec3> out;
    for (size_t i = 0; i + 2 < v.size(); i += 3) out.emplace_back(v[i], v[i + 1], v[i + 2]);
    return out;
}

// (pass, drawMode, vertices, vertexStep, uvs, uvStep, indices); the vertex and uv
// tables are flat lists of numbers taken three at a time.
int setVrcData(lua_State* L) {
    Feature* f = self(L, 8);
    std::string pass;
    int32_t mode = 0, vstep = 0, uvstep = 0;
    if (!f || !str(L, 2, pass) || !num(L, 3, mode) || !num(L, 5, vstep) || !num(L, 7, uvstep)) return -1;
    const auto vertices = vec3List(numberList<float>(L, 4));
    const auto uvs = vec3List(numberList<float>(L, 6));
    const auto indices = numberList<int32_t>(L, 8);
    return pushBool(L, f->setVrcData(pass, mode, vertices, vstep, uvs, uvstep, indices));
}

int setVrcAttributeData(lua_State* L) {
    Feature* f = self(L, 4);
    std::string pass, attribute;
    if (!f || !str(L, 2, pass) || !str(L, 3, attribute)) return -1;
    return pushBool(L, f->setVrcAttributeData(pass, attribute, numberList<float>(L, 4)));
}

int getPixelColor(lua_State* L) {
    Feature* f = self(L, 3);
    int x = 0, y = 0;
    if (!f || !num(L, 2, x) || !num(L, 3, y)) return -1;
    ScriptValue<VRC::Vec4>::push(L, f->getPixelColor(x, y));
    return 1;
}

int downloadPixel(lua_State* L) {
    Feature* f = self(L, 1);
    return f ? pushBool(L, f->downloadPixel()) : -1;
}

int setLuaAttributeData(lua_State* L) {
    Feature* f = self(L, 4);
    std::string pass, attribute;
    if (!f || !str(L, 2, pass) || !str(L, 3, attribute)) return -1;
    return pushBool(L, f->setVrcAttributeData(pass, attribute, numberList<float>(L, 4)));
}

int setLuaRenderObject(lua_State* L) {
    Feature* f = self(L, 8);
    std::string pass;
    int32_t mode = 0, vstep = 0, uvstep = 0;
    if (!f || !str(L, 2, pass) || !num(L, 3, mode) || !num(L, 5, vstep) || !num(L, 7, uvstep)) return -1;
    if (!lua_istable(L, 4) || !lua_istable(L, 6) || !lua_istable(L, 8)) return pushBool(L, false);
    return pushBool(L, f->setRenderObject(pass, mode, numberList<float>(L, 4), vstep, numberList<float>(L, 6), uvstep,
                                          numberList<uint16_t>(L, 8)));
}

// The points as a table of Vec2 instances or of {x, y} tables.
int setLuaRenderObjectByVertexVec2(lua_State* L) {
    Feature* f = self(L, 8);
    std::string pass;
    int32_t mode = 0, vstep = 0, uvstep = 0;
    if (!f || !str(L, 2, pass) || !num(L, 3, mode) || !num(L, 5, vstep) || !num(L, 7, uvstep)) return -1;
    if (!lua_istable(L, 4) || !lua_istable(L, 6) || !lua_istable(L, 8)) return pushBool(L, false);
    std::vector<VRC::Vec2> points;
    const size_t n = lua_objlen(L, 4);
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, 4, static_cast<int>(i));
        VRC::Vec2 p(0.f, 0.f);
        void* ptr = nullptr;
        ScriptInstance* inst = toInstance(L, -1);
        if (inst && inst->ptr && castInstance(inst, scriptClassOf<VRC::Vec2>(), &ptr)) {
            p = *static_cast<VRC::Vec2*>(ptr);
        } else if (lua_istable(L, -1)) {
            const std::vector<float> xy = numberList<float>(L, lua_gettop(L));
            if (xy.size() >= 2) p = VRC::Vec2(xy[0], xy[1]);
        }
        points.push_back(p);
        lua_pop(L, 1);
    }
    return pushBool(L, f->setRenderObjectByVertexVec2(pass, mode, points, vstep, numberList<float>(L, 6), uvstep,
                                                      numberList<uint16_t>(L, 8)));
}

}  // namespace

void registerGeneralEffectFeatureScriptClass() {
    static bool done = false;
    if (done) return;
    done = true;
    ClassBuilder<Feature>("VQE::GeneralEffectFeature", "GeneralEffectFeature")
        .base<VQEBaseFeature>()
        .constructor()
        .method("resetProtocol", guarded<resetProtocol>)
        .method("setFeatureGeneralStatus", guarded<setFeatureGeneralStatus>)
        .method("setFeatureEnable", guarded<setFeatureEnable>)
        .method("getFeatureEnable", guarded<getFeatureEnable>)
        .method("setIntensity", guarded<setIntensity>)
        .method("getIntensity", guarded<getIntensity>)
        .method("setExclusive", guarded<setExclusive>)
        .method("clearExclusive", guarded<clearExclusive>)
        .method("setBrush2DParameters", guarded<setBrush2DParameters>)
        .method("getBrush2DParameters", guarded<getBrush2DParameters>)
        .method("getBrush2DIncBBox", guarded<getBrush2DIncBBox>)
        .method("setUniformRenderCache", guarded<setUniformRenderCache>)
        .method("setUniformInt", guarded<setUniformInt>)
        .method("setUniformFloat", guarded<setUniformFloat>)
        .method("getUniformFloat", guarded<getUniformFloat>)
        .method("setUniformVec2", guarded<setUniformVecN<2>>)
        .method("setUniformVec3", guarded<setUniformVecN<3>>)
        .method("setUniformVec4", guarded<setUniformVecN<4>>)
        .method("setUniformMat3", guarded<setUniformMat3>)
        .method("setUniformImagePath", guarded<setUniformImagePath>)
        .method("setUniformInputEffectIndex", guarded<setUniformInputEffectIndex>)
        .method("setUniformLocalInput", guarded<setUniformLocalInput>)
        .method("pushCommandMove", guarded<pushCommandMove>)
        .method("pushCommandRemove", guarded<pushCommandRemove>)
        .method("pushCommandGrab", guarded<pushCommandGrab>)
        .method("pushCommandGrabSegMaskInfo", guarded<pushCommandGrabSegMaskInfo>)
        .method("pushCommandHistogram", guarded<pushCommandHistogram>)
        .method("pushCommandHistogramCalculation", guarded<pushCommandHistogramCalculation>)
        .method("pushRefHistogram", guarded<pushRefHistogram>)
        .method("pushCommandGrabAlgorithm", guarded<pushAlgorithm<false>>)
        .method("pushCommandPutAlgorithm", guarded<pushAlgorithm<true>>)
        .method("pushCommandGrabCPUAlgorithm", guarded<pushCommandGrabCPUAlgorithm>)
        .method("pushCommandGrabCPUAlgorithmByOffset", guarded<pushCommandGrabCPUAlgorithmByOffset>)
        .method("setAttributeFromRenderCache", guarded<setAttributeFromRenderCache>)
        .method("setUniformTextureStar", guarded<setUniformTextureStar>)
        .method("setVrcData", guarded<setVrcData>)
        .method("setVrcAttributeData", guarded<setVrcAttributeData>)
        .method("getPixelColor", guarded<getPixelColor>)
        .method("downloadPixel", guarded<downloadPixel>)
        .method("setLuaAttributeData", guarded<setLuaAttributeData>)
        .method("setLuaRenderObject", guarded<setLuaRenderObject>)
        .method("setLuaRenderObjectByVertexVec2", guarded<setLuaRenderObjectByVertexVec2>)
        .done();
    registerLuaBrush2dParamScriptClass();
}

void registerLuaBrush2dParamScriptClass() {
    static bool done = false;
    if (done) return;
    done = true;
    using R = vqe_brush2d_param_st;
    ClassBuilder<LuaBrush2dParam>("VQE::LuaBrush2dParam", "LuaBrush2dParam")
        .constructor()
        .method("setBrushType", guarded<setBrushField<int32_t, &R::brushType, true>>)
        .method("setCurveType", guarded<setBrushField<int32_t, &R::curveType, true>>)
        .method("setStrokeSize", guarded<setBrushField<float, &R::strokeSize, true>>)
        .method("setStrokeStep", guarded<setBrushField<float, &R::strokeStep, true>>)
        .method("setFeatherSize", guarded<setBrushField<float, &R::featherSize, true>>)
        .method("setSpeedInfluence", guarded<setBrushField<float, &R::speedInfluence, true>>)
        .method("setNoiseInfluence", guarded<setBrushField<float, &R::noiseInfluence, true>>)
        .method("setOrient", guarded<setBrushField<float, &R::orient, false>>)
        .method("setUseOrientation", guarded<setUseOrientation>)
        .method("setBrushColor", guarded<setBrushColor>)
        .method("getAllParams", guarded<getAllParams>)
        .done();
}

}  // namespace VQE
