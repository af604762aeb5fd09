#pragma once
// The calling thread's current window and current sequence.  Back ends make a
// window current in beginFrame and a sequence current in beginSequence, clear
// them in endFrame and endSequence, and use the current sequence for any
// operation given none.

#include <pthread.h>

#include <memory>

#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"

namespace LustrinEngine {

// Owns the two thread-local keys; made once per process by init().
class ThreadContext {
public:
    // Creates the process-wide instance on the first call; safe from several threads.
    static void init();
    static ThreadContext* instance();

    ~ThreadContext();
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    pthread_key_t key_win;
    pthread_key_t key_seq;
    bool winValid = false;
    bool seqValid = false;

private:
    ThreadContext();
    static std::unique_ptr<ThreadContext> s_instance;
};

// Null clears.
void setCurrentWindow(handle_DeviceWindow_t* window);
handle_DeviceWindow_t* getCurrentWindow();
void setCurrentSequence(handle_DeviceSequence_t* sequence);
handle_DeviceSequence_t* getCurrentSequence();

}  // namespace LustrinEngine
