#pragma once
// The proxy of one property of value type T, and the eight reflected proxies.

#include <string>

#include "foundation/Math/Color.h"
#include "foundation/Math/Matrix3x3f.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Quaternionf.h"
#include "foundation/Math/Rect.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Math/Vector4f.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ProxyBase.h"

namespace LustrinEngine {

template <class T>
class ProxyPrimitive : public ProxyBase {
public:
    // Detached from the start: reads T's default, ignores writes.
    ProxyPrimitive() : m_value(&m_own) {}
    // `value` is the owner's member holding the property's value.  A property
    // the owner's class does not have leaves the proxy detached.
    ProxyPrimitive(Object* owner, const std::string& propertyName, T* value)
        : m_propertyName(propertyName), m_value(&m_own) {
        RTTI* record = owner ? owner->getRTTI() : nullptr;
        Property* p = record ? record->getProperty(Name(propertyName), true) : nullptr;
        if (!p) return;
        m_owner = owner;
        m_getter = p->getGetter();
        m_setter = p->getSetter();
        if (value) m_value = value;
        attachOwner(owner);
    }

    RTTI* getProxyRTTI() const override { return RTTIOf<T>(); }
    Variant getVariant() const override { return Variant(*m_value); }
    void setVariant(const Variant& v) override { set(static_cast<T>(v)); }
    // Runs the owner's setter with the whole value; the proxy never writes
    // through its pointer itself.
    void set(const T& value) {
        if (m_owner && m_setter) m_setter->call(m_owner, Variant(value));
    }
    T* getValuePointer() const { return m_value; }
    Object* getOwner() const { return m_owner; }
    Method* getGetter() const { return m_getter; }
    Method* getSetter() const { return m_setter; }
    const std::string& getPropertyName() const { return m_propertyName; }

protected:
    void detachOwner() override {
        m_owner = nullptr;
        m_getter = nullptr;
        m_setter = nullptr;
        m_own = T();
        m_value = &m_own;
    }

private:
    Object* m_owner = nullptr;
    Method* m_getter = nullptr;
    Method* m_setter = nullptr;
    std::string m_propertyName;
    T* m_value;
    T m_own{};
};

#define LTG_DECLARE_PROXY(NAME, T)                                                            \
    class NAME : public ProxyPrimitive<T> {                                                    \
        LTG_DECLARE_RTTI(NAME)                                                                 \
    public:                                                                                    \
        NAME() = default;                                                                      \
        NAME(Object* owner, const std::string& propertyName, T* value)                         \
            : ProxyPrimitive<T>(owner, propertyName, value) {}                                 \
    };
LTG_DECLARE_PROXY(ProxyVector2f, Vector2f)
LTG_DECLARE_PROXY(ProxyVector3f, Vector3f)
LTG_DECLARE_PROXY(ProxyVector4f, Vector4f)
LTG_DECLARE_PROXY(ProxyQuaternionf, Quaternionf)
LTG_DECLARE_PROXY(ProxyColor, Color)
LTG_DECLARE_PROXY(ProxyRect, Rect)
LTG_DECLARE_PROXY(ProxyMatrix3x3f, Matrix3x3f)
LTG_DECLARE_PROXY(ProxyMatrix4x4f, Matrix4x4f)
#undef LTG_DECLARE_PROXY

}  // namespace LustrinEngine
