#pragma once
// The process-wide registry of curve-engine classes: one factory per type
// name.
//
// Design rules: the first registration of a name stays in force; a refused
// factory is released by the registry.  The engine's own classes are
// registered by one explicit function that runs once, on the registry's first
// use; other modules add theirs with CurveRegAgent.  Unknown names give null,
// silently.  After loading the map is only read, on the frame thread.

#include <atomic>
#include <memory>
#include <unordered_map>

#include "curve_engine/src/foundation2D/CurveClass.h"

namespace CurveEngine {

class CurveFactory {
public:
    virtual ~CurveFactory() = default;
    // A new object at reference count 0.
    virtual CurveClass* create() = 0;
};

template <class T>
class CurveFactoryT : public CurveFactory {
public:
    using Creator = T* (*)();
    explicit CurveFactoryT(Creator creator) : m_creator(creator) {}
    CurveClass* create() override { return m_creator ? m_creator() : nullptr; }

private:
    Creator m_creator;
};

struct CurveNameHash {
    size_t operator()(const VRC::Name& name) const { return name.getID(); }
};

class CurveRegistry {
public:
    using Map = std::unordered_map<VRC::Name, std::unique_ptr<CurveFactory>, CurveNameHash>;

    // The map, with the engine's own classes registered.
    static Map& getFactortyMapping();
    // Takes ownership of `factory`; false (factory released) when the name is taken.
    static bool registeFactory(const VRC::Name& name, CurveFactory* factory);
    // A new object of the class registered under `name` (count 0), or null.
    static CurveClass* create(const VRC::Name& name);
    template <class T>
    static T* create() {
        return static_cast<T*>(create(T::classTypeStatic()));
    }

private:
    static Map& map();
};

// Registers the engine's own classes; runs once, from the registry's first use.
void registerCurveEngineClasses();

// Registers class T on construction; only the first agent of a class acts.
template <class T>
class CurveRegAgent {
public:
    explicit CurveRegAgent(T* (*creator)()) {
        if (g_counter.fetch_add(1) != 0) return;
        CurveRegistry::registeFactory(T::classTypeStatic(), new CurveFactoryT<T>(creator));
    }
    static inline std::atomic<int> g_counter{0};
};

// The standard creator: one new, default-constructed object.
template <class T>
T* createCurveObject() {
    return new T();
}

// Type names of the systems, from which hosts build their scenes' system lists.
namespace SystemNames {
inline const VRC::Name& renderSystem2D() { static const VRC::Name n("RenderSystem2D"); return n; }
inline const VRC::Name& spriteSystem() { static const VRC::Name n("SpriteSystem"); return n; }
inline const VRC::Name& material2DSystem() { static const VRC::Name n("Material2DSystem"); return n; }
inline const VRC::Name& animation2DSystem() { static const VRC::Name n("Animation2DSystem"); return n; }
inline const VRC::Name& animSystem() { static const VRC::Name n("AnimSystem"); return n; }
inline const VRC::Name& generalEffectSystem() { static const VRC::Name n("GeneralEffectSystem"); return n; }
inline const VRC::Name& pinSystem() { static const VRC::Name n("PinSystem"); return n; }
inline const VRC::Name& scriptSystem() { static const VRC::Name n("ScriptSystem"); return n; }
}  // namespace SystemNames

}  // namespace CurveEngine
