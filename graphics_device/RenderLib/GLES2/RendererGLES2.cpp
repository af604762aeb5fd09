// The common OpenGL ES base and the GLES2 renderer's life cycle,
// context modes, capabilities, limits, faults, frame bookkeeping, state stack,
// whole-device release, memory counters and request operations.

#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"

#include <cstring>
#include <sstream>

#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GLES2/CommandBufferGLES2.h"
#include "graphics_device/RenderLib/GLES2/ContextGLES2.h"
#include "graphics_device/RenderLib/GLES2/EntityGLES.h"
#include "graphics_device/RenderLib/GLES2/GLDevice.h"
#include "graphics_device/RenderLib/GLES2/GLFunctions.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceCreators.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"
#include "platform/corevideo/PixelBuffer.h"
#include "platform/gl/GLContext.h"

namespace LustrinEngine {

namespace {

constexpr const char* EFFECT_TAG = "LE_EFFECT_TAG";
constexpr unsigned long long ALL_STATE_GROUPS = 0x1FFFF;

bool contextSinkSwitch() { return s_gl_device_enable != 0; }

}  // namespace

// ---------------------------------------------------------------- RendererGLES

RendererGLES::RendererGLES(GraphicResource* share, unsigned int flags) : RendererDeviceBase(flags) {
    if (contextSinkSwitch()) {
        if (flags & kGLFlagContextSink) m_contextSink = true;
        if (GL::Device::getInstance().shouldSinkContext()) m_contextSink = true;
    }
    if (m_contextSink) {
        if (share)
            m_sharedResourceManager = share->getSharedResourceManager();
        else
            m_sharedResourceManager = SharePtr<SharedResourceManager>(new SharedResourceManager());
    }
    m_internalBind = b_gl_device_enable != 0 && static_cast<bool>(m_sharedResourceManager);
}

RendererGLES::~RendererGLES() = default;

int RendererGLES::getVersion(bool useDevice) {
    if (contextSinkSwitch() && useDevice) return GL::Device::getInstance().getVersion();
    platform::GLContext* context = platform::GLContext::current();
    if (!context) {
        LE_LOGT(LE_LOG_ERROR, EFFECT_TAG, "[RendererDevice] RendererGLES::getVersion() called without context!\n");
        return 0;
    }
    switch (context->api()) {
        case platform::GLApi::ES3: return 300;
        case platform::GLApi::ES2: return 200;
    }
    return 0;
}

SharePtr<SharedResourceManager> RendererGLES::getSharedResourceManager() const { return m_sharedResourceManager; }

// ---------------------------------------------------------------- construction

RendererGLES2::RendererGLES2(GraphicResource* share, unsigned int flags, int majorVersion, int minorVersion)
    : RendererGLES(share, flags), m_majorVersion(majorVersion), m_minorVersion(minorVersion) {}

RendererGLES2::~RendererGLES2() {
    // GL objects went with deinit; what is left here are records only.
    for (auto& entry : m_textures) delete entry.second;
    for (GL::Buffer* buffer : m_buffers) delete buffer;
    for (GL::Framebuffer* framebuffer : m_framebuffers) {
        delete framebuffer->twin;
        delete framebuffer;
    }
}

void* RendererGLES2::queryInterfaceById(unsigned long id) {
    if (id == 0) return static_cast<RendererDeviceImpl*>(this);
    return nullptr;  // 1 compute device, 2 compute library: none here
}

RendererType RendererGLES2::getRendererType() const { return RendererType::GLES2; }

// ---------------------------------------------------------------- init / deinit

void RendererGLES2::init() {
    LGFX_LOGI("init RendererGLES");
    m_contextSink = false;
    if (contextSinkSwitch()) {
        if (getFlags() & kGLFlagContextSink) {
            m_contextSink = true;
            LGFX_LOGI("using contextSink");
        } else if (GL::Device::getInstance().shouldSinkContext()) {
            m_contextSink = true;
            LGFX_LOGI("using contextSink");
        }
    }
    if (getVersion(m_contextSink) >= 300) m_majorVersion = 3;
    if (m_internalBindDepth >= 1) LGFX_LOGE("init() called when internal context is current!");
    if (!m_contextSink) {
        LGFX_LOGI("not using contextSink");
        createContext();
    }
    if (getFlags() & kGLFlagNoFences) m_fencesEnabled = false;

    bind(false);
    m_defaultSequence = createSequence();
    m_stubContext = createStubContext();
    if (RendererDevice::getGLInitRefactorEnable()) {
        LGFX_LOGI("GLBlitRefactorEnalble For Caps&Limits is Enabled!");
    } else {
        getOrInitCaps();
        getOrInitLimits();
        getOrInitFaults();
    }
    requestSync([this] {
        initBlit();
        initYuvConversion();
    });
    unbind(false);
}

void RendererGLES2::deinit() {
    bind(false);
    requestSync([this] {
        deinitBlit();
        deinitYuvConversion();
    });
    delete m_stubContext;
    m_stubContext = nullptr;
    releaseResources(false);
    destroySequence(m_defaultSequence);
    m_defaultSequence = nullptr;
    unbind(false);
    if (!m_contextSink) destroyContext();
}

void RendererGLES2::createContext() {
    m_drawableContext = platform::GLContext::current();
    m_environmentContext = m_drawableContext;
}

void RendererGLES2::destroyContext() {}

ContextGLES2* RendererGLES2::createStubContext() { return ContextGLES2Creator().create(); }

CommandBufferGLES2* RendererGLES2::createCommandBuffer() { return new CommandBufferGLES2(); }


// ---------------------------------------------------------------- binding

void RendererGLES2::bind(bool mainContext) {
    if (m_contextSink && !m_internalBind) {
        GL::Device::getInstance().bind(mainContext);
        return;
    }
    ++m_internalBindDepth;
}

void RendererGLES2::unbind(bool allLevels) {
    if (m_contextSink && !m_internalBind) {
        GL::Device::getInstance().unbind();
        return;
    }
    if (m_internalBindDepth > 0) m_internalBindDepth = allLevels ? 0 : m_internalBindDepth - 1;
}

void RendererGLES2::bindMainContext() {
    if (m_contextSink && m_internalBind) GL::Device::getInstance().bindMainContext();
}

void RendererGLES2::unbindMainContext() {
    if (m_contextSink && m_internalBind) GL::Device::getInstance().unbindMainContext();
}

// ---------------------------------------------------------------- frames

void RendererGLES2::pause() {
    if (m_internalBindDepth >= 1) LGFX_LOGE("pause() called when internal context is current!");
}

void RendererGLES2::resume() {
    if (m_internalBindDepth > 0) LGFX_LOGE("resume() called when internal context is current!");
    m_checkContext = true;
}

void RendererGLES2::newFrame() {
    if (m_checkContext && platform::GLContext::current() != m_environmentContext) {
        LGFX_LOGE("environment context change detected in newFrame()!");
        createContext();
    }
    m_checkContext = false;
}

// ---------------------------------------------------------------- state stack

namespace {

// Runs `call` on the shared state cache: directly when the calling thread
// holds the main context (or `direct`), else as a request on it.
void onSharedCache(bool direct, const std::function<void(ContextGLES2&)>& call) {
    GL::Device& device = GL::Device::getInstance();
    if (direct || device.holdsMainContext()) {
        if (ContextGLES2* cache = device.getStubContext()) call(*cache);
        return;
    }
    device.requestAsync([&device, &call] {
        if (ContextGLES2* cache = device.getStubContext()) call(*cache);
    });
}

}  // namespace

void RendererGLES2::syncState() { syncState(ALL_STATE_GROUPS); }
void RendererGLES2::pushState() { pushState(ALL_STATE_GROUPS); }

void RendererGLES2::syncState(unsigned long long mask) {
    if (m_contextSink && (getFlags() & kGLFlagContextSink)) {
        onSharedCache(false, [mask](ContextGLES2& cache) { cache.syncState(mask); });
    } else if (m_stubContext) {
        m_stubContext->syncState(mask);
    }
}

void RendererGLES2::pushState(unsigned long long mask) {
    if (m_contextSink && (getFlags() & kGLFlagContextSink)) {
        onSharedCache(true, [mask](ContextGLES2& cache) { cache.pushState(mask); });
    } else if (m_stubContext) {
        m_stubContext->pushState(mask);
    }
}

void RendererGLES2::popState() {
    if (m_contextSink && (getFlags() & kGLFlagContextSink)) {
        onSharedCache(false, [](ContextGLES2& cache) { cache.popState(); });
    } else if (m_stubContext) {
        m_stubContext->popState();
    }
}

void RendererGLES2::resetState(unsigned long long mask) {
    if (m_contextSink && (getFlags() & kGLFlagContextSink)) {
        onSharedCache(false, [mask](ContextGLES2& cache) { cache.resetState(mask); });
    } else if (m_stubContext) {
        m_stubContext->resetState(mask);
    }
}

ContextGLES2* RendererGLES2::getStubContext() const {
    if (m_contextSink && (getFlags() & kGLFlagContextSink)) return GL::Device::getInstance().getStubContext();
    return m_stubContext;
}

// ---------------------------------------------------------------- caps, limits, faults

namespace {

// Whole extension names of an extension string.
bool hasExtension(const char* extensions, const char* name) {
    if (!extensions) return false;
    const size_t length = std::strlen(name);
    for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool startsName = p == extensions || p[-1] == ' ';
        const bool endsName = p[length] == '\0' || p[length] == ' ';
        if (startsName && endsName) return true;
    }
    return false;
}

}  // namespace

DeviceCaps RendererGLES2::capsFromExtensions(int version, const char* extensions, DeviceCaps caps) {
    caps |= kCapBasic;
    if (version >= 300 || hasExtension(extensions, "GL_OES_depth24")) caps |= kCapDepth24;
    if (version >= 300 || hasExtension(extensions, "GL_OES_packed_depth_stencil")) caps |= kCapPackedDepthStencil;
    if (!extensions) return caps;  // bits 4 to 19 stay as they were
    struct Bit {
        uint32_t bit;
        const char* name;
    };
    static const Bit kBits[] = {
        {kCapFramebufferFetch, "GL_ARM_shader_framebuffer_fetch"},
        {kCapFramebufferFetch, "GL_EXT_shader_framebuffer_fetch"},
        {kCapFramebufferFetchDepthStencil, "GL_ARM_shader_framebuffer_fetch_depth_stencil"},
        {kCapPixelLocalStorage, "GL_EXT_shader_pixel_local_storage"},
        {kCapFences, "GL_APPLE_sync"},
        {kCapTextureRG, "GL_EXT_texture_rg"},
        {kCapTextureFloat, "GL_OES_texture_float"},
        {kCapTextureFloatLinear, "GL_OES_texture_float_linear"},
        {kCapTextureHalfFloat, "GL_OES_texture_half_float"},
        {kCapTextureHalfFloatLinear, "GL_OES_texture_half_float_linear"},
        {kCapColorBufferFloat, "GL_EXT_color_buffer_float"},
        {kCapColorBufferHalfFloat, "GL_EXT_color_buffer_half_float"},
        {kCapDebugMarker, "GL_EXT_debug_marker"},
        {kCapAnisotropicFiltering, "GL_EXT_texture_filter_anisotropic"},
    };
    for (const Bit& b : kBits)
        if (hasExtension(extensions, b.name)) caps |= b.bit;
    caps &= ~(1u << 17);
    return caps;
}

bool RendererGLES2::checkStencil8() {
    GLuint renderbuffer = 0, framebuffer = 0;
    GLint previousFramebuffer = 0, previousRenderbuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, 16, 16);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    return complete;
}

void RendererGLES2::initCaps() {
    DeviceCaps caps = m_caps;
    if (checkStencil8()) caps |= kCapStencil8;
    const int version = m_majorVersion >= 3 ? 300 : 200;
    m_caps = capsFromExtensions(version, reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), caps);
}

void RendererGLES2::initLimits() {
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_limits.maxTextureSize);
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &m_limits.maxTextureImageUnits);
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &m_limits.maxVertexUniformVectors);
    glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_VECTORS, &m_limits.maxFragmentUniformVectors);
    glGetIntegerv(GL_MAX_VARYING_VECTORS, &m_limits.maxVaryingVectors);
}

DeviceCaps* RendererGLES2::getOrInitCaps() {
    if (!m_capsInitialised) {
        bind(false);
        initCaps();
        unbind(false);
        m_capsInitialised = true;
    }
    return &m_caps;
}

DeviceLimits* RendererGLES2::getOrInitLimits() {
    if (m_limits.maxTextureImageUnits == 0) {
        bind(false);
        initLimits();
        unbind(false);
    }
    return &m_limits;
}

uint32_t RendererGLES2::getOrInitFaults() {
    if (!m_faultsInitialised) {
        m_faults = 0;
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (renderer && std::strstr(renderer, "G6200")) m_faults |= 1u;
        m_faultsInitialised = true;
    }
    return m_faults;
}

// ---------------------------------------------------------------- release and memory

void RendererGLES2::releaseCompilerResource() { glReleaseShaderCompiler(); }

void RendererGLES2::finish() { glf().glFlush(); }

int64_t RendererGLES2::getAllocatedGPUMemory() { return m_textureBytes + m_bufferBytes; }

void RendererGLES2::releaseResources(bool keepObjects) {
    if (!keepObjects) {
        glReleaseShaderCompiler();
        for (EntityGLES* entity : m_entities) deleteEntity(entity);
        m_entities.clear();
        for (SymbolGLES2* symbol : m_pipelines) deletePipeline(symbol);
        m_pipelines.clear();
        requestSync([this] {
            // Deleting a framebuffer may destroy multisample textures: take the set first.
            std::set<GL::Framebuffer*> framebuffers;
            framebuffers.swap(m_framebuffers);
            for (GL::Framebuffer* framebuffer : framebuffers) deleteFramebuffer(framebuffer);
        });
        for (auto& entry : m_textures) {
            deleteTexture(entry.second);
            delete entry.second;
        }
        m_textures.clear();
        m_externalTextures.clear();
        for (GL::Buffer* buffer : m_buffers) deleteBuffer(buffer);
        m_buffers.clear();
        m_textureBytes = 0;
        m_bufferBytes = 0;
    }
    if (m_videoTextureCache) {
        m_videoTextureCache->flush();
        m_videoTextureCache->release();
        m_videoTextureCache = nullptr;
    }
    if (m_contextSink && m_sharedResourceManager) m_sharedResourceManager->releaseCache();
}

// ---------------------------------------------------------------- requests

void RendererGLES2::requestSync(const std::function<void()>& function) {
    if (m_contextSink) {
        GL::Device::getInstance().requestSync(function);
        return;
    }
    if (function) function();
}

void RendererGLES2::requestBlit(const std::function<void()>& function) { requestSync(function); }

void RendererGLES2::requestAsync(const std::function<void()>& function) {
    if (m_contextSink) {
        GL::Device::getInstance().requestAsync(function);
        return;
    }
    if (function) function();
    if (GL::Window* window = GL::windowOf(getCurrentWindow())) swapBuffers(window);
}

void RendererGLES2::swapBuffers(GL::Window* window) { GL::Device::presentWindow(window); }

void RendererGLES2::logNotBuilt(const char* operation) const {
    LGFX_LOGE("RendererGLES2::%s is not available on this device yet", operation);
}

// ---------------------------------------------------------------- creator

GPDevice* RendererGLES2Creator::create(unsigned int flags) { return create(nullptr, flags); }

GPDevice* RendererGLES2Creator::create(GraphicResource* share, unsigned int flags) {
    return new RendererGLES2(share, flags, 2, 0);
}

}  // namespace LustrinEngine
