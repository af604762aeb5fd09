#pragma once
// Root of every object the second scene engine creates by class name.
//
// Design rules: engine objects are intrusively counted (VRC::Referenced) and
// created and released through QuorRegistry; a holder keeps a VRC::SharePtr
// and calls QuorRegistry::destroy before dropping it.  Classes are told apart
// by name id: getClassType() names the class, getBaseClassType() its direct
// base in the engine's class tree (the family test).  Frame thread only.

#include "render_core/core/Name.h"
#include "render_core/core/Referenced.h"

// Declares the two class names of an engine class.  The names are built once,
// on first use (function-local statics, safe under concurrent first use).
#define QUOR_CLASS_NAMES(ClassName, BaseName)                                \
public:                                                                      \
    static const ::VRC::Name& classTypeStatic() {                            \
        static const ::VRC::Name name(ClassName);                            \
        return name;                                                         \
    }                                                                        \
    static const ::VRC::Name& baseClassTypeStatic() {                        \
        static const ::VRC::Name name(BaseName);                             \
        return name;                                                         \
    }                                                                        \
    const ::VRC::Name& getClassType() const override { return classTypeStatic(); } \
    const ::VRC::Name& getBaseClassType() const override { return baseClassTypeStatic(); }

namespace QuorEngine {

class QuorClass : public VRC::Referenced {
public:
    ~QuorClass() override = default;
    virtual const VRC::Name& getBaseClassType() const = 0;
    virtual const VRC::Name& getClassType() const = 0;
};

template <class T>
class QuorObject : public QuorClass {};

template <class T>
class QuorCloneableObject : public QuorObject<T> {
public:
    // A new, detached object of the same class and settings.
    virtual T* clone() = 0;
};

// A class with one process-wide instance, created on first use and kept until
// process exit.
template <class T>
class QuorSingleton : public QuorClass {
public:
    static T* getInstance() {
        static T* instance = [] {
            T* object = new T();
            object->Ref();  // the process keeps its own reference
            return object;
        }();
        return instance;
    }
};

}  // namespace QuorEngine
