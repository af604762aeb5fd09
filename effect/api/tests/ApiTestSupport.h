#pragma once
// Test helpers for the exported functions: an effect instance entered in the
// process-wide handle table, and usage-event capture.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/base/EffectManager.h"
#include "effect/effect_framework/base/HandlesManager.h"
#include "foundation/log/TrevixTracker.h"

namespace api_test {

// An (uninitialised) effect manager reachable through a public handle.
class TableEntry {
public:
    TableEntry() : m_manager(new VQE::EffectManager()) {
        m_slot = VQE::effectManagers->addPointer(m_manager);
        m_manager->setHandle(m_slot);
    }
    ~TableEntry() { withdraw(); }
    TableEntry(const TableEntry&) = delete;
    TableEntry& operator=(const TableEntry&) = delete;

    void* handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(m_slot)); }
    uint32_t slot() const { return m_slot; }
    VQE::EffectManager& manager() { return *m_manager; }
    // Withdraws and deletes the instance; the handle then names nothing.
    void withdraw() {
        if (!m_manager) return;
        delete VQE::effectManagers->releasePointer(m_slot, false);
        m_manager = nullptr;
    }

private:
    VQE::EffectManager* m_manager;
    uint32_t m_slot = 0;
};

// A handle whose slot was never handed out.
inline void* neverUsedHandle() { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x7ffffff0u)); }

struct UsageEvent {
    std::string event;
    std::string json;
};

class UsageCapture {
public:
    UsageCapture() {
        std::lock_guard<std::mutex> lock(mutex());
        events().clear();
        VQEBasic::effect_add_trevix_func(&record);
    }
    ~UsageCapture() { VQEBasic::effect_remove_trevix_func(&record); }
    std::vector<UsageEvent> all() const {
        std::lock_guard<std::mutex> lock(mutex());
        return events();
    }
    static int record(const char* event, const char* json, const char*) {
        std::lock_guard<std::mutex> lock(mutex());
        events().push_back({event ? event : "", json ? json : ""});
        return 0;
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<UsageEvent>& events() {
        static std::vector<UsageEvent> e;
        return e;
    }
};

}  // namespace api_test
