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

CurveRegistry::Map& CurveRegistry::getFactortyMapping() {
    static std::once_flag once;
    std::call_once(once, [] { registerCurveEngineClasses(); });
    return map();
}

bool CurveRegistry::registeFactory(const VRC::Name& name, CurveFactory* factory) {
    std::unique_ptr<CurveFactory> owned(factory);
    if (!owned) return false;
    Map& m = map();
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
