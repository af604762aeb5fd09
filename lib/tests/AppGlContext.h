// What the C-interface tests do as an app: a GL context of their own and the
// cache folder where scripts/demo keeps the photos and the model folder.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <string>

namespace app_test {

// A surfaceless GLES 3 context made current on this thread, as an app would.
class AppGlContext {
public:
    AppGlContext() {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_display == EGL_NO_DISPLAY) m_display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, nullptr, nullptr)) return;
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        m_context = eglCreateContext(m_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
        if (m_context != EGL_NO_CONTEXT)
            m_current = eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
    }
    ~AppGlContext() {
        if (m_context == EGL_NO_CONTEXT) return;
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
    }
    bool ok() const { return m_current == EGL_TRUE; }

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    EGLBoolean m_current = EGL_FALSE;
};

// $CALV_CACHE_DIR, or ~/.cache/calvorine.
inline std::string CacheDir() {
    if (const char* c = std::getenv("CALV_CACHE_DIR")) return c;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.cache/calvorine";
}

}  // namespace app_test
