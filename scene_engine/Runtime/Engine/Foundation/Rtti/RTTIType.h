#pragma once
// The per-type record machinery: RTTIType is the base of every record class
// (registered in the registry on construction), `instance` finds a type's
// record by name or creates it on first use, and the LTG_* macros give a
// reflected class its getRTTIStatic/getRTTI and the pooled operator delete.

#include <new>
#include <type_traits>

#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTI.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/MemoryMacros.h"

namespace LustrinEngine {

// Whether a registry exists to own new records.
bool hasRTTIRegistry();

template <class T, class Base, class Self>
class RTTIType : public RTTI {
public:
    using Type = T;
    using BaseType = Base;

    RTTIType(const Name& name, const Name& typeName) : RTTI(name, typeName) { RTTI::addRTTIClass(this); }

    // The record of that name, created (unbound, unlinked) on first use.
    // Without a registry nothing could own it, so there is none.
    static RTTI* instance(const char* name) {
        if (RTTI* r = RTTI::getRTTI(name)) return r;
        if (!hasRTTIRegistry()) return nullptr;
        return new Self();
    }
};

// Allocates an object of class T from its record's pool and hands it out in
// an object Variant (count 1); nil when the pool gives no block.
template <class T>
Variant createPooledInstance(RTTI* record) {
    void* memory = PooledAllocInternal(record ? record->getPoolIndex() : -1, sizeof(T));
    if (!memory) return Variant();
    return Variant(static_cast<Object*>(new (memory) T()));
}

// Gives a pooled object's block back: to the pool of the live engine instance
// that holds it, else to the heap.
void pooledObjectDelete(RTTI* record, void* p);

}  // namespace LustrinEngine

// Inside a reflected class's body.
#define LTG_DECLARE_RTTI(ClassName)                        \
public:                                                    \
    static ::LustrinEngine::RTTI* getRTTIStatic();         \
    ::LustrinEngine::RTTI* getRTTI() const override;       \
    static void* operator new(size_t size);                \
    static void* operator new(size_t, void* where) { return where; }         \
    static void operator delete(void* p);                  \
                                                           \
private:

// In the class's source file.
#define LTG_IMPLEMENT_RTTI(ClassName, RecordClass, RegisteredName)                                    \
    ::LustrinEngine::RTTI* ClassName::getRTTIStatic() { return RecordClass::instance(RegisteredName); } \
    ::LustrinEngine::RTTI* ClassName::getRTTI() const { return getRTTIStatic(); }                      \
    void* ClassName::operator new(size_t size) { return ::operator new(size); }                        \
    void ClassName::operator delete(void* p) { ::LustrinEngine::pooledObjectDelete(getRTTIStatic(), p); }

// A whole class record whose bind registers the class's pool of 32 objects
// and then runs the given statements (property and method bindings).
#define LTG_CLASS_RTTI(ClassName, BaseClass, RegisteredName, FullName, ...)                       \
    class ClassName##RTTI : public ::LustrinEngine::RTTIType<ClassName, BaseClass, ClassName##RTTI> { \
    public:                                                                                      \
        ClassName##RTTI() : RTTIType(::LustrinEngine::Name(RegisteredName), ::LustrinEngine::Name(FullName)) { \
            m_kind = ::LustrinEngine::RTTI_KIND_CLASS;                                           \
        }                                                                                        \
        void bind() override {                                                                   \
            registerPool(int(sizeof(ClassName)), 32);                                            \
            __VA_ARGS__                                                                          \
        }                                                                                        \
        ::LustrinEngine::Variant createInstance() override {                                     \
            return ::LustrinEngine::createPooledInstance<ClassName>(this);                       \
        }                                                                                        \
    };                                                                                           \
    LTG_IMPLEMENT_RTTI(ClassName, ClassName##RTTI, RegisteredName)

// A whole enumeration record and its _RTTIOf; bind runs the given addEnum calls.
#define LTG_ENUM_RTTI(RecordName, EnumType, RegisteredName, TypeName, ...)                          \
    class RecordName##RTTI : public ::LustrinEngine::RTTIType<EnumType, EnumType, RecordName##RTTI> { \
    public:                                                                                        \
        RecordName##RTTI() : RTTIType(::LustrinEngine::Name(RegisteredName), ::LustrinEngine::Name(TypeName)) { \
            m_kind = ::LustrinEngine::RTTI_KIND_ENUM;                                              \
        }                                                                                          \
        ::LustrinEngine::Variant createInstance() override { return ::LustrinEngine::Variant(); }  \
        void bind() override { __VA_ARGS__ }                                                       \
    };                                                                                             \
    ::LustrinEngine::RTTI* _RTTIOf(const EnumType*) { return RecordName##RTTI::instance(RegisteredName); }
