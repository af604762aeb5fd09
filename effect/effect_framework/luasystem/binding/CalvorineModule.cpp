#include "effect/effect_framework/luasystem/binding/CalvorineModule.h"

#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "effect/Features/FaceMakeupV2/FaceMakeupV2Feature.h"
#include "effect/Features/FaceReshape/FaceReshapeFeature.h"
#include "effect/Features/GeneralEffect/GeneralEffectFeature.h"
#include "effect/Features/GeneralEffect/HookFilter.h"
#include "effect/Features/GlobalFilter/VQEGlobalFeatureV2.h"
#include "effect/api/vqe_effect_version.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/effect_framework/algorithm/UploadHelper.h"
#include "foundation/Lua/LuaSandbox.h"
#include "render_core/core/RenderEnums.h"
#include "render_core/core/Texture.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Viewport.h"
#include "effect/effect_framework/luasystem/BaseLuaObject.h"
#include "effect/effect_framework/luasystem/binding/AlgorithmScriptClasses.h"
#include "effect/effect_framework/luasystem/binding/FaceMeshScriptClasses.h"
#include "effect/effect_framework/luasystem/binding/ChainScriptClasses.h"
#include "effect/effect_framework/luasystem/binding/CurveEngineScriptClasses.h"
#include "effect/effect_framework/luasystem/binding/EventScriptClasses.h"
#include "effect/effect_framework/luasystem/binding/RenderCoreScriptClasses.h"
#include "effect/effect_framework/luasystem/binding/ResultViewScriptClasses.h"
#include "effect/effect_framework/luasystem/binding/TextScriptClasses.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "foundation/log/VQELog.h"

namespace VQE {
namespace script {

namespace {

int calvLogLevel(lua_State* L) {
    int level = 0;
    if (!checkArgCount(L, 2, 2) || !ScriptValue<int>::get(L, 1, level)) return raiseError(L);
    if (lua_type(L, 2) != LUA_TSTRING) {
        pushArgError(L, 2, "char const *");
        return raiseError(L);
    }
    VQE_LOG(level, "%s", lua_tostring(L, 2));
    return 0;
}

int calvPrint(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER) {
        pushArgError(L, 1, "char const *");
        return raiseError(L);
    }
    VQE_LOG(4, "%s", lua_tostring(L, 1));
    return 0;
}

int calvGetSDKVersion(lua_State* L) {
    if (!checkArgCount(L, 0, 0)) return raiseError(L);
    char version[7] = {0};  // per call, so concurrent states never share it
    if (vqe_effect_get_sdk_version(version, sizeof(version)) != 0) version[0] = '\0';
    lua_pushstring(L, version);
    return 1;
}

int calvAutoCast(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    BaseLuaObject* obj = getSelf<BaseLuaObject>(L, 1);
    if (!obj) return raiseError(L);
    const ScriptClass* cls = ScriptModule::instance().findClass(obj->getClassName());
    void* p = (cls && cls->fromBaseLuaObject) ? cls->fromBaseLuaObject(obj) : nullptr;
    if (!p) {
        lua_pushfstring(L, "Error in %s: no bound class for '%s'", functionName(L), obj->getClassName());
        return raiseError(L);
    }
    pushInstance(L, cls, p, false);
    return 1;
}

// Coordinate pairs live in a Lua table {x1, y1, x2, y2, ...} changed in place; a
// count beyond the table's pairs is an error, never a write past the data.
template <bool kScale>
int calvVertexOp(lua_State* L) {
    int count = 0;
    float x = 0.f, y = 0.f;
    if (!checkArgCount(L, 4, 4)) return raiseError(L);
    if (!lua_istable(L, 1)) {
        pushArgError(L, 1, "float *");
        return raiseError(L);
    }
    if (!ScriptValue<int>::get(L, 2, count) || !ScriptValue<float>::get(L, 3, x) ||
        !ScriptValue<float>::get(L, 4, y))
        return raiseError(L);
    if (count <= 0) return 0;
    int pairs = static_cast<int>(lua_objlen(L, 1) / 2);
    if (count > pairs) {
        lua_pushfstring(L, "Error in %s: count %d exceeds the %d coordinate pairs given", functionName(L), count, pairs);
        return raiseError(L);
    }
    for (int i = 1; i <= 2 * count; ++i) {
        lua_rawgeti(L, 1, i);
        if (lua_type(L, -1) != LUA_TNUMBER) {
            lua_pop(L, 1);
            pushArgError(L, 1, "float *");
            return raiseError(L);
        }
        lua_pop(L, 1);
    }
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 2; ++k) {
            int idx = 2 * i + 1 + k;
            lua_rawgeti(L, 1, idx);
            float v = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
            float f = k == 0 ? x : y;
            v = kScale ? v * f : v + f;
            lua_pushnumber(L, v);
            lua_rawseti(L, 1, idx);
        }
    }
    return 0;
}

// ------------------------------------------------------------ checked casts

// The argument as class C when it is one (nil for nil, for another class or
// while C has no script class); anything but nil or an instance is an error.
template <class C>
int checkedCast(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    if (lua_isnil(L, 1)) return 1;
    ScriptInstance* inst = toInstance(L, 1);
    if (!inst || !inst->ptr) {
        pushArgError(L, 1, "BaseLuaObject");
        return raiseError(L);
    }
    const ScriptClass* target = scriptClassOf<C>();
    void* p = nullptr;
    C* obj = nullptr;
    if constexpr (std::is_base_of_v<BaseLuaObject, C>) {
        if (castInstance(inst, scriptClassOf<BaseLuaObject>(), &p)) obj = dynamic_cast<C*>(static_cast<BaseLuaObject*>(p));
    } else {
        if (target && castInstance(inst, target, &p)) obj = static_cast<C*>(p);
    }
    if (obj && target)
        pushInstance(L, target, obj, false);
    else
        lua_pushnil(L);
    return 1;
}

// One line per feature class that scripts may ask for by its cast function.
struct FeatureCast {
    const char* name;
    lua_CFunction fn;
};
const FeatureCast kFeatureCasts[] = {
    {"castVQEGlobalFeatureV2", checkedCast<VQEGlobalFeatureV2>},
    {"castHookFilter", checkedCast<HookFilter>},
    {"castFaceReshapeFeature", checkedCast<FaceReshapeFeature>},
    {"castGeneralEffectFeature", checkedCast<GeneralEffectFeature>},
    {"castFaceMakeupV2Feature", checkedCast<FaceMakeupV2Feature>},
};

// ------------------------------------------------------------ render manager helpers

// Bytes per pixel of the formats a script may upload; 0 for the others.
int bytesPerPixel(int32_t format) {
    switch (format) {
        case VRC::PF_RGBA_FLOAT: return 16;
        case VRC::PF_RGBA_HALF_FLOAT: return 8;
        case VRC::PF_RGBA8:
        case VRC::PF_BGRA8: return 4;
        case VRC::PF_RGB8: return 3;
        case VRC::PF_LA8:
        case VRC::PF_RGBA4: return 2;
        case VRC::PF_A8:
        case VRC::PF_L8: return 1;
        default: return 0;
    }
}

// convertImageToTexture(renderManager, key, pixels, width, height, format):
// the pixels are a string of at least width x height pixels of the format.
int calvConvertImageToTexture(lua_State* L) {
    RenderManager* manager = nullptr;
    int width = 0, height = 0, format = 0;
    if (!checkArgCount(L, 6, 6) || !getObjectArg<RenderManager>(L, 1, manager)) return raiseError(L);
    if (lua_type(L, 2) != LUA_TSTRING) {
        pushArgError(L, 2, "std::string const &");
        return raiseError(L);
    }
    if (lua_type(L, 3) != LUA_TSTRING) {
        pushArgError(L, 3, "unsigned char const *");
        return raiseError(L);
    }
    if (!getIntegerInRange<int>(L, 4, width, 1, 16384) || !getIntegerInRange<int>(L, 5, height, 1, 16384) ||
        !ScriptValue<int>::get(L, 6, format))
        return raiseError(L);
    size_t length = 0;
    const char* pixels = lua_tolstring(L, 3, &length);
    const int bpp = bytesPerPixel(format);
    const size_t needed = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bpp);
    if (bpp == 0 || length < needed) {
        VQE_LOG(6, "convertImageToTexture: %zu bytes of format %d do not hold %dx%d pixels", length, format, width,
                height);
        lua_pushnil(L);
        return 1;
    }
    VRC::Texture* texture = RenderManager::convertImageToTexture(
        manager, lua_tostring(L, 2), reinterpret_cast<const unsigned char*>(pixels), width, height, format);
    pushShared(L, texture);
    return 1;
}

int calvDestroyConvertedTexture(lua_State* L) {
    RenderManager* manager = nullptr;
    if (!checkArgCount(L, 2, 2) || !getObjectArg<RenderManager>(L, 1, manager)) return raiseError(L);
    if (lua_type(L, 2) != LUA_TSTRING) {
        pushArgError(L, 2, "std::string const &");
        return raiseError(L);
    }
    RenderManager::destroyConvertedTexture(manager, lua_tostring(L, 2));
    return 0;
}

// getFitVertexCoord(sourceSize, destinationSize, mode): the four vertices that
// fit the source into the destination under the duet fill mode, as a list of
// Vec3 (1-based, owned by the script).
int calvGetFitVertexCoord(lua_State* L) {
    VRC::Vec2 source, destination;
    int mode = 0;
    if (!checkArgCount(L, 3, 3) || !ScriptValue<VRC::Vec2>::get(L, 1, source) ||
        !ScriptValue<VRC::Vec2>::get(L, 2, destination) || !ScriptValue<int>::get(L, 3, mode))
        return raiseError(L);
    std::vector<VRC::Vec3> vertices = RenderManager::getFitVertexCoord(source, destination, mode);
    lua_createtable(L, static_cast<int>(vertices.size()), 0);
    for (size_t i = 0; i < vertices.size(); ++i) {
        ScriptValue<VRC::Vec3>::push(L, vertices[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// uploadImageByTexture(url, headers, flag, texture, pixelFormat, scale, viewport):
// frame pixels leave the device only when the app allowed scripts the network.
int calvUploadImageByTexture(lua_State* L) {
    bool flag = false;
    VRC::Texture* texture = nullptr;
    int format = 0;
    float scale = 0.f;
    VRC::Viewport* viewport = nullptr;
    if (!checkArgCount(L, 7, 7)) return raiseError(L);
    if (lua_type(L, 1) != LUA_TSTRING) {
        pushArgError(L, 1, "std::string const &");
        return raiseError(L);
    }
    if (!lua_istable(L, 2)) {
        pushArgError(L, 2, "std::map< std::string,std::string > &");
        return raiseError(L);
    }
    if (!ScriptValue<bool>::get(L, 3, flag) || !getObjectArg<VRC::Texture>(L, 4, texture) ||
        !ScriptValue<int>::get(L, 5, format) || !ScriptValue<float>::get(L, 6, scale) ||
        !(viewport = getSelf<VRC::Viewport>(L, 7)))
        return raiseError(L);
    if (!LuaSandbox::socketModuleEnabled()) {
        VQE_LOG(6, "uploadImageByTexture refused: scripts may not use the network");
        lua_pushboolean(L, 0);
        return 1;
    }
    std::map<std::string, std::string> headers;
    lua_pushnil(L);
    while (lua_next(L, 2)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TSTRING)
            headers[lua_tostring(L, -2)] = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    const std::string url = lua_tostring(L, 1);
    const VRC::Viewport port = *viewport;
    const int result = UploadHelper::uploadImageByTexture(url, headers, flag, texture, format, scale, port);
    lua_pushnumber(L, result);
    return 1;
}

}  // namespace

void registerCalvorineBuiltins() {
    static std::once_flag once;
    std::call_once(once, [] {
        ScriptModule& m = ScriptModule::instance();
        m.addFunction("LOG_LEVEL", calvLogLevel);
        m.addFunction("print", calvPrint);
        m.addFunction("getSDKVersion", calvGetSDKVersion);
        m.addFunction("autoCastBaseLuaObject", calvAutoCast);
        m.addFunction("scaleVertex2DfPtr", calvVertexOp<true>);
        m.addFunction("translateVertex2DfPtr", calvVertexOp<false>);
        m.addFunction("castEffectManager", checkedCast<EffectManager>);
        for (const FeatureCast& cast : kFeatureCasts) m.addFunction(cast.name, cast.fn);
        m.addFunction("convertImageToTexture", calvConvertImageToTexture);
        m.addFunction("destroyConvertedTexture", calvDestroyConvertedTexture);
        m.addFunction("getFitVertexCoord", calvGetFitVertexCoord);
        m.addFunction("uploadImageByTexture", calvUploadImageByTexture);
        ClassBuilder<BaseLuaObject>("BaseLuaObject", "BaseLuaObject").constructor().done();
        registerEventScriptClasses();
        registerRenderCoreScriptClasses();
        registerChainScriptClasses();
        registerResultViewScriptClasses();
        registerAlgorithmScriptClasses();
        registerFaceMeshScriptClasses();
        registerTextScriptClasses();
        registerCurveEngineScriptClasses();
    });
}

}  // namespace script
}  // namespace VQE

extern "C" int luaopen_Calvorine(lua_State* L) {
    VQE::script::registerCalvorineBuiltins();
    return VQE::script::ScriptModule::instance().open(L);
}

LuaPlus::LuaObject GetEffectLuaObject(lua_State* L, const char* className, void* object) {
    if (!L || !object) return LuaPlus::LuaObject();
    const VQE::script::ScriptClass* cls = VQE::script::ScriptModule::instance().findClass(className);
    if (!cls) return LuaPlus::LuaObject();
    if (!cls->wrapsNativePointer) {
        VQE_LOG(6, "GetEffectLuaObject: class %s is not wrapped from a bare pointer", className);
        return LuaPlus::LuaObject();
    }
    int top = lua_gettop(L);
    if (cls->retain) {
        // A reference-counted object: the instance holds its own reference.
        cls->retain(object);
        VQE::script::pushInstance(L, cls, object, true);
    } else {
        VQE::script::pushInstance(L, cls, object, false);
    }
    LuaPlus::LuaObject out;
    if (!lua_isnil(L, -1)) out = LuaPlus::LuaObject(L, -1);
    lua_settop(L, top);
    return out;
}
