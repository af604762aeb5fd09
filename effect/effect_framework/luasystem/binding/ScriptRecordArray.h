#pragma once
// Bounded arrays of records for scripts: a copy of the elements that the
// array's instances share.  __getitem gives an owned copy of element i (nil
// outside), __setitem writes inside the array only (an index outside is an
// argument error), size answers the length, cast the first element and
// frompointer another handle on the same elements.  Binding sources only.

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"

namespace VQE {
namespace script {

template <class T>
struct ScriptRecordArray {
    std::shared_ptr<std::vector<T>> items = std::make_shared<std::vector<T>>();
};

template <class T>
inline void pushRecordArray(lua_State* L, const T* first, size_t count) {
    auto* arr = new ScriptRecordArray<T>();
    if (first) arr->items->assign(first, first + count);
    pushInstance(L, scriptClassOf<ScriptRecordArray<T>>(), arr, true);
}

template <class T>
inline int recordArrayGetItem(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    auto* self = getSelf<ScriptRecordArray<T>>(L, 1);
    if (!self) return raiseError(L);
    const lua_Number i = lua_type(L, 2) == LUA_TNUMBER ? lua_tonumber(L, 2) : -1;
    if (!(i >= 0 && i < static_cast<lua_Number>(self->items->size()))) {
        lua_pushnil(L);
        return 1;
    }
    pushInstance(L, scriptClassOf<T>(), new T((*self->items)[static_cast<size_t>(i)]), true);
    return 1;
}

template <class T>
inline int recordArraySetItem(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    auto* self = getSelf<ScriptRecordArray<T>>(L, 1);
    if (!self) return raiseError(L);
    int index = 0;
    if (!getIntegerInRange<int>(L, 2, index, 0, static_cast<long long>(self->items->size()) - 1))
        return raiseError(L);
    T* value = getSelf<T>(L, 3);
    if (!value) return raiseError(L);
    (*self->items)[static_cast<size_t>(index)] = *value;
    return 0;
}

template <class T>
inline int recordArraySize(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    auto* self = getSelf<ScriptRecordArray<T>>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, static_cast<lua_Number>(self->items->size()));
    return 1;
}

// cast: the first element (nil for an empty array).
template <class T>
inline int recordArrayCast(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    auto* self = getSelf<ScriptRecordArray<T>>(L, 1);
    if (!self) return raiseError(L);
    if (self->items->empty())
        lua_pushnil(L);
    else
        pushInstance(L, scriptClassOf<T>(), new T(self->items->front()), true);
    return 1;
}

// frompointer: only an array that is bounded already; another handle on its elements.
template <class T>
inline int recordArrayFromPointer(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    auto* self = getSelf<ScriptRecordArray<T>>(L, 1);
    if (!self) return raiseError(L);
    pushInstance(L, scriptClassOf<ScriptRecordArray<T>>(), new ScriptRecordArray<T>(*self), true);
    return 1;
}

template <class T>
inline void registerRecordArray(const char* name) {
    ClassBuilder<ScriptRecordArray<T>>(name, name)
        .method("__getitem", &recordArrayGetItem<T>)
        .method("__setitem", &recordArraySetItem<T>)
        .method("size", &recordArraySize<T>)
        .method("cast", &recordArrayCast<T>)
        .method("frompointer", &recordArrayFromPointer<T>)
        .staticMethod("frompointer", &recordArrayFromPointer<T>)
        .done();
}

// A record field that is a fixed array of records: read as a bounded copy,
// written from an array of at most that many elements.
template <auto M>
inline int recordArrayFieldGet(lua_State* L) {
    using C = typename MemberTraits<M>::Class;
    using A = typename MemberTraits<M>::Type;
    using T = std::remove_extent_t<A>;
    C* self = getSelf<C>(L, 1);
    if (!self) return raiseError(L);
    pushRecordArray<T>(L, self->*M, std::extent_v<A>);
    return 1;
}

template <auto M>
inline int recordArrayFieldSet(lua_State* L) {
    using C = typename MemberTraits<M>::Class;
    using A = typename MemberTraits<M>::Type;
    using T = std::remove_extent_t<A>;
    C* self = getSelf<C>(L, 1);
    if (!self) return raiseError(L);
    auto* arr = getSelf<ScriptRecordArray<T>>(L, 2);
    if (!arr) return raiseError(L);
    const size_t n = std::min(arr->items->size(), std::extent_v<A>);
    std::copy(arr->items->begin(), arr->items->begin() + static_cast<std::ptrdiff_t>(n), self->*M);
    return 0;
}

}  // namespace script
}  // namespace VQE
