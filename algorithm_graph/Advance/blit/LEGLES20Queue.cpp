#include "algorithm_graph/Advance/blit/LEGLES20Queue.h"

#include <GLES2/gl2.h>

#include "algorithm_graph/Advance/blit/LEGLES20CommandBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

namespace {
void failBuffer(const std::shared_ptr<LECommandBuffer>& buffer) {
    if (auto* gl = dynamic_cast<LEGLES20CommandBuffer*>(buffer.get())) gl->fail();
}
}  // namespace

std::atomic<uint32_t> LEGLES20Queue::QueueFamily{0};

// ---- FIFO ------------------------------------------------------------------

LECommandQueue::~LECommandQueue() {
    bool stopped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        stopped = m_stopped;
    }
    if (!stopped) stop();
}

void LECommandQueue::start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = false;
}

void LECommandQueue::put(const std::shared_ptr<LECommandBuffer>& buffer) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopped) {
        if (m_fifo.size() < m_capacity) {
            m_fifo.push_back(buffer);
            lock.unlock();
            m_notEmpty.notify_one();
            return;
        }
        m_notFull.wait(lock);
    }
    lock.unlock();
    failBuffer(buffer);
}

std::shared_ptr<LECommandBuffer> LECommandQueue::take() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopped) {
        if (!m_fifo.empty()) {
            auto buffer = std::move(m_fifo.front());
            m_fifo.pop_front();
            lock.unlock();
            m_notFull.notify_one();
            return buffer;
        }
        m_notEmpty.wait(lock);
    }
    return nullptr;
}

void LECommandQueue::stop() {
    std::deque<std::shared_ptr<LECommandBuffer>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_fifo);
        m_stopped = true;
    }
    m_notEmpty.notify_all();
    m_notFull.notify_all();
    // Outside the FIFO lock: failing a buffer takes the buffer's own lock.
    for (auto& buffer : dropped) failBuffer(buffer);
}

// ---- workers ---------------------------------------------------------------

LEGLES20Queue::BlitWorker::BlitWorker(LEGLES20Queue* queue, const LEContextHandle& share, int32_t api,
                                      int32_t value)
    : m_env(std::make_unique<GLES20Env>()), m_queue(queue) {
    m_env->blitContext = LEGLESContext::createContext(api, value, share);
    LEGLESContextBinder binder(m_env->blitContext, false);
    binder.makeCurrent();
    createEnvResource(m_env.get());
    binder.restore();
}

LEGLES20Queue::BlitWorker::~BlitWorker() {
    stop();
    LEGLESContextBinder binder(m_env->blitContext, false);
    binder.makeCurrent();
    releaseEnvResource(m_env.get());
    LEGLESContext::destroyContext(m_env->blitContext);
    binder.restore();
    m_env.reset();
}

void LEGLES20Queue::BlitWorker::start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = false;
    if (!m_thread) {
        m_thread = std::make_unique<std::thread>(&BlitWorker::run, this);
        ++m_threadsStarted;
    }
}

void LEGLES20Queue::BlitWorker::stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) return;
    m_stopping = true;
    if (m_thread) {
        m_thread->join();
        m_thread.reset();
    }
}

void LEGLES20Queue::BlitWorker::run() {
    LEGLESContextBinder binder(m_env->blitContext, false);
    binder.makeCurrent();
    while (!m_stopping) {
        std::shared_ptr<LECommandBuffer> buffer = m_queue->m_commandQueue->take();
        if (!buffer) break;
        auto* gl = static_cast<LEGLES20CommandBuffer*>(buffer.get());
        gl->setEnv(m_env.get());
        gl->execute();
    }
    glFlush();
    binder.restore();
}

LEGLES20Queue::SyncBlitWorker::SyncBlitWorker(const LEContextHandle& share, int32_t api, int32_t value,
                                              bool useCurrentContext)
    : m_useCurrentContext(useCurrentContext) {
    if (useCurrentContext) return;
    m_env = std::make_unique<GLES20Env>();
    m_env->blitContext = LEGLESContext::createContext(api, value, share);
    // Built on the constructing thread's context; the share group makes the
    // programs and textures visible in the worker's own context.
    createEnvResource(m_env.get());
    m_binder = std::make_unique<LEGLESContextBinder>(m_env->blitContext, false);
}

LEGLES20Queue::SyncBlitWorker::~SyncBlitWorker() {
    // The env of a worker on the caller's context is released only where its
    // names mean its objects: elsewhere they would delete another group's.
    const bool reachable = !m_useCurrentContext || LEGLESContext::currentSharesGroup(m_shareGroup);
    if (m_binder && !reachable)
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "Blit worker released away from its context: no GL issued");
    if (m_binder && reachable) {
        m_binder->makeCurrent();
        glFlush();
        releaseEnvResource(m_env.get());
        if (!m_useCurrentContext) LEGLESContext::destroyContext(m_env->blitContext);
        m_binder->restore();
    }
    m_env.reset();
    m_binder.reset();
}

void LEGLES20Queue::SyncBlitWorker::run(LEGLES20CommandBuffer* buffer) {
    if (m_useCurrentContext && m_env) {
        LEContextHandle currentContext = LEGLESContext::currentContext();
        if (!LEGLESContext::checkValid(currentContext) || !LEGLESContext::isEqual(m_env->blitContext, currentContext)) {
            ZASK_ASSERT_LINE(
                "LEGLESContext::checkValid(currentContext) && LEGLESContext::isEqual(m_env->blitContext, "
                "currentContext)");
            buffer->fail();
            return;
        }
    }
    if (m_useCurrentContext && !m_env) {
        auto env = std::make_unique<GLES20Env>();
        env->blitContext = LEGLESContext::currentContext();
        if (!LEGLESContext::checkValid(env->blitContext)) {
            ZASK_ASSERT_LINE("LEGLESContext::checkValid(m_env->blitContext)");
            buffer->fail();
            return;
        }
        m_env = std::move(env);
        m_shareGroup = m_env->blitContext->shareGroup();
        createEnvResource(m_env.get());
        m_binder = std::make_unique<LEGLESContextBinder>(m_env->blitContext, true);
    }
    m_binder->makeCurrent();
    buffer->setEnv(m_env.get());
    buffer->execute();
    m_binder->restore();
}

// ---- queue -----------------------------------------------------------------

LEGLES20Queue::LEGLES20Queue(const LEGLESQueueDescriptor& d)
    : m_sync(d.sync), m_queueId(++QueueFamily), m_useCurrentContext(d.useCurrentContext) {
    if (m_sync) {
        m_syncWorker = std::make_unique<SyncBlitWorker>(d.context, d.api, d.value, d.useCurrentContext);
        return;
    }
    m_commandQueue = std::make_unique<LECommandQueue>();
    for (uint32_t i = 0; i < d.workerCount; ++i)
        m_workers.push_back(std::make_unique<BlitWorker>(this, d.context, d.api, d.value));
}

LEGLES20Queue::~LEGLES20Queue() {
    _stop();
    m_workers.clear();
    m_syncWorker.reset();
    m_commandQueue.reset();
}

size_t LEGLES20Queue::runningWorkers() const {
    size_t n = 0;
    for (const auto& worker : m_workers) n += worker->running() ? 1 : 0;
    return n;
}

uint32_t LEGLES20Queue::threadsStarted() const {
    uint32_t n = 0;
    for (const auto& worker : m_workers) n += worker->threadsStarted();
    return n;
}

std::shared_ptr<LECommandBuffer> LEGLES20Queue::_createCommandBuffer() {
    if (!m_started) return nullptr;
    return std::make_shared<LEGLES20CommandBuffer>(m_queueId, m_sync);
}

void LEGLES20Queue::_start() {
    if (!m_sync && !m_started) {
        m_commandQueue->start();
        for (auto& worker : m_workers) worker->start();
    }
    m_started = true;
}

void LEGLES20Queue::_submit(std::shared_ptr<LECommandBuffer>& buffer) {
    auto* gl = dynamic_cast<LEGLES20CommandBuffer*>(buffer.get());
    if (!gl) return;
    // A buffer made by another queue is never run here; failing it releases
    // whoever waits on it (an asynchronous waiter would otherwise block forever).
    if (gl->queueId() != m_queueId) {
        ZASK_ASSERT_LINE("commandBuffer->queueId() == m_queueId");
        gl->fail();
        return;
    }
    if (m_sync) m_syncWorker->run(gl);
    else m_commandQueue->put(buffer);
}

void LEGLES20Queue::_stop() {
    if (!m_sync && m_started) {
        m_commandQueue->stop();
        for (auto& worker : m_workers) worker->stop();
    }
    m_started = false;
}

}  // namespace Zask
