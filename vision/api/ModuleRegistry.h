#pragma once
// Where each vision module publishes the table of its C functions.  Callers
// never link a module directly: they look its table up here on every use, so
// a module that is not part of the build (or not registered yet) is a failed
// call with kVisionNoModule rather than a missing symbol.
//
// Tables are plain structs of function pointers owned by whoever registers
// them; they must outlive their registration.  Lookups are lock-free.

#include <atomic>
#include <cstdint>

namespace vision {

// What every call answers when its module has registered no table.
constexpr int32_t kVisionNoModule = -1001;

template <class Api>
class ModuleRegistry {
public:
    static const Api* get() { return s_table.load(std::memory_order_acquire); }
    // Null unregisters.  Returns the table that was registered before.
    static const Api* set(const Api* table) { return s_table.exchange(table, std::memory_order_acq_rel); }

private:
    static inline std::atomic<const Api*> s_table{nullptr};
};

// The function of a module table, or null when the module or the function is
// missing.
template <class Api, class Fn>
Fn moduleFunction(Fn Api::*member) {
    const Api* table = ModuleRegistry<Api>::get();
    return table ? table->*member : nullptr;
}

// Calls a function of a module table; `missing` is the answer when the
// module or the function is not there.
template <class Api, class R, class... P, class... A>
R callModule(R (*Api::*member)(P...), R missing, A&&... args) {
    R (*fn)(P...) = moduleFunction(member);
    return fn ? fn(static_cast<P>(args)...) : missing;
}

// The same for functions that answer nothing; false when nothing was called.
template <class Api, class... P, class... A>
bool callModuleVoid(void (*Api::*member)(P...), A&&... args) {
    void (*fn)(P...) = moduleFunction(member);
    if (!fn) return false;
    fn(static_cast<P>(args)...);
    return true;
}

}  // namespace vision
