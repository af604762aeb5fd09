#include "effect/base/Calvorine.h"

#include "foundation/log/VQELog.h"

namespace VQE {
namespace {
pthread_once_t s_once = PTHREAD_ONCE_INIT;
Calvorine* s_instance = nullptr;
}  // namespace

Calvorine::Calvorine() {
    m_keyValid = pthread_key_create(&m_key, nullptr) == 0;
    if (!m_keyValid) VQE_LOGE("Calvorine: no thread-specific key");
}

Calvorine::~Calvorine() {
    if (m_keyValid) pthread_key_delete(m_key);
}

void Calvorine::initInstance() { s_instance = new Calvorine(); }

Calvorine* Calvorine::instance() {
    pthread_once(&s_once, &Calvorine::initInstance);
    return s_instance;
}

VQEContext* Calvorine::getThreadContext() const {
    return m_keyValid ? static_cast<VQEContext*>(pthread_getspecific(m_key)) : nullptr;
}

void Calvorine::setThreadContext(VQEContext* context) {
    if (m_keyValid) pthread_setspecific(m_key, context);
}

}  // namespace VQE
