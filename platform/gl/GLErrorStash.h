#pragma once
// GL errors that were pending before a piece of our code ran belong to whoever
// caused them (usually the host).  Code that must tell its own errors apart
// takes the pending ones off the queue first (take) and raises them again, in
// the same order, when it is done (restore), so the host's glGetError still
// sees them.  Current context, calling thread only.

namespace platform {

class GLErrorStash {
public:
    // GL keeps one flag per error kind; 16 reads is more than any driver keeps.
    static constexpr int kMaxErrors = 16;

    // Takes the pending errors off the current context's queue.
    void take();
    // Raises the taken errors again, in order, and forgets them.  Answers how
    // many could not be raised (GL_OUT_OF_MEMORY and unknown codes cannot be
    // caused on purpose); the caller may log those.
    int restore(bool es3);

    int count() const { return m_count; }
    unsigned code(int i) const { return m_codes[i]; }

private:
    unsigned m_codes[kMaxErrors] = {};
    int m_count = 0;
};

// Sets the pending errors aside for a scope: taken at construction, raised
// again at destruction, on every way out of the scope.
class GLErrorsSetAside {
public:
    explicit GLErrorsSetAside(bool es3) : m_es3(es3) { m_stash.take(); }
    ~GLErrorsSetAside() { m_stash.restore(m_es3); }
    GLErrorsSetAside(const GLErrorsSetAside&) = delete;
    GLErrorsSetAside& operator=(const GLErrorsSetAside&) = delete;

private:
    GLErrorStash m_stash;
    bool m_es3;
};

}  // namespace platform
