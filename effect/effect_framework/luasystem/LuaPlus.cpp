#include "effect/effect_framework/luasystem/LuaPlus.h"

#include <lua.hpp>

#include <cstring>

#include "foundation/Lua/LuaBudget.h"
#include "foundation/Lua/LuaScriptPath.h"
#include "foundation/log/VQELog.h"

namespace LuaPlus {

// ---------------------------------------------------------------- LuaObject

LuaObject::LuaObject(lua_State* state, int stackIndex) : m_state(state) {
    if (!state) return;
    lua_pushvalue(state, stackIndex);
    m_ref = luaL_ref(state, LUA_REGISTRYINDEX);
}

LuaObject::LuaObject(const LuaObject& other) : m_state(other.m_state) {
    if (!m_state) return;
    if (other.m_ref == LUA_REFNIL || other.m_ref == LUA_NOREF) {
        m_ref = LUA_REFNIL;
        return;
    }
    lua_rawgeti(m_state, LUA_REGISTRYINDEX, other.m_ref);
    m_ref = luaL_ref(m_state, LUA_REGISTRYINDEX);
}

LuaObject& LuaObject::operator=(const LuaObject& other) {
    if (this == &other) return *this;
    LuaObject copy(other);
    *this = std::move(copy);
    return *this;
}

LuaObject::LuaObject(LuaObject&& other) noexcept : m_state(other.m_state), m_ref(other.m_ref) {
    other.m_state = nullptr;
    other.m_ref = -1;
}

LuaObject& LuaObject::operator=(LuaObject&& other) noexcept {
    if (this == &other) return *this;
    Reset();
    m_state = other.m_state;
    m_ref = other.m_ref;
    other.m_state = nullptr;
    other.m_ref = -1;
    return *this;
}

LuaObject::~LuaObject() { Reset(); }

void LuaObject::Reset() {
    if (m_state && m_ref != LUA_REFNIL && m_ref != LUA_NOREF) luaL_unref(m_state, LUA_REGISTRYINDEX, m_ref);
    m_state = nullptr;
    m_ref = -1;
}

void LuaObject::AssignNil(lua_State* state) {
    Reset();
    m_state = state;
    m_ref = LUA_REFNIL;
}

void LuaObject::Push(lua_State* state) const {
    if (!state) return;
    if (!m_state || m_ref == LUA_REFNIL || m_ref == LUA_NOREF) {
        lua_pushnil(state);
        return;
    }
    lua_rawgeti(state, LUA_REGISTRYINDEX, m_ref);
}

void LuaObject::Push() const { Push(m_state); }

namespace {
template <typename F>
auto withValue(const LuaObject& obj, F f) -> decltype(f(nullptr)) {
    lua_State* L = obj.GetState();
    if (!L) return f(nullptr);
    obj.Push(L);
    auto r = f(L);
    lua_pop(L, 1);
    return r;
}
}  // namespace

bool LuaObject::IsNil() const {
    return withValue(*this, [](lua_State* L) { return !L || lua_isnil(L, -1); });
}
bool LuaObject::IsString() const {
    return withValue(*this, [](lua_State* L) { return L && lua_type(L, -1) == LUA_TSTRING; });
}
bool LuaObject::IsTable() const {
    return withValue(*this, [](lua_State* L) { return L && lua_istable(L, -1); });
}
bool LuaObject::IsFunction() const {
    return withValue(*this, [](lua_State* L) { return L && lua_isfunction(L, -1); });
}
bool LuaObject::IsNumber() const {
    return withValue(*this, [](lua_State* L) { return L && lua_type(L, -1) == LUA_TNUMBER; });
}
bool LuaObject::IsBoolean() const {
    return withValue(*this, [](lua_State* L) { return L && lua_isboolean(L, -1); });
}
bool LuaObject::IsUserData() const {
    return withValue(*this, [](lua_State* L) { return L && lua_isuserdata(L, -1); });
}
bool LuaObject::GetBoolean() const {
    return withValue(*this, [](lua_State* L) { return L && lua_toboolean(L, -1) != 0; });
}
double LuaObject::ToNumber() const {
    return withValue(*this, [](lua_State* L) { return L ? static_cast<double>(lua_tonumber(L, -1)) : 0.0; });
}

std::string LuaObject::ToString() const {
    return withValue(*this, [](lua_State* L) {
        if (!L) return std::string();
        int t = lua_type(L, -1);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) return std::string();
        size_t len = 0;
        lua_pushvalue(L, -1);  // lua_tolstring converts numbers in place: work on a copy
        const char* s = lua_tolstring(L, -1, &len);
        std::string out(s ? s : "", s ? len : 0);
        lua_pop(L, 1);
        return out;
    });
}

namespace {
// table[key] with the table's __index honoured, inside a protected call: a
// script's metamethod may fail, which must not unwind through native code.
int protectedIndex(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}
}  // namespace

LuaObject LuaObject::Get(const char* name) const {
    LuaObject out;
    if (!m_state || !name) return out;
    lua_State* L = m_state;
    int top = lua_gettop(L);
    Push(L);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, name);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1) || !lua_getmetatable(L, -2)) {
            out = LuaObject(L, -1);  // the common case: a plain field, no metamethod involved
        } else {
            lua_settop(L, top + 1);
            lua_pushcfunction(L, protectedIndex);
            lua_insert(L, -2);
            lua_pushstring(L, name);
            if (VQE::LuaBudget::pcall(L, 2, 1, 0) != 0) {
                VQE_LOG(6, "lua: reading field %s failed: %s", name, lua_tostring(L, -1));
                out.AssignNil(L);
            } else {
                out = LuaObject(L, -1);
            }
        }
    } else {
        out.AssignNil(L);
    }
    lua_settop(L, top);
    return out;
}

LuaObject LuaObject::GetMetatable() const {
    LuaObject out;
    if (!m_state) return out;
    lua_State* L = m_state;
    Push(L);
    if (lua_getmetatable(L, -1)) {
        out = LuaObject(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return out;
}

bool LuaObject::SetMetatable(const LuaObject& metatable) {
    if (!m_state) return false;
    lua_State* L = m_state;
    Push(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    metatable.Push(L);
    if (!lua_istable(L, -1) && !lua_isnil(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
    return true;
}

// ---------------------------------------------------------- LuaTableIterator

LuaTableIterator::LuaTableIterator(const LuaObject& table) : m_table(table) { Reset(); }

void LuaTableIterator::Reset() { step(true); }

bool LuaTableIterator::Next() {
    if (m_done) return false;
    return step(false);
}

bool LuaTableIterator::step(bool fromStart) {
    lua_State* L = m_table.GetState();
    if (!L) {
        m_done = true;
        return false;
    }
    int top = lua_gettop(L);
    m_table.Push(L);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        m_key.Reset();
        m_value.Reset();
        m_done = true;
        return false;
    }
    if (fromStart)
        lua_pushnil(L);
    else
        m_key.Push(L);
    if (lua_next(L, -2)) {
        m_key = LuaObject(L, -2);
        m_value = LuaObject(L, -1);
        m_done = false;
    } else {
        m_key.Reset();
        m_value.Reset();
        m_done = true;
    }
    lua_settop(L, top);
    return !m_done;
}

// ------------------------------------------------------------ LuaStackObject

const char* LuaStackObject::GetString() const { return m_state ? lua_tostring(m_state, m_index) : nullptr; }

void LuaStackObject::Pop() {
    if (m_state) lua_remove(m_state, m_index);
}

// -------------------------------------------------------------- LuaAutoBlock

LuaAutoBlock::LuaAutoBlock(lua_State* state) : m_state(state), m_top(state ? lua_gettop(state) : 0) {}

LuaAutoBlock::~LuaAutoBlock() {
    if (m_state) lua_settop(m_state, m_top);
}

// ------------------------------------------------------------------ LuaState

namespace {
int openLibsProtected(lua_State* L) {
    luaL_openlibs(L);
    return 0;
}
}  // namespace

lua_State* LuaState::Create(bool openLibs) {
    lua_State* L = VQE::LuaBudget::newState();
    if (L && openLibs) OpenLibs(L);
    return L;
}

void LuaState::Close(lua_State* state) { VQE::LuaBudget::closeState(state); }

void LuaState::OpenLibs(lua_State* state) {
    if (!state) return;
    int top = lua_gettop(state);
    lua_pushcfunction(state, openLibsProtected);
    lua_pcall(state, 0, 0, 0);
    lua_settop(state, top);
}

int LuaState::DoString(lua_State* state, const char* text) {
    if (!state || !text) return -1;
    int status = luaL_loadstring(state, text);
    if (status == 0) status = VQE::LuaBudget::pcall(state, 0, LUA_MULTRET, 0);
    return status;
}

int LuaState::DoBuffer(lua_State* state, const char* data, size_t length, const char* chunkName) {
    if (!state || !data) return -1;
    int status = luaL_loadbuffer(state, data, length, chunkName ? chunkName : "");
    if (status == 0) status = VQE::LuaBudget::pcall(state, 0, 0, 0);
    return status;
}

int LuaState::DoFile(lua_State* state, const char* path) {
    if (!state || !path) return -1;
    std::string text;
    if (!VQE::LuaScriptPath::readText(path, &text)) {
        lua_pushfstring(state, "cannot read %s", path);
        return -1;
    }
    return DoString(state, text.c_str());
}

LuaObject LuaState::GetGlobal(lua_State* state, const char* name) {
    LuaObject out;
    if (!state || !name) return out;
    // Raw: a script may give the globals table metamethods, which must not run here unprotected.
    lua_pushstring(state, name);
    lua_rawget(state, LUA_GLOBALSINDEX);
    out = LuaObject(state, -1);
    lua_pop(state, 1);
    return out;
}

// -------------------------------------------------------------- LuaStateAuto

namespace {
LuaStateLender g_lender;
}

void setLuaStateLender(const LuaStateLender& lender) { g_lender = lender; }
const LuaStateLender& luaStateLender() { return g_lender; }

void LuaStateAuto::Assign(lua_State* state) {
    if (m_state) {
        if (!m_borrowed) {
            LuaState::Close(m_state);
        } else if (g_lender.currentState && g_lender.release && g_lender.currentState()) {
            // Borrowed from the scene engine: hand it back only while its instance is current.
            g_lender.release();
        }
    }
    m_state = state;
    m_borrowed = false;
}

void LuaStateAuto::Borrow(lua_State* state) {
    Assign(nullptr);
    m_state = state;
    m_borrowed = state != nullptr;
}

// --------------------------------------------------------------- LuaFunction

namespace detail {

void pushArg(lua_State* L, const LuaObject& v) { v.Push(L); }
void pushArg(lua_State* L, int v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
void pushArg(lua_State* L, unsigned int v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
void pushArg(lua_State* L, float v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
void pushArg(lua_State* L, double v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
void pushArg(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
void pushArg(lua_State* L, const char* v) {
    if (v)
        lua_pushstring(L, v);
    else
        lua_pushnil(L);
}
void pushArg(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
void pushArg(lua_State* L, void* v) { lua_pushlightuserdata(L, v); }
void pushArg(lua_State* L, std::nullptr_t) { lua_pushnil(L); }

int stackTop(lua_State* L) { return lua_gettop(L); }
void restoreTop(lua_State* L, int top) { lua_settop(L, top); }

bool finishCall(lua_State* L, int argCount, LuaObject* result) {
    int fnIndex = lua_gettop(L) - argCount;
    if (!lua_isfunction(L, fnIndex)) {
        VQE_LOG(4, "value at stack [%d] is not function", -(argCount + 1));
        if (result) result->AssignNil(L);
        return false;
    }
    int handler = 0;
    lua_pushliteral(L, "__G__TRACKBACK__");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isfunction(L, -1)) {
        lua_insert(L, fnIndex);  // below the function
        handler = fnIndex;
    } else {
        lua_pop(L, 1);
    }
    if (VQE::LuaBudget::pcall(L, argCount, 1, handler) != 0) {
        const char* text = lua_tostring(L, -1);
        if (!text) text = "(error object is not a string)";
        if (!handler) VQE_LOG(4, "[LUA ERROR] %s", text);
        VQE_LOG(4, "lua: %s", text);
        if (result) result->AssignNil(L);
        return false;
    }
    bool truth = lua_toboolean(L, -1) != 0;
    if (result) *result = LuaObject(L, -1);
    return truth;
}

}  // namespace detail

}  // namespace LuaPlus
