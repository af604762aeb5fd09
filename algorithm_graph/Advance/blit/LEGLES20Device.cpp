#include "algorithm_graph/Advance/blit/LEGLES20Device.h"

#include <GLES2/gl2.h>

#include "algorithm_graph/Advance/blit/LEGLES20Queue.h"
#include "algorithm_graph/Advance/blit/LEGLTexture.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

namespace {
// Makes the device context current for one device call.
struct Bound {
    explicit Bound(LEGLESContextBinder& binder) : binder(binder) { binder.makeCurrent(); }
    ~Bound() { binder.restore(); }
    LEGLESContextBinder& binder;
};

void deleteOwned(LEGLTexture* texture) {
    if (texture->glName != 0) glDeleteTextures(1, &texture->glName);
    delete texture;
}
}  // namespace

LEGLES20Device::LEGLES20Device(const LEBlitGLESiOSInitConfig& config, bool useCurrentContext)
    : m_useCurrentContext(useCurrentContext), m_apiVersion(config.api) {
    m_context = useCurrentContext ? LEGLESContext::currentContext()
                                  : LEGLESContext::createContext(config.api, 0, config.context);
    if (m_context) m_shareGroup = m_context->shareGroup();
    m_binder = std::make_unique<LEGLESContextBinder>(m_context, useCurrentContext);
}

bool LEGLES20Device::glReachable(const char* operation) const {
    if (!m_useCurrentContext || LEGLESContext::currentSharesGroup(m_shareGroup)) return true;
    LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
            "Blit device %s away from its context: no GL issued", operation);
    return false;
}

LEGLES20Device::~LEGLES20Device() { _shutdown(); }

LEGLTexture* LEGLES20Device::find(const std::set<LEGLTexture*>& set, _LETexture* texture) const {
    // Compared by address: the handle may be stale or belong to another device.
    for (LEGLTexture* t : set)
        if (static_cast<_LETexture*>(t) == texture) return t;
    return nullptr;
}

_LETexture* LEGLES20Device::_createTexture(const LETextureDescriptor& descriptor) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_binder || !glReachable("createTexture")) return nullptr;
    Bound bound(*m_binder);
    auto texture = std::make_unique<LEGLTexture>();
    if (!texture->init(descriptor)) return nullptr;
    m_textures.insert(texture.get());
    return texture.release();
}

_LETexture* LEGLES20Device::_createExternalTexture(const LEExternalTextureDescriptor& descriptor) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_binder || !glReachable("createTexture")) return nullptr;
    Bound bound(*m_binder);
    auto texture = std::make_unique<LEGLTexture>();
    texture->init(descriptor);
    m_externalTextures.insert(texture.get());
    return texture.release();
}

_LETexture* LEGLES20Device::_createNativeExternalTexture(const LEExternalNativeTextureDescriptor&) {
    ZASK_ASSERT_LINE("false");
    return nullptr;
}

bool LEGLES20Device::_hasTexture(_LETexture* texture) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return find(m_textures, texture) || find(m_externalTextures, texture);
}

bool LEGLES20Device::_updateTexture(_LETexture* texture, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                    LEPixelFormat format, const void* data) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_binder || !glReachable("updateTexture")) return false;
    Bound bound(*m_binder);
    LEGLTexture* gl = find(m_textures, texture);
    if (!gl) gl = find(m_externalTextures, texture);
    return gl && gl->update(x, y, width, height, format, data);
}

void LEGLES20Device::_destroyTexture(_LETexture* texture) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_binder) return;
    Bound bound(*m_binder);
    if (LEGLTexture* owned = find(m_textures, texture)) {
        m_textures.erase(owned);
        // Away from the device's group the GL texture is left (and dies with its group).
        if (!glReachable("destroyTexture")) owned->glName = 0;
        deleteOwned(owned);
    } else if (LEGLTexture* external = find(m_externalTextures, texture)) {
        m_externalTextures.erase(external);
        delete external;
    }
}

void LEGLES20Device::_destroyBlitQueue(LEGPUQueue* queue) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (LEGLES20Queue* q : m_queues) {
        if (static_cast<LEGPUQueue*>(q) != queue) continue;
        m_queues.erase(q);
        q->stop();
        delete q;
        return;
    }
}

LEGPUQueue* LEGLES20Device::_createGPUQueue(bool sync, uint32_t workerCount) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_binder) return nullptr;
    LEGLESQueueDescriptor d;
    d.api = m_apiVersion;
    d.value = m_value;
    d.context = m_context;
    d.sync = sync;
    d.workerCount = workerCount;
    d.useCurrentContext = m_useCurrentContext;
    auto* queue = new LEGLES20Queue(d);
    m_queues.insert(queue);
    return queue;
}

void LEGLES20Device::_shutdown() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_binder) return;
    m_binder->makeCurrent();
    for (LEGLES20Queue* queue : m_queues) {
        queue->stop();
        delete queue;
    }
    m_queues.clear();
    const bool reachable = glReachable("shutdown");
    for (LEGLTexture* texture : m_textures) {
        if (!reachable) texture->glName = 0;
        deleteOwned(texture);
    }
    for (LEGLTexture* texture : m_externalTextures) delete texture;
    m_textures.clear();
    m_externalTextures.clear();
    if (reachable) glFlush();
    if (!m_useCurrentContext) LEGLESContext::destroyContext(m_context);
    m_binder->restore();
    m_binder.reset();
}

}  // namespace Zask
