#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"

#include <mutex>

#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {

std::unique_ptr<ThreadContext> ThreadContext::s_instance;

namespace {
std::once_flag g_threadContextOnce;
}

ThreadContext::ThreadContext() {
    if (pthread_key_create(&key_win, nullptr) == 0) {
        winValid = true;
    } else {
        LGFX_LOGE("pthread_key_create key_win failed %d", 1);
    }
    if (pthread_key_create(&key_seq, nullptr) == 0) {
        seqValid = true;
    } else {
        LGFX_LOGE("pthread_key_create key_seq failed %d", 1);
    }
}

ThreadContext::~ThreadContext() {
    if (winValid) pthread_key_delete(key_win);
    if (seqValid) pthread_key_delete(key_seq);
}

void ThreadContext::init() {
    std::call_once(g_threadContextOnce, [] { s_instance.reset(new ThreadContext()); });
}

ThreadContext* ThreadContext::instance() {
    init();
    return s_instance.get();
}

void setCurrentWindow(handle_DeviceWindow_t* window) {
    ThreadContext* context = ThreadContext::instance();
    if (context && context->winValid) pthread_setspecific(context->key_win, window);
}

handle_DeviceWindow_t* getCurrentWindow() {
    ThreadContext* context = ThreadContext::instance();
    if (!context || !context->winValid) return nullptr;
    return static_cast<handle_DeviceWindow_t*>(pthread_getspecific(context->key_win));
}

void setCurrentSequence(handle_DeviceSequence_t* sequence) {
    ThreadContext* context = ThreadContext::instance();
    if (context && context->seqValid) pthread_setspecific(context->key_seq, sequence);
}

handle_DeviceSequence_t* getCurrentSequence() {
    ThreadContext* context = ThreadContext::instance();
    if (!context || !context->seqValid) return nullptr;
    return static_cast<handle_DeviceSequence_t*>(pthread_getspecific(context->key_seq));
}

}  // namespace LustrinEngine
