#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "effect/effect_framework/luasystem/BaseLuaObject.h"
#include "foundation/log/VQELog.h"

namespace VQE {
namespace script {

namespace {

// Registry key under which a class's metatable lives: the class record's address.
void pushClassKey(lua_State* L, const ScriptClass* cls) {
    lua_pushlightuserdata(L, const_cast<ScriptClass*>(cls));
}

std::string unqualified(const std::string& name) {
    size_t pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
}

}  // namespace

struct ScriptModule::Data {
    mutable std::mutex lock;
    std::vector<std::unique_ptr<ScriptClass>> classes;
    // Script names and unqualified native names; on a clash the class earlier in
    // the type table wins, as a search of the table in its order would find it.
    std::map<std::string, const ScriptClass*> byName;
    std::vector<ScriptFunction> functions;
    std::vector<std::pair<std::string, double>> constants;
};

ScriptModule& ScriptModule::instance() {
    static ScriptModule module;
    return module;
}

ScriptModule::Data& ScriptModule::data() const {
    static Data d;
    return d;
}

bool ScriptModule::addClass(ScriptClass* cls) {
    Data& d = data();
    std::lock_guard<std::mutex> guard(d.lock);
    for (const auto& c : d.classes) {
        if (c->scriptName == cls->scriptName) {
            if (c->typeName != cls->typeName)
                VQE_LOGE("script class %s: name already bound to %s", cls->scriptName.c_str(), c->typeName.c_str());
            return false;
        }
    }
    d.classes.emplace_back(cls);
    for (const std::string& name : {cls->scriptName, unqualified(cls->typeName)}) {
        auto it = d.byName.find(name);
        if (it == d.byName.end() || cls->typeName < it->second->typeName) d.byName[name] = cls;
    }
    return true;
}

void ScriptModule::addFunction(const char* name, lua_CFunction fn) {
    Data& d = data();
    std::lock_guard<std::mutex> guard(d.lock);
    for (auto& f : d.functions) {
        if (f.name == name) {
            f.fn = fn;
            return;
        }
    }
    d.functions.push_back({name, fn});
}

void ScriptModule::addConstant(const char* name, double value) {
    Data& d = data();
    std::lock_guard<std::mutex> guard(d.lock);
    for (auto& c : d.constants) {
        if (c.first == name) {
            c.second = value;
            return;
        }
    }
    d.constants.emplace_back(name, value);
}

const ScriptClass* ScriptModule::findClass(const char* className) const {
    if (!className || !*className) return nullptr;
    Data& d = data();
    std::lock_guard<std::mutex> guard(d.lock);
    auto it = d.byName.find(className);
    return it == d.byName.end() ? nullptr : it->second;
}

std::vector<const ScriptClass*> ScriptModule::typeTable() const {
    Data& d = data();
    std::vector<const ScriptClass*> out;
    {
        std::lock_guard<std::mutex> guard(d.lock);
        for (const auto& c : d.classes) out.push_back(c.get());
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptClass* a, const ScriptClass* b) { return a->typeName < b->typeName; });
    return out;
}

// ------------------------------------------------------------ metamethods

namespace {

// Indexable classes (arrays) bind the methods __getitem and __setitem: a key
// that is not a name reaches them, so `a[i]` reads and `a[i] = v` writes.
bool callItemMethod(lua_State* L, int methods, const char* name, int argc) {
    lua_getfield(L, methods, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_insert(L, 1);
    lua_call(L, argc, argc == 2 ? 1 : 0);
    return true;
}

int instanceIndex(lua_State* L) {
    // upvalues: 1 methods, 2 getters
    if (lua_type(L, 2) != LUA_TSTRING) {
        lua_settop(L, 2);
        return callItemMethod(L, lua_upvalueindex(1), "__getitem", 2) ? 1 : 0;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    if (lua_isnil(L, -1)) return 1;
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

int instanceNewIndex(lua_State* L) {
    // upvalues: 1 setters, 2 class script name, 3 methods
    if (lua_type(L, 2) != LUA_TSTRING) {
        lua_settop(L, 3);
        if (callItemMethod(L, lua_upvalueindex(3), "__setitem", 3)) return 0;
    }
    if (lua_type(L, 2) == LUA_TSTRING) {
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(1));
        if (!lua_isnil(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return 0;
        }
        lua_pop(L, 1);
    }
    lua_pushfstring(L, "Error in %s: no writable attribute '%s'", lua_tostring(L, lua_upvalueindex(2)),
                    lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : luaL_typename(L, 2));
    return lua_error(L);
}

int instanceGc(lua_State* L) {
    auto* inst = static_cast<ScriptInstance*>(lua_touserdata(L, 1));
    if (inst && inst->owned && inst->ptr && inst->type && inst->type->destroy) inst->type->destroy(inst->ptr);
    if (inst) inst->ptr = nullptr;
    return 0;
}

int instanceToString(lua_State* L) {
    ScriptInstance* inst = toInstance(L, 1);
    if (!inst) return 0;
    lua_pushfstring(L, "%s (%p)", inst->type->scriptName.c_str(), inst->ptr);
    return 1;
}

int instanceEq(lua_State* L) {
    ScriptInstance* a = toInstance(L, 1);
    ScriptInstance* b = toInstance(L, 2);
    lua_pushboolean(L, a && b && a->ptr == b->ptr);
    return 1;
}

int classCall(lua_State* L) {
    // upvalue 1: the constructor closure
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void pushNamedClosure(lua_State* L, lua_CFunction fn, const std::string& name) {
    lua_pushlstring(L, name.data(), name.size());
    lua_pushcclosure(L, fn, 1);
}

// Methods and attributes of the bases first, so a class's own members win.
void collectMembers(const ScriptClass* cls, std::map<std::string, std::pair<const ScriptClass*, lua_CFunction>>& methods,
                    std::map<std::string, std::pair<const ScriptClass*, const ScriptAttribute*>>& attrs, int depth) {
    if (!cls || depth > 32) return;
    for (const auto& b : cls->bases) collectMembers(b.base(), methods, attrs, depth + 1);
    for (const auto& m : cls->methods) methods[m.name] = {cls, m.fn};
    for (const auto& a : cls->attributes) attrs[a.name] = {cls, &a};
}

void buildMetatable(lua_State* L, const ScriptClass* cls) {
    std::map<std::string, std::pair<const ScriptClass*, lua_CFunction>> methods;
    std::map<std::string, std::pair<const ScriptClass*, const ScriptAttribute*>> attrs;
    collectMembers(cls, methods, attrs, 0);

    lua_newtable(L);  // metatable
    lua_newtable(L);  // methods
    for (const auto& m : methods) {
        pushNamedClosure(L, m.second.second, m.second.first->scriptName + "::" + m.first);
        lua_setfield(L, -2, m.first.c_str());
    }
    lua_newtable(L);  // getters
    lua_newtable(L);  // setters
    for (const auto& a : attrs) {
        std::string fname = a.second.first->scriptName + "::" + a.first;
        pushNamedClosure(L, a.second.second->get, fname);
        lua_setfield(L, -3, a.first.c_str());
        if (a.second.second->set) {
            pushNamedClosure(L, a.second.second->set, fname);
            lua_setfield(L, -2, a.first.c_str());
        }
    }
    // stack: mt, methods, getters, setters
    lua_pushstring(L, cls->scriptName.c_str());
    lua_pushvalue(L, -4);
    lua_pushcclosure(L, instanceNewIndex, 3);  // setters, name, methods
    lua_setfield(L, -4, "__newindex");
    if (attrs.empty() && !methods.count("__getitem")) {
        // Methods only: the VM looks them up in the table itself, without a
        // C call per method access (scripts cannot reach the table).
        lua_pop(L, 1);
    } else {
        lua_pushcclosure(L, instanceIndex, 2);  // methods, getters
    }
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, instanceGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, instanceToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushcfunction(L, instanceEq);
    lua_setfield(L, -2, "__eq");
    lua_pushliteral(L, "Calvorine");
    lua_setfield(L, -2, "__metatable");  // getmetatable() shows only this text
    pushClassKey(L, cls);
    lua_rawseti(L, -2, 1);  // the class the metatable belongs to (see toInstance)
    pushClassKey(L, cls);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

namespace {
void installStateGuard(lua_State* L);
}  // namespace

int ScriptModule::open(lua_State* L) {
    installStateGuard(L);
    std::vector<const ScriptClass*> types = typeTable();
    std::vector<ScriptFunction> functions;
    std::vector<std::pair<std::string, double>> constants;
    {
        Data& d = data();
        std::lock_guard<std::mutex> guard(d.lock);
        functions = d.functions;
        constants = d.constants;
    }

    lua_newtable(L);  // Calvorine
    int module = lua_gettop(L);
    for (const auto& c : constants) {
        lua_pushnumber(L, c.second);
        lua_setfield(L, module, c.first.c_str());
    }
    for (const auto& f : functions) {
        pushNamedClosure(L, f.fn, "Calvorine::" + f.name);
        lua_setfield(L, module, f.name.c_str());
    }
    for (const ScriptClass* cls : types) {
        buildMetatable(L, cls);
        lua_pop(L, 1);
        lua_newtable(L);  // the class table
        for (const auto& f : cls->statics) {
            pushNamedClosure(L, f.fn, cls->scriptName + "::" + f.name);
            lua_setfield(L, -2, f.name.c_str());
        }
        if (cls->constructor) {
            lua_newtable(L);
            pushNamedClosure(L, cls->constructor, cls->scriptName + "::" + cls->scriptName);
            lua_pushcclosure(L, classCall, 1);
            lua_setfield(L, -2, "__call");
            lua_setmetatable(L, -2);
        }
        lua_setfield(L, module, cls->scriptName.c_str());
    }
    lua_pushvalue(L, module);
    lua_setglobal(L, "Calvorine");
    return 1;
}

// ------------------------------------------------------------ instances

namespace {
char kBorrowedKey;  // registry key of the weak set of non-owning instances
char kStateGuardKey;  // registry key of the state's guard (its main lua_State)

// Which states hold non-owning instances of which native objects, so that an
// object going away can cut them loose.  A state leaves the table when it
// closes (its guard is collected last thing).
struct BorrowTable {
    std::mutex lock;
    std::unordered_map<const BaseLuaObject*, std::vector<lua_State*>> states;
};
BorrowTable& borrowTable() {
    static BorrowTable* table = new BorrowTable;  // never destroyed: objects may outlive static teardown
    return *table;
}

int stateGuardGc(lua_State* L) {
    auto* main = static_cast<lua_State**>(lua_touserdata(L, 1));
    if (!main || !*main) return 0;
    BorrowTable& t = borrowTable();
    std::lock_guard<std::mutex> guard(t.lock);
    for (auto it = t.states.begin(); it != t.states.end();) {
        auto& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), *main), v.end());
        it = v.empty() ? t.states.erase(it) : std::next(it);
    }
    *main = nullptr;
    return 0;
}

// The module is opened on the state's main thread: that thread outlives every
// coroutine, so it is the one a later detachObject works on.
void installStateGuard(lua_State* L) {
    lua_pushlightuserdata(L, &kStateGuardKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool present = lua_isuserdata(L, -1);
    lua_pop(L, 1);
    if (present) return;
    lua_pushlightuserdata(L, &kStateGuardKey);
    auto* main = static_cast<lua_State**>(lua_newuserdata(L, sizeof(lua_State*)));
    *main = L;
    lua_newtable(L);
    lua_pushcfunction(L, stateGuardGc);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

lua_State* mainStateOf(lua_State* L) {
    lua_pushlightuserdata(L, &kStateGuardKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* main = static_cast<lua_State**>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return main ? *main : nullptr;
}

void rememberLentObject(lua_State* L, BaseLuaObject* obj) {
    lua_State* main = mainStateOf(L);
    if (!main) return;
    obj->markLentToScripts();
    BorrowTable& t = borrowTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto& v = t.states[obj];
    if (std::find(v.begin(), v.end(), main) == v.end()) v.push_back(main);
}

void rememberBorrowed(lua_State* L, int ud) {
    lua_pushlightuserdata(L, &kBorrowedKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_newtable(L);
        lua_pushliteral(L, "k");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pushlightuserdata(L, &kBorrowedKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushvalue(L, ud);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}
}  // namespace

namespace {
bool castPath(const ScriptClass* from, const ScriptClass* target, void* ptr, void** out, int depth);
bool castPathToRoot(const ScriptClass* cls, void* ptr, void** out) {
    const ScriptClass* root = scriptClassOf<BaseLuaObject>();
    return root && castPath(cls, root, ptr, out, 0);
}
}  // namespace

void detachObject(lua_State* L, BaseLuaObject* obj) {
    if (!L || !obj) return;
    const ScriptClass* root = scriptClassOf<BaseLuaObject>();
    if (!lua_checkstack(L, 4)) return;
    int top = lua_gettop(L);
    lua_pushlightuserdata(L, &kBorrowedKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        int set = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, set)) {
            lua_pop(L, 1);  // keep the key
            ScriptInstance* inst = toInstance(L, -1);
            void* p = nullptr;
            if (inst && castInstance(inst, root, &p) && p == obj) inst->ptr = nullptr;
        }
    }
    lua_settop(L, top);
}

void pushInstance(lua_State* L, const ScriptClass* cls, void* ptr, bool owned) {
    if (!cls || !ptr) {
        lua_pushnil(L);
        return;
    }
    auto* inst = static_cast<ScriptInstance*>(lua_newuserdata(L, sizeof(ScriptInstance)));
    inst->type = cls;
    inst->owned = owned ? 1 : 0;
    inst->ptr = ptr;
    pushClassKey(L, cls);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        // The class was registered after this state opened the module: no instance.
        lua_pop(L, 1);
        inst->ptr = nullptr;
        lua_pop(L, 1);
        if (owned && cls->destroy) cls->destroy(ptr);
        lua_pushnil(L);
        return;
    }
    lua_setmetatable(L, -2);
    if (!owned) {
        rememberBorrowed(L, lua_gettop(L));
        void* p = nullptr;
        if (castPathToRoot(cls, ptr, &p)) rememberLentObject(L, static_cast<BaseLuaObject*>(p));
    }
}

void forgetBorrowedObject(BaseLuaObject* obj) {
    std::vector<lua_State*> states;
    {
        BorrowTable& t = borrowTable();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.states.find(obj);
        if (it == t.states.end()) return;
        states.swap(it->second);
        t.states.erase(it);
    }
    for (lua_State* L : states) detachObject(L, obj);
}

ScriptInstance* toInstance(lua_State* L, int idx) {
    // Typed first: lua_objlen would turn a number argument into a string.
    if (lua_type(L, idx) != LUA_TUSERDATA) return nullptr;
    if (lua_objlen(L, idx) != sizeof(ScriptInstance)) return nullptr;
    auto* inst = static_cast<ScriptInstance*>(lua_touserdata(L, idx));
    if (!inst || !inst->type) return nullptr;
    if (!lua_getmetatable(L, idx)) return nullptr;
    // Only the metatable built for the recorded class proves the record
    // genuine: it names its class in slot 1, which scripts cannot reach
    // (the metatable is hidden and no script can give a userdata one).
    lua_rawgeti(L, -1, 1);
    bool ok = lua_touserdata(L, -1) == inst->type;
    lua_pop(L, 2);
    return ok ? inst : nullptr;
}

namespace {
bool castPath(const ScriptClass* from, const ScriptClass* target, void* ptr, void** out, int depth) {
    if (!from || depth > 32) return false;
    if (from == target) {
        *out = ptr;
        return true;
    }
    for (const auto& b : from->bases) {
        if (castPath(b.base(), target, b.up(ptr), out, depth + 1)) return true;
    }
    return false;
}
}  // namespace

bool castInstance(const ScriptInstance* inst, const ScriptClass* target, void** out) {
    if (!inst || !target || !inst->ptr) return false;
    return castPath(inst->type, target, inst->ptr, out, 0);
}

void pushBaseLuaObject(lua_State* L, BaseLuaObject* obj) {
    if (!obj) {
        lua_pushnil(L);
        return;
    }
    const ScriptClass* cls = ScriptModule::instance().findClass(obj->getClassName());
    void* p = (cls && cls->fromBaseLuaObject) ? cls->fromBaseLuaObject(obj) : nullptr;
    if (!p) {
        lua_pushnil(L);
        return;
    }
    pushInstance(L, cls, p, false);
}

// ------------------------------------------------------------ error texts

const char* functionName(lua_State* L) {
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    return name ? name : "?";
}

bool argCountError(lua_State* L, int minArgs, int maxArgs) {
    int n = lua_gettop(L);
    lua_pushfstring(L, "Error in %s expected %d..%d args, got %d", functionName(L), minArgs, maxArgs, n);
    return false;
}

void pushArgError(lua_State* L, int idx, const char* expected) {
    int pos = idx > 0 ? idx : lua_gettop(L) + idx + 1;
    lua_pushfstring(L, "Error in %s (arg %d), expected '%s' got '%s'", functionName(L), pos, expected,
                    luaL_typename(L, idx));
}

int raiseError(lua_State* L) { return lua_error(L); }

void pushRangeError(lua_State* L, int idx, const char* type, long long lo, long long hi) {
    int pos = idx > 0 ? idx : lua_gettop(L) + idx + 1;
    char expected[96];
    std::snprintf(expected, sizeof(expected), "%s in %lld..%lld", type, lo, hi);
    char got[64];
    std::snprintf(got, sizeof(got), "%.17g", static_cast<double>(lua_tonumber(L, idx)));
    lua_pushfstring(L, "Error in %s (arg %d), expected '%s' got '%s'", functionName(L), pos, expected, got);
}

void pushOverloadError(lua_State* L, const char* const* prototypes, int count) {
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    lua_pushfstring(L, "Wrong arguments for overloaded function '%s'\n  Possible C/C++ prototypes are:\n",
                    functionName(L));
    luaL_addvalue(&b);
    for (int i = 0; i < count; ++i) {
        luaL_addstring(&b, "    ");
        luaL_addstring(&b, prototypes[i]);
        luaL_addstring(&b, "\n");
    }
    luaL_pushresult(&b);
}

}  // namespace script
}  // namespace VQE

// ------------------------------------------------------------ kept references

void swiglua_ref_set(SWIGLUA_REF* ref, lua_State* L, int idx) {
    if (!ref) return;
    ref->L = L;
    if (!L) {
        ref->ref = 0;
        return;
    }
    lua_pushvalue(L, idx);
    ref->ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

void swiglua_ref_get(SWIGLUA_REF* ref) {
    if (ref && ref->L) lua_rawgeti(ref->L, LUA_REGISTRYINDEX, ref->ref);
}

void swiglua_ref_clear(SWIGLUA_REF* ref) {
    if (!ref) return;
    if (ref->L && ref->ref != LUA_NOREF && ref->ref != LUA_REFNIL) luaL_unref(ref->L, LUA_REGISTRYINDEX, ref->ref);
    ref->L = nullptr;
    ref->ref = 0;
}
