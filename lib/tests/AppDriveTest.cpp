// An app's view of the library: it includes only the public C header, owns
// its own EGL context and drives one handle through the exported functions.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "effect/api/vqe_effect_api.h"

namespace {

// A surfaceless GLES 3 context made current on this thread, as an app would.
class AppGlContext {
public:
    AppGlContext() {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_display == EGL_NO_DISPLAY) m_display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, nullptr, nullptr)) return;
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        m_context = eglCreateContext(m_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
        if (m_context != EGL_NO_CONTEXT) m_current = eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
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

TEST(GlAppDrive, OneHandleFromCreateToDestroyThroughTheCInterface) {
    AppGlContext gl;
    ASSERT_TRUE(gl.ok()) << "no EGL context";

    char version[8];
    ASSERT_EQ(vqe_effect_get_sdk_version(version, sizeof version), VQE_RESULT_OK);
    EXPECT_STREQ(version, "9.6.0");

    vqe_effect_handle_t handle = NULL;
    ASSERT_EQ(vqe_effect_ai_create(&handle), VQE_RESULT_OK);
    ASSERT_NE(handle, nullptr);
    const int w = 32, h = 16;
    const int initResult = vqe_effect_ai_init(handle, w, h, CALV_SOURCE_DIR, "app-device");
    EXPECT_EQ(initResult, VQE_RESULT_OK);
    EXPECT_EQ(vqe_effect_ai_set_width_height(handle, w, h), VQE_RESULT_OK);
    EXPECT_EQ(vqe_effect_ai_set_orientation(handle, 0), VQE_RESULT_OK);
    EXPECT_EQ(vqe_effect_ai_set_intensity(handle, 12, 0.8f), VQE_RESULT_OK);

    std::vector<unsigned char> frame(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i % 4 == 3 ? 255 : (i * 7) % 256);
    const std::vector<unsigned char> original = frame;
    for (int i = 0; i < 3; ++i) {
        const double t = i * 33.0;
        EXPECT_EQ(vqe_effect_ai_algorithm_buffer(handle, frame.data(), VQE_AI_PIXEL_FORMAT_RGBA, w, h, w * 4, t), -11);
        ASSERT_EQ(vqe_effect_ai_process_buffer(handle, frame.data(), VQE_AI_PIXEL_FORMAT_RGBA, w, h, w * 4,
                                               frame.data(), VQE_AI_PIXEL_FORMAT_RGBA, t),
                  VQE_RESULT_OK);
    }
    int worst = 0;
    for (size_t i = 0; i < frame.size(); ++i) worst = std::max(worst, std::abs(frame[i] - original[i]));
    EXPECT_LE(worst, 2);

    vqe_effect_ai_destroy(handle);
    EXPECT_EQ(vqe_effect_ai_set_width_height(handle, w, h), VQE_RESULT_UNKNOWN_HANDLE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
