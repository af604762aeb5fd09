#pragma once
// Test helpers for the exported functions: an effect instance made through
// the C interface, and a handle that names nothing.

#include <cstdint>

#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/base/HandlesManager.h"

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

}  // namespace api_test
