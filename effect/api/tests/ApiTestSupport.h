#pragma once
// Test helpers for the exported functions: an effect instance entered in the
// process-wide handle table, and usage-event capture.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/base/HandlesManager.h"
#include "foundation/log/TrevixTracker.h"

namespace api_test {

// An (uninitialised) effect instance made and destroyed through the C interface.
class TableEntry {
public:
    TableEntry() {
        vqe_effect_create(&m_handle);
        auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(m_handle));
        m_manager = guard.get();  // stays valid until withdraw()
    }
    ~TableEntry() { withdraw(); }
    TableEntry(const TableEntry&) = delete;
    TableEntry& operator=(const TableEntry&) = delete;

    void* handle() const { return m_handle; }
    uint64_t slot() const { return VQE::api::slotOf(m_handle); }
    VQE::EffectManager& manager() { return *m_manager; }
    // Destroys the instance; the handle then names nothing.
    void withdraw() {
        if (!m_manager) return;
        vqe_effect_destroy(m_handle);
        m_manager = nullptr;
    }

private:
    vqe_effect_handle_t m_handle = nullptr;
    VQE::EffectManager* m_manager = nullptr;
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
