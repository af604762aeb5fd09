#pragma once
// Rendering contexts for the engine on EGL + OpenGL ES (Mesa, surfaceless).
//
// This stands where the mobile platform's context object stands: a context is
// created for API 2 or 3, optionally inside a share group (contexts of one group
// see each other's textures, buffers and programs), made current per thread,
// and released.  Design rules:
//  - A context belongs to whoever created it; destroying the object releases the
//    EGL context (and unbinds it first if it is current on the calling thread).
//  - A share group is kept alive by every context created in it.
//  - A context is current on at most one thread at a time (EGL's rule);
//    setCurrent() on another thread fails and returns false.
//  - Failures return null/false and log once; nothing throws.

#include <memory>

namespace platform {

enum class GLApi { ES2 = 2, ES3 = 3 };

class GLShareGroup;

class GLContext {
public:
    // Creates a context for the given API.  When shareGroup is null the context
    // gets a new group of its own (reachable through shareGroup()).
    static std::unique_ptr<GLContext> create(GLApi api,
                                             std::shared_ptr<GLShareGroup> shareGroup = nullptr);
    ~GLContext();

    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Makes ctx current on the calling thread; null unbinds whatever is current.
    static bool setCurrent(GLContext* ctx);
    // The context current on the calling thread, or null.  One made current
    // outside this module (a host program that loaded the engine as a library
    // keeps its own copy of this class) is adopted: the engine renders on it
    // and restores it, but never destroys it.
    static GLContext* current();

    // The API asked for at creation (Mesa reports its highest ES version for
    // every request, so the version string is no guide).
    GLApi api() const { return m_api; }
    int getVersion() const { return static_cast<int>(m_api); }
    const std::shared_ptr<GLShareGroup>& shareGroup() const { return m_shareGroup; }

    // Native handles, for code that talks to EGL directly.
    void* eglDisplay() const;
    void* eglContext() const { return m_context; }

private:
    GLContext(GLApi api, std::shared_ptr<GLShareGroup> group, void* context, bool owned = true);
    static GLContext* adoptCurrent();

    GLApi m_api;
    std::shared_ptr<GLShareGroup> m_shareGroup;
    void* m_context;
    bool m_owned;
};

// A set of contexts that share GL objects.  Holds a hidden root context that
// every member shares with, so members may come and go in any order.
class GLShareGroup {
public:
    static std::shared_ptr<GLShareGroup> create();
    // The one group of the process, made on first use and never freed: the
    // GL device and the default Metal device both live in it, so a texture
    // made by either is visible to the other (as buffers shared through the
    // platform's texture caches are).  Null when GL is unavailable.
    static std::shared_ptr<GLShareGroup> processGroup();
    ~GLShareGroup();
    void* rootContext() const { return m_root; }

private:
    friend class GLContext;
    explicit GLShareGroup(void* root, bool owned = true) : m_root(root), m_owned(owned) {}
    void* m_root;
    bool m_owned;
};

// True when an EGL display with OpenGL ES 3 can be opened on this machine.
bool glAvailable();

}  // namespace platform
