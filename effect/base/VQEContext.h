#pragma once
// The registry of one engine instance: its capabilities, systems and managers
// by name, plus named float values.
//
// Design rules:
// - The context stores pointers only and owns none of the objects.
// - Entries are made while the instance is built and initialised; afterwards
//   any thread working on the instance may look names up.  A lookup never
//   changes the maps, so concurrent lookups are safe.
// - The current context is per thread (VQEContextSetter installs one for the
//   duration of a call); threads outside such a call see null.
// - Each engine name is entered as exactly the type its readers cast to (the
//   table in VQEContext.cpp); the typed register and get functions check it in
//   debug builds, so a pointer is never read back as another class.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace VQE {

class VQEController;

// A process-unique tag per type; usable with incomplete types.
template <class T>
const void* contextTypeTag() {
    static const char tag = 0;
    return &tag;
}

struct Val {
    float value = 0.0f;
};

class VQEContext {
public:
    explicit VQEContext(VQEController* owner = nullptr) : m_controller(owner) {}
    VQEContext(const VQEContext&) = delete;
    VQEContext& operator=(const VQEContext&) = delete;

    // The calling thread's current context, or null.
    static VQEContext* instance();

    // Enter or replace an entry.
    void registerCap(const std::string& name, void* cap) { m_caps[name] = cap; }
    void registerSystem(const std::string& name, void* system) { m_systems[name] = system; }
    void registerManager(const std::string& name, void* manager) { m_managers[name] = manager; }

    // The pointer entered under the name; null when absent.
    void* getCap(const std::string& name) const { return find(m_caps, name); }
    void* getSystem(const std::string& name) const { return find(m_systems, name); }
    void* getManager(const std::string& name) const { return find(m_managers, name); }

    // Typed forms: the name must be entered / read as T (checked in debug builds).
    template <class T>
    void registerCapAs(const std::string& name, T* cap) {
        checkType(name, contextTypeTag<T>());
        registerCap(name, cap);
    }
    template <class T>
    void registerSystemAs(const std::string& name, T* system) {
        checkType(name, contextTypeTag<T>());
        registerSystem(name, system);
    }
    template <class T>
    void registerManagerAs(const std::string& name, T* manager) {
        checkType(name, contextTypeTag<T>());
        registerManager(name, manager);
    }
    template <class T>
    T* getCapAs(const std::string& name) const {
        checkType(name, contextTypeTag<T>());
        return static_cast<T*>(getCap(name));
    }
    template <class T>
    T* getSystemAs(const std::string& name) const {
        checkType(name, contextTypeTag<T>());
        return static_cast<T*>(getSystem(name));
    }
    template <class T>
    T* getManagerAs(const std::string& name) const {
        checkType(name, contextTypeTag<T>());
        return static_cast<T*>(getManager(name));
    }
    // Whether a name may be entered and read as the type of `tag`: true for the
    // type in the engine's table and for names the table does not fix.
    static bool entryTypeMatches(const std::string& name, const void* tag);

    void removeCap(const std::string& name) { m_caps.erase(name); }
    void removeSystem(const std::string& name) { m_systems.erase(name); }
    void removeManager(const std::string& name) { m_managers.erase(name); }

    void setValueFloat(const std::string& name, float value) { m_values[name].value = value; }
    // 0 when absent.
    float getValueFloat(const std::string& name) const;

    VQEController* getController() const { return m_controller; }
    // The effect handle of the instance (0 until the handle table assigns one).
    void setHandle(uint64_t handle) { m_handle = handle; }
    uint64_t getHandle() const { return m_handle; }

private:
    static void checkType(const std::string& name, const void* tag);
    using Map = std::unordered_map<std::string, void*>;
    static void* find(const Map& map, const std::string& name) {
        auto it = map.find(name);
        return it == map.end() ? nullptr : it->second;
    }

    Map m_caps;
    Map m_systems;
    Map m_managers;
    std::unordered_map<std::string, Val> m_values;
    VQEController* m_controller;
    uint64_t m_handle = 0;
};

// Installs a context (or null) as the calling thread's current one for its
// lifetime and restores the previous one afterwards; setters nest.
class VQEContextSetter {
public:
    explicit VQEContextSetter(VQEContext* context);
    ~VQEContextSetter();
    VQEContextSetter(const VQEContextSetter&) = delete;
    VQEContextSetter& operator=(const VQEContextSetter&) = delete;

private:
    VQEContext* m_previous;
};

}  // namespace VQE
