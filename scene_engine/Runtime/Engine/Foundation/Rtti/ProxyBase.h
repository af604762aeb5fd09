#pragma once
// A value proxy stands for one value-type property of one object (a
// transform's local position): reading goes through a pointer to the value,
// writing goes through the property's setter so the owner notices.  A proxy
// holds no counted reference to its owner (the owner holds the proxy); the
// owner detaches its proxies when it dies, so a proxy a script kept falls
// back to a value of its own and ignores writes.

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

class ProxyBase : public Object {
    LTG_DECLARE_RTTI(ProxyBase)
public:
    ProxyBase() = default;

    // The record of the proxied value type (null here).
    virtual RTTI* getProxyRTTI() const { return nullptr; }
    virtual Variant getVariant() const { return Variant(); }
    virtual void setVariant(const Variant&) {}
    // The object whose property is proxied; null once it has died.
    Object* getProxyOwner() const { return m_proxyOwner; }

protected:
    ~ProxyBase() override;
    void attachOwner(Object* owner);
    // The owner is dying: stop reaching it.
    virtual void detachOwner() {}

private:
    friend class Object;
    Object* m_proxyOwner = nullptr;
    ProxyBase* m_nextProxy = nullptr;
};

}  // namespace LustrinEngine
