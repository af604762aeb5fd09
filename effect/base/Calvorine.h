#pragma once
// The process singleton that keeps each thread's current instance context.
// Created on first use (thread-safely) and never destroyed; a thread that
// ends frees nothing.

#include <pthread.h>

namespace VQE {

class VQEContext;

class Calvorine {
public:
    static Calvorine* instance();

    // The calling thread's current context; null when none was installed.
    VQEContext* getThreadContext() const;
    void setThreadContext(VQEContext* context);
    // The thread-local key of the current context (for workers that carry a
    // thread's context over); false when the key could not be made.
    bool contextKey(pthread_key_t& key) const {
        key = m_key;
        return m_keyValid;
    }

    Calvorine(const Calvorine&) = delete;
    Calvorine& operator=(const Calvorine&) = delete;

private:
    Calvorine();
    ~Calvorine();
    static void initInstance();

    pthread_key_t m_key;
    bool m_keyValid = false;
};

}  // namespace VQE
