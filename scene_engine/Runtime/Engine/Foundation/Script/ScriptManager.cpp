#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"

#include <atomic>

#include "scene_engine/Runtime/Engine/Foundation/Script/Script.h"

namespace LustrinEngine {

// Abstract and made only by the host's factory: no pool, no creation by name.
class ScriptManagerRTTI : public RTTIType<ScriptManager, Object, ScriptManagerRTTI> {
public:
    ScriptManagerRTTI() : RTTIType(Name("ScriptManager"), Name("LustrinEngine::ScriptManager")) {
        m_kind = RTTI_KIND_CLASS;
    }
    Variant createInstance() override { return Variant(); }
};
LTG_IMPLEMENT_RTTI(ScriptManager, ScriptManagerRTTI, "ScriptManager")

namespace {
std::atomic<ScriptManager::Factory> s_factory{nullptr};
}

void ScriptManager::registerFactory(Factory factory) { s_factory.store(factory); }

ScriptManager* ScriptManager::createScriptManager(void* callback) {
    Factory f = s_factory.load();
    return f ? f(callback) : nullptr;
}

Variant ScriptManager::callWith(Script* script, const std::string& name, const std::vector<Variant>& a) {
    switch (a.size()) {
        case 0: return call(script, name);
        case 1: return call(script, name, a[0]);
        case 2: return call(script, name, a[0], a[1]);
        case 3: return call(script, name, a[0], a[1], a[2]);
        case 4: return call(script, name, a[0], a[1], a[2], a[3]);
        case 5: return call(script, name, a[0], a[1], a[2], a[3], a[4]);
        default: return Variant();
    }
}

}  // namespace LustrinEngine
