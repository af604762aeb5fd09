#pragma once
// A POSIX thread that runs one member function of an object, with an explicit
// stack size.
//
// The thread is started by start() and ended by join(); destroying a wrapper
// whose thread was started and not joined joins it first, so the thread never
// outlives the object it calls.  join() from the thread itself is refused
// (it could only deadlock).  m_flag (111) and m_end_flag (77777 while the
// function runs, 66666 after it returned) let a corrupted or destroyed wrapper
// be recognised in the logs.

#include <pthread.h>
#include <unistd.h>

#include <cstring>

#include "foundation/log/VQELog.h"

template <typename T>
class SimpleThread {
public:
    using Entry = void (T::*)();

    static constexpr int kMarker = 111;
    static constexpr int kRunning = 77777;
    static constexpr int kEnded = 66666;

    SimpleThread(T* object, Entry entry) : m_object(object), m_entry(entry) {}
    ~SimpleThread() {
        if (m_threadId != 0) {
            if (isCurrentThread()) {
                // Cannot wait for ourselves: let the thread finish on its own.
                pthread_detach(m_threadId);
                pthread_attr_destroy(&m_attr);
            } else {
                join();
            }
        }
        m_flag = 0;
    }
    SimpleThread(const SimpleThread&) = delete;
    SimpleThread& operator=(const SimpleThread&) = delete;

    // Starts the thread; a stack size of 0 or less keeps the system default.
    bool start(int stackSize) {
        if (m_threadId != 0) {
            VQE_LOGE("SimpleThread::start thread [%lu] already running",
                     static_cast<unsigned long>(m_threadId));
            return false;
        }
        int rc = pthread_attr_init(&m_attr);
        if (rc != 0) {
            VQE_LOGF("pthread_attr_init %s", strerror(rc));
            return false;
        }
        if (stackSize > 0) {
            rc = pthread_attr_setstacksize(&m_attr, static_cast<size_t>(stackSize));
            if (rc != 0) {
                VQE_LOGF("pthread_attr_setstacksize %s", strerror(rc));
                pthread_attr_destroy(&m_attr);
                return false;
            }
        }
        m_end_flag = kRunning;
        pthread_t tid;
        rc = pthread_create(&tid, &m_attr, &SimpleThread::threadFun, this);
        if (rc != 0) {
            VQE_LOGF("pthread_create %s", strerror(rc));
            pthread_attr_destroy(&m_attr);
            return false;
        }
        m_threadId = tid;
        VQE_LOGA("pthread_create [%lu]", static_cast<unsigned long>(m_threadId));
        return true;
    }

    // Waits for the thread to end.  True when there is no thread (any more);
    // false only when called from the thread itself.
    bool join() {
        if (m_flag != kMarker) VQE_LOGF("SimpleThread::join m_flag!=111 =%d", m_flag);
        if (m_threadId == 0) return true;
        if (isCurrentThread()) {
            VQE_LOGE("SimpleThread::join [%lu] from its own thread refused",
                     static_cast<unsigned long>(m_threadId));
            return false;
        }
        const pthread_t tid = m_threadId;
        int rc = pthread_join(tid, nullptr);
        if (rc != 0)
            VQE_LOGF("pthread_join [%lu] %s", static_cast<unsigned long>(tid), strerror(rc));
        else
            VQE_LOGA("pthread_join [%lu] succeed", static_cast<unsigned long>(tid));
        pthread_attr_destroy(&m_attr);
        m_threadId = 0;
        if (rc != 0) {
            // The thread could not be joined: wait until its function is done
            // so the object it calls is no longer in use.
            while (__atomic_load_n(&m_end_flag, __ATOMIC_ACQUIRE) != kEnded) usleep(100);
        }
        return true;
    }

    pthread_t threadId() const { return m_threadId; }
    // True on the thread this wrapper started.
    bool isCurrentThread() const { return t_current == this; }
    int endFlag() const { return __atomic_load_n(&m_end_flag, __ATOMIC_ACQUIRE); }

private:
    static void* threadFun(void* arg) {
        auto* self = static_cast<SimpleThread*>(arg);
        t_current = self;
        (self->m_object->*(self->m_entry))();
        const int endFlag = __atomic_load_n(&self->m_end_flag, __ATOMIC_ACQUIRE);
        if (endFlag != kRunning)
            VQE_LOGF("ThreadFun m_end_flag=%d threadid=%lu", endFlag,
                     static_cast<unsigned long>(pthread_self()));
        __atomic_store_n(&self->m_end_flag, kEnded, __ATOMIC_RELEASE);
        return nullptr;
    }

    static inline thread_local const SimpleThread* t_current = nullptr;

    int m_flag = kMarker;
    int m_end_flag = kRunning;
    T* m_object;
    Entry m_entry;
    pthread_t m_threadId = 0;
    pthread_attr_t m_attr{};
};
