#include "scene_engine/Runtime/Engine/Foundation/Rtti/ProxyPrimitive.h"

namespace LustrinEngine {

class ProxyBaseRTTI : public RTTIType<ProxyBase, Object, ProxyBaseRTTI> {
public:
    ProxyBaseRTTI() : RTTIType(Name("ProxyBase"), Name("LustrinEngine::ProxyBase")) { m_kind = RTTI_KIND_CLASS; }
    void bind() override { registerPool(int(sizeof(ProxyBase)), 32); }
    Variant createInstance() override { return createPooledInstance<ProxyBase>(this); }
};
LTG_IMPLEMENT_RTTI(ProxyBase, ProxyBaseRTTI, "ProxyBase")

ProxyBase::~ProxyBase() {
    if (!m_proxyOwner) return;
    for (ProxyBase** link = &m_proxyOwner->m_proxies; *link; link = &(*link)->m_nextProxy) {
        if (*link == this) {
            *link = m_nextProxy;
            break;
        }
    }
    m_proxyOwner = nullptr;
}

void ProxyBase::attachOwner(Object* owner) {
    if (!owner || m_proxyOwner) return;
    m_proxyOwner = owner;
    m_nextProxy = owner->m_proxies;
    owner->m_proxies = this;
}

#define LTG_IMPLEMENT_PROXY(NAME)                                                                 \
    class NAME##RTTI : public RTTIType<NAME, ProxyBase, NAME##RTTI> {                             \
    public:                                                                                       \
        NAME##RTTI() : RTTIType(Name(#NAME), Name("LustrinEngine::" #NAME)) { m_kind = RTTI_KIND_CLASS; } \
        void bind() override { registerPool(int(sizeof(NAME)), 32); }                             \
        Variant createInstance() override { return createPooledInstance<NAME>(this); }            \
    };                                                                                            \
    LTG_IMPLEMENT_RTTI(NAME, NAME##RTTI, #NAME)
LTG_IMPLEMENT_PROXY(ProxyVector2f)
LTG_IMPLEMENT_PROXY(ProxyVector3f)
LTG_IMPLEMENT_PROXY(ProxyVector4f)
LTG_IMPLEMENT_PROXY(ProxyQuaternionf)
LTG_IMPLEMENT_PROXY(ProxyColor)
LTG_IMPLEMENT_PROXY(ProxyRect)
LTG_IMPLEMENT_PROXY(ProxyMatrix3x3f)
LTG_IMPLEMENT_PROXY(ProxyMatrix4x4f)
#undef LTG_IMPLEMENT_PROXY

}  // namespace LustrinEngine
