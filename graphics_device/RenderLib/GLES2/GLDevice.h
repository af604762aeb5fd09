#pragma once
// The process-wide GL device that context-sink renderers render on.
//
// Design rules:
//  - One main context (API 3, else 2) and four pooled contexts of its share
//    group, the process-wide one (which the default Metal device joins).  A thread holds at most one of them at a time; nested binds only
//    count.  The main context belongs to one thread at a time (the main-context
//    mutex is held from binding it until releasing it and around every
//    request); a fifth thread asking the pool waits until a context comes back.
//  - requestAsync/requestSync run the function at once on the calling thread
//    with the main context current, serialised with all other main-context
//    work; the context the caller had current is current again afterwards.
//    When the calling thread has a current window, it is presented after the
//    function ran.
//  - The calling thread's current window and sequence are the process-wide
//    thread records of ThreadContext (key_win, key_seq).
//  - The device owns the shared state cache (GLES3 cache for an API 3 main
//    context) that renderers use in context-sink mode.
//  - Failures are logged and leave null contexts; binding a null context makes
//    no context current.  Nothing throws.

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <pthread.h>

#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"
#include "graphics_device/RenderLib/GLES2/FenceGLES2.h"
#include "graphics_device/RenderLib/GLES2/GLES2Objects.h"

namespace platform {
class GLContext;
namespace ui {
class Layer;
class View;
}
}  // namespace platform

namespace LustrinEngine {

class ContextGLES2;

namespace GL {

// One lendable context and the context its borrower had current before.
struct Context {
    platform::GLContext* context = nullptr;
    platform::GLContext* previous = nullptr;
    int nesting = 0;
    bool free = true;
};

class Device {
public:
    static constexpr int POOL_SIZE = 4;

    // The single device of the process, made on first use.
    static Device& getInstance();

    // Public so tests can make a device of their own; the engine uses getInstance.
    Device();
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    void init();
    void deinit();

    // 300 for an API 3 main context, 200 for API 2, 0 without one.
    int getVersion() const;
    // True when the calling thread has no context current or has the main one.
    bool shouldSinkContext() const;

    void bind(bool mainContext);
    void unbind();
    void bindMainContext();
    // Pairs with an outermost bindMainContext.
    void unbindMainContext();

    // Makes the record's context current, remembering the one before; and back.
    static void bind(Context& record);
    static void unbind(Context& record);

    void requestAsync(const std::function<void()>& function);
    void requestSync(const std::function<void()>& function);
    // True when the calling thread holds the main context (bind(true),
    // bindMainContext or inside a request).
    bool holdsMainContext() const;

    // Windows made on the main context: a renderbuffer with the view's layer
    // storage in a framebuffer of its own.  Null (and nothing left behind)
    // when the layer gives no storage.
    Window* createWindow(platform::ui::View* view);
    void destroyWindow(Window* window);
    // Presents the window's colour renderbuffer to its layer (main context current).
    void swapBuffers(Window* window);
    // The same on whatever context is current (the window's context must be).
    static void presentWindow(Window* window);

    // The GL side of a window, on the context current on the calling thread:
    // a renderbuffer with the layer's storage, attached to a new framebuffer.
    // `color` becomes the renderbuffer's record; on failure it is freed,
    // nothing is left behind and the result is null.
    static Window* makeWindow(platform::ui::Layer* layer, Texture* color);
    // Deletes the window's framebuffer and renderbuffer (on the current
    // context) and frees the window with its records.
    static void deleteWindow(Window* window);

    // The calling thread's last submitted fence (empty when it has none).
    std::shared_ptr<Fence> getLastFence();
    void updateLastFence(const std::shared_ptr<Fence>& fence);

    // The shared state cache (owned by the device).
    ContextGLES2* getStubContext() const { return m_stubContext; }
    ContextGLES2* createStubContext();

    // The calling thread's current sequence and window.
    static handle_DeviceSequence_t* getCurrentSequence();
    static void setCurrentSequence(handle_DeviceSequence_t* sequence);
    static Window* getCurrentWindow();
    static void setCurrentWindow(Window* window);

    // The record of the main context (for tests and renderers that compare).
    platform::GLContext* mainContext() const { return m_main.context; }
    platform::GLContext* pooledContext(int index) const { return m_pool[index].context; }

private:
    Context* currentRecord() const;
    void release(Context* record);

    std::mutex m_mainMutex;
    std::mutex m_fenceMutex;
    Context m_pool[POOL_SIZE];
    std::mutex m_poolMutex;
    std::condition_variable m_poolFree;
    std::map<Fence*, std::shared_ptr<Fence>> m_lastFences;
    Context m_main;
    ContextGLES2* m_stubContext = nullptr;

    // Owners of the contexts the records point at.
    std::unique_ptr<platform::GLContext> m_ownedMain;
    std::unique_ptr<platform::GLContext> m_ownedPool[POOL_SIZE];

    pthread_key_t m_keyCtx{};
    pthread_key_t m_keyFence{};
    bool m_hasKeyCtx = false;
    bool m_hasKeyFence = false;
};

}  // namespace GL
}  // namespace LustrinEngine
