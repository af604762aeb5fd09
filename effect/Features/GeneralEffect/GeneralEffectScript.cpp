// Script classes of the hook filter and the segmentation-mask records.
// Arguments are checked before anything is built (the wrappers raise script
// errors by long jump).  Records reach scripts as copies or with a reference
// of their own, so no script holds a pointer into a record that may go away.

#include "effect/Features/GeneralEffect/GeneralEffectScript.h"

#include <mutex>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/HookFilter.h"
#include "effect/Features/GeneralEffect/SegMaskInfo.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "render_core/core/Texture.h"

namespace VQE {

namespace {

using namespace script;

bool stringArg(lua_State* L, int idx, std::string& out) {
    if (lua_type(L, idx) != LUA_TSTRING) {
        pushArgError(L, idx, "std::string const &");
        return false;
    }
    size_t size = 0;
    const char* text = lua_tolstring(L, idx, &size);
    out.assign(text, size);
    return true;
}

void pushFloats(lua_State* L, const float* values, size_t count) {
    lua_createtable(L, static_cast<int>(count), 0);
    for (size_t i = 0; i < count; ++i) {
        lua_pushnumber(L, values[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

// ---- HookFilter

int constructHookFilter(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc > 1 || (argc == 1 && lua_type(L, 2) != LUA_TBOOLEAN)) {
        const char* prototypes[] = {"VQE::HookFilter::HookFilter()", "VQE::HookFilter::HookFilter(bool)"};
        pushOverloadError(L, prototypes, 2);
        return raiseError(L);
    }
    const bool useFrameBuffer = argc == 1 ? lua_toboolean(L, 2) != 0 : true;
    pushInstance(L, scriptClassOf<HookFilter>(), new HookFilter(useFrameBuffer), true);
    return 1;
}

HookFilter* hookCall(lua_State* L, int minArgs, int maxArgs) {
    if (!checkArgCount(L, minArgs, maxArgs)) return nullptr;
    return getSelf<HookFilter>(L, 1);
}

int hookGetFloatData(lua_State* L) {
    HookFilter* self = hookCall(L, 2, 2);
    if (!self || lua_type(L, 2) != LUA_TSTRING) {
        if (self) pushArgError(L, 2, "std::string const &");
        return raiseError(L);
    }
    float value = 0.f;
    {
        std::string name;
        stringArg(L, 2, name);
        value = self->getFloatData(name);
    }
    lua_pushnumber(L, value);
    return 1;
}

int hookGetFloatArray(lua_State* L) {
    HookFilter* self = hookCall(L, 2, 2);
    if (!self || lua_type(L, 2) != LUA_TSTRING) {
        if (self) pushArgError(L, 2, "std::string const &");
        return raiseError(L);
    }
    {
        std::string name;
        stringArg(L, 2, name);
        const std::vector<float> values = self->getFloatArray(name);
        pushFloats(L, values.data(), values.size());
    }
    return 1;
}

// pushHookCommand(name, kind) or pushHookCommand(name, kind, v1, v2, {values}, text).
int hookPushCommand(lua_State* L) {
    const int argc = lua_gettop(L);
    if (argc != 3 && argc != 7) {
        lua_pushfstring(L, "Error in %s expected 2 or 6 args, got %d", functionName(L), argc - 1);
        return raiseError(L);
    }
    HookFilter* self = getSelf<HookFilter>(L, 1);
    int kind = 0;
    float v1 = 0.f, v2 = 0.f;
    if (!self || lua_type(L, 2) != LUA_TSTRING) {
        if (self) pushArgError(L, 2, "std::string const &");
        return raiseError(L);
    }
    if (!ScriptValue<int>::get(L, 3, kind)) return raiseError(L);
    if (argc == 7) {
        if (!ScriptValue<float>::get(L, 4, v1) || !ScriptValue<float>::get(L, 5, v2)) return raiseError(L);
        if (lua_type(L, 6) != LUA_TTABLE) {
            pushArgError(L, 6, "std::vector< float > const &");
            return raiseError(L);
        }
        if (lua_type(L, 7) != LUA_TSTRING) {
            pushArgError(L, 7, "std::string const &");
            return raiseError(L);
        }
        const int n = static_cast<int>(lua_objlen(L, 6));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, 6, i);
            const bool number = lua_type(L, -1) == LUA_TNUMBER;
            lua_pop(L, 1);
            if (!number) {
                pushArgError(L, 6, "std::vector< float > const &");
                return raiseError(L);
            }
        }
    }
    {
        std::string name;
        stringArg(L, 2, name);
        if (argc == 3) {
            self->pushHookCommand(name, kind);
        } else {
            std::vector<float> values;
            const int n = static_cast<int>(lua_objlen(L, 6));
            for (int i = 1; i <= n; ++i) {
                lua_rawgeti(L, 6, i);
                values.push_back(static_cast<float>(lua_tonumber(L, -1)));
                lua_pop(L, 1);
            }
            std::string text;
            stringArg(L, 7, text);
            self->pushHookCommand(name, kind, v1, v2, values, text);
        }
    }
    return 0;
}

int hookGetSegMaskInfo(lua_State* L) {
    HookFilter* self = hookCall(L, 2, 2);
    if (!self || lua_type(L, 2) != LUA_TSTRING) {
        if (self) pushArgError(L, 2, "std::string const &");
        return raiseError(L);
    }
    SegMaskInfo* info = nullptr;
    {
        std::string name;
        stringArg(L, 2, name);
        info = self->getSegMaskInfo(name);
    }
    pushShared(L, info);
    return 1;
}

// ---- SegMaskInfo

SegMaskInfo* infoCall(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return nullptr;
    return getSelf<SegMaskInfo>(L, 1);
}

int infoRect(lua_State* L) {
    SegMaskInfo* self = infoCall(L);
    if (!self) return raiseError(L);
    const vqe_rectf_t& r = self->getRegion();
    const float values[4] = {r.x, r.y, r.width, r.height};
    pushFloats(L, values, 4);
    return 1;
}

int infoScaleCenter(lua_State* L) {
    SegMaskInfo* self = infoCall(L);
    if (!self) return raiseError(L);
    pushInstance(L, scriptClassOf<VRC::Vec2>(), new VRC::Vec2(self->scaleCenter), true);
    return 1;
}

int infoContours(lua_State* L) {
    SegMaskInfo* self = infoCall(L);
    if (!self) return raiseError(L);
    pushInstance(L, scriptClassOf<ContourInfoVector>(), new ContourInfoVector(self->contours), true);
    return 1;
}

int infoMatrix(lua_State* L) {
    SegMaskInfo* self = infoCall(L);
    if (!self) return raiseError(L);
    lua_createtable(L, 6, 0);
    for (int i = 0; i < 6; ++i) {
        lua_pushnumber(L, self->matrix[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

template <class T, T SegMaskInfo::*M>
int infoNumber(lua_State* L) {
    SegMaskInfo* self = infoCall(L);
    if (!self) return raiseError(L);
    lua_pushnumber(L, static_cast<lua_Number>(self->*M));
    return 1;
}

int infoGetTexture(lua_State* L) {
    SegMaskInfo* self = infoCall(L);
    if (!self) return raiseError(L);
    VRC::SharePtr<VRC::Texture> texture = self->getTexture();
    pushShared(L, texture.get());
    return 1;
}

// ---- ContourInfo and ContourInfoVector

ContourInfo* contourCall(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return nullptr;
    return getSelf<ContourInfo>(L, 1);
}

int contourPoints(lua_State* L) {
    ContourInfo* self = contourCall(L);
    if (!self) return raiseError(L);
    lua_createtable(L, static_cast<int>(self->points.size()), 0);
    for (size_t i = 0; i < self->points.size(); ++i) {
        pushInstance(L, scriptClassOf<VRC::Vec2>(), new VRC::Vec2(self->points[i]), true);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int contourKeypoints(lua_State* L) {
    ContourInfo* self = contourCall(L);
    if (!self) return raiseError(L);
    lua_createtable(L, static_cast<int>(self->keypoint_position.size()), 0);
    for (size_t i = 0; i < self->keypoint_position.size(); ++i) {
        lua_pushnumber(L, self->keypoint_position[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int contourSkeleton(lua_State* L) {
    ContourInfo* self = contourCall(L);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->skeleton_idx);
    return 1;
}

ContourInfoVector* vectorCall(lua_State* L, int args) {
    if (!checkArgCount(L, args, args)) return nullptr;
    return getSelf<ContourInfoVector>(L, 1);
}

int vectorSize(lua_State* L) {
    ContourInfoVector* self = vectorCall(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, static_cast<lua_Number>(self->size()));
    return 1;
}

// get(i) and __getitem(i): 0-based; out-of-range indices are script errors.
int vectorGet(lua_State* L) {
    ContourInfoVector* self = vectorCall(L, 2);
    long index = 0;
    if (!self || !ScriptValue<long>::get(L, 2, index)) return raiseError(L);
    if (index < 0) {
        lua_pushstring(L, "number must not be negative");
        return raiseError(L);
    }
    const ContourInfo* item = self->at(index);
    if (!item) {
        lua_pushstring(L, "index error: in vector::__getitem__()");
        return raiseError(L);
    }
    pushInstance(L, scriptClassOf<ContourInfo>(), new ContourInfo(*item), true);
    return 1;
}

int vectorMerge(lua_State* L) {
    ContourInfoVector* self = vectorCall(L, 1);
    if (!self) return raiseError(L);
    const std::vector<VRC::Vec2>& merged = self->mergeContourPoints();
    lua_createtable(L, static_cast<int>(merged.size()), 0);
    for (size_t i = 0; i < merged.size(); ++i) {
        pushInstance(L, scriptClassOf<VRC::Vec2>(), new VRC::Vec2(merged[i]), true);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

}  // namespace

void registerGeneralEffectScriptClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        ClassBuilder<HookFilter>("VQE::HookFilter", "HookFilter")
            .constructor(constructHookFilter)
            .base<VQEProtocol>()
            .method("getFloatData", hookGetFloatData)
            .method("getFloatArray", hookGetFloatArray)
            .method("pushHookCommand", hookPushCommand)
            .method("getSegMaskInfo", hookGetSegMaskInfo)
            .done();
        ClassBuilder<SegMaskInfo>("VQE::SegMaskInfo", "SegMaskInfo")
            .shared()
            .attribute("rect", infoRect, nullptr)
            .attribute("scaleCenter", infoScaleCenter, nullptr)
            .attribute("contours", infoContours, nullptr)
            .attribute("matrix", infoMatrix, nullptr)
            .attribute("scaleX", infoNumber<double, &SegMaskInfo::scaleX>, nullptr)
            .attribute("scaleY", infoNumber<double, &SegMaskInfo::scaleY>, nullptr)
            .attribute("param0", infoNumber<float, &SegMaskInfo::param0>, nullptr)
            .attribute("param1", infoNumber<float, &SegMaskInfo::param1>, nullptr)
            .attribute("param2", infoNumber<float, &SegMaskInfo::param2>, nullptr)
            .attribute("param3", infoNumber<float, &SegMaskInfo::param3>, nullptr)
            .attribute("param4", infoNumber<float, &SegMaskInfo::param4>, nullptr)
            .method("getTexture", infoGetTexture)
            .done();
        ClassBuilder<ContourInfo>("VQE::ContourInfo", "ContourInfo")
            .attribute("points", contourPoints, nullptr)
            .attribute("keypoint_position", contourKeypoints, nullptr)
            .attribute("skeleton_idx", contourSkeleton, nullptr)
            .done();
        ClassBuilder<ContourInfoVector>("VQE::ContourInfoVector", "ContourInfoVector")
            .method("size", vectorSize)
            .method("get", vectorGet)
            .method("__getitem", vectorGet)
            .method("mergeContourPoints", vectorMerge)
            .done();
    });
}

}  // namespace VQE
