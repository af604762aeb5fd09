#include "platform/metal/Device.h"

#include <EGL/egl.h>
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <vector>
#include <mutex>
#include <thread>

#include "platform/gl/GLContext.h"
#include "platform/metal/Buffer.h"
#include "platform/metal/CommandBuffer.h"
#include "platform/metal/Sampler.h"
#include "platform/metal/Texture.h"

namespace platform::mtl {

// Shared with the worker thread, so that a device released from its own
// worker (a completed handler dropping the last reference) can let the thread
// finish on its own.
struct Device::Worker {
    std::mutex mutex;
    std::condition_variable cond;
    std::deque<std::function<void()>> tasks;
    bool stop = false;
    std::thread thread;
    std::thread::id id;
    std::unique_ptr<GLContext> context;

    void loop() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex);
                cond.wait(lock, [this] { return stop || !tasks.empty(); });
                if (tasks.empty()) break;  // stopping, and everything queued has run
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
        glFinish();
        GLContext::setCurrent(nullptr);
        context.reset();
    }
};

namespace {

std::atomic<bool> s_defaultUnavailable{false};

// Workers of devices whose last reference went on the worker itself: they
// cannot join themselves, and a thread still tearing down its GL context
// while the process exits races the driver's own exit handlers.  They are
// joined by the next device made, by joinReleasedWorkers() and at exit.
std::mutex& orphanMutex() {
    static std::mutex* m = new std::mutex;  // outlives every exit handler
    return *m;
}
std::vector<std::thread>& orphans() {
    static auto* threads = new std::vector<std::thread>;
    return *threads;
}
void joinOrphans() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(orphanMutex());
        threads.swap(orphans());
    }
    for (std::thread& t : threads) t.join();
}
using ClipControlFn = void (*)(GLenum, GLenum);
ClipControlFn s_clipControl = nullptr;  // same entry point for every context of the display

bool hasExtension(const char* name) {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all) return false;
    size_t n = std::strlen(name);
    for (const char* p = std::strstr(all, name); p; p = std::strstr(p + 1, name)) {
        bool startOk = p == all || p[-1] == ' ';
        bool endOk = p[n] == ' ' || p[n] == '\0';
        if (startOk && endOk) return true;
    }
    return false;
}

}  // namespace

Device* Device::create(std::shared_ptr<GLShareGroup> shareGroup) {
    if (!glAvailable()) {
        std::fprintf(stderr, "[mtl] no OpenGL ES: no device\n");
        return nullptr;
    }
    joinOrphans();
    std::unique_ptr<GLContext> context = GLContext::create(GLApi::ES3, std::move(shareGroup));
    if (!context) return nullptr;
    // Registered after the driver's first context, so it runs before the
    // driver's exit handlers.
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(joinOrphans); });

    auto worker = std::make_shared<Worker>();
    worker->context = std::move(context);
    std::promise<bool> started;
    std::future<bool> ready = started.get_future();
    bool clipControl = false, norm16 = false;
    worker->thread = std::thread([worker, &started, &clipControl, &norm16] {
        worker->id = std::this_thread::get_id();
        if (!GLContext::setCurrent(worker->context.get())) {
            worker->context.reset();
            started.set_value(false);
            return;
        }
        if (hasExtension("GL_EXT_clip_control")) {
            auto clip = reinterpret_cast<ClipControlFn>(eglGetProcAddress("glClipControlEXT"));
            if (clip) {
                s_clipControl = clip;
                clip(GL_UPPER_LEFT_EXT, GL_ZERO_TO_ONE_EXT);
                clipControl = glGetError() == GL_NO_ERROR;
            }
        }
        if (!clipControl) std::fprintf(stderr, "[mtl] GL_EXT_clip_control missing: GL's origin and depth range stay\n");
        norm16 = hasExtension("GL_EXT_texture_norm16");
        started.set_value(true);
        worker->loop();
    });
    if (!ready.get()) {
        worker->thread.join();
        std::fprintf(stderr, "[mtl] the device's context cannot be made current\n");
        return nullptr;
    }
    Device* device = new Device();
    device->m_shareGroup = worker->context->shareGroup();
    device->m_worker = std::move(worker);
    device->m_clipControl = clipControl;
    device->m_norm16 = norm16;
    return device;
}

Device* Device::systemDefault() {
    if (s_defaultUnavailable.load()) return nullptr;
    static Device* s_default = [] {
        // In the process-wide group, with the GL device's contexts.
        Device* d = create(GLShareGroup::processGroup());
        if (d) d->markNeverFreed();
        return d;
    }();
    return s_default;
}

void Device::setDefaultDeviceUnavailable(bool unavailable) { s_defaultUnavailable.store(unavailable); }

Device::~Device() {
    {
        std::lock_guard<std::mutex> lock(m_worker->mutex);
        m_worker->stop = true;
    }
    m_worker->cond.notify_all();
    if (onWorker()) {
        // The thread holds the worker state and finishes alone; joined later.
        std::lock_guard<std::mutex> lock(orphanMutex());
        orphans().push_back(std::move(m_worker->thread));
    } else {
        m_worker->thread.join();
    }
}

void Device::joinReleasedWorkers() { joinOrphans(); }

size_t Device::releasedWorkerCount() {
    std::lock_guard<std::mutex> lock(orphanMutex());
    return orphans().size();
}

void Device::post(std::function<void()> task) {
    // The task may release the device's last reference before this returns:
    // after queueing it, only the worker state (held here) is touched.
    std::shared_ptr<Worker> worker = m_worker;
    {
        std::lock_guard<std::mutex> lock(worker->mutex);
        worker->tasks.push_back(std::move(task));
    }
    worker->cond.notify_one();
}

void Device::run(const std::function<void()>& task) {
    if (onWorker()) {
        task();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    post([&task, &done] {
        task();
        done.set_value();
    });
    finished.wait();
}

void Device::setUpperLeftOrigin(bool upperLeft) {
    if (m_clipControl && s_clipControl)
        s_clipControl(upperLeft ? GL_UPPER_LEFT_EXT : GL_LOWER_LEFT_EXT, GL_ZERO_TO_ONE_EXT);
}

bool Device::onWorker() const { return std::this_thread::get_id() == m_worker->id; }

CommandQueue* Device::newCommandQueue() { return new CommandQueue(this); }

Buffer* Device::newBuffer(size_t length, unsigned) { return Buffer::create(this, length); }

Buffer* Device::newBuffer(const void* bytes, size_t length, unsigned) { return Buffer::create(this, length, bytes); }

Texture* Device::newTexture(const TextureDescriptor& descriptor) { return Texture::create(this, descriptor); }

}  // namespace platform::mtl

namespace platform::mtl {

SamplerState* Device::newSamplerState(const SamplerDescriptor& descriptor) {
    return SamplerState::create(this, descriptor);
}

}  // namespace platform::mtl
