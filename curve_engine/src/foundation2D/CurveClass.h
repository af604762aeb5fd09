#pragma once
// Root of every component and system of the 2D curve engine.
//
// Design rules: objects are intrusively counted (VRC::Referenced, count 0 at
// creation) and held through VRC::SharePtr.  Classes are told apart by the id
// of their type name, which ignores letter case; the declared base name is a
// label other code tests, not a hierarchy check.  Frame thread only.

#include "render_core/core/Name.h"
#include "render_core/core/Referenced.h"

// Declares the two type names of a curve-engine class.  The names are built
// once, on first use (function-local statics, safe under concurrent first use).
#define CURVE_CLASS_NAMES(ClassName, BaseName)                                \
public:                                                                       \
    static const ::VRC::Name& classTypeStatic() {                             \
        static const ::VRC::Name name(ClassName);                             \
        return name;                                                          \
    }                                                                         \
    static const ::VRC::Name& baseClassTypeStatic() {                         \
        static const ::VRC::Name name(BaseName);                              \
        return name;                                                          \
    }                                                                         \
    const ::VRC::Name& getClassType() const override { return classTypeStatic(); } \
    const ::VRC::Name& getBaseClassType() const override { return baseClassTypeStatic(); }

namespace CurveEngine {

class CurveClass : public VRC::Referenced {
public:
    ~CurveClass() override = default;
    virtual const VRC::Name& getBaseClassType() const = 0;
    virtual const VRC::Name& getClassType() const = 0;
};

}  // namespace CurveEngine
