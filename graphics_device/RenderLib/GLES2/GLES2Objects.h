#pragma once
// The GLES2 device's sequence and window objects.
// handle_DeviceSequence_t points at a GL::Sequence and handle_DeviceWindow_t
// at a GL::Window.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "graphics_device/RenderLib/GLES2/FenceGLES2.h"
#include "graphics_device/RenderLib/GLES2/GLES2Records.h"

namespace platform::ui {
class Layer;
}

namespace LustrinEngine {

class CommandBufferGLES2;

namespace GL {

// One unit of recorded work.  It alternates: begin (waits until ready, clears
// it) - record - end - submit (replays, sets ready again).
struct Sequence {
    Framebuffer* framebuffer = nullptr;          // of the open render pass
    CommandBufferGLES2* commandBuffer = nullptr;  // owned
    std::shared_ptr<Fence> fence;                // set by beginSequence, placed by submit
    bool fencePlaced = false;                    // submit placed the current fence
    std::mutex mutex;
    std::condition_variable readyChanged;
    bool ready = true;
    std::thread::id recorder;  // the thread that began it and has not submitted
    SequenceDynamicState dynamicState;
};

inline Sequence* sequenceOf(handle_DeviceSequence_t* handle) { return reinterpret_cast<Sequence*>(handle); }
inline handle_DeviceSequence_t* handleOf(Sequence* sequence) {
    return reinterpret_cast<handle_DeviceSequence_t*>(sequence);
}

// A window: the layer it presents to and its framebuffer, whose one colour
// attachment is the renderbuffer holding the layer's storage.  A renderer's
// window also has its own sequence (the shared device leaves it null).
struct Window {
    platform::ui::Layer* layer = nullptr;
    Framebuffer* framebuffer = nullptr;
    Sequence* sequence = nullptr;
};

inline Window* windowOf(handle_DeviceWindow_t* handle) { return reinterpret_cast<Window*>(handle); }
inline handle_DeviceWindow_t* handleOf(Window* window) { return reinterpret_cast<handle_DeviceWindow_t*>(window); }

inline Framebuffer* framebufferOf(handle_DeviceFramebuffer_t* handle) { return reinterpret_cast<Framebuffer*>(handle); }
inline handle_DeviceFramebuffer_t* handleOf(Framebuffer* framebuffer) {
    return reinterpret_cast<handle_DeviceFramebuffer_t*>(framebuffer);
}

inline Fence* fenceOf(handle_DeviceFence_t* handle) { return reinterpret_cast<Fence*>(handle); }
inline handle_DeviceFence_t* handleOf(Fence* fence) { return reinterpret_cast<handle_DeviceFence_t*>(fence); }

}  // namespace GL
}  // namespace LustrinEngine
