#include "curve_engine/src/foundation2D/CurveRegistry.h"

#include <mutex>

namespace CurveEngine {

CurveRegistry::Map& CurveRegistry::map() {
    static Map* instance = [] {
        auto* m = new Map();
        m->max_load_factor(1.0f);
        return m;
    }();
    return *instance;
}

namespace {
// Set while the engine's classes register, so their own registrations do not
// wait for the registration they are part of.
thread_local bool t_registeringEngineClasses = false;
}  // namespace

CurveRegistry::Map& CurveRegistry::getFactortyMapping() {
    if (!t_registeringEngineClasses) {
        static std::once_flag once;
        std::call_once(once, [] {
            t_registeringEngineClasses = true;
            registerCurveEngineClasses();
            t_registeringEngineClasses = false;
        });
    }
    return map();
}

bool CurveRegistry::registeFactory(const VRC::Name& name, CurveFactory* factory) {
    std::unique_ptr<CurveFactory> owned(factory);
    if (!owned) return false;
    // The engine's classes come first whatever registers first, so a class
    // registered under an engine name is refused rather than replacing it.
    Map& m = getFactortyMapping();
    if (m.find(name) != m.end()) return false;
    m.emplace(name, std::move(owned));
    return true;
}

CurveClass* CurveRegistry::create(const VRC::Name& name) {
    Map& m = getFactortyMapping();
    auto it = m.find(name);
    if (it == m.end()) return nullptr;
    return it->second->create();
}

}  // namespace CurveEngine
