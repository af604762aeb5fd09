#include "extension/EGLHelper.h"

#include "platform/gl/GLContext.h"

namespace tavro::rtc::extension {

struct EGLHelper::Impl {
    std::unique_ptr<platform::GLContext> context;
};

EGLHelper::EGLHelper() : m_impl(new Impl) {}

EGLHelper::~EGLHelper() { Release(); }

bool EGLHelper::Init() {
    Release();
    m_impl->context = platform::GLContext::create(platform::GLApi::ES3);
    return m_impl->context != nullptr;
}

bool EGLHelper::MakeCurrent() {
    if (!m_impl->context) return false;
    if (platform::GLContext::current() == m_impl->context.get()) return true;
    return platform::GLContext::setCurrent(m_impl->context.get());
}

void EGLHelper::Release() {
    if (!m_impl->context) return;
    if (platform::GLContext::current() == m_impl->context.get()) platform::GLContext::setCurrent(nullptr);
    m_impl->context.reset();
}

platform::GLContext* EGLHelper::context() const { return m_impl->context.get(); }

}  // namespace tavro::rtc::extension
