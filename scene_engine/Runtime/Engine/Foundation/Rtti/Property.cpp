#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTI.h"

namespace LustrinEngine {

Property::Property(Method* getter, Method* setter, const char* name, int flags)
    : m_getter(getter), m_setter(setter), m_name(name ? name : ""), m_flags(flags) {}

Property::~Property() {
    delete m_setter;
    delete m_getter;
}

Property* Property::addProperty(Method* getter, Method* setter, const char* name, int flags) {
    std::string n = name ? name : "";
    if (getter) getter->setName("get" + n);
    if (setter) setter->setName("set" + n);
    auto* property = new Property(getter, setter, name, flags);
    RTTI* owner = getter ? getter->getRTTI() : setter ? setter->getRTTI() : nullptr;
    if (owner) owner->addProperty(property);
    return property;
}

bool Property::reset(Object* object) {
    if (!m_setter || m_setter->getArgs().empty()) return false;
    RTTI* type = m_setter->getArgs()[0].type;
    if (type && type->isDerivedFromObject()) {
        m_setter->call(object, Variant(static_cast<Object*>(nullptr)));
    } else {
        m_setter->call(object, type ? type->createInstance() : Variant());
    }
    return true;
}

Variant Property::get(Object* object) const { return m_getter ? m_getter->call(object) : Variant(); }

void Property::set(Object* object, const Variant& value) const {
    if (m_setter) m_setter->call(object, value);
}

}  // namespace LustrinEngine
