#pragma once
#include <memory>

namespace platform {
class GLContext;
}

namespace tavro::rtc::extension {

// The engine's GL context inside the host: an OpenGL ES 3 context made when a
// filter starts and current on the thread that started it.
class EGLHelper {
public:
    EGLHelper();
    ~EGLHelper();
    EGLHelper(const EGLHelper&) = delete;
    EGLHelper& operator=(const EGLHelper&) = delete;

    // Creates a new context, releasing any held before; false when none can be made.
    bool Init();
    // Makes the context current on the calling thread unless it already is.
    bool MakeCurrent();
    // Unbinds the context if it is current on the calling thread, then drops it.
    void Release();

    platform::GLContext* context() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace tavro::rtc::extension
