#pragma once
// Context helpers of the GL blit device.  A context handle is a platform
// context; contexts made here join the share group of the context they are
// made for, so textures and programs are visible in all of them.  A binder
// switches the calling thread to a context and back; a passive binder never
// switches (the blit code then runs on the caller's own context).

#include <cstdint>
#include <memory>

#include "platform/gl/GLContext.h"

namespace Zask {

using LEContextHandle = platform::GLContext*;

class LEGLESContext {
public:
    // A new context, not made current.  With a share context it takes that
    // context's API and group; otherwise API 2 when asked for 2, else 3, in a new group.
    static LEContextHandle createContext(int32_t api, int32_t value, const LEContextHandle& share);
    static LEContextHandle currentContext();
    static bool checkValid(const LEContextHandle& context) { return context != nullptr; }
    static bool isEqual(const LEContextHandle& a, const LEContextHandle& b) { return a == b; }
    // Unbinds whatever is current on this thread, releases the context and nulls the handle.
    static void destroyContext(LEContextHandle& context);
    // True when the calling thread's current context sees the GL objects of
    // this share group (GL names of another group mean other objects).
    static bool currentSharesGroup(const std::shared_ptr<platform::GLShareGroup>& group);
};

class LEGLESContextBinder {
public:
    LEGLESContextBinder(const LEContextHandle& context, bool passive);
    ~LEGLESContextBinder();
    LEGLESContextBinder(const LEGLESContextBinder&) = delete;
    LEGLESContextBinder& operator=(const LEGLESContextBinder&) = delete;

    void makeCurrent();
    void restore();

private:
    LEContextHandle m_context;
    LEContextHandle m_previous = nullptr;
    bool m_passive;
    // True between makeCurrent and restore, also when nothing was current before.
    bool m_bound = false;
};

}  // namespace Zask
