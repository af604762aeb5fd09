#pragma once
// One start-up registration: links a class's record under its base's record
// (creating either on first use) and binds it; a root, an enumeration or a
// primitive type (T and Base the same) is only bound.

#include <type_traits>

#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTI.h"

namespace LustrinEngine {

template <class T, class Base>
struct InitRTTIOnStart {
    InitRTTIOnStart() {
        if constexpr (!std::is_same<T, Base>::value) {
            RTTI* base = Base::getRTTIStatic();
            RTTI* self = T::getRTTIStatic();
            if (base && self) base->addChild(self);
            if (self) self->bind();
        } else {
            if (RTTI* r = RTTIOf<T>()) r->bind();
        }
    }
};

}  // namespace LustrinEngine
