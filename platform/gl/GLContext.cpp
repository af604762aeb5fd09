#include "platform/gl/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

struct Display {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    bool ok = false;
};

// One display for the process, opened on first use and never terminated: other
// threads may still hold contexts while static destructors run.
const Display& display() {
    static Display d;
    static std::once_flag once;
    std::call_once(once, [] {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            d.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        }
        if (d.display == EGL_NO_DISPLAY) {
            d.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        }
        EGLint major = 0, minor = 0;
        if (d.display == EGL_NO_DISPLAY || !eglInitialize(d.display, &major, &minor)) {
            std::fprintf(stderr, "GLContext: no EGL display (error 0x%x)\n", eglGetError());
            return;
        }
        if (!eglBindAPI(EGL_OPENGL_ES_API)) {
            std::fprintf(stderr, "GLContext: OpenGL ES not available through EGL\n");
            return;
        }
        const EGLint attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                  EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                  EGL_ALPHA_SIZE, 8, EGL_SURFACE_TYPE, 0, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(d.display, attribs, &d.config, 1, &count) || count < 1) {
            // Surfaceless contexts need no config on Mesa; fall back to none.
            d.config = EGL_NO_CONFIG_KHR;
        }
        d.ok = true;
    });
    return d;
}

EGLContext createEglContext(GLApi api, EGLContext share) {
    const Display& d = display();
    if (!d.ok) return EGL_NO_CONTEXT;
    const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, static_cast<EGLint>(api), EGL_NONE};
    EGLContext ctx = eglCreateContext(d.display, d.config, share, attribs);
    if (ctx == EGL_NO_CONTEXT) {
        std::fprintf(stderr, "GLContext: eglCreateContext failed (error 0x%x)\n", eglGetError());
    }
    return ctx;
}

thread_local GLContext* t_current = nullptr;
// The wrapper of a context made current elsewhere in the process, per thread.
thread_local std::unique_ptr<GLContext> t_adopted;

}  // namespace

bool glAvailable() { return display().ok; }

std::shared_ptr<GLShareGroup> GLShareGroup::create() {
    EGLContext root = createEglContext(GLApi::ES3, EGL_NO_CONTEXT);
    if (root == EGL_NO_CONTEXT) return nullptr;
    return std::shared_ptr<GLShareGroup>(new GLShareGroup(root));
}

std::shared_ptr<GLShareGroup> GLShareGroup::processGroup() {
    // Kept alive for ever: contexts of other threads may outlive static destruction.
    static std::shared_ptr<GLShareGroup>* s_group = new std::shared_ptr<GLShareGroup>(create());
    return *s_group;
}

GLShareGroup::~GLShareGroup() {
    if (m_owned && m_root != EGL_NO_CONTEXT) eglDestroyContext(display().display, m_root);
}

GLContext::GLContext(GLApi api, std::shared_ptr<GLShareGroup> group, void* context, bool owned)
    : m_api(api), m_shareGroup(std::move(group)), m_context(context), m_owned(owned) {}

std::unique_ptr<GLContext> GLContext::create(GLApi api, std::shared_ptr<GLShareGroup> shareGroup) {
    if (!shareGroup) shareGroup = GLShareGroup::create();
    if (!shareGroup) return nullptr;
    EGLContext ctx = createEglContext(api, shareGroup->rootContext());
    if (ctx == EGL_NO_CONTEXT) return nullptr;
    return std::unique_ptr<GLContext>(new GLContext(api, std::move(shareGroup), ctx));
}

GLContext::~GLContext() {
    if (t_current == this) t_current = nullptr;
    if (!m_owned) return;
    const Display& d = display();
    if (eglGetCurrentContext() == m_context) {
        eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (t_current == this) t_current = nullptr;
    eglDestroyContext(d.display, m_context);
}

bool GLContext::setCurrent(GLContext* ctx) {
    const Display& d = display();
    if (!d.ok) return false;
    EGLContext native = ctx ? static_cast<EGLContext>(ctx->m_context) : EGL_NO_CONTEXT;
    if (!eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, native)) {
        std::fprintf(stderr, "GLContext: eglMakeCurrent failed (error 0x%x)\n", eglGetError());
        return false;
    }
    // An adopted context is asked of EGL each time, since its owner may change it.
    t_current = ctx && ctx->m_owned ? ctx : nullptr;
    return true;
}

GLContext* GLContext::current() { return t_current ? t_current : adoptCurrent(); }

GLContext* GLContext::adoptCurrent() {
    EGLContext native = eglGetCurrentContext();
    if (native == EGL_NO_CONTEXT) return nullptr;
    if (!t_adopted || t_adopted->m_context != native) {
        EGLint version = 0;
        eglQueryContext(eglGetCurrentDisplay(), native, EGL_CONTEXT_CLIENT_VERSION, &version);
        // Contexts made in its group share with it, as with the owner's own group.
        std::shared_ptr<GLShareGroup> group(new GLShareGroup(native, false));
        t_adopted.reset(new GLContext(version >= 3 ? GLApi::ES3 : GLApi::ES2, std::move(group), native, false));
    }
    return t_adopted.get();
}

void* GLContext::eglDisplay() const { return display().display; }

}  // namespace platform
