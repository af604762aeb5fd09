#pragma once
// The process-wide registry of engine classes: one factory per class name.
//
// Design rules: a factory holds a shared reference to every object it created
// until QuorRegistry::destroy releases it, so an object held by nobody else
// ends inside destroy.  The first registration of a name wins; later ones are
// released.  The engine's own classes are registered by one explicit function
// that runs once, on the registry's first use; host features add theirs with
// QuorRegAgent.  Unknown names give null, silently.  Frame thread only (the
// one-time registration itself is safe under concurrent first use).

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "render_core/core/SharePtr.h"
#include "second_engine/NameHash.h"
#include "second_engine/QuorClass.h"

namespace QuorEngine {

class QuorFactory {
public:
    virtual ~QuorFactory() = default;
    virtual QuorClass* create() = 0;
    virtual void destroy(QuorClass* object) = 0;
    // Objects created and not yet destroyed.
    virtual size_t instanceCount() const = 0;
};

template <class T>
class QuorFactoryT : public QuorFactory {
public:
    using Creator = T* (*)();
    explicit QuorFactoryT(Creator creator) : m_creator(creator) {}

    QuorClass* create() override {
        T* object = m_creator ? m_creator() : nullptr;
        if (!object) return nullptr;
        m_instances.emplace_back(static_cast<QuorClass*>(object));
        return object;
    }

    void destroy(QuorClass* object) override {
        if (!object) return;
        for (auto it = m_instances.begin(); it != m_instances.end(); ++it) {
            if (it->get() != object) continue;
            // The entry leaves the list before the reference goes, so a
            // destructor that releases further objects of this class finds the
            // list consistent.
            VRC::SharePtr<QuorClass> last = std::move(*it);
            m_instances.erase(it);
            return;
        }
    }

    size_t instanceCount() const override { return m_instances.size(); }

    Creator m_creator;
    std::list<VRC::SharePtr<QuorClass>> m_instances;
};

class QuorRegistry {
public:
    using Map = std::unordered_map<VRC::Name, std::unique_ptr<QuorFactory>, NameHash>;

    // The map, with the engine's classes registered.
    static Map& getAll();
    // Takes ownership of `factory`; false (factory released) when the name is taken.
    static bool add(const VRC::Name& name, QuorFactory* factory);
    static QuorClass* create(const VRC::Name& name);
    template <class T>
    static T* create() {
        return static_cast<T*>(create(T::classTypeStatic()));
    }
    // Releases the factory's reference; `object` must be alive.
    static void destroy(QuorClass* object);
    static QuorFactory* getFactory(const VRC::Name& name);

private:
    static Map& map();
    static void ensureEngineClasses();
};

// Registers the engine's own classes (the function runs once, from the
// registry's first use; later calls do nothing).
void registerEngineClasses();

// Registers class T on construction; only the first agent of a class acts.
template <class T>
class QuorRegAgent {
public:
    explicit QuorRegAgent(T* (*creator)()) {
        if (s_registrations.fetch_add(1) != 0) return;
        QuorRegistry::add(T::classTypeStatic(), new QuorFactoryT<T>(creator));
    }
    static inline std::atomic<uint32_t> s_registrations{0};
};

// The standard creator: one new, default-constructed object.
template <class T>
T* createQuorObject() {
    return new T();
}

}  // namespace QuorEngine
