#include "algorithm_graph/Advance/blit/LEGLESContext.h"

namespace Zask {

LEContextHandle LEGLESContext::createContext(int32_t api, int32_t /*value*/, const LEContextHandle& share) {
    std::unique_ptr<platform::GLContext> context;
    if (share) {
        platform::GLApi shareApi = share->api() == platform::GLApi::ES2 ? platform::GLApi::ES2 : platform::GLApi::ES3;
        context = platform::GLContext::create(shareApi, share->shareGroup());
    } else {
        context = platform::GLContext::create(api == 2 ? platform::GLApi::ES2 : platform::GLApi::ES3);
    }
    return context.release();
}

LEContextHandle LEGLESContext::currentContext() { return platform::GLContext::current(); }

void LEGLESContext::destroyContext(LEContextHandle& context) {
    platform::GLContext::setCurrent(nullptr);
    delete context;
    context = nullptr;
}

bool LEGLESContext::currentSharesGroup(const std::shared_ptr<platform::GLShareGroup>& group) {
    platform::GLContext* current = platform::GLContext::current();
    return group && current && current->shareGroup() == group;
}

LEGLESContextBinder::LEGLESContextBinder(const LEContextHandle& context, bool passive)
    : m_context(context), m_passive(passive) {}

LEGLESContextBinder::~LEGLESContextBinder() {
    if (m_bound) restore();
    m_context = nullptr;
}

void LEGLESContextBinder::makeCurrent() {
    if (m_passive) return;
    m_previous = platform::GLContext::current();
    m_bound = true;
    if (m_previous != m_context) platform::GLContext::setCurrent(m_context);
}

void LEGLESContextBinder::restore() {
    if (m_passive) return;
    if (m_bound && m_previous != m_context) platform::GLContext::setCurrent(m_previous);
    m_previous = nullptr;
    m_bound = false;
}

}  // namespace Zask
