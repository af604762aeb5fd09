#include "foundation/Thread/PThread.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/Thread/ThreadLog.h"

namespace LustrinEngine {

namespace {
// The wrapper whose task runs on this thread.  Set by the thread itself, so
// isCurrent() is right even before start() has stored the handle.
thread_local const PThread* tl_current = nullptr;

// pthread_t is an integer on Linux and a pointer elsewhere; logs show its low 32 bits.
template <class T>
unsigned handleId(T h) {
    if constexpr (std::is_pointer<T>::value) {
        return static_cast<unsigned>(reinterpret_cast<uintptr_t>(h));
    } else {
        return static_cast<unsigned>(h);
    }
}
}  // namespace

ThreadWrapper* _threadWrapper_create_PThread(int stackSize, std::unique_ptr<ThreadTask> task) {
    auto* thread = new PThread(std::move(task));
    thread->setStackSize(stackSize);
    return thread;
}

PThread::PThread(std::unique_ptr<ThreadTask> task) : m_task(std::move(task)) {
    int rc = pthread_cond_init(&m_endSignal, nullptr);
    if (rc != 0) {
        LE_THREAD_LOG(10, "Pthread Condition Init Failed! %s", std::strerror(rc));
    } else {
        m_endSignalInited = true;
    }
    rc = pthread_mutex_init(&m_endLock, nullptr);
    if (rc != 0) {
        LE_THREAD_LOG(10, "Pthread Mutex Init Failed! %s", std::strerror(rc));
    } else {
        m_endLockInited = true;
    }
}

PThread::~PThread() {
    if (m_attrInited) pthread_attr_destroy(&m_attr);
    if (m_endSignalInited) pthread_cond_destroy(&m_endSignal);
    if (m_endLockInited) pthread_mutex_destroy(&m_endLock);
}

void PThread::setStackSize(int size) {
    if (size < 1) return;
    m_stackSize = size;
    if (!m_attrInited) {
        int rc = pthread_attr_init(&m_attr);
        if (rc != 0) {
            LE_THREAD_LOG(10, "PThread Attr Init Failed! %s", std::strerror(rc));
            return;
        }
        m_attrInited = true;
    }
    int rc = pthread_attr_setstacksize(&m_attr, static_cast<size_t>(size));
    if (rc != 0) LE_THREAD_LOG(10, "PThread Attr Set StackSize Failed! %s", std::strerror(rc));
}

bool PThread::running() const {
    if (!m_endLockInited) return m_running;
    pthread_mutex_lock(const_cast<pthread_mutex_t*>(&m_endLock));
    bool r = m_running;
    pthread_mutex_unlock(const_cast<pthread_mutex_t*>(&m_endLock));
    return r;
}

void* PThread::threadMain(void* arg) {
    auto* self = static_cast<PThread*>(arg);
    tl_current = self;
    if (self->m_task && *self->m_task) (*self->m_task)();
    if (self->m_endLockInited && self->m_endSignalInited) {
        pthread_mutex_lock(&self->m_endLock);
        self->m_running = false;
        pthread_cond_broadcast(&self->m_endSignal);
        pthread_mutex_unlock(&self->m_endLock);
    }
    return nullptr;
}

void PThread::start() {
    if (m_hasHandle) {
        LE_THREAD_LOG(10, "PThread Has Already run! [%u]", handleId(m_handle));
        return;
    }
    m_running = true;
    int rc = pthread_create(&m_handle, m_attrInited ? &m_attr : nullptr, &PThread::threadMain, this);
    if (rc != 0) {
        m_running = false;
        LE_THREAD_LOG(10, "Pthread Create Failed!! %s", std::strerror(rc));
        return;
    }
    m_hasHandle = true;
    LE_THREAD_LOG(30, "PThread Create Success [%u]", handleId(m_handle));
}

void PThread::join() {
    if (!joinable()) {
        LE_THREAD_LOG(10, "Pthread Not Joinable! [%u]", handleId(m_handle));
        return;
    }
    const unsigned id = handleId(m_handle);
    int rc = pthread_join(m_handle, nullptr);
    if (rc == 0) {
        LE_THREAD_LOG(30, "Pthread Join Success! [%u]", id);
        m_hasHandle = false;
        m_handle = pthread_t{};
        return;
    }
    LE_THREAD_LOG(10, "Pthread Join Failed! [%u] %s", id, std::strerror(rc));
    // Waiting for our own task to end from inside it would never return.
    if (m_endLockInited && m_endSignalInited && !isCurrent()) {
        LE_THREAD_LOG(10, "Waiting For Thread End! [%u]", id);
        pthread_mutex_lock(&m_endLock);
        while (m_running) pthread_cond_wait(&m_endSignal, &m_endLock);
        pthread_mutex_unlock(&m_endLock);
    }
}

bool PThread::joinable() const { return m_hasHandle; }

bool PThread::isCurrent() const { return tl_current == this; }

void PThread::setThreadName(const char* name) {
    if (!name) return;
    if (!isCurrent()) {
        LE_THREAD_LOG(10, "PThread setThreadName in iOS/Mac must be called in current thread!");
        return;
    }
    // Linux limits names to 15 characters plus the terminator.
    char shortName[16];
    std::strncpy(shortName, name, sizeof(shortName) - 1);
    shortName[sizeof(shortName) - 1] = '\0';
    pthread_setname_np(pthread_self(), shortName);
}

}  // namespace LustrinEngine
