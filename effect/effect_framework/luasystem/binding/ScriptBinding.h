#pragma once
// Conventions of the "Calvorine" script module, shared by every wrapper.
//
// The module is hand-written glue: one lua_CFunction per bound function, method
// and attribute.  Every wrapper is a closure whose first upvalue is its own
// qualified name ("TouchEvent::eventCode", "Calvorine::LOG_LEVEL"), which the
// error texts quote.  Wrappers raise script errors with lua_error, which
// long-jumps: a wrapper holds no C++ object with a destructor at the point where
// it raises (check first, then build objects in an inner scope).
//
// Instances are full userdata {class, owned flag, native pointer} with the
// class's metatable.  The metatable is hidden from scripts (__metatable), and an
// instance is recognised only when its metatable is the one built for its class
// (the metatable names its class in a slot scripts cannot reach), so a script
// cannot forge one.  Pointer arguments are accepted
// only as instances of the expected class or a class derived from it (the cast
// walks the registered base links); no wrapper turns a number into a pointer.
//
// Classes are registered once per process, before a state opens the module, by
// explicit registration functions; a state sees the classes registered when it
// opened the module.  Include this header only in binding sources: it pulls in
// the Lua headers.

#include <lua.hpp>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

class BaseLuaObject;

namespace VQE {
namespace script {

struct ScriptClass;
using ScriptCast = void* (*)(void*);

struct ScriptBaseLink {
    // Looked up when used, so a class may be described before its base is registered.
    const ScriptClass* (*base)();
    ScriptCast up;  // derived pointer -> base pointer
};

struct ScriptFunction {
    std::string name;
    lua_CFunction fn;
};

struct ScriptAttribute {
    std::string name;
    lua_CFunction get;
    lua_CFunction set;  // null: read-only
};

struct ScriptClass {
    std::string typeName;    // qualified native name; orders the type table
    std::string scriptName;  // field name in Calvorine
    lua_CFunction constructor = nullptr;
    void (*destroy)(void*) = nullptr;                     // for owned instances
    void* (*fromBaseLuaObject)(BaseLuaObject*) = nullptr;  // checked cast, null when unrelated
    void (*retain)(void*) = nullptr;  // reference-counted classes: takes the instance's reference
    // False when the script class does not stand for a bare native pointer of
    // its name (native code hands such objects over through helpers of their own).
    bool wrapsNativePointer = true;
    std::vector<ScriptBaseLink> bases;
    std::vector<ScriptFunction> methods;
    std::vector<ScriptAttribute> attributes;
    std::vector<ScriptFunction> statics;  // fields of the class table, called without an instance
};

struct ScriptInstance {
    const ScriptClass* type;
    int owned;
    void* ptr;
};

// ------------------------------------------------------------ the module registry

class ScriptModule {
public:
    static ScriptModule& instance();

    // Takes a class description; false (and logged) for a script name already taken.
    bool addClass(ScriptClass* cls);
    void addFunction(const char* name, lua_CFunction fn);
    void addConstant(const char* name, double value);

    // The bound class for a native class name (exact match on the script name or on
    // the unqualified native name), or null.
    const ScriptClass* findClass(const char* className) const;
    // The type table: classes ascending by typeName.
    std::vector<const ScriptClass*> typeTable() const;

    // Builds the global table Calvorine in the state; returns 1 with it on the stack.
    int open(lua_State* L);

private:
    ScriptModule() = default;
    struct Data;
    Data& data() const;
};

template <class C>
const ScriptClass*& scriptClassSlot() {
    static const ScriptClass* cls = nullptr;
    return cls;
}
template <class C>
const ScriptClass* scriptClassOf() {
    return scriptClassSlot<std::remove_cv_t<C>>();
}

// ------------------------------------------------------------ instances

// Pushes a new instance (nil for a null pointer or class).
void pushInstance(lua_State* L, const ScriptClass* cls, void* ptr, bool owned);
// The instance record at idx when it is one of ours, else null.
ScriptInstance* toInstance(lua_State* L, int idx);
// The pointer of `inst` cast to `target`; false when `inst`'s class does not derive from it.
bool castInstance(const ScriptInstance* inst, const ScriptClass* target, void** out);

// Cuts every non-owning instance of `obj` in the state loose from it: later use
// from a script is an argument error instead of a dangling access.  Native code
// calls it before an object that scripts may still reference goes away.
void detachObject(lua_State* L, BaseLuaObject* obj);

// Wraps a native object for scripts: the bound class named by its getClassName,
// reached through that class's checked cast.  Pushes nil when nothing matches.
void pushBaseLuaObject(lua_State* L, BaseLuaObject* obj);

// Script function: its one argument as a `T` (a BaseLuaObject kind), wrapped
// as its own bound class, or nil for nil and for objects of any other kind.
template <class T>
int castBaseLuaObjectTo(lua_State* L);

// Called by ~BaseLuaObject for an object that was ever wrapped without
// ownership: every state still holding such an instance is cut loose from it
// (detachObject), so no script keeps a dangling pointer, whoever deletes it.
void forgetBorrowedObject(BaseLuaObject* obj);

// ------------------------------------------------------------ error texts

// The wrapper's own name (upvalue 1), or "?".
const char* functionName(lua_State* L);
// Pushes "Error in %s expected %d..%d args, got %d"; answers false.
bool argCountError(lua_State* L, int minArgs, int maxArgs);
// True when the argument count fits, else pushes the error text above.
inline bool checkArgCount(lua_State* L, int minArgs, int maxArgs) {
    const int n = lua_gettop(L);
    return (n >= minArgs && n <= maxArgs) || argCountError(L, minArgs, maxArgs);
}
// Pushes "Error in %s (arg %d), expected '%s' got '%s'".
void pushArgError(lua_State* L, int idx, const char* expected);
int raiseError(lua_State* L);  // lua_error on the message on top
// Pushes "Error in %s (arg %d), expected '<type> in lo..hi' got '<value>'" for a
// number that does not fit the native type it must reach.
void pushRangeError(lua_State* L, int idx, const char* type, long long lo, long long hi);
// Pushes "Wrong arguments for overloaded function '%s'" followed by the
// prototypes, one per line, that the wrapper accepts.
void pushOverloadError(lua_State* L, const char* const* prototypes, int count);

// ------------------------------------------------------------ value conversion

template <typename T, typename = void>
struct ScriptValue;

template <typename T>
constexpr bool kIsNumber = (std::is_arithmetic_v<T> || std::is_enum_v<T>) && !std::is_same_v<T, bool>;

template <typename T>
const char* numberTypeName() {
    if constexpr (std::is_floating_point_v<T>)
        return sizeof(T) == sizeof(float) ? "float" : "double";
    else if constexpr (std::is_enum_v<T>)
        return "int";
    else if constexpr (std::is_unsigned_v<T>)
        return "unsigned int";
    else
        return "int";
}

// Lua number -> native number; integers by truncation, saturated at the type's range.
template <typename T>
T numberFromLua(lua_Number v) {
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(v);
    } else {
        if (std::isnan(v)) return T{};
        double t = std::trunc(static_cast<double>(v));
        if (t >= 9.2e18) t = 9.2e18;
        if (t <= -9.2e18) t = -9.2e18;
        long long i = static_cast<long long>(t);
        if constexpr (std::is_enum_v<T>) {
            return static_cast<T>(static_cast<std::underlying_type_t<T>>(i));
        } else {
            return static_cast<T>(i);  // wraps into the type, as a C cast of the truncated value
        }
    }
}

template <typename T>
struct ScriptValue<T, std::enable_if_t<kIsNumber<T>>> {
    static const char* typeName() { return numberTypeName<T>(); }
    static void push(lua_State* L, const T& v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static bool get(lua_State* L, int idx, T& out) {
        if (lua_type(L, idx) != LUA_TNUMBER) {
            pushArgError(L, idx, typeName());
            return false;
        }
        out = numberFromLua<T>(lua_tonumber(L, idx));
        return true;
    }
};

template <>
struct ScriptValue<bool> {
    static const char* typeName() { return "bool"; }
    static void push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
    static bool get(lua_State* L, int idx, bool& out) {
        if (!lua_isboolean(L, idx)) {
            pushArgError(L, idx, typeName());
            return false;
        }
        out = lua_toboolean(L, idx) != 0;
        return true;
    }
};

// Fixed text fields: read up to the terminating zero, written with truncation.
template <size_t N>
struct ScriptValue<char[N]> {
    static const char* typeName() { return "char const *"; }
    static void push(lua_State* L, const char (&v)[N]) { lua_pushlstring(L, v, strnlen(v, N)); }
    static bool get(lua_State* L, int idx, char (&out)[N]) {
        if (lua_type(L, idx) != LUA_TSTRING) {
            pushArgError(L, idx, typeName());
            return false;
        }
        size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);
        size_t n = len < N - 1 ? len : N - 1;
        memcpy(out, s, n);
        memset(out + n, 0, N - n);
        return true;
    }
};

// Number arrays travel as tables: a copy out, an element-wise copy in.
template <typename T, size_t N>
struct ScriptValue<T[N], std::enable_if_t<kIsNumber<T>>> {
    static const char* typeName() { return "table of numbers"; }
    static void push(lua_State* L, const T (&v)[N]) {
        lua_createtable(L, static_cast<int>(N), 0);
        for (size_t i = 0; i < N; ++i) {
            lua_pushnumber(L, static_cast<lua_Number>(v[i]));
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
    }
    static bool get(lua_State* L, int idx, T (&out)[N]) {
        if (!lua_istable(L, idx)) {
            pushArgError(L, idx, typeName());
            return false;
        }
        T tmp[N];
        for (size_t i = 0; i < N; ++i) {
            lua_rawgeti(L, idx, static_cast<int>(i + 1));
            int t = lua_type(L, -1);
            if (t == LUA_TNIL) {
                tmp[i] = out[i];
            } else if (t == LUA_TNUMBER) {
                tmp[i] = numberFromLua<T>(lua_tonumber(L, -1));
            } else {
                lua_pop(L, 1);
                pushArgError(L, idx, typeName());
                return false;
            }
            lua_pop(L, 1);
        }
        memcpy(out, tmp, sizeof(tmp));
        return true;
    }
};

// Opaque pointers are shown as light userdata and never written from scripts.
template <typename T>
struct ScriptValue<T*, std::enable_if_t<!std::is_class_v<T>>> {
    static const char* typeName() { return "void *"; }
    static void push(lua_State* L, T* v) {
        if (v)
            lua_pushlightuserdata(L, const_cast<void*>(static_cast<const void*>(v)));
        else
            lua_pushnil(L);
    }
    static bool get(lua_State* L, int idx, T*&) {
        pushArgError(L, idx, "read-only pointer");
        return false;
    }
};

// Bound records held by value: read as an owned copy, written from an instance.
template <typename T>
struct ScriptValue<T, std::enable_if_t<std::is_class_v<T>>> {
    static const char* typeName() {
        const ScriptClass* cls = scriptClassOf<T>();
        return cls ? cls->typeName.c_str() : "record";
    }
    // The copy belongs to the instance; a reference-counted class's copy takes
    // its first reference here, which the instance's release drops.
    static void push(lua_State* L, const T& v) {
        const ScriptClass* cls = scriptClassOf<T>();
        if (!cls) {
            lua_pushnil(L);
            return;
        }
        T* copy = new T(v);
        if (cls->retain) cls->retain(copy);
        pushInstance(L, cls, copy, true);
    }
    static bool get(lua_State* L, int idx, T& out) {
        void* p = nullptr;
        ScriptInstance* inst = toInstance(L, idx);
        if (!inst || !inst->ptr || !castInstance(inst, scriptClassOf<T>(), &p)) {
            pushArgError(L, idx, typeName());
            return false;
        }
        out = *static_cast<T*>(p);
        return true;
    }
};

// An integer argument that must fit [lo, hi] after truncation toward zero: a
// value outside (or NaN) is an argument error, never wrapped into the type.
template <typename T>
const char* integerTypeName() {
    if constexpr (sizeof(T) == 1) return std::is_unsigned_v<T> ? "unsigned char" : "char";
    if constexpr (sizeof(T) == 2) return std::is_unsigned_v<T> ? "unsigned short" : "short";
    return std::is_unsigned_v<T> ? "unsigned int" : "int";
}
template <typename T>
bool getIntegerInRange(lua_State* L, int idx, T& out, long long lo, long long hi) {
    if (lua_type(L, idx) != LUA_TNUMBER) {
        pushArgError(L, idx, integerTypeName<T>());
        return false;
    }
    double t = std::trunc(static_cast<double>(lua_tonumber(L, idx)));
    if (!(t >= static_cast<double>(lo) && t <= static_cast<double>(hi))) {
        pushRangeError(L, idx, integerTypeName<T>(), lo, hi);
        return false;
    }
    out = static_cast<T>(static_cast<long long>(t));
    return true;
}
template <typename T>
bool getInteger(lua_State* L, int idx, T& out) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "narrow integers only");
    return getIntegerInRange<T>(L, idx, out, static_cast<long long>(std::numeric_limits<T>::min()),
                                static_cast<long long>(std::numeric_limits<T>::max()));
}

// Checked self: an instance of C (or of a class derived from it) with a live pointer.
template <class C>
C* getSelf(lua_State* L, int idx = 1) {
    ScriptInstance* inst = toInstance(L, idx);
    // An instance of exactly C needs no walk through the bases.
    if (inst && inst->ptr && inst->type == scriptClassOf<C>()) return static_cast<C*>(inst->ptr);
    void* p = nullptr;
    if (!inst || !inst->ptr || !castInstance(inst, scriptClassOf<C>(), &p)) {
        const ScriptClass* cls = scriptClassOf<C>();
        pushArgError(L, idx, cls ? cls->typeName.c_str() : "object");
        return nullptr;
    }
    return static_cast<C*>(p);
}

// An optional object argument: nil gives null, anything but an instance of C is an error.
template <class C>
bool getObjectArg(lua_State* L, int idx, C*& out) {
    if (lua_isnil(L, idx)) {
        out = nullptr;
        return true;
    }
    out = getSelf<C>(L, idx);
    return out != nullptr;
}

// ------------------------------------------------------------ attribute wrappers

template <auto M>
struct MemberTraits;
template <class C, class T, T C::*M>
struct MemberTraits<M> {
    using Class = C;
    using Type = T;
};

template <auto M>
int attributeGet(lua_State* L) {
    using C = typename MemberTraits<M>::Class;
    using T = typename MemberTraits<M>::Type;
    C* self = getSelf<C>(L, 1);
    if (!self) return raiseError(L);
    ScriptValue<T>::push(L, self->*M);
    return 1;
}

template <auto M>
int attributeSet(lua_State* L) {
    using C = typename MemberTraits<M>::Class;
    using T = typename MemberTraits<M>::Type;
    C* self = getSelf<C>(L, 1);
    if (!self) return raiseError(L);
    if (!ScriptValue<T>::get(L, 2, self->*M)) return raiseError(L);
    return 0;
}

template <class C>
int defaultConstruct(lua_State* L) {
    // Called through the class table's __call: argument 1 is the class table.
    int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        lua_pushfstring(L, "Error in %s expected %d..%d args, got %d", functionName(L), 0, 0, argc);
        return raiseError(L);
    }
    C* obj = new (std::nothrow) C();
    if (!obj) {
        lua_pushfstring(L, "Error in %s: out of memory", functionName(L));
        return raiseError(L);
    }
    pushInstance(L, scriptClassOf<C>(), obj, true);
    return 1;
}

template <class C>
void deleteObject(void* p) {
    delete static_cast<C*>(p);
}

// Instances of reference-counted classes hold one reference: taken when pushed,
// released when Lua collects the instance.
template <class C>
void unrefObject(void* p) {
    static_cast<C*>(p)->Unref();
}
template <class C>
void refObject(void* p) {
    static_cast<C*>(p)->Ref();
}

// Pushes an instance of a reference-counted object that holds its own
// reference, whether the object is new (count 0) or native code keeps it too;
// nil for null or an unbound class.
template <class C>
void pushShared(lua_State* L, C* obj) {
    const ScriptClass* cls = scriptClassOf<C>();
    if (!obj || !cls) {
        lua_pushnil(L);
        return;
    }
    obj->Ref();
    pushInstance(L, cls, obj, true);
}

template <class C>
void* castFromBaseLuaObject(BaseLuaObject* obj) {
    if constexpr (std::is_polymorphic_v<C> && std::is_base_of_v<BaseLuaObject, C>)
        return dynamic_cast<C*>(obj);
    else
        return nullptr;
}

// Describes one bound class; `done` registers it with the module.
template <class C>
class ClassBuilder {
public:
    ClassBuilder(const char* typeName, const char* scriptName) : m_cls(new ScriptClass) {
        m_cls->typeName = typeName;
        m_cls->scriptName = scriptName;
        m_cls->destroy = &deleteObject<C>;
        m_cls->fromBaseLuaObject = &castFromBaseLuaObject<C>;
    }
    ClassBuilder& constructor() {
        m_cls->constructor = &defaultConstruct<C>;
        return *this;
    }
    // Reference-counted class: instances release their reference (pushShared).
    ClassBuilder& shared() {
        m_cls->destroy = &unrefObject<C>;
        m_cls->retain = &refObject<C>;
        return *this;
    }
    // Reference-counted class whose references are dropped by `release`
    // (for objects that must go on a thread of their own).
    ClassBuilder& sharedReleasedBy(void (*release)(void*)) {
        shared();
        m_cls->destroy = release;
        return *this;
    }
    // Instances stand for another native type than C's name suggests.
    ClassBuilder& notANativePointer() {
        m_cls->wrapsNativePointer = false;
        return *this;
    }
    ClassBuilder& constructor(lua_CFunction fn) {
        m_cls->constructor = fn;
        return *this;
    }
    template <class B>
    ClassBuilder& base() {
        static_assert(std::is_base_of_v<B, C>, "not a base");
        m_cls->bases.push_back({&scriptClassOf<B>, [](void* p) -> void* {
                                    return static_cast<B*>(static_cast<C*>(p));
                                }});
        return *this;
    }
    ClassBuilder& method(const char* name, lua_CFunction fn) {
        m_cls->methods.push_back({name, fn});
        return *this;
    }
    // A function of the class table ("Class.name(...)").
    ClassBuilder& staticMethod(const char* name, lua_CFunction fn) {
        m_cls->statics.push_back({name, fn});
        return *this;
    }
    template <auto M>
    ClassBuilder& attribute(const char* name) {
        using T = typename MemberTraits<M>::Type;
        lua_CFunction set = nullptr;
        if constexpr (!std::is_pointer_v<T>) set = &attributeSet<M>;
        m_cls->attributes.push_back({name, &attributeGet<M>, set});
        return *this;
    }
    // An attribute with hand-written accessors (set null: read-only).
    ClassBuilder& attribute(const char* name, lua_CFunction get, lua_CFunction set) {
        m_cls->attributes.push_back({name, get, set});
        return *this;
    }
    template <auto M>
    ClassBuilder& readOnly(const char* name) {
        m_cls->attributes.push_back({name, &attributeGet<M>, nullptr});
        return *this;
    }
    const ScriptClass* done() {
        ScriptModule& module = ScriptModule::instance();
        if (!module.addClass(m_cls)) {
            // Registered before (registration functions may run more than once).
            std::string name = m_cls->scriptName;
            delete m_cls;
            m_cls = nullptr;
            return module.findClass(name.c_str());
        }
        scriptClassSlot<C>() = m_cls;
        return m_cls;
    }

private:
    ScriptClass* m_cls;
};

template <class T>
int castBaseLuaObjectTo(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    if (lua_isnil(L, 1)) return 1;
    ScriptInstance* inst = toInstance(L, 1);
    if (!inst || !inst->ptr) {
        pushArgError(L, 1, "BaseLuaObject");
        return raiseError(L);
    }
    void* p = nullptr;
    T* object = nullptr;
    if (castInstance(inst, scriptClassOf<BaseLuaObject>(), &p)) object = dynamic_cast<T*>(static_cast<BaseLuaObject*>(p));
    if (object)
        pushBaseLuaObject(L, object);
    else
        lua_pushnil(L);
    return 1;
}

}  // namespace script
}  // namespace VQE

// A reference to a script value kept by native code.
struct SWIGLUA_REF {
    lua_State* L;
    int ref;
};
using SWIGLUA_FN = SWIGLUA_REF;

void swiglua_ref_set(SWIGLUA_REF* ref, lua_State* L, int idx);
void swiglua_ref_get(SWIGLUA_REF* ref);
void swiglua_ref_clear(SWIGLUA_REF* ref);
