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
