#include "second_engine/QuorRegistry.h"

#include <mutex>

namespace QuorEngine {

namespace {
// Set while the engine's classes register, so their own add() calls do not
// wait for the registration they are part of.
thread_local bool t_registeringEngineClasses = false;
}  // namespace

QuorRegistry::Map& QuorRegistry::map() {
    // Never destroyed: objects may be released from other static destructors.
    static Map* all = [] {
        auto* m = new Map();
        m->max_load_factor(1.0f);
        return m;
    }();
    return *all;
}

void QuorRegistry::ensureEngineClasses() {
    if (t_registeringEngineClasses) return;
    static std::once_flag once;
    std::call_once(once, [] {
        t_registeringEngineClasses = true;
        registerEngineClasses();
        t_registeringEngineClasses = false;
    });
}

QuorRegistry::Map& QuorRegistry::getAll() {
    ensureEngineClasses();
    return map();
}

bool QuorRegistry::add(const VRC::Name& name, QuorFactory* factory) {
    std::unique_ptr<QuorFactory> owned(factory);
    if (!owned) return false;
    Map& all = getAll();
    if (all.count(name)) return false;
    all.emplace(name, std::move(owned));
    return true;
}

QuorFactory* QuorRegistry::getFactory(const VRC::Name& name) {
    Map& all = getAll();
    auto it = all.find(name);
    return it == all.end() ? nullptr : it->second.get();
}

QuorClass* QuorRegistry::create(const VRC::Name& name) {
    QuorFactory* factory = getFactory(name);
    return factory ? factory->create() : nullptr;
}

void QuorRegistry::destroy(QuorClass* object) {
    if (!object) return;
    if (QuorFactory* factory = getFactory(object->getClassType())) factory->destroy(object);
}

}  // namespace QuorEngine
