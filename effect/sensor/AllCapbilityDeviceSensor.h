#pragma once
// Lets one back-end object say, by name, which sensor interfaces it serves,
// and hands the object out as any of them.  A back end that serves all four
// kinds derives from AllCapbilityDeviceSensor: its single Sensor part (every
// interface derives from Sensor virtually) is what the service attaches to
// each data kind.

#include <functional>
#include <string>
#include <vector>

#include "effect/sensor/SensorTypes.h"

namespace VQE {

// The names of the interfaces an object serves and, beside each, an accessor
// returning the object viewed as that interface.
class IQueryable {
public:
    virtual ~IQueryable() = default;
    // The object as the named interface; null when it does not serve it.
    void* queryInterface(const std::string& name) const {
        for (size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == name) return m_accessors[i]();
        return nullptr;
    }
    const std::vector<std::string>& interfaceNames() const { return m_names; }

protected:
    void addInterface(const std::string& name, std::function<void*()> accessor) {
        m_names.push_back(name);
        m_accessors.push_back(std::move(accessor));
    }

private:
    std::vector<std::string> m_names;
    std::vector<std::function<void*()>> m_accessors;
};

// Serves each listed interface; the names are registered in the order listed.
template <class... Interfaces>
class ObjectConformProtocols;

template <class Interface>
class ObjectConformProtocols<Interface> : public virtual IQueryable, public Interface {
public:
    ObjectConformProtocols() {
        addInterface(Interface::name, [this]() -> void* { return static_cast<Interface*>(this); });
    }
};

template <class First, class... Rest>
class ObjectConformProtocols<First, Rest...> : public ObjectConformProtocols<First>,
                                               public ObjectConformProtocols<Rest...> {};

class AllCapbilityDeviceSensor
    : public ObjectConformProtocols<GyroSensor, AccelerationSensor, RotationSensor, GravitySensor> {};

}  // namespace VQE
