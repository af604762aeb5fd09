#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTI.h"

namespace LustrinEngine {

const Variant Method::DefaultVariant;

void Method::addMethod(const Signature& s, Method* method) {
    if (!method) return;
    for (size_t i = 0; i < method->m_args.size() && i < s.argNames.size(); ++i) method->m_args[i].name = s.argNames[i];
    RTTI* owner = method->getRTTI();
    if (owner)
        owner->addMethod(method);
    else
        delete method;  // no record to own it
}

void Method::bindWith(const Signature& s, Method* method, std::initializer_list<Variant> defaults) {
    if (!method) return;
    method->m_name = s.name;
    method->m_defaults.assign(defaults.begin(), defaults.end());
    addMethod(s, method);
}

}  // namespace LustrinEngine
