#include "graphics_device/RenderLib/Metal/RendererMetal.h"
#include "graphics_device/RenderLib/Metal/MetalTexture.h"

#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GLES2/GLDevice.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceCreators.h"
#include "graphics_device/RenderLib/GraphicDevice/InterfaceQueryable.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"
#include "platform/metal/Device.h"

#include <mutex>
#include <vector>
#include "platform/ui/View.h"

// Frame and texture lines: the current generation under "LGFX_TAG" with the
// source position, the legacy one under "LE_EFFECT_TAG" without.
#define METAL_FRAME_LOGE(fmt, ...)                                                                 \
    do {                                                                                           \
        if (m_legacy)                                                                              \
            LE_LOGT(::LustrinEngine::LE_LOG_ERROR, "LE_EFFECT_TAG", fmt, ##__VA_ARGS__);           \
        else                                                                                       \
            LGFX_LOGE(fmt, ##__VA_ARGS__);                                                         \
    } while (0)
// The init and unbind lines: "GPDevice" after the position, or as the legacy tag.
#define METAL_GPDEVICE_LOG(level, sep, fmt, ...)                                                         \
    do {                                                                                                 \
        if (m_legacy)                                                                                    \
            LE_LOGT((level), "GPDevice", fmt, ##__VA_ARGS__);                                            \
        else                                                                                             \
            LE_LOGT((level), "LGFX_TAG", "[[%s" sep "%d]]GPDevice" fmt,                                  \
                    ::LustrinEngine::LELogSystem::BaseName(__FILE__), __LINE__, ##__VA_ARGS__);          \
    } while (0)

namespace LustrinEngine {

namespace {

using platform::mtl::AutoreleasePool;

constexpr DeviceCaps kCtorClear = 0x7Cu;     // bits 2 to 6
constexpr DeviceCaps kCtorSet = 0x80073u;
constexpr DeviceCaps kInitClear = 0xF0u;     // bits 4 to 7
constexpr DeviceCaps kInitSet = 0x1AC0Fu;

}  // namespace

platform::mtl::Device* QueryMTLDevice() {
    // The system device is never freed: no pool is needed to hand it out.
    return platform::mtl::Device::systemDefault();
}

RendererMetal::RendererMetal(unsigned int flags, platform::mtl::Device* device, GraphicResource* resource,
                             bool legacy)
    : RendererDeviceBase(flags), m_legacy(legacy) {
    m_device = device;
    m_contextSink = s_gl_device_enable != 0 && (flags & 8u) != 0;
    if (m_contextSink) {
        if (resource) m_sharedResourceManager = resource->getSharedResourceManager();
        if (!m_sharedResourceManager) m_sharedResourceManager = SharePtr<SharedResourceManager>(new SharedResourceManager());
    }
    m_internalBind = b_gl_device_enable != 0 && static_cast<bool>(m_sharedResourceManager);
    m_caps = (m_caps & ~kCtorClear) | kCtorSet;
    m_limits.maxTextureSize = 0x10000000;
    m_limits.maxVertexUniformVectors = 31;
    m_limits.maxFragmentUniformVectors = 31;
}

RendererMetal::~RendererMetal() {
    // The registries go; objects still registered belong to deinit's release.
    delete m_defaultSequence;
}

void* RendererMetal::queryInterfaceById(unsigned long id) { return InterfaceQueryable<RendererMetal>::castById(this, id); }

RendererType RendererMetal::getRendererType() const { return RendererType::Metal; }

void RendererMetal::init() {
    METAL_GPDEVICE_LOG(LE_LOG_INFO, ", ", "init RendererMetal\n");
    AutoreleasePool pool;
    platform::mtl::CommandQueue* queue = m_device->newCommandQueue();
    m_commandQueue = queue;
    queue->release();
    m_alignment[0] = 4;
    m_alignment[1] = 16;
    m_alignment[2] = 16;
    m_caps = (m_caps & ~kInitClear) | kInitSet;
    if (!m_defaultSequence) m_defaultSequence = MTL::toSequence(createSequence());
}

void RendererMetal::deinit() { releaseResources(false); }

void RendererMetal::bind(bool force) {
    if (!m_contextSink || m_internalBind) return;
    m_bindDepth = static_cast<int32_t>(static_cast<uint32_t>(m_bindDepth) << 1);
    if (force) {
        m_bindDepth |= 1;
        GL::Device::getInstance().bind(true);
    }
}

void RendererMetal::unbind(bool force) {
    if (!m_contextSink || m_internalBind) return;
    if (force) METAL_GPDEVICE_LOG(LE_LOG_ERROR, ",", "RendererMetal::unbind() does not support force unbind!");
    if (m_bindDepth & 1) GL::Device::getInstance().unbind();
    m_bindDepth >>= 1;
}

void RendererMetal::bindMainContext() {
    if (m_contextSink && m_internalBind) GL::Device::getInstance().bindMainContext();
}

void RendererMetal::unbindMainContext() {
    if (m_contextSink && m_internalBind) GL::Device::getInstance().unbindMainContext();
}

void RendererMetal::pause() {}
void RendererMetal::resume() {}
void RendererMetal::newFrame() {}
void RendererMetal::finish() {}
void RendererMetal::releaseCompilerResource() {}

int64_t RendererMetal::getAllocatedGPUMemory() { return m_device ? m_device->currentAllocatedSize() : 0; }

SharePtr<SharedResourceManager> RendererMetal::getSharedResourceManager() const { return m_sharedResourceManager; }

// ---------------------------------------------------------------- sequences

MTL::Sequence* RendererMetal::sequenceOr(handle_DeviceSequence_t* sequence) const {
    return sequence ? MTL::toSequence(sequence) : MTL::toSequence(getCurrentSequence());
}

handle_DeviceSequence_t* RendererMetal::createSequence() { return MTL::toHandle(new MTL::Sequence()); }

void RendererMetal::destroySequence(handle_DeviceSequence_t* sequence) {
    MTL::Sequence* s = MTL::toSequence(sequence);
    if (!s) return;
    if (getCurrentSequence() == sequence) setCurrentSequence(nullptr);
    if (s == m_defaultSequence) m_defaultSequence = nullptr;
    delete s;
}

void RendererMetal::beginSequence(handle_DeviceSequence_t* sequence) { beginSequence(sequence, true); }

void RendererMetal::beginSequence(handle_DeviceSequence_t* sequence, bool withFence) {
    MTL::Sequence* s = MTL::toSequence(sequence);
    setCurrentSequence(sequence);
    if (!s) return;
    AutoreleasePool pool;
    if (s->m_fence) {
        // Only a fence that a committed command buffer carries will ever be
        // signalled; waiting on any other would block for ever.
        platform::mtl::CommandBuffer* cb = s->m_commandBuffer.get();
        bool committed = cb && cb->status() >= platform::mtl::CommandBufferStatus::Committed;
        if (s->m_fence->adhered() && committed)
            s->m_fence->wait();
        else
            LGFX_LOGE("RendererMetal::beginSequence(): the previous recording was never ended and submitted; its "
                      "fence is dropped\n");
    }
    s->m_fence = withFence ? std::make_shared<MTL::Fence>() : nullptr;
    s->m_encoder = nullptr;
    s->m_commandBuffer = m_commandQueue ? m_commandQueue->commandBuffer() : nullptr;
}

void RendererMetal::endSequence(handle_DeviceSequence_t* sequence) {
    MTL::Sequence* s = sequenceOr(sequence);
    if (s) {
        if (s->m_fence && s->m_commandBuffer) s->m_fence->adhere(s->m_commandBuffer.get());
        if (s->m_encoder) s->m_encoder->endEncoding();
        s->m_encoder = nullptr;
    }
    setCurrentSequence(nullptr);
}

handle_DeviceFence_t* RendererMetal::submit(handle_DeviceSequence_t* sequence) {
    MTL::Sequence* s = sequenceOr(sequence);
    if (!s || !s->m_commandBuffer) return nullptr;
    s->m_commandBuffer->commit();
    s->m_commandBuffer->waitUntilScheduled();
    return reinterpret_cast<handle_DeviceFence_t*>(s->m_fence.get());
}

handle_DeviceFence_t* RendererMetal::obtainFence() { return nullptr; }

void RendererMetal::releaseFence(handle_DeviceFence_t*) {}

void RendererMetal::wait(handle_DeviceFence_t* fence) {
    if (fence) reinterpret_cast<MTL::Fence*>(fence)->wait();
}

// ---------------------------------------------------------------- windows and frames

handle_DeviceWindow_t* RendererMetal::createWindow(void* nativeSurface) {
    auto* view = static_cast<platform::ui::View*>(nativeSurface);
    if (!view) return nullptr;
    AutoreleasePool pool;
    platform::ui::Layer* layer = view->layer();
    layer->setDevice(m_device.get());
    layer->setPixelFormat(platform::mtl::PixelFormatBGRA8Unorm);
    auto* window = new MTL::Window();
    window->m_layer = layer;
    auto* colour = new MTL::Texture();
    colour->m_imageType = 3;
    colour->m_device = this;
    window->m_framebuffer = new MTL::Framebuffer();
    AttachmentDesc attachment;
    attachment.texture = DeviceTexture(colour);
    window->m_framebuffer->m_colorAttachments.push_back(attachment);
    window->m_sequence = MTL::toSequence(createSequence());
    return MTL::toHandle(window);
}

void RendererMetal::destroyWindow(handle_DeviceWindow_t* handle) {
    MTL::Window* window = MTL::toWindow(handle);
    if (!window) return;
    if (getCurrentWindow() == handle) setCurrentWindow(nullptr);
    // A presentation still queued would write into the layer after its owner
    // may have gone: buffers run in commit order, so one empty buffer
    // completing means every earlier presentation has run.
    if (m_commandQueue) {
        AutoreleasePool pool;
        platform::mtl::CommandBuffer* flush = m_commandQueue->commandBuffer();
        flush->commit();
        flush->waitUntilCompleted();
    }
    window->m_layer = nullptr;
    window->m_drawable = nullptr;
    delete window->m_framebuffer->m_colorAttachments[0].texture.texture;
    delete window->m_framebuffer;
    destroySequence(MTL::toHandle(window->m_sequence));
    delete window;
}

void RendererMetal::beginFrame(handle_DeviceWindow_t* window) { beginFrame(true, window); }

void RendererMetal::beginFrame(bool withFence, handle_DeviceWindow_t* handle) {
    MTL::Sequence* sequence = m_defaultSequence;
    {
        AutoreleasePool pool;
        setCurrentWindow(handle);
        if (MTL::Window* window = MTL::toWindow(handle)) {
            window->m_drawable = window->m_layer->nextDrawable();
            if (!window->m_drawable) {
                METAL_FRAME_LOGE("RendererDevice: RendererMetal::beginFrame() nextDrawable returns nil!\n");
                METAL_FRAME_LOGE("RendererDevice: Layer's device=%d, format=%d, size=%d\n",
                                 window->m_layer->device() ? 1 : 0, static_cast<int>(window->m_layer->pixelFormat()),
                                 window->m_layer->drawableWidth() * window->m_layer->drawableHeight());
            }
            static_cast<MTL::Texture*>(window->m_framebuffer->m_colorAttachments[0].texture.texture)->m_texture =
                window->m_drawable ? window->m_drawable->texture() : nullptr;
            sequence = window->m_sequence;
        }
    }
    beginSequence(MTL::toHandle(sequence), withFence);
}

void RendererMetal::endFrame() {
    AutoreleasePool pool;
    MTL::Window* window = MTL::toWindow(getCurrentWindow());
    if (window) {
        endSequence(MTL::toHandle(window->m_sequence));
        submit(MTL::toHandle(window->m_sequence));
        platform::mtl::CommandBuffer* present = m_commandQueue->commandBuffer();
        if (window->m_drawable) {
            present->presentDrawable(window->m_drawable.get());
            present->commit();
        } else {
            METAL_FRAME_LOGE("RendererDevice: RendererMetal::endFrame() window->m_drawable is nil!\n");
        }
        window->m_drawable = nullptr;
        static_cast<MTL::Texture*>(window->m_framebuffer->m_colorAttachments[0].texture.texture)->m_texture = nullptr;
    } else {
        endSequence(MTL::toHandle(m_defaultSequence));
        submit(MTL::toHandle(m_defaultSequence));
    }
    setCurrentWindow(nullptr);
}

void RendererMetal::releaseResources(bool keepObjects) {
    if (!keepObjects) {
        for (void* b : m_buffers) delete static_cast<MTL::Buffer*>(b);
        m_buffers.clear();
        for (void* f : m_framebuffers) delete static_cast<MTL::Framebuffer*>(f);
        m_framebuffers.clear();
        // The records go with the registry: a handle kept past this point
        // fails checkValid instead of reaching freed or leaked memory.
        for (void* t : m_textures) {
            // A shared texture's entry goes with its record, so the manager
            // never keeps a key to freed memory.
            auto* record = static_cast<MTL::Texture*>(t);
            if (m_contextSink && record->m_nativeBuffer)
                deleteTexture(*record);
            else if (m_sharedResourceManager)
                m_sharedResourceManager->releaseTexture(DeviceTexture(record));
            delete static_cast<MTL::Texture*>(t);
        }
        m_textures.clear();
    }
    m_textureCache = nullptr;
    if (!m_legacy && m_contextSink && m_sharedResourceManager) m_sharedResourceManager->releaseCache();
}

// ---------------------------------------------------------------- compute

std::unique_ptr<ComputeUtils> RendererMetal::getUtilsInternal(handle_DeviceSequence_t* sequence) {
    if (!m_builtinPipeline) {
        LGFX_LOGE("RendererMetal::getUtilsInternal(): no built-in pipeline");
        return nullptr;
    }
    if (!m_computelib) m_computelib = std::make_unique<ComputelibMetal>(m_device.get(), m_builtinPipeline.get());
    return m_computelib->getUtilsInternal(sequence);
}

// ---------------------------------------------------------------- creation

namespace {

// The built-in library is compiled once per Metal device (a new reference,
// null when it cannot be loaded; a failure is tried again next time).
std::mutex g_builtinMutex;
std::vector<std::pair<platform::mtl::Device*, objc_ptr<BuiltinPipeline>>> g_builtins;
const uint8_t* g_builtinData = BuiltinShader_metallib_gz;
size_t g_builtinSize = BuiltinShader_metallib_gz_len;

BuiltinPipeline* sharedBuiltinPipeline(platform::mtl::Device* device) {
    std::lock_guard<std::mutex> lock(g_builtinMutex);
    for (auto& [d, pipeline] : g_builtins)
        if (d == device) {
            pipeline->retain();
            return pipeline.get();
        }
    BuiltinPipeline* made = BuiltinPipeline::initWithCompressed(device, g_builtinData, g_builtinSize);
    if (!made) return nullptr;
    objc_ptr<BuiltinPipeline> held;
    held = made;
    g_builtins.emplace_back(device, held);
    return made;
}

GPDeviceImpl* createGeneration(GraphicResource* resource, unsigned int flags, bool legacy) {
    platform::mtl::Device* device = QueryMTLDevice();
    if (!device) {
        if (legacy)
            LE_LOGT(LE_LOG_ERROR, "LGFX_TAG", "[[RendererMetalCreator::create]] Create MTLDevice Failed!");
        else
            LGFX_LOGE("[[RendererMetalCreator::create]] Create MTLDevice Failed!");
        return nullptr;
    }
    BuiltinPipeline* builtin = sharedBuiltinPipeline(device);
    if (!builtin) {
        if (legacy)
            LE_LOGT(LE_LOG_ERROR, "LGFX_TAG", "Create BuiltinPipeline Failed!");
        else
            LGFX_LOGE("Create BuiltinPipeline Failed!");
        return nullptr;
    }
    auto* renderer = new RendererMetal(flags, device, resource, legacy);
    renderer->setBuiltinPipeline(builtin);
    MetalBlitRenderer* blit = MetalBlitRenderer::initWithBuiltinPipeline(builtin);
    renderer->setBlitRenderer(blit);
    if (blit) blit->release();
    builtin->release();
    return renderer;
}

GPDeviceImpl* slotCurrent(GraphicResource* resource, unsigned int flags) {
    return RendererMetalCreator::create(resource, flags);
}
GPDeviceImpl* slotLegacy(GraphicResource* resource, unsigned int flags) {
    return RendererMetalOldCreator::create(resource, flags);
}

}  // namespace

void setBuiltinLibraryForTesting(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> lock(g_builtinMutex);
    g_builtinData = data ? data : BuiltinShader_metallib_gz;
    g_builtinSize = data ? size : BuiltinShader_metallib_gz_len;
    g_builtins.clear();
}

namespace RendererMetalCreator {
GPDeviceImpl* create(unsigned int flags) {
    if (RendererDevice::getMetalRefactorEnable()) return create(nullptr, flags);
    return RendererMetalOldCreator::create(flags);
}
GPDeviceImpl* create(GraphicResource* resource, unsigned int flags) {
    if (!RendererDevice::getMetalRefactorEnable()) return RendererMetalOldCreator::create(resource, flags);
    AutoreleasePool pool;
    return createGeneration(resource, flags, false);
}
}  // namespace RendererMetalCreator

namespace RendererMetalOldCreator {
GPDeviceImpl* create(unsigned int flags) { return create(nullptr, flags); }
GPDeviceImpl* create(GraphicResource* resource, unsigned int flags) {
    AutoreleasePool pool;
    return createGeneration(resource, flags, true);
}
}  // namespace RendererMetalOldCreator

void registerMetalDeviceCreators() {
    registerDeviceCreator(DeviceCreatorSlot::Metal, &slotCurrent);
    registerDeviceCreator(DeviceCreatorSlot::MetalLegacy, &slotLegacy);
}

// ---------------------------------------------------------------- not built yet

void RendererMetal::notAvailable(const char* operation) const {
    LGFX_LOGE("RendererMetal::%s() is not available on this back end yet\n", operation);
}























}  // namespace LustrinEngine

namespace LustrinEngine {

void RendererMetal::setViewport(float x, float y, float width, float height, handle_DeviceSequence_t* sequence) {
    MTL::Sequence* s = sequenceOr(sequence);
    if (!s) return;
    auto* viewport = new PipelineViewport();
    viewport->x = x;
    viewport->y = y;
    viewport->width = width;
    viewport->height = height;
    viewport->near = 0.0f;
    viewport->far = 1.0f;
    s->m_viewport = SharePtr<PipelineViewport>(viewport);
}

void RendererMetal::setScissor(float x, float y, float width, float height, handle_DeviceSequence_t* sequence) {
    MTL::Sequence* s = sequenceOr(sequence);
    if (!s) return;
    auto scissor = std::make_shared<PipelineScissor>();
    scissor->x = x;
    scissor->y = y;
    scissor->width = width;
    scissor->height = height;
    s->m_scissor = scissor;
}

}  // namespace LustrinEngine
