#pragma once
// The device of the Metal-shaped layer: one OpenGL ES context and one worker
// thread on which everything GPU-side runs.
//
// Design rules:
//  - A device owns one GL ES 3 context (in a given share group or a group of
//    its own) that is current only on its worker thread.  GL objects of the
//    device's buffers and textures are made, used and deleted there.
//  - Work reaches the worker in order: run() waits for the task, post() does
//    not.  A task run from the worker itself runs inline.
//  - The context uses the upper-left origin and 0..1 depth (GL_EXT_clip_control),
//    so clip-space +y lands on texture row 0 as on the platform it models.
//  - The default device is a never-freed singleton; it is null when GL is
//    unavailable or a test has switched it off.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/metal/Object.h"
#include "platform/metal/PixelFormat.h"

namespace platform {
class GLContext;
class GLShareGroup;
}  // namespace platform

namespace platform::mtl {

class Buffer;
class CommandQueue;
class SamplerState;
class Texture;
struct SamplerDescriptor;
struct TextureDescriptor;

enum ResourceOptions : unsigned {
    ResourceStorageModeShared = 0,
    // GPU-only on the platform; here a buffer like any other.
    ResourceStorageModePrivate = 32,
};

class Device : public Object {
public:
    // A new device (count 1) with a context in shareGroup (its own group when
    // null); null when no context can be made.
    static Device* create(std::shared_ptr<GLShareGroup> shareGroup = nullptr);
    // The process-wide default device, never freed; null when unavailable.
    // Its context is in the process-wide share group (GLShareGroup::processGroup).
    static Device* systemDefault();
    // Tests: make systemDefault() answer null while set.
    static void setDefaultDeviceUnavailable(bool unavailable);
    // A device released from its own worker leaves that thread to finish
    // alone; these join such threads (also done at exit) and count them.
    static void joinReleasedWorkers();
    static size_t releasedWorkerCount();

    CommandQueue* newCommandQueue();
    Buffer* newBuffer(size_t length, unsigned options = ResourceStorageModeShared);
    Buffer* newBuffer(const void* bytes, size_t length, unsigned options = ResourceStorageModeShared);
    // Null (with a log line) for an unsupported format or size.
    Texture* newTexture(const TextureDescriptor& descriptor);
    // Null (with a log line) when the GL sampler cannot be made.
    SamplerState* newSamplerState(const SamplerDescriptor& descriptor);

    // Runs task on the worker and waits for it.
    void run(const std::function<void()>& task);
    // Queues task on the worker.
    void post(std::function<void()> task);
    bool onWorker() const;

    // Bytes of the buffers and textures this device made that are still alive.
    int64_t currentAllocatedSize() const { return m_allocated.load(); }
    void countAllocation(int64_t bytes) { m_allocated.fetch_add(bytes); }

    const std::shared_ptr<GLShareGroup>& shareGroup() const { return m_shareGroup; }
    bool clipControl() const { return m_clipControl; }
    // 16-bit normalised textures (GL_EXT_texture_norm16).
    bool supportsNorm16() const { return m_norm16; }

    // Worker only: GL's window origin, upper-left (the device's convention) or
    // lower-left (for a viewport of negative height).
    void setUpperLeftOrigin(bool upperLeft);
    const char* name() const { return "Calvorine GL ES device"; }

protected:
    ~Device() override;

private:
    struct Worker;
    Device() = default;

    std::shared_ptr<Worker> m_worker;
    std::shared_ptr<GLShareGroup> m_shareGroup;
    bool m_clipControl = false;
    bool m_norm16 = false;
    std::atomic<int64_t> m_allocated{0};
};

}  // namespace platform::mtl
