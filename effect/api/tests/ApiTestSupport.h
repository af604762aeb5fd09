#pragma once
// Test helpers for the exported functions: an effect instance made through
// the C interface, a handle that names nothing, and the handle codes every
// framed function shares.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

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

// An exported function called with a handle, named for failure messages.
struct FramedCall {
    const char* name;
    std::function<int(vqe_effect_handle_t)> call;
};

// Each call answers -5 for a null handle, and -6 for a handle never handed
// out and for `destroyed`.
inline void expectHandleCodes(const std::vector<FramedCall>& calls, vqe_effect_handle_t destroyed) {
    for (const FramedCall& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(nullptr), -5);
        EXPECT_EQ(c.call(neverUsedHandle()), -6);
        EXPECT_EQ(c.call(destroyed), -6);
    }
}

}  // namespace api_test
