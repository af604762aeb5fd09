// Sequences (recording, the ready-flag hand-over, submission and
// their dynamic state) and the device's fence operations.

#include <thread>

#include "graphics_device/RenderLib/GLES2/CommandBufferGLES2.h"
#include "graphics_device/RenderLib/GLES2/GLDevice.h"
#include "graphics_device/RenderLib/GLES2/GLFunctions.h"
#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceCreators.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"

namespace LustrinEngine {

namespace {

// The dynamic state of a new sequence, and what a render pass starts from.
void resetDynamicState(SequenceDynamicState& state, float width, float height, float scissorSize) {
    PipelineViewport viewport;
    viewport.width = width;
    viewport.height = height;
    viewport.near = 0.0f;
    viewport.far = 1.0f;
    state.viewport = viewport;
    PipelineScissor scissor;
    scissor.width = scissorSize;
    scissor.height = scissorSize;
    state.scissor = scissor;
    state.rasterization = PipelineRasterization{};
    state.rasterization->cullMode = LTGCullFace::NONE;
    PipelineDepthStencil depthStencil;
    depthStencil.depthTestEnable = false;
    depthStencil.depthWriteEnable = true;
    depthStencil.depthCompareOp = LTGCompareOp::LESS;
    depthStencil.stencilTestEnable = false;
    state.depthstencil = depthStencil;
}

// A dynamic viewport or scissor rectangle of a sequence (made on first use)
// set to x, y, width, height.
template <class Rect>
void setDynamicRect(std::optional<Rect>& slot, float x, float y, float width, float height) {
    Rect& rect = slot ? *slot : slot.emplace();
    rect.x = x;
    rect.y = y;
    rect.width = width;
    rect.height = height;
}

}  // namespace

GL::Sequence* RendererGLES2::sequenceOrCurrent(handle_DeviceSequence_t* sequence) const {
    return GL::sequenceOf(sequence ? sequence : getCurrentSequence());
}

handle_DeviceSequence_t* RendererGLES2::createSequence() {
    auto* sequence = new GL::Sequence();
    sequence->commandBuffer = createCommandBuffer();
    sequence->ready = true;
    resetDynamicState(sequence->dynamicState, 0.0f, 0.0f, 1.0f);
    PipelineColorBlend blend;
    blend.attachments.emplace_back();
    sequence->dynamicState.colorBlend = blend;
    return GL::handleOf(sequence);
}

void RendererGLES2::destroySequence(handle_DeviceSequence_t* handle) {
    GL::Sequence* sequence = GL::sequenceOf(handle);
    if (!sequence) return;
    sequence->dynamicState.viewport.reset();
    sequence->dynamicState.scissor.reset();
    sequence->dynamicState.depthstencil.reset();
    // Only a fence a submit placed is waited on: one that was never placed
    // would be waited on for ever.
    if (sequence->fence && sequence->fencePlaced) sequence->fence->wait();
    sequence->fence.reset();
    if (getCurrentSequence() == handle) setCurrentSequence(nullptr);
    delete sequence->commandBuffer;
    delete sequence;
}

void RendererGLES2::beginSequence(handle_DeviceSequence_t* handle) { beginSequence(handle, true); }

void RendererGLES2::beginSequence(handle_DeviceSequence_t* handle, bool withFence) {
    GL::Sequence* sequence = GL::sequenceOf(handle);
    if (!sequence) return;
    {
        std::unique_lock<std::mutex> lock(sequence->mutex);
        if (!sequence->ready && sequence->recorder == std::this_thread::get_id()) {
            // Waiting here would never end: only this thread's submit sets ready.
            LGFX_LOGE("beginSequence(): the sequence was begun on this thread and not submitted");
            return;
        }
        setCurrentSequence(handle);
        sequence->readyChanged.wait(lock, [sequence] { return sequence->ready; });
        sequence->ready = false;
        sequence->recorder = std::this_thread::get_id();
    }
    sequence->fence = (withFence && m_fencesEnabled) ? makeSharedFence() : nullptr;
    sequence->fencePlaced = false;
}

void RendererGLES2::endSequence(handle_DeviceSequence_t*) { setCurrentSequence(nullptr); }

handle_DeviceFence_t* RendererGLES2::submit(handle_DeviceSequence_t* handle) {
    GL::Sequence* sequence = GL::sequenceOf(handle);
    if (!sequence) return nullptr;
    if (m_contextSink) glf().glFlush();
    // Taken before the hand-over: once the sequence is ready again, a thread
    // waiting to begin it gives it a fence of its own.
    const std::shared_ptr<GL::Fence> fence = sequence->fence;
    requestAsync([this, sequence, &fence] {
        sequence->commandBuffer->setContext(getStubContext());
        sequence->commandBuffer->play();
        sequence->commandBuffer->reset();
        if (fence) {
            fence->adhere();
            sequence->fencePlaced = true;
        }
        {
            std::lock_guard<std::mutex> lock(sequence->mutex);
            sequence->ready = true;
            sequence->recorder = std::thread::id();
        }
        sequence->readyChanged.notify_one();
        glf().glFlush();
    });
    if (s_gl_device_enable) GL::Device::getInstance().updateLastFence(fence);
    return GL::handleOf(fence.get());
}

void RendererGLES2::setViewport(float x, float y, float width, float height, handle_DeviceSequence_t* handle) {
    GL::Sequence* sequence = sequenceOrCurrent(handle);
    if (!sequence) return;
    setDynamicRect(sequence->dynamicState.viewport, x, y, width, height);
}

void RendererGLES2::setScissor(float x, float y, float width, float height, handle_DeviceSequence_t* handle) {
    GL::Sequence* sequence = sequenceOrCurrent(handle);
    if (!sequence) return;
    setDynamicRect(sequence->dynamicState.scissor, x, y, width, height);
}

// ---------------------------------------------------------------- fences

std::shared_ptr<GL::Fence> RendererGLES2::makeSharedFence() { return std::make_shared<GL::FenceGLES2>(); }

GL::Fence* RendererGLES2::createFence() { return new GL::FenceGLES2(); }

void RendererGLES2::updateFence(void*, GL::Fence*) {}

handle_DeviceFence_t* RendererGLES2::obtainFence() {
    if (s_gl_device_enable) {
        std::shared_ptr<GL::Fence> fence = GL::Device::getInstance().getLastFence();
        if (!fence) return nullptr;
        m_retainedFences.emplace(fence.get(), fence);
        return GL::handleOf(fence.get());
    }
    GL::Fence* fence = createFence();
    requestAsync([fence] { fence->adhere(); });  // after all work issued so far
    return GL::handleOf(fence);
}

void RendererGLES2::releaseFence(handle_DeviceFence_t* handle) {
    GL::Fence* fence = GL::fenceOf(handle);
    if (!fence) return;
    if (s_gl_device_enable) {
        m_retainedFences.erase(fence);
        return;
    }
    delete fence;
}

void RendererGLES2::wait(handle_DeviceFence_t* handle) {
    GL::Fence* fence = GL::fenceOf(handle);
    if (fence && m_fencesEnabled) {
        fence->wait();
        return;
    }
    glf().glFinish();
}

}  // namespace LustrinEngine
