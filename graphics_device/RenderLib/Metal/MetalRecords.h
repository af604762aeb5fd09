#pragma once
// The records behind the Metal back end's sequence and window handles.

#include <memory>
#include <mutex>

#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"
#include "graphics_device/RenderLib/GraphicDevice/RenderStateRecords.h"
#include "foundation/Thread/SharePtr.h"
#include <string>
#include <vector>
#include "graphics_device/RenderLib/Metal/MetalFence.h"
#include "graphics_device/RenderLib/Metal/ObjcPtr.h"
#include "platform/metal/Buffer.h"
#include "platform/metal/CommandBuffer.h"
#include "platform/metal/Drawable.h"
#include "platform/metal/RenderPass.h"
#include "platform/metal/Texture.h"
#include "platform/metal/TextureCache.h"

namespace platform::ui {
class Layer;
}

namespace LustrinEngine {
namespace MTL {

// A set of attachments; the fourth field of each (`layer`) is the slice.
struct Framebuffer {
    std::vector<AttachmentDesc> m_colorAttachments;
    AttachmentDesc m_depthAttachment;
    AttachmentDesc m_stencilAttachment;
    std::string m_label = "lgfx: frame buffer";
};

// One recording context: a command buffer and the encoder open on it.
struct Sequence {
    objc_ptr<platform::mtl::CommandBuffer> m_commandBuffer;
    objc_ptr<platform::mtl::CommandEncoder> m_encoder;
    // Reused for every render pass of the sequence.
    platform::mtl::RenderPassDescriptor m_renderPassDescriptor;
    Framebuffer* m_framebuffer = nullptr;
    std::shared_ptr<Fence> m_fence;
    std::mutex m_mutex;
    SharePtr<PipelineViewport> m_viewport;
    std::shared_ptr<PipelineScissor> m_scissor;
    // A pass begun whose clears no render encoder has run yet.
    bool m_pendingClears = false;
};

// A device buffer in shared memory: one copy at offset 0 (the ring members
// exist, but nothing advances the ring).
struct Buffer {
    objc_ptr<platform::mtl::Buffer> m_buffer;
    int32_t m_type = 0;
    int32_t m_usage = 0;
    int32_t m_size = 0;
    int32_t m_stride = 0;
    int32_t m_copyCount = 1;
    int32_t m_currentIndex = 0;
    int32_t m_nextIndex = 0;
    void* m_mapped = nullptr;
    std::shared_ptr<Fence> m_fences[3];
};

struct Window {
    platform::ui::Layer* m_layer = nullptr;
    objc_ptr<platform::mtl::Drawable> m_drawable;
    // One colour attachment whose texture record receives each frame's
    // drawable texture (none between frames).
    Framebuffer* m_framebuffer = nullptr;
    Sequence* m_sequence = nullptr;
};

inline Sequence* toSequence(handle_DeviceSequence_t* h) { return reinterpret_cast<Sequence*>(h); }
inline handle_DeviceSequence_t* toHandle(Sequence* s) { return reinterpret_cast<handle_DeviceSequence_t*>(s); }
inline Buffer* toBuffer(handle_DeviceBuffer_t* h) { return reinterpret_cast<Buffer*>(h); }
inline handle_DeviceBuffer_t* toHandle(Buffer* b) { return reinterpret_cast<handle_DeviceBuffer_t*>(b); }
inline Framebuffer* toFramebuffer(handle_DeviceFramebuffer_t* h) { return reinterpret_cast<Framebuffer*>(h); }
inline handle_DeviceFramebuffer_t* toHandle(Framebuffer* f) { return reinterpret_cast<handle_DeviceFramebuffer_t*>(f); }
inline Window* toWindow(handle_DeviceWindow_t* h) { return reinterpret_cast<Window*>(h); }
inline handle_DeviceWindow_t* toHandle(Window* w) { return reinterpret_cast<handle_DeviceWindow_t*>(w); }

}  // namespace MTL
}  // namespace LustrinEngine
