#pragma once
// The thin layer through which native code holds and calls Lua values.
//
// A LuaObject keeps its value alive through a reference in the state's
// registry; every handle must be released (destroyed or Reset) before its state
// is closed.  Nothing here throws: failed calls return false or a nil handle and
// always leave the Lua stack as they found it.  Lua headers stay out of this
// header; only the state pointer type is named.

#include <cstddef>
#include <string>

struct lua_State;

namespace LuaPlus {

class LuaObject {
public:
    // The nil handle: (null, -1).
    LuaObject() = default;
    // A handle to a copy of the value at the given stack slot (the stack is unchanged).
    LuaObject(lua_State* state, int stackIndex);
    LuaObject(const LuaObject& other);
    LuaObject& operator=(const LuaObject& other);
    LuaObject(LuaObject&& other) noexcept;
    LuaObject& operator=(LuaObject&& other) noexcept;
    ~LuaObject();

    // Releases the reference; the handle becomes (null, -1).
    void Reset();
    // Refers to nil in the given state.
    void AssignNil(lua_State* state);

    lua_State* GetState() const { return m_state; }
    int GetRef() const { return m_ref; }

    bool IsNil() const;
    bool IsString() const;
    bool IsTable() const;
    bool IsFunction() const;
    bool IsNumber() const;
    bool IsBoolean() const;
    bool IsUserData() const;
    // The text of a string (or number) value; empty for anything else.
    std::string ToString() const;
    double ToNumber() const;
    // Lua truth of the value (nil and false are false).
    bool GetBoolean() const;

    // Handle to the named field of a table value (nil handle for non-tables).
    LuaObject Get(const char* name) const;
    // Handle to the metatable; its reference is -1 when the value has none.
    LuaObject GetMetatable() const;
    // Sets the metatable of a table value; false when either is unsuitable.
    bool SetMetatable(const LuaObject& metatable);
    // Pushes the value (nil for a handle without state) onto its own state's stack.
    void Push() const;
    // Pushes the value onto the given state (a nil handle pushes nil).
    void Push(lua_State* state) const;

private:
    lua_State* m_state = nullptr;
    int m_ref = -1;
};

// Iterates the fields of a table in lua_next order.
class LuaTableIterator {
public:
    explicit LuaTableIterator(const LuaObject& table);
    void Reset();
    bool Next();
    bool IsValid() const { return !m_done; }
    const LuaObject& GetKey() const { return m_key; }
    const LuaObject& GetValue() const { return m_value; }

private:
    bool step(bool fromStart);

    LuaObject m_key;
    LuaObject m_value;
    LuaObject m_table;
    bool m_done = true;
};

// A view of one stack slot.
class LuaStackObject {
public:
    LuaStackObject(lua_State* state, int index) : m_state(state), m_index(index) {}
    const char* GetString() const;
    void Pop();

private:
    lua_State* m_state;
    int m_index;
};

// Remembers the stack top and restores it at scope exit.
class LuaAutoBlock {
public:
    explicit LuaAutoBlock(lua_State* state);
    ~LuaAutoBlock();
    LuaAutoBlock(const LuaAutoBlock&) = delete;
    LuaAutoBlock& operator=(const LuaAutoBlock&) = delete;

private:
    lua_State* m_state;
    int m_top;
};

// Helpers over a raw state.
class LuaState {
public:
    // A budgeted state (LuaBudget.h), then the standard libraries when asked.
    // Null on allocation failure.  Close it with Close, not lua_close.
    static lua_State* Create(bool openLibs);
    static void Close(lua_State* state);
    static void OpenLibs(lua_State* state);
    // 0 on success; otherwise nonzero with the error message left on top.
    static int DoString(lua_State* state, const char* text);
    static int DoBuffer(lua_State* state, const char* data, size_t length, const char* chunkName);
    static int DoFile(lua_State* state, const char* path);
    static LuaObject GetGlobal(lua_State* state, const char* name);
};

// Where a state can be borrowed from: the interpreter of the scene engine
// instance current on the calling thread (registerEngineScriptHost in
// EngineScriptHost.h fills it); nothing is registered by default.
struct LuaStateLender {
    // The prepared state of the engine instance current on the calling thread, or null.
    lua_State* (*currentState)() = nullptr;
    // Releases that instance's script state (its script manager's deinit).
    void (*release)() = nullptr;
};
void setLuaStateLender(const LuaStateLender& lender);
const LuaStateLender& luaStateLender();

// Holds one state, owned (closed here) or borrowed (handed back to its lender).
class LuaStateAuto {
public:
    LuaStateAuto() = default;
    ~LuaStateAuto() { Assign(nullptr); }
    LuaStateAuto(const LuaStateAuto&) = delete;
    LuaStateAuto& operator=(const LuaStateAuto&) = delete;

    // Lets the held state go (see the class comment) and holds `state` as owned.
    void Assign(lua_State* state);
    // Holds a state that belongs to someone else.
    void Borrow(lua_State* state);

    lua_State* Get() const { return m_state; }
    bool IsBorrowed() const { return m_borrowed; }

private:
    lua_State* m_state = nullptr;
    bool m_borrowed = false;
};

namespace detail {
void pushArg(lua_State* state, const LuaObject& value);
void pushArg(lua_State* state, int value);
void pushArg(lua_State* state, unsigned int value);
void pushArg(lua_State* state, float value);
void pushArg(lua_State* state, double value);
void pushArg(lua_State* state, bool value);
void pushArg(lua_State* state, const char* value);
void pushArg(lua_State* state, const std::string& value);
void pushArg(lua_State* state, void* value);
void pushArg(lua_State* state, std::nullptr_t);

// The common call steps after the function and `argCount` arguments were pushed.
// Returns the Lua truth of the result; with `result` set, also a handle to it.
bool finishCall(lua_State* state, int argCount, LuaObject* result);
int stackTop(lua_State* state);
void restoreTop(lua_State* state, int top);
}  // namespace detail

// A protected call of a Lua value with typed arguments.
class LuaFunction {
public:
    explicit LuaFunction(const LuaObject& function) : m_function(function) {}

    // Lua truth of the first result; false when the value is no function or the call failed.
    template <typename... Args>
    bool operator()(const Args&... args) const {
        return call(nullptr, args...);
    }
    // A handle to the first result; the nil handle when the call failed.
    template <typename... Args>
    LuaObject callForValue(const Args&... args) const {
        LuaObject result;
        call(&result, args...);
        return result;
    }

private:
    template <typename... Args>
    bool call(LuaObject* result, const Args&... args) const {
        lua_State* state = m_function.GetState();
        if (!state) return false;
        int top = detail::stackTop(state);
        m_function.Push(state);
        (detail::pushArg(state, args), ...);
        bool ok = detail::finishCall(state, static_cast<int>(sizeof...(Args)), result);
        detail::restoreTop(state, top);
        return ok;
    }

    LuaObject m_function;
};

}  // namespace LuaPlus
