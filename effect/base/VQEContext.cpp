#include "effect/base/VQEContext.h"

#include "effect/base/Calvorine.h"

namespace VQE {

VQEContext* VQEContext::instance() { return Calvorine::instance()->getThreadContext(); }

float VQEContext::getValueFloat(const std::string& name) const {
    auto it = m_values.find(name);
    return it == m_values.end() ? 0.0f : it->second.value;
}

VQEContextSetter::VQEContextSetter(VQEContext* context) : m_previous(Calvorine::instance()->getThreadContext()) {
    Calvorine::instance()->setThreadContext(context);
}

VQEContextSetter::~VQEContextSetter() { Calvorine::instance()->setThreadContext(m_previous); }

}  // namespace VQE
