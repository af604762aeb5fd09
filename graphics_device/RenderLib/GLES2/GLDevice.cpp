#include "graphics_device/RenderLib/GLES2/GLDevice.h"

#include <mutex>

#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GLES2/ContextGLES2.h"
#include "graphics_device/RenderLib/GLES2/GLFunctions.h"
#include "graphics_device/RenderLib/GLES30/ContextGLES30.h"
#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"
#include "platform/gl/GLContext.h"
#include "platform/ui/View.h"

namespace LustrinEngine::GL {

namespace {

constexpr const char* EFFECT_TAG = "LE_EFFECT_TAG";
constexpr unsigned long long ALL_STATE_GROUPS = 0x1FFFF;

}  // namespace

Device& Device::getInstance() {
    // Never destroyed: renderers on any thread may still reach it at exit.
    static Device* instance = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { instance = new Device(); });
    return *instance;
}

Device::Device() {
    int rc = pthread_key_create(&m_keyCtx, nullptr);
    if (rc != 0)
        LE_LOGT(LE_LOG_ERROR, EFFECT_TAG, "pthread_key_create key_ctx failed %d", 1);
    m_hasKeyCtx = rc == 0;
    rc = pthread_key_create(&m_keyFence, nullptr);
    if (rc != 0)
        LE_LOGT(LE_LOG_ERROR, EFFECT_TAG, "pthread_key_create key_fence failed %d", 1);
    m_hasKeyFence = rc == 0;

    GLFunctions::initOnce();
    init();
    bind(false);
    m_stubContext = createStubContext();
    requestAsync([this] {
        if (m_stubContext) m_stubContext->syncState(ALL_STATE_GROUPS);
    });
    unbind();
}

Device::~Device() {
    delete m_stubContext;
    m_stubContext = nullptr;
    deinit();
    if (m_hasKeyCtx) pthread_key_delete(m_keyCtx);
    if (m_hasKeyFence) pthread_key_delete(m_keyFence);
}

void Device::init() {
    platform::GLApi api = platform::GLApi::ES3;
    // The process-wide group: the default Metal device's context lives there
    // too, so textures shared through one pixel buffer are visible to both.
    const std::shared_ptr<platform::GLShareGroup> process = platform::GLShareGroup::processGroup();
    m_ownedMain = platform::GLContext::create(platform::GLApi::ES3, process);
    if (!m_ownedMain) m_ownedMain = platform::GLContext::create(api = platform::GLApi::ES2, process);
    if (!m_ownedMain) {
        LE_LOGT(LE_LOG_ERROR, EFFECT_TAG, "Device::init(): main context initialize failed!:\n");
        api = platform::GLApi::ES2;
    }
    m_main = Context{};
    m_main.context = m_ownedMain.get();
    // Without a main context the pooled ones get a group of their own, so they
    // still share with each other.
    std::shared_ptr<platform::GLShareGroup> group = m_ownedMain ? m_ownedMain->shareGroup() : nullptr;
    for (int i = 0; i < POOL_SIZE; ++i) {
        m_ownedPool[i] = platform::GLContext::create(api, group);
        if (!m_ownedPool[i])
            LE_LOGT(LE_LOG_ERROR, EFFECT_TAG, "Device::init(): shared context initialize failed!:\n");
        else if (!group)
            group = m_ownedPool[i]->shareGroup();
        m_pool[i] = Context{};
        m_pool[i].context = m_ownedPool[i].get();
    }
}

void Device::deinit() {
    for (int i = 0; i < POOL_SIZE; ++i) {
        m_pool[i].context = nullptr;
        m_ownedPool[i].reset();
    }
    m_main.context = nullptr;
    m_ownedMain.reset();
}

int Device::getVersion() const {
    if (!m_main.context) return 0;
    switch (m_main.context->api()) {
        case platform::GLApi::ES3: return 300;
        case platform::GLApi::ES2: return 200;
    }
    return 0;
}

bool Device::shouldSinkContext() const {
    platform::GLContext* current = platform::GLContext::current();
    return current == nullptr || current == m_main.context;
}

Context* Device::currentRecord() const {
    return m_hasKeyCtx ? static_cast<Context*>(pthread_getspecific(m_keyCtx)) : nullptr;
}

void Device::bind(Context& record) {
    record.previous = platform::GLContext::current();
    platform::GLContext::setCurrent(record.context);
}

void Device::unbind(Context& record) {
    platform::GLContext::setCurrent(record.previous);
    record.previous = nullptr;
}

void Device::bind(bool mainContext) {
    if (Context* record = currentRecord()) {
        ++record->nesting;
        return;
    }
    if (mainContext) {
        m_mainMutex.lock();  // held until the outermost unbind
        m_main.nesting = 1;
        m_main.free = false;
        bind(m_main);
        if (m_hasKeyCtx) pthread_setspecific(m_keyCtx, &m_main);
        return;
    }
    std::unique_lock<std::mutex> lock(m_poolMutex);
    Context* taken = nullptr;
    m_poolFree.wait(lock, [&] {
        for (Context& record : m_pool)
            if (record.free) {
                taken = &record;
                return true;
            }
        return false;
    });
    taken->nesting = 1;
    taken->free = false;
    bind(*taken);
    if (m_hasKeyCtx) pthread_setspecific(m_keyCtx, taken);
}

void Device::release(Context* record) {
    if (m_hasKeyCtx) pthread_setspecific(m_keyCtx, nullptr);
    unbind(*record);
    if (record == &m_main) {
        m_main.free = true;
        m_main.nesting = 0;
        m_mainMutex.unlock();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        record->free = true;
    }
    m_poolFree.notify_one();
}

void Device::unbind() {
    Context* record = currentRecord();
    if (!record) return;
    glf().glFlush();
    if (record->nesting-- > 1) return;
    release(record);
}

void Device::bindMainContext() { bind(true); }

void Device::unbindMainContext() {
    Context* record = currentRecord();
    if (!record) return;
    glf().glFlush();
    if (record->nesting-- > 1) return;
    // The outermost level always gives the main context back.
    if (m_hasKeyCtx) pthread_setspecific(m_keyCtx, nullptr);
    unbind(m_main);
    m_main.free = true;
    m_main.nesting = 0;
    m_mainMutex.unlock();
}

void Device::requestAsync(const std::function<void()>& function) {
    if (!function) return;
    Context* record = currentRecord();
    Window* window = getCurrentWindow();
    if (record == &m_main) {
        function();
        if (window) swapBuffers(window);
        return;
    }
    std::lock_guard<std::mutex> lock(m_mainMutex);
    // Whatever the caller had current comes back, pooled or its own context.
    platform::GLContext* previous = platform::GLContext::current();
    platform::GLContext::setCurrent(m_main.context);
    if (m_hasKeyCtx) pthread_setspecific(m_keyCtx, &m_main);
    function();
    if (m_hasKeyCtx) pthread_setspecific(m_keyCtx, record);
    if (window) swapBuffers(window);
    platform::GLContext::setCurrent(previous);
}

bool Device::holdsMainContext() const { return currentRecord() == &m_main; }

void Device::requestSync(const std::function<void()>& function) {
    requestAsync([&function] {
        if (function) function();
    });
}

std::shared_ptr<Fence> Device::getLastFence() {
    if (!m_hasKeyFence) return nullptr;
    std::lock_guard<std::mutex> lock(m_fenceMutex);
    auto* fence = static_cast<Fence*>(pthread_getspecific(m_keyFence));
    auto it = m_lastFences.find(fence);
    return it == m_lastFences.end() ? nullptr : it->second;
}

void Device::updateLastFence(const std::shared_ptr<Fence>& fence) {
    if (!m_hasKeyFence) return;
    std::lock_guard<std::mutex> lock(m_fenceMutex);
    auto* previous = static_cast<Fence*>(pthread_getspecific(m_keyFence));
    if (previous) m_lastFences.erase(previous);
    pthread_setspecific(m_keyFence, fence.get());
    if (fence) m_lastFences.emplace(fence.get(), fence);
}

ContextGLES2* Device::createStubContext() {
    if (getVersion() == 300) return ContextGLES30Creator().create();
    return ContextGLES2Creator().create();
}

handle_DeviceSequence_t* Device::getCurrentSequence() { return LustrinEngine::getCurrentSequence(); }

void Device::setCurrentSequence(handle_DeviceSequence_t* sequence) { LustrinEngine::setCurrentSequence(sequence); }

Window* Device::getCurrentWindow() { return windowOf(LustrinEngine::getCurrentWindow()); }

void Device::setCurrentWindow(Window* window) { LustrinEngine::setCurrentWindow(handleOf(window)); }

// ---------------------------------------------------------------- windows

Window* Device::makeWindow(platform::ui::Layer* layer, Texture* color) {
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    if (!layer || !layer->allocateRenderbufferStorage(GL_RENDERBUFFER)) {
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &renderbuffer);
        delete color;
        return nullptr;
    }
    GLint width = 0, height = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    color->imageType = ImageType::RenderBuffer;
    color->pixelFormat = LTGPixelFormat::RGBA8Unorm;
    color->name = renderbuffer;
    color->width = width;
    color->height = height;
    color->depth = 1;
    auto* framebuffer = new Framebuffer();
    glGenFramebuffers(1, &framebuffer->name);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->name);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    AttachmentDesc attachment;
    attachment.texture = DeviceTexture(color);
    framebuffer->colors.push_back(attachment);
    framebuffer->width = width;
    framebuffer->height = height;
    auto* window = new Window();
    window->layer = layer;
    window->framebuffer = framebuffer;
    return window;
}

void Device::deleteWindow(Window* window) {
    if (!window) return;
    Framebuffer* framebuffer = window->framebuffer;
    TextureBase* color = framebuffer && !framebuffer->colors.empty() ? framebuffer->colors[0].texture.texture : nullptr;
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer->name);
    if (color) {
        const GLuint name = static_cast<GLuint>(color->getId());
        glDeleteRenderbuffers(1, &name);
    }
    delete color;
    delete framebuffer;
    delete window;
}

Window* Device::createWindow(platform::ui::View* view) {
    if (!view) return nullptr;
    // The stand-in layer is thread-safe: no hop to a main queue is needed.
    platform::ui::Layer* layer = view->layer();
    Window* window = nullptr;
    requestSync([&] { window = makeWindow(layer, new Texture()); });
    return window;
}

void Device::destroyWindow(Window* window) {
    if (!window) return;
    requestSync([window] { deleteWindow(window); });
}

void Device::swapBuffers(Window* window) { presentWindow(window); }

void Device::presentWindow(Window* window) {
    if (!window || !window->layer || !window->framebuffer || window->framebuffer->colors.empty()) return;
    const TextureBase* color = window->framebuffer->colors[0].texture.texture;
    if (!color) return;
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(color->getId()));
    window->layer->presentRenderbuffer(GL_RENDERBUFFER);
}

}  // namespace LustrinEngine::GL
