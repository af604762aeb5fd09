#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaManager.h"

#include <lua.hpp>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "foundation/Lua/LuaBudget.h"
#include "foundation/Lua/LuaSandbox.h"
#include "foundation/Lua/LuaScriptPath.h"
#include "foundation/log/LELogSystem.h"
#include "foundation/log/VQELog.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaInternal.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaPrimitive.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaType.h"
#include "scene_engine/Runtime/Engine/Foundation/DynamicBitset.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Ray.h"
#include "scene_engine/Runtime/Engine/Foundation/Guid.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

namespace fs = std::filesystem;

namespace LustrinEngine {

namespace LuaBudget = VQE::LuaBudget;
namespace LuaSandbox = VQE::LuaSandbox;
namespace LuaScriptPath = VQE::LuaScriptPath;

LTG_CLASS_RTTI(LuaScript, Script, "LuaScript", "LustrinEngine::LuaScript", )

class LuaManagerRTTI : public RTTIType<LuaManager, ScriptManager, LuaManagerRTTI> {
public:
    LuaManagerRTTI() : RTTIType(Name("LuaManager"), Name("LustrinEngine::LuaManager")) { m_kind = RTTI_KIND_CLASS; }
    void bind() override { registerPool(int(sizeof(LuaManager)), 32); }
    // Made by the script host's factory with the instance's callback only.
    Variant createInstance() override { return Variant(); }
};
LTG_IMPLEMENT_RTTI(LuaManager, LuaManagerRTTI, "LuaManager")

namespace {

char kManagerKey;  // its address keys the manager of an interpreter in the registry
std::atomic<LuaManager::LibraryOpener> s_opener{nullptr};

constexpr const char* kStateNull = "Lua state is null.";

void logAssert(const char* condition, int line) {
    LE_LOGT(LE_LOG_ERROR, LE_GAME_TAG, "LEAssert_Return failed:%s, %s(%d)\n", condition, __FILE__, line);
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string baseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    const size_t end = dot == std::string::npos || dot < start ? path.size() : dot;
    return path.substr(start, end - start);
}

// The name a package file's chunk is compiled under: "@" makes Lua show it
// as it stands (/<32 digits>/scripts/main.lua) in messages and tracebacks.
std::string fileChunkName(const std::string& path) {
    const std::string name = VQE::LuaScriptPath::chunkName(path, false);
    return name.empty() ? name : "@" + name;
}

// Refuses a script's reach for a file outside its package: a log line, and
// the running call is ended as an offence.
void refuse(lua_State* L, const std::string& path) {
    VQE_LOG(6, "script file access refused, %s is outside the package folders", path.c_str());
    LuaBudget::markViolation(L, "it reached for files outside its package");
}

// Loads a package file as a chunk under `chunkName`; pushes the function, or
// the error text (returned false).  Binary chunks are refused.
bool loadPackageFile(lua_State* L, const std::string& file, const std::string& chunkName) {
    std::string text;
    if (!LuaScriptPath::readText(file, &text)) return false;
    if (LuaSandbox::isBinaryChunk(text.data(), text.size())) {
        lua_pushfstring(L, "%s: precompiled chunks are not allowed", chunkName.c_str());
        return false;
    }
    return luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str()) == 0;
}

// include and includeAbsolutePath: run a package file, answer its last
// result, its error text, or the path itself when nothing was loaded.
int includeFile(lua_State* L, const std::string& file, const std::string& chunkName) {
    std::string resolved;
    if (!LuaSandbox::resolveAllowedPath(L, file.c_str(), &resolved)) {
        refuse(L, file);
        return 1;
    }
    std::string text;
    if (!LuaScriptPath::readText(resolved, &text)) return 1;
    if (LuaSandbox::isBinaryChunk(text.data(), text.size())) {
        lua_pushfstring(L, "%s: precompiled chunks are not allowed", chunkName.c_str());
        return 1;
    }
    if (luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str()) != 0) return 1;
    lua_pcall(L, 0, LUA_MULTRET, 0);
    return 1;
}

int includeAbsolute(lua_State* L) {
    return luaGuarded([L] {
        lua_settop(L, 1);
        if (lua_type(L, 1) != LUA_TSTRING) return 1;
        std::string path = lua_tostring(L, 1);
        if (!fileExists(path)) path += ".lua";
        return includeFile(L, path, fileChunkName(path));
    });
}

int includeRelative(lua_State* L) {
    return luaGuarded([L] {
        lua_settop(L, 1);
        if (lua_type(L, 1) != LUA_TSTRING) return 1;
        lua_Debug ar;
        if (!lua_getstack(L, 1, &ar)) {
            lua_pushnil(L);
            return 1;
        }
        if (!lua_getinfo(L, "S", &ar)) return luaL_argerror(L, 2, "invalid option");
        const std::string source = ar.source ? ar.source : "";
        const size_t first = source.find('/');
        const size_t last = source.rfind('/');
        const std::string dir = first == std::string::npos ? std::string() : source.substr(first, last - first + 1);
        const std::string chunk = dir + lua_tostring(L, 1);
        LuaManager* manager = LuaManager::fromState(L);
        if (!manager || chunk.size() < 33) return 1;
        // The caller's own package: its chunk name starts with the package's digits.
        std::string file = manager->getFolderPrefix() + chunk.substr(33);
        const std::string known = manager->packageFolderOf(chunk.substr(1, 32));
        if (!known.empty()) file = known + chunk.substr(33);
        if (!fileExists(file)) file += ".lua";
        return includeFile(L, file, "@" + chunk);
    });
}

// The require searcher: the package path, its "lua/" folder, then the
// package folder's "luaDebug/" folder.
int requireSearcher(lua_State* L) {
    const char* module = luaL_checkstring(L, 1);
    return luaGuarded([L, module] {
        LuaManager* manager = LuaManager::fromState(L);
        if (!manager) return 0;
        std::string name = module;
        for (char& c : name)
            if (c == '.') c = '/';
        name += ".lua";
        const std::string& base = manager->getPackagePath();
        const std::string candidates[] = {base + name, base + "lua/" + name,
                                          LuaScriptPath::packageRoot(base) + "luaDebug/" + name};
        for (const std::string& candidate : candidates) {
            if (!fileExists(candidate)) continue;
            std::string resolved;
            if (!LuaSandbox::resolveAllowedPath(L, candidate.c_str(), &resolved)) {
                refuse(L, candidate);
                lua_pushfstring(L, "\n\t%s: access outside the package folders refused", candidate.c_str());
                return 1;
            }
            std::string text;
            if (!LuaScriptPath::readText(resolved, &text)) {
                lua_pushvalue(L, 1);
                return 1;
            }
            if (LuaSandbox::isBinaryChunk(text.data(), text.size())) {
                lua_pushfstring(L, "\n\t%s: precompiled chunks are not allowed", candidate.c_str());
                return 1;
            }
            const std::string chunkName = fileChunkName(candidate);
            luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str());
            return 1;
        }
        return 0;
    });
}

}  // namespace

// ---- the protected host call

// Everything a host call does inside the interpreter runs in one protected
// call under the budgets, so neither a script error nor a memory error can
// reach Lua's panic.
struct LuaManager::CallFrame {
    int (*body)(lua_State* L, CallFrame* frame) = nullptr;
    LuaManager* manager = nullptr;
    int ref = -1;
    const char* table = nullptr;
    const char* name = nullptr;
    const Variant* args[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    bool passEmpty = false;  // global calls pass all five arguments
    const Variant* value = nullptr;
    // Loading.
    const std::string* chunk = nullptr;
    const char* chunkName = nullptr;
    bool compile = false;
    int classRef = -1;
    int instanceRef = -1;
    // Results.
    Variant result;
    bool yes = false;
    bool notFunction = false;
    enum Failure { NONE, EMPTY, COMPILE, RUN, NOT_EXPORTED, NO_NEW, NEW } failure = NONE;
    std::string error;
};

int LuaManager::callTrampoline(lua_State* L) {
    auto* frame = static_cast<CallFrame*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    return luaGuarded([L, frame] { return frame->body(L, frame); });
}

bool LuaManager::runProtected(CallFrame* frame) {
    lua_State* L = m_state;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_trampolineRef);
    lua_pushlightuserdata(L, frame);
    const int status = LuaBudget::pcall(L, 1, 0, 0);
    if (status != 0) {
        const char* text = lua_tostring(L, -1);
        frame->error = text ? text : "unknown error";
    }
    lua_settop(L, top);
    return status == 0;
}

bool LuaManager::checkBudget(LuaScript* script, const std::string& what) {
    std::string why;
    if (!LuaBudget::takeOverBudget(m_state, &why)) return false;
    LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "error:%s stopped, %s; it is not called again", what.c_str(), why.c_str());
    if (script) {
        script->setDisabled(true);
        script->setLoadState(SCRIPT_LOAD_FAILED);
    }
    return true;
}

namespace {

// Pushes the instance's handler and function; 0 when the field is no function.
int pushHandler(lua_State* L) {
    lua_getglobal(L, "__G__TRACKBACK__");
    if (lua_isfunction(L, -1)) return lua_gettop(L);
    lua_pop(L, 1);
    return 0;
}

// Runs the function and its arguments on the stack top; a failure keeps the
// handler's message for the caller's log line.
int runCall(lua_State* L, LuaManager::CallFrame* f, int args, int handler) {
    if (lua_pcall(L, args, 1, handler) != 0) {
        const char* text = lua_tostring(L, -1);
        f->failure = LuaManager::CallFrame::RUN;
        f->error = text ? text : "unknown error";
        return 0;
    }
    f->result = lua_to<Variant>(L, -1);
    return 0;
}

int instanceCallBody(lua_State* L, LuaManager::CallFrame* f) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, f->ref);
    if (!lua_istable(L, 1)) {
        f->notFunction = true;
        return 0;
    }
    const int handler = pushHandler(L);
    lua_getfield(L, 1, f->name);
    if (!lua_isfunction(L, -1)) {
        f->notFunction = true;
        return 0;
    }
    lua_pushvalue(L, 1);
    int n = 1;
    for (const Variant* a : f->args) {
        if (!a) continue;
        lua_push(L, *a);
        ++n;
    }
    return runCall(L, f, n, handler);
}

int globalCallBody(lua_State* L, LuaManager::CallFrame* f) {
    lua_getglobal(L, "Quor");
    if (!lua_istable(L, 1)) {
        f->notFunction = true;
        return 0;
    }
    lua_getfield(L, 1, f->table);
    if (!lua_istable(L, 2)) {
        f->notFunction = true;
        return 0;
    }
    const int handler = pushHandler(L);
    lua_getfield(L, 2, f->name);
    if (!lua_isfunction(L, -1)) {
        f->notFunction = true;
        return 0;
    }
    lua_pushvalue(L, 2);
    for (const Variant* a : f->args) {
        if (a)
            lua_push(L, *a);
        else
            lua_pushnil(L);
    }
    return runCall(L, f, 6, handler);
}

int getFieldBody(lua_State* L, LuaManager::CallFrame* f) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, f->ref);
    if (!lua_istable(L, 1)) return 0;
    lua_getfield(L, 1, f->name);
    f->yes = lua_isfunction(L, -1);
    f->result = lua_to<Variant>(L, -1);
    return 0;
}

int setFieldBody(lua_State* L, LuaManager::CallFrame* f) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, f->ref);
    if (!lua_istable(L, 1)) return 0;
    lua_push(L, *f->value);
    lua_setfield(L, 1, f->name);
    return 0;
}

int loadBody(lua_State* L, LuaManager::CallFrame* f) {
    using Frame = LuaManager::CallFrame;
    if (f->compile) {
        if (!f->chunk || f->chunk->empty()) {
            f->failure = Frame::EMPTY;
            return 0;
        }
        if (luaL_loadbuffer(L, f->chunk->data(), f->chunk->size(), f->chunkName) != 0) {
            const char* text = lua_tostring(L, -1);
            f->failure = Frame::COMPILE;
            f->error = text ? text : "";
            return 0;
        }
        if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            const char* text = lua_tostring(L, -1);
            f->failure = Frame::RUN;
            f->error = text ? text : "";
            return 0;
        }
        if (lua_gettop(L) == 0) {
            f->failure = Frame::EMPTY;
            return 0;
        }
        // The topmost result is the exports table; the class is its field
        // named after the script.
        if (lua_istable(L, -1)) {
            lua_pushstring(L, f->name);
            lua_rawget(L, -2);
        } else {
            lua_pushnil(L);
        }
        f->classRef = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_settop(L, 0);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, f->classRef);
    if (!lua_istable(L, 1)) {
        f->failure = Frame::NOT_EXPORTED;
        return 0;
    }
    lua_getfield(L, 1, "new");
    if (!lua_isfunction(L, -1)) {
        f->failure = Frame::NO_NEW;
        return 0;
    }
    lua_pushboolean(L, 1);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        const char* text = lua_tostring(L, -1);
        f->failure = Frame::NEW;
        f->error = text ? text : "";
        return 0;
    }
    f->instanceRef = luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
}

}  // namespace

// ---- construction and set-up

LuaManager::LuaManager(const BindCallback& callback) : m_bindCallback(callback) { m_cache.max_load_factor(1.0f); }

LuaManager::~LuaManager() { deinit(); }

void LuaManager::registerScriptHost() {
    // The library calls this while it loads, before its other statics are
    // constructed: it only stores the factory; the value fields wait for init.
    ScriptManager::registerFactory([](void* callback) -> ScriptManager* {
        auto* bound = static_cast<BindCallback*>(callback);
        return new LuaManager(bound ? *bound : BindCallback());
    });
}

void LuaManager::setLibraryOpener(LibraryOpener opener) { s_opener.store(opener); }

LuaManager* LuaManager::fromState(lua_State* L) {
    if (!L) return nullptr;
    lua_pushlightuserdata(L, &kManagerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* manager = static_cast<LuaManager*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return manager;
}

void LuaManager::init() {
    if (m_state) return;
    registerLuaValueFields();
    lua_State* L = LuaBudget::newState();
    if (!L) {
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "cannot create a Lua state");
        return;
    }
    m_state = L;
    luaL_openlibs(L);
    LuaSandbox::installPolicy(L);
    lua_pushlightuserdata(L, &kManagerKey);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, callTrampoline);
    m_trampolineRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_install_class_registry(L);
    if (LibraryOpener opener = s_opener.load()) opener(L);
    lua_newtable(L);
    lua_setglobal(L, "Quor");
    bind();
    lua_pushcfunction(L, includeAbsolute);
    lua_setglobal(L, "include");
    lua_pushcfunction(L, includeRelative);
    lua_setglobal(L, "includeRelativePath");
    lua_pushcfunction(L, includeAbsolute);
    lua_setglobal(L, "includeAbsolutePath");
    // Last: everything above may use what the sandbox takes away.
    LuaSandbox::apply(L);
    lua_settop(L, 0);
}

void LuaManager::deinit() {
    if (m_state) {
        lua_State* L = m_state;
        m_state = nullptr;
        LuaBudget::closeState(L);
    }
    m_tweenRefs.clear();
    m_cache.clear();
    m_packageFolders.clear();
    m_bound = false;
    m_trampolineRef = -1;
}

void LuaManager::bindVector() {
    lua_State* L = m_state;
    bindPrimitive<LuaPrimitive<PrimitiveVector<signed char>>>(L, LUA_CLASS_INT8_VECTOR, "Int8Vector");
    bindPrimitive<LuaPrimitive<PrimitiveVector<short>>>(L, LUA_CLASS_INT16_VECTOR, "Int16Vector");
    bindPrimitive<LuaPrimitive<PrimitiveVector<int>>>(L, LUA_CLASS_INT32_VECTOR, "Int32Vector");
    bindPrimitive<LuaPrimitive<PrimitiveVector<long long>>>(L, LUA_CLASS_INT64_VECTOR, "Int64Vector");
    bindPrimitive<LuaPrimitive<PrimitiveVector<unsigned char>>>(L, LUA_CLASS_UINT8_VECTOR, "UInt8Vector");
    bindPrimitive<LuaPrimitive<PrimitiveVector<unsigned short>>>(L, LUA_CLASS_UINT16_VECTOR, "UInt16Vector");
    bindPrimitive<LuaPrimitive<PrimitiveVector<unsigned int>>>(L, LUA_CLASS_UINT32_VECTOR, "UInt32Vector");
    bindPrimitive<LuaPrimitive<PrimitiveVector<float>>>(L, LUA_CLASS_FLOAT_VECTOR, "FloatVector");
    bindPrimitive<LuaPrimitive<PrimitiveVector<double>>>(L, LUA_CLASS_DOUBLE_VECTOR, "DoubleVector");
    bindPrimitive<LuaPrimitive<PrimitiveVector<std::string>>>(L, LUA_CLASS_STRING_VECTOR, "StringVector");
    bindPrimitive<LuaPrimitive<PrimitiveVector<Vector2f>>>(L, LUA_CLASS_VEC2_VECTOR, "Vec2Vector");
    bindPrimitive<LuaPrimitive<PrimitiveVector<Vector3f>>>(L, LUA_CLASS_VEC3_VECTOR, "Vec3Vector");
    bindPrimitive<LuaPrimitive<PrimitiveVector<Vector4f>>>(L, LUA_CLASS_VEC4_VECTOR, "Vec4Vector");
    bindPrimitive<LuaPrimitive<PrimitiveVector<Quaternionf>>>(L, LUA_CLASS_QUAT_VECTOR, "QuatVector");
    // The matrix arrays are not script classes, but their handles must still
    // be freed: a metatable with only a collector (not in "Quor").
    const struct {
        const char* name;
        int id;
        lua_CFunction gc;
    } opaque[] = {
        {"Mat3Vector", LUA_CLASS_MAT3_VECTOR, LuaPrimitive<PrimitiveVector<Matrix3x3f>>::gc},
        {"Mat4Vector", LUA_CLASS_MAT4_VECTOR, LuaPrimitive<PrimitiveVector<Matrix4x4f>>::gc},
    };
    for (const auto& o : opaque) {
        luaL_newmetatable(L, o.name);
        lua_pushcfunction(L, o.gc);
        lua_setfield(L, -2, "__gc");
        lua_register_class_metatable(L, o.id);
        lua_pop(L, 1);
    }
}

namespace {
template <class T>
void copyMetaMethods(lua_State* L, int proxyMt, const char* typeName) {
    lua_pushcfunction(L, LuaPrimitive<T>::getter);
    lua_setfield(L, proxyMt, "__index");
    lua_pushcfunction(L, LuaPrimitive<T>::setter);
    lua_setfield(L, proxyMt, "__newindex");
    luaL_getmetatable(L, typeName);
    const int valueMt = lua_gettop(L);
    if (lua_istable(L, valueMt)) {
        for (const auto& entry : LuaPrimitive<T>::s_meta_methods) {
            lua_getfield(L, valueMt, entry.first.c_str());
            lua_setfield(L, proxyMt, entry.first.c_str());
        }
    }
    lua_pop(L, 1);
}
}  // namespace

void LuaManager::bindProxyMetaMethod(const char* valueTypeName) {
    lua_State* L = m_state;
    const int top = lua_gettop(L);
    const std::string proxyName = std::string("Proxy") + valueTypeName;
    luaL_getmetatable(L, proxyName.c_str());
    const int mt = lua_gettop(L);
    if (lua_istable(L, mt)) {
        const std::string type = valueTypeName;
        if (type == "Vector2f") copyMetaMethods<Vector2f>(L, mt, valueTypeName);
        else if (type == "Vector3f") copyMetaMethods<Vector3f>(L, mt, valueTypeName);
        else if (type == "Vector4f") copyMetaMethods<Vector4f>(L, mt, valueTypeName);
        else if (type == "Quaternionf") copyMetaMethods<Quaternionf>(L, mt, valueTypeName);
        else if (type == "Color") copyMetaMethods<Color>(L, mt, valueTypeName);
        else if (type == "Rect") copyMetaMethods<Rect>(L, mt, valueTypeName);
        else if (type == "Matrix3x3f") copyMetaMethods<Matrix3x3f>(L, mt, valueTypeName);
        else if (type == "Matrix4x4f") copyMetaMethods<Matrix4x4f>(L, mt, valueTypeName);
    }
    lua_settop(L, top);
}

void LuaManager::bind() {
    lua_State* L = m_state;
    if (!L || m_bound) return;
    m_bound = true;
    bindPrimitive<LuaPrimitive<Map>>(L, LUA_CLASS_MAP, "Map");
    bindPrimitive<LuaPrimitive<Vector>>(L, LUA_CLASS_VECTOR, "Vector");
    bindPrimitive<LuaPrimitive<Vector2f>>(L, LUA_CLASS_VECTOR2F, "Vector2f");
    bindPrimitive<LuaPrimitive<Vector3f>>(L, LUA_CLASS_VECTOR3F, "Vector3f");
    bindPrimitive<LuaPrimitive<Vector4f>>(L, LUA_CLASS_VECTOR4F, "Vector4f");
    bindPrimitive<LuaPrimitive<Matrix3x3f>>(L, LUA_CLASS_MATRIX3X3F, "Matrix3x3f");
    bindPrimitive<LuaPrimitive<Matrix4x4f>>(L, LUA_CLASS_MATRIX4X4F, "Matrix4x4f");
    bindPrimitive<LuaPrimitive<Quaternionf>>(L, LUA_CLASS_QUATERNIONF, "Quaternionf");
    bindPrimitive<LuaPrimitive<Rect>>(L, LUA_CLASS_RECT, "Rect");
    bindPrimitive<LuaPrimitive<Color>>(L, LUA_CLASS_COLOR, "Color");
    bindPrimitive<LuaPrimitive<AABB>>(L, LUA_CLASS_AABB, "AABB");
    bindPrimitive<LuaPrimitive<Guid>>(L, LUA_CLASS_GUID, "Guid");
    bindPrimitive<LuaPrimitive<DynamicBitset>>(L, LUA_CLASS_DYNAMIC_BITSET, "DynamicBitset");
    bindPrimitive<LuaPrimitive<Ray>>(L, LUA_CLASS_RAY, "Ray");
    bindVector();
    bindLuaObjectClasses(L);
    for (const char* type :
         {"Vector2f", "Vector3f", "Vector4f", "Quaternionf", "Color", "Rect", "Matrix3x3f", "Matrix4x4f"})
        bindProxyMetaMethod(type);
    bindLuaLogFunctions(L);
    bindLuaScriptUtils(L);
    if (m_bindCallback) {
        try {
            m_bindCallback(L);
        } catch (...) {
            LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "error:the bind callback failed");
        }
        lua_settop(L, 0);
    }
    const char* prelude = luaPreludeText();
    const int top = lua_gettop(L);
    if (luaL_loadstring(L, prelude) != 0 || LuaBudget::pcall(L, 0, 0, 0) != 0) {
        const char* text = lua_tostring(L, -1);
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "error:%s\n%s", "Tween:", text ? text : "");
    }
    lua_settop(L, top);
}

void LuaManager::clear() {
    if (!m_state) {
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "%s", kStateNull);
        m_cache.clear();
        return;
    }
    for (const auto& entry : m_cache) luaL_unref(m_state, LUA_REGISTRYINDEX, entry.second);
    m_cache.clear();
}

bool LuaManager::allowFolder(const std::string& folder) {
    return m_state && LuaSandbox::addAllowedFolder(m_state, folder);
}

std::string LuaManager::packageFolderOf(const std::string& packageId) const {
    auto it = m_packageFolders.find(packageId);
    return it == m_packageFolders.end() ? std::string() : it->second;
}

// ---- loading

LuaScript* LuaManager::makeRecord(bool throughRegistry) {
    if (throughRegistry) {
        Quorer* q = Quorer::current();
        ObjectManager* objects = q ? q->getObjectManager() : nullptr;
        Object* made = objects ? objects->createObject(Name("LuaScript"), 0) : nullptr;
        if (auto* record = dynamic_cast<LuaScript*>(made)) return record;
    }
    return new LuaScript();
}

SharePtr<Script> LuaManager::load(const std::string& path) {
    if (!m_state) {
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "%s", kStateNull);
        return SharePtr<Script>();
    }
    if (path.empty()) {
        logAssert("!path.empty()", __LINE__);
        return SharePtr<Script>();
    }
    const std::string base = baseNameOf(path);
    SharePtr<Script> holder(makeRecord(true));
    auto* record = static_cast<LuaScript*>(holder.get());
    record->setSource(path);
    record->setName(base);

    CallFrame frame;
    frame.body = loadBody;
    frame.name = base.c_str();
    std::string chunk;
    std::string chunkName;
    auto cached = m_cache.find(path);
    frame.compile = cached == m_cache.end();
    if (!frame.compile) frame.classRef = cached->second;
    if (frame.compile) {
        const std::string folder = LuaScriptPath::packageFolder(path);
        chunkName = fileChunkName(path);
        std::string text;
        if (LuaScriptPath::readText(path, &text)) {
            // The package folder reaches the script as a Lua string literal,
            // so no folder name can change what the chunk does.
            chunk = "local foloerPath =" + LuaSandbox::quoteLuaString(folder) + text;
        }
        m_folderPrefix = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
        const std::string id = LuaScriptPath::packageId(path);
        if (!id.empty()) m_packageFolders[id] = m_folderPrefix;
        // The script's own files: its package folder, or its folder when it has none.
        allowFolder(id.empty() ? fs::path(path).parent_path().string() : folder);
        frame.chunk = &chunk;
        frame.chunkName = chunkName.c_str();
    }
    const bool ok = runProtected(&frame);
    if (!ok && frame.failure == CallFrame::NONE) frame.failure = CallFrame::RUN;
    if (frame.classRef >= 0 && frame.compile) m_cache[path] = frame.classRef;
    return completeLoad(record, holder, frame, path, base);
}

SharePtr<Script> LuaManager::load(const std::string& name, const std::string& source) {
    if (!m_state) {
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "%s", kStateNull);
        return SharePtr<Script>();
    }
    SharePtr<Script> holder(makeRecord(false));
    auto* record = static_cast<LuaScript*>(holder.get());
    record->setSource(name);
    record->setName(name);
    CallFrame frame;
    frame.body = loadBody;
    frame.name = name.c_str();
    auto cached = m_cache.find(name);
    frame.compile = cached == m_cache.end();
    if (!frame.compile) frame.classRef = cached->second;
    if (frame.compile) {
        if (LuaSandbox::isBinaryChunk(source.data(), source.size())) {
            LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "error:%s:\n%s", name.c_str(), "precompiled chunks are not allowed");
            record->setLoadState(SCRIPT_LOAD_FAILED);
            return holder;
        }
        frame.chunk = &source;
        // Lua's string loader: the chunk is named by its own text.
        frame.chunkName = source.c_str();
    }
    const bool ok = runProtected(&frame);
    if (!ok && frame.failure == CallFrame::NONE) frame.failure = CallFrame::RUN;
    if (frame.classRef >= 0 && frame.compile) m_cache[name] = frame.classRef;
    return completeLoad(record, holder, frame, name, name);
}

SharePtr<Script> LuaManager::completeLoad(LuaScript* record, const SharePtr<Script>& holder, CallFrame& frame,
                                          const std::string& key, const std::string& base) {
    switch (frame.failure) {
        case CallFrame::NONE: break;
        case CallFrame::EMPTY:
            LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "error:%s is empty\n", key.c_str());
            break;
        case CallFrame::COMPILE:
        case CallFrame::RUN:
            LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "error:%s:\n%s", key.c_str(), frame.error.c_str());
            break;
        case CallFrame::NOT_EXPORTED:
            LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "error:%s not found in exports.\n", base.c_str());
            break;
        case CallFrame::NO_NEW:
            LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "error:function 'new' not found in %s.\n", base.c_str());
            break;
        case CallFrame::NEW:
            LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "error:%s\n%s", base.c_str(), frame.error.c_str());
            break;
    }
    if (checkBudget(record, key) || frame.failure != CallFrame::NONE || frame.instanceRef < 0) {
        if (frame.instanceRef >= 0) luaL_unref(m_state, LUA_REGISTRYINDEX, frame.instanceRef);
        record->setLoadState(SCRIPT_LOAD_FAILED);
        return holder;
    }
    record->setRef(frame.instanceRef);
    record->setLoadState(SCRIPT_LOADED);
    m_lastCount = m_liveCount;
    ++m_liveCount;
    return holder;
}

void LuaManager::unLoad(Script* script) {
    if (!m_state) {
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "%s", kStateNull);
        return;
    }
    auto* record = dynamic_cast<LuaScript*>(script);
    if (!record) return;
    if (record->getRef() >= 0) luaL_unref(m_state, LUA_REGISTRYINDEX, record->getRef());
    record->setRef(-1);
    record->setLoadState(SCRIPT_NOT_LOADED);
    m_lastCount = m_liveCount;
    --m_liveCount;
    m_dirty = true;
}

// ---- instance access

Variant LuaManager::getParameter(Script* script, const std::string& name) {
    if (!m_state || !script) {
        logAssert(!m_state ? "L != nullptr" : "script != nullptr", __LINE__);
        return Variant();
    }
    CallFrame frame;
    frame.body = getFieldBody;
    frame.ref = script->getRef();
    frame.name = name.c_str();
    runProtected(&frame);
    checkBudget(dynamic_cast<LuaScript*>(script), name);
    return frame.result;
}

void LuaManager::setParameter(Script* script, const std::string& name, const Variant& value) {
    if (!m_state || !script) {
        logAssert(!m_state ? "L != nullptr" : "script != nullptr", __LINE__);
        return;
    }
    CallFrame frame;
    frame.body = setFieldBody;
    frame.ref = script->getRef();
    frame.name = name.c_str();
    frame.value = &value;
    runProtected(&frame);
    checkBudget(dynamic_cast<LuaScript*>(script), name);
}

bool LuaManager::hasMethod(Script* script, const std::string& name) {
    if (!m_state) {
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "%s: Lua state is null.", "hasMethod");
        return false;
    }
    if (!script) return false;
    CallFrame frame;
    frame.body = getFieldBody;
    frame.ref = script->getRef();
    frame.name = name.c_str();
    runProtected(&frame);
    checkBudget(dynamic_cast<LuaScript*>(script), name);
    return frame.yes;
}

Variant LuaManager::call(Script* s, const std::string& n) { return _call(s, n, nullptr, nullptr, nullptr, nullptr, nullptr); }
Variant LuaManager::call(Script* s, const std::string& n, const Variant& a1) {
    return _call(s, n, &a1, nullptr, nullptr, nullptr, nullptr);
}
Variant LuaManager::call(Script* s, const std::string& n, const Variant& a1, const Variant& a2) {
    return _call(s, n, &a1, &a2, nullptr, nullptr, nullptr);
}
Variant LuaManager::call(Script* s, const std::string& n, const Variant& a1, const Variant& a2, const Variant& a3) {
    return _call(s, n, &a1, &a2, &a3, nullptr, nullptr);
}
Variant LuaManager::call(Script* s, const std::string& n, const Variant& a1, const Variant& a2, const Variant& a3,
                         const Variant& a4) {
    return _call(s, n, &a1, &a2, &a3, &a4, nullptr);
}
Variant LuaManager::call(Script* s, const std::string& n, const Variant& a1, const Variant& a2, const Variant& a3,
                         const Variant& a4, const Variant& a5) {
    return _call(s, n, &a1, &a2, &a3, &a4, &a5);
}

Variant LuaManager::_call(Script* script, const std::string& name, const Variant* p1, const Variant* p2,
                          const Variant* p3, const Variant* p4, const Variant* p5) {
    if (!m_state || !script) {
        logAssert(!m_state ? "L != nullptr" : "script != nullptr", __LINE__);
        return Variant();
    }
    auto* record = dynamic_cast<LuaScript*>(script);
    // A script that ran past its budgets or out of its package stays silent.
    if (record && record->isDisabled()) return Variant();
    CallFrame frame;
    frame.body = instanceCallBody;
    frame.ref = script->getRef();
    frame.name = name.c_str();
    frame.args[0] = p1;
    frame.args[1] = p2;
    frame.args[2] = p3;
    frame.args[3] = p4;
    frame.args[4] = p5;
    const bool ok = runProtected(&frame);
    if (frame.notFunction) {
        LE_LOGT(LE_LOG_VERBOSE, LE_SCRIPT_TAG, "error:%s\n'%s' is not a function.", name.c_str(), name.c_str());
    } else if (!ok || frame.failure != CallFrame::NONE) {
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "error:%s\n%s", name.c_str(), frame.error.c_str());
        frame.result.reset();
    }
    checkBudget(record, (record ? record->getSource() + ":" : std::string()) + name);
    return frame.result;
}

Variant LuaManager::callGlobal(const std::string& table, const std::string& name, const Variant& a1,
                               const Variant& a2, const Variant& a3, const Variant& a4, const Variant& a5) {
    if (!m_state) {
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "%s", kStateNull);
        return Variant();
    }
    CallFrame frame;
    frame.body = globalCallBody;
    frame.table = table.c_str();
    frame.name = name.c_str();
    frame.args[0] = &a1;
    frame.args[1] = &a2;
    frame.args[2] = &a3;
    frame.args[3] = &a4;
    frame.args[4] = &a5;
    const bool ok = runProtected(&frame);
    if (frame.notFunction) {
        LE_LOGT(LE_LOG_VERBOSE, LE_SCRIPT_TAG, "error:%s\n'%s' is not a function.", table.c_str(), name.c_str());
    } else if (!ok || frame.failure != CallFrame::NONE) {
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "error:%s:%s\n%s", table.c_str(), name.c_str(), frame.error.c_str());
        frame.result.reset();
    }
    checkBudget(nullptr, table + ":" + name);
    return frame.result;
}

// ---- scene tweens, garbage and paths

void LuaManager::register_tweenRef(Scene* scene, int ref) { m_tweenRefs.emplace(scene, ref); }

int LuaManager::getTweenRef(Scene* scene) {
    auto it = m_tweenRefs.find(scene);
    return it == m_tweenRefs.end() ? -1 : it->second;
}

void LuaManager::removeTweenRef(Scene* scene) { m_tweenRefs.erase(scene); }

void LuaManager::garbageCollect() {
    if (!m_state) {
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "%s", kStateNull);
        return;
    }
    if (m_liveCount != 0 || m_lastCount != 0) {
        lua_gc(m_state, LUA_GCCOLLECT, 0);
        m_lastCount = m_liveCount;
    }
    m_dirty = false;
}

namespace {
struct PathFrame {
    const std::string* fragment;
    bool added = false;
    std::string before;
    std::string after;
};

int setPackagePathBody(lua_State* L, LuaManager::CallFrame* f) {
    auto* p = static_cast<PathFrame*>(const_cast<void*>(static_cast<const void*>(f->value)));
    lua_getglobal(L, "package");
    if (!lua_istable(L, 1)) return 0;
    lua_getfield(L, 1, "loaders");
    if (lua_istable(L, 2)) {
        lua_pushcfunction(L, requireSearcher);
        lua_rawseti(L, 2, 2);
    }
    lua_getfield(L, 1, "path");
    const char* old = lua_tostring(L, -1);
    std::string value = old ? old : "";
    if (value.find(*p->fragment) != std::string::npos) return 0;
    p->before = value;
    if (!value.empty() && value.back() != ';') value += ";";
    value += *p->fragment;
    p->after = value;
    p->added = true;
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, 1, "path");
    return 0;
}
}  // namespace

void LuaManager::setPackagePath(const std::string& path) {
    if (path.empty()) return;
    if (!m_state) {
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "%s", kStateNull);
        return;
    }
    m_packagePath = path;
    allowFolder(path);
    // The package's own debug modules (luaDebug/) sit at its root.
    const std::string root = LuaScriptPath::packageRoot(path);
    if (root != "/") allowFolder(root);
    const std::string fragment = path + "?.lua;" + path + "lua/?.lua";
    PathFrame p;
    p.fragment = &fragment;
    CallFrame frame;
    frame.body = setPackagePathBody;
    frame.value = reinterpret_cast<const Variant*>(&p);
    runProtected(&frame);
    if (p.added) {
        LE_LOGT(LE_LOG_VERBOSE, LE_SCRIPT_TAG, "package.path before: %s", p.before.c_str());
        LE_LOGT(LE_LOG_VERBOSE, LE_SCRIPT_TAG, "package.path after: %s", p.after.c_str());
    } else {
        LE_LOGT(LE_LOG_WARNING, LE_SCRIPT_TAG, "%s has been add to package.path", fragment.c_str());
    }
}

namespace {
int debugConnectBody(lua_State* L, LuaManager::CallFrame* f) {
    if (!loadPackageFile(L, *f->chunk, f->chunkName)) {
        f->failure = LuaManager::CallFrame::COMPILE;
        return 0;
    }
    if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) f->failure = LuaManager::CallFrame::RUN;
    return 0;
}
}  // namespace

bool LuaManager::debug_connect(const std::string& dir) {
    if (!m_state) {
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "%s", kStateNull);
        return false;
    }
    const std::string path = dir + "/.vscode/DebugConnect.MarkGen.lua";
    if (!fileExists(path)) {
        LE_LOGT(LE_LOG_DEBUG, LE_SCRIPT_TAG, "lua debug: can not find file %s", path.c_str());
        return false;
    }
    std::string resolved;
    if (!LuaSandbox::resolveAllowedPath(m_state, path.c_str(), &resolved)) {
        VQE_LOG(6, "script file access refused, %s is outside the package folders", path.c_str());
        return false;
    }
    const std::string chunkName = fileChunkName(resolved);
    CallFrame frame;
    frame.body = debugConnectBody;
    frame.chunk = &resolved;
    frame.chunkName = chunkName.c_str();
    if (!runProtected(&frame) || frame.failure != CallFrame::NONE)
        LE_LOGT(LE_LOG_DEBUG, LE_SCRIPT_TAG, "lua debug: failed to do file %s", path.c_str());
    checkBudget(nullptr, path);
    return true;
}

}  // namespace LustrinEngine
