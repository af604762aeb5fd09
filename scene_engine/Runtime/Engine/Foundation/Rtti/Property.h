#pragma once
// A reflected property: an owned getter and setter (either may be null) with
// a name and flag bits.  Only the serialised (1), cloned (4), hand-over (8)
// and weak-in-scripts (16) bits are acted on; 2 is carried.

#include <string>
#include <type_traits>

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"

namespace LustrinEngine {

enum PropertyFlag {
    PROPERTY_SERIALIZED = 1,
    PROPERTY_CARRIED = 2,
    PROPERTY_CLONED = 4,
    PROPERTY_HANDOVER = 8,
    PROPERTY_WEAK_IN_SCRIPT = 16,
};

class Property {
public:
    Property(Method* getter, Method* setter, const char* name, int flags);
    ~Property();
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    // Names the accessors "get"/"set" + name and adds the property to the
    // getter's class record (the setter's without a getter; nowhere without either).
    static Property* addProperty(Method* getter, Method* setter, const char* name, int flags);
    template <class C, class M, std::enable_if_t<!std::is_function<M>::value, int> = 0>
    static Property* bind(const char* name, M C::*member, int flags) {
        return addProperty(Method::createMethodVarR(member), Method::createMethodVar(member), name, flags);
    }
    template <class G, class S>
    static Property* bind(const char* name, G getter, S setter, int flags) {
        return addProperty(Method::createMethod(getter), Method::createMethod(setter), name, flags);
    }

    // Sets the type's default through the setter (a null object for an
    // object-typed setter); false without a setter taking an argument.
    bool reset(Object* object);
    Variant get(Object* object) const;
    void set(Object* object, const Variant& value) const;

    Method* getGetter() const { return m_getter; }
    Method* getSetter() const { return m_setter; }
    const std::string& getName() const { return m_name; }
    int getFlags() const { return m_flags; }
    bool hasFlag(int flag) const { return (m_flags & flag) != 0; }

private:
    Method* m_getter;
    Method* m_setter;
    std::string m_name;
    int m_flags;
};

}  // namespace LustrinEngine
