// Script classes "Sticker2DV3LuaInterface" and "Sticker2DV3Feature" of the
// "Calvorine" module, and the function castSticker2DV3Feature.  Arguments are
// checked before anything is built (the wrappers raise script errors by long
// jump).  Scripts only ever hold the feature itself (a borrowed object that
// is cut loose when it goes), so no interface pointer outlives its feature.

#include <string>
#include <vector>

#include "effect/Features/2DStickerV3/Sticker2DV3Feature.h"
#include "effect/Features/2DStickerV3/filter/Sticker2DV3Filter.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"

namespace VQE {

namespace {

using namespace script;

// A name argument: a string, or nil for "no name" (the operation then refuses).
bool nameArg(lua_State* L, int idx, std::string& out, bool& isNull) {
    if (lua_isnil(L, idx)) {
        isNull = true;
        return true;
    }
    if (lua_type(L, idx) != LUA_TSTRING) {
        pushArgError(L, idx, "char const *");
        return false;
    }
    size_t size = 0;
    const char* text = lua_tolstring(L, idx, &size);
    out.assign(text, size);
    isNull = false;
    return true;
}

Sticker2DV3LuaInterface* selfWithArgs(lua_State* L, int minArgs, int maxArgs) {
    if (!checkArgCount(L, minArgs, maxArgs)) return nullptr;
    return getSelf<Sticker2DV3LuaInterface>(L, 1);
}

// The entity and clip names at arguments 2 and 3.
struct Names {
    std::string entity, clip;
    bool entityNull = true, clipNull = true;
    const char* e() const { return entityNull ? nullptr : entity.c_str(); }
    const char* c() const { return clipNull ? nullptr : clip.c_str(); }
};

bool namesArg(lua_State* L, Names& n) {
    return nameArg(L, 2, n.entity, n.entityNull) && nameArg(L, 3, n.clip, n.clipNull);
}

void pushPoints(lua_State* L, const std::vector<VRC::Vec2>& points) {
    lua_createtable(L, static_cast<int>(points.size()), 0);
    for (size_t i = 0; i < points.size(); ++i) {
        ScriptValue<VRC::Vec2>::push(L, points[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

int bind_playClip(lua_State* L) {
    int ignored = 0;
    float loops = 0.f;
    Sticker2DV3LuaInterface* self = selfWithArgs(L, 5, 5);
    if (!self) return raiseError(L);
    {
        Names n;
        if (namesArg(L, n) && ScriptValue<int>::get(L, 4, ignored) && ScriptValue<float>::get(L, 5, loops)) {
            self->playClip(n.e(), n.c(), ignored, loops);
            return 0;
        }
    }
    return raiseError(L);
}

int bind_playClipFromTo(lua_State* L) {
    int from = 0, to = 0;
    float loops = 0.f;
    bool reverse = false;
    Sticker2DV3LuaInterface* self = selfWithArgs(L, 7, 7);
    if (!self) return raiseError(L);
    {
        Names n;
        if (namesArg(L, n) && ScriptValue<int>::get(L, 4, from) && ScriptValue<int>::get(L, 5, to) &&
            ScriptValue<float>::get(L, 6, loops) && ScriptValue<bool>::get(L, 7, reverse)) {
            self->playClipFromTo(n.e(), n.c(), from, to, loops, reverse);
            return 0;
        }
    }
    return raiseError(L);
}

// (entity, clip, bool) operations.
template <void (Sticker2DV3LuaInterface::*M)(const char*, const char*, bool)>
int withFlag(lua_State* L) {
    bool flag = false;
    Sticker2DV3LuaInterface* self = selfWithArgs(L, 4, 4);
    if (!self) return raiseError(L);
    {
        Names n;
        if (namesArg(L, n) && ScriptValue<bool>::get(L, 4, flag)) {
            (self->*M)(n.e(), n.c(), flag);
            return 0;
        }
    }
    return raiseError(L);
}

// (entity, clip) operations without a result.
template <void (Sticker2DV3LuaInterface::*M)(const char*, const char*)>
int withNames(lua_State* L) {
    Sticker2DV3LuaInterface* self = selfWithArgs(L, 3, 3);
    if (!self) return raiseError(L);
    {
        Names n;
        if (namesArg(L, n)) {
            (self->*M)(n.e(), n.c());
            return 0;
        }
    }
    return raiseError(L);
}

// (entity, clip, number) operations with a bool result.
template <typename T, bool (Sticker2DV3LuaInterface::*M)(const char*, const char*, T)>
int withNumber(lua_State* L) {
    T value{};
    Sticker2DV3LuaInterface* self = selfWithArgs(L, 4, 4);
    if (!self) return raiseError(L);
    {
        Names n;
        if (namesArg(L, n) && ScriptValue<T>::get(L, 4, value)) {
            lua_pushboolean(L, (self->*M)(n.e(), n.c(), value) ? 1 : 0);
            return 1;
        }
    }
    return raiseError(L);
}

int bind_setClipRenderCache(lua_State* L) {
    Sticker2DV3LuaInterface* self = selfWithArgs(L, 4, 4);
    if (!self) return raiseError(L);
    {
        Names n;
        std::string key;
        bool keyNull = true;
        if (namesArg(L, n) && nameArg(L, 4, key, keyNull)) {
            lua_pushboolean(L, self->setClipRenderCache(n.e(), n.c(), keyNull ? nullptr : key.c_str()) ? 1 : 0);
            return 1;
        }
    }
    return raiseError(L);
}

int bind_setVertices(lua_State* L) {
    int corner = 0;
    float x = 0.f, y = 0.f;
    Sticker2DV3LuaInterface* self = selfWithArgs(L, 6, 6);
    if (!self) return raiseError(L);
    {
        Names n;
        if (namesArg(L, n) && ScriptValue<int>::get(L, 4, corner) && ScriptValue<float>::get(L, 5, x) &&
            ScriptValue<float>::get(L, 6, y)) {
            self->setVertices(n.e(), n.c(), corner, x, y);
            return 0;
        }
    }
    return raiseError(L);
}

int bind_getVertices(lua_State* L) {
    Sticker2DV3LuaInterface* self = selfWithArgs(L, 3, 3);
    if (!self) return raiseError(L);
    {
        Names n;
        if (namesArg(L, n)) {
            pushPoints(L, self->getVertices(n.e(), n.c()));
            return 1;
        }
    }
    return raiseError(L);
}

int bind_seek(lua_State* L) {
    int frame = 0;
    Sticker2DV3LuaInterface* self = selfWithArgs(L, 4, 4);
    if (!self) return raiseError(L);
    {
        Names n;
        if (namesArg(L, n) && ScriptValue<int>::get(L, 4, frame)) {
            self->seek(n.e(), n.c(), frame);
            return 0;
        }
    }
    return raiseError(L);
}

// (entity, clip, count, {paths}).
int bind_updateClipImagePaths(lua_State* L) {
    int count = 0;
    Sticker2DV3LuaInterface* self = selfWithArgs(L, 5, 5);
    if (!self) return raiseError(L);
    if (lua_type(L, 5) != LUA_TTABLE) {
        pushArgError(L, 5, "std::vector< std::string >");
        return raiseError(L);
    }
    const int n5 = static_cast<int>(lua_objlen(L, 5));
    for (int i = 1; i <= n5; ++i) {
        lua_rawgeti(L, 5, i);
        const bool ok = lua_type(L, -1) == LUA_TSTRING;
        lua_pop(L, 1);
        if (!ok) {
            pushArgError(L, 5, "std::vector< std::string >");
            return raiseError(L);
        }
    }
    {
        Names n;
        if (namesArg(L, n) && ScriptValue<int>::get(L, 4, count)) {
            std::vector<std::string> paths;
            for (int i = 1; i <= n5; ++i) {
                lua_rawgeti(L, 5, i);
                size_t size = 0;
                const char* text = lua_tolstring(L, -1, &size);
                paths.emplace_back(text, size);
                lua_pop(L, 1);
            }
            self->updateClipImagePaths(n.e(), n.c(), count, paths);
            return 0;
        }
    }
    return raiseError(L);
}

int bind_appearClipByIndex(lua_State* L) {
    int index = 0;
    bool appear = false;
    Sticker2DV3LuaInterface* self = selfWithArgs(L, 5, 5);
    if (!self) return raiseError(L);
    {
        Names n;
        if (namesArg(L, n) && ScriptValue<int>::get(L, 4, index) && ScriptValue<bool>::get(L, 5, appear)) {
            self->appearClipByIndex(n.e(), n.c(), index, appear);
            return 0;
        }
    }
    return raiseError(L);
}

int bind_getVerticesByIndex(lua_State* L) {
    int index = 0;
    Sticker2DV3LuaInterface* self = selfWithArgs(L, 4, 4);
    if (!self) return raiseError(L);
    {
        Names n;
        if (namesArg(L, n) && ScriptValue<int>::get(L, 4, index)) {
            pushPoints(L, self->getVerticesByIndex(n.e(), n.c(), index));
            return 1;
        }
    }
    return raiseError(L);
}

int bind_initWithConfig(lua_State* L) {
    if (!checkArgCount(L, 1, 2)) return raiseError(L);
    Sticker2DV3Feature* self = getSelf<Sticker2DV3Feature>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->initWithConfig(nullptr));
    return 1;
}

int bind_getRenderProtocol(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    Sticker2DV3Feature* self = getSelf<Sticker2DV3Feature>(L, 1);
    if (!self) return raiseError(L);
    pushBaseLuaObject(L, self->getRenderProtocol());
    return 1;
}

int bind_registerFeature(lua_State* L) {
    lua_pushboolean(L, Sticker2DV3Feature::registerFeature() ? 1 : 0);
    return 1;
}

}  // namespace

void Sticker2DV3Feature::registerScriptClass() {
    static bool done = false;
    if (done) return;
    done = true;
    ClassBuilder<Sticker2DV3LuaInterface>("VQE::Sticker2DV3LuaInterface", "Sticker2DV3LuaInterface")
        .method("playClip", bind_playClip)
        .method("playClipFromTo", bind_playClipFromTo)
        .method("resumeClip", withFlag<&Sticker2DV3LuaInterface::resumeClip>)
        .method("resetClip", withNames<&Sticker2DV3LuaInterface::resetClip>)
        .method("appearClip", withFlag<&Sticker2DV3LuaInterface::appearClip>)
        .method("setHideWhenPlayEnd", withFlag<&Sticker2DV3LuaInterface::setHideWhenPlayEnd>)
        .method("setClipRenderCache", bind_setClipRenderCache)
        .method("setClipFps", withNumber<float, &Sticker2DV3LuaInterface::setClipFps>)
        .method("setClipAlpha", withNumber<float, &Sticker2DV3LuaInterface::setClipAlpha>)
        .method("setClipStartPlayTimestamp", withNumber<double, &Sticker2DV3LuaInterface::setClipStartPlayTimestamp>)
        .method("setVertices", bind_setVertices)
        .method("unsetVertices", withNames<&Sticker2DV3LuaInterface::unsetVertices>)
        .method("getVertices", bind_getVertices)
        .method("seek", bind_seek)
        .method("updateClipImagePaths", bind_updateClipImagePaths)
        .method("appearClipByIndex", bind_appearClipByIndex)
        .method("getVerticesByIndex", bind_getVerticesByIndex)
        .done();
    // The render protocol reaches scripts as a chain node.
    ClassBuilder<Sticker2DV3Filter>("VQE::Sticker2DV3Filter", "Sticker2DV3Filter").base<VQEProtocol>().done();
    ClassBuilder<Sticker2DV3Feature>("VQE::Sticker2DV3Feature", "Sticker2DV3Feature")
        .base<VQEBaseFeature>()
        .base<Sticker2DV3LuaInterface>()
        .method("initWithConfig", bind_initWithConfig)
        .method("getRenderProtocol", bind_getRenderProtocol)
        .staticMethod("registerFeature", bind_registerFeature)
        .done();
    ScriptModule::instance().addFunction("castSticker2DV3Feature", castBaseLuaObjectTo<Sticker2DV3Feature>);
}

}  // namespace VQE
