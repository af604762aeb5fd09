#pragma once
// Script attributes over a field of the record a script holder keeps in its
// `fields` member: the holder is the script object, the record stays plain.

#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"

namespace VQE {
namespace script {

template <class Holder, auto M>
int holderFieldGet(lua_State* L) {
    using T = typename MemberTraits<M>::Type;
    Holder* self = getSelf<Holder>(L, 1);
    if (!self) return raiseError(L);
    ScriptValue<T>::push(L, self->fields.*M);
    return 1;
}

template <class Holder, auto M>
int holderFieldSet(lua_State* L) {
    using T = typename MemberTraits<M>::Type;
    Holder* self = getSelf<Holder>(L, 1);
    if (!self) return raiseError(L);
    if (!ScriptValue<T>::get(L, 2, self->fields.*M)) return raiseError(L);
    return 0;
}

}  // namespace script
}  // namespace VQE
