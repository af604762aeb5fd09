#pragma once
// GL fences: a fence is created empty, is placed (`adhere`) after the work it
// follows, and is done once waited on or seen signalled.  Any thread with a
// context of the device's share group may test or wait on it; `wait` blocks
// until some thread has placed it.

#include <condition_variable>
#include <mutex>

#include <GLES3/gl3.h>

namespace LustrinEngine::GL {

class Fence {
public:
    virtual ~Fence() = default;
    virtual void adhere() = 0;
    virtual bool done() = 0;
    virtual void wait() = 0;
    // Whether `adhere` has run: the work the fence follows has reached GL.
    virtual bool placed() = 0;
};

class FenceGLES2 : public Fence {
public:
    FenceGLES2() = default;
    ~FenceGLES2() override;
    FenceGLES2(const FenceGLES2&) = delete;
    FenceGLES2& operator=(const FenceGLES2&) = delete;

    void adhere() override;
    bool done() override;
    void wait() override;
    bool placed() override;

private:
    bool m_done = false;
    GLsync m_sync = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_placed;
};

}  // namespace LustrinEngine::GL
