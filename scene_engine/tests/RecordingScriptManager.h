#pragma once
// A script manager that records what the engine asks of it, as the script
// host's factory would make one: calls as "<script name>.<function>(<args>)",
// loads, unloads, parameters and bound singletons.  Paths listed in
// `failing` load in the failed state; every other path loads.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/Script.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Event.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/ScriptComponent.h"

namespace calv_testing {

using namespace LustrinEngine;

inline std::string describe(const Variant& v) {
    if (v.isObject()) {
        Object* o = v.getObject();
        if (!o) return "null";
        if (auto* c = dynamic_cast<ScriptComponent*>(o)) return c->getPath();
        if (auto* e = dynamic_cast<Event*>(o)) return "event" + std::to_string(e->getType());
        return o->getName().empty() ? std::string(o->getRTTI()->getName().c_str()) : o->getName();
    }
    if (v.isNil()) return "nil";
    return v.toString();
}

// Records every call as "<script name>.<function>(<args>)".  Paths listed in
// `failing` load in the failed state; every other path loads.
class RecordingScriptManager : public ScriptManager {
public:
    static inline RecordingScriptManager* s_current = nullptr;
    // The callback the instance handed to the factory.
    static inline void* s_lastCallback = nullptr;
    std::vector<std::string> calls;
    std::set<std::string> failing;
    std::vector<std::string> loads;
    std::vector<std::string> unloads;
    std::vector<std::pair<std::string, std::string>> parameters;
    std::string packagePath;

    RecordingScriptManager() { s_current = this; }
    ~RecordingScriptManager() override { s_current = nullptr; }

    void init() override {}
    void deinit() override {}
    void bind() override {}
    void clear() override { calls.push_back("clear"); }
    SharePtr<Script> make(const std::string& name) {
        SharePtr<Script> s(static_cast<Script*>(
            Quorer::instance()->getObjectManager()->createObject(Name("Script"), 0)));
        s->setName(name);
        s->setLoadState(failing.count(name) ? SCRIPT_LOAD_FAILED : SCRIPT_LOADED);
        loads.push_back(name);
        return s;
    }
    SharePtr<Script> load(const std::string& path) override {
        // Scripts are named after their path inside the package.
        std::string name = path;
        if (name.compare(0, root.size(), root) == 0) name = name.substr(root.size());
        return make(name);
    }
    SharePtr<Script> load(const std::string& name, const std::string&) override { return make(name); }
    void unLoad(Script* s) override { unloads.push_back(s->getName()); }
    void bindSingleton(const char* name, Object* object) override {
        singletons.push_back(name);
        singletonObjects.push_back(object);
    }
    Variant getParameter(Script*, const std::string&) override { return Variant(); }
    void setParameter(Script* s, const std::string& name, const Variant& v) override {
        parameters.emplace_back(s->getName() + "." + name, describe(v));
    }
    bool hasMethod(Script*, const std::string& name) override { return name != "missing"; }
    Variant record(Script* s, const std::string& name, std::initializer_list<Variant> args) {
        std::string line = s->getName() + "." + name + "(";
        bool first = true;
        for (const Variant& a : args) {
            line += (first ? "" : ",") + describe(a);
            first = false;
        }
        calls.push_back(line + ")");
        return Variant(1);
    }
    Variant call(Script* s, const std::string& n) override { return record(s, n, {}); }
    Variant call(Script* s, const std::string& n, const Variant& a) override { return record(s, n, {a}); }
    Variant call(Script* s, const std::string& n, const Variant& a, const Variant& b) override {
        return record(s, n, {a, b});
    }
    Variant call(Script* s, const std::string& n, const Variant& a, const Variant& b, const Variant& c) override {
        return record(s, n, {a, b, c});
    }
    Variant call(Script* s, const std::string& n, const Variant& a, const Variant& b, const Variant& c,
                 const Variant& d) override {
        return record(s, n, {a, b, c, d});
    }
    Variant call(Script* s, const std::string& n, const Variant& a, const Variant& b, const Variant& c,
                 const Variant& d, const Variant& e) override {
        return record(s, n, {a, b, c, d, e});
    }
    Variant callGlobal(const std::string&, const std::string&, const Variant&, const Variant&, const Variant&,
                       const Variant&, const Variant&) override {
        return Variant();
    }
    void garbageCollect() override { calls.push_back("garbageCollect"); }
    int getTweenRef(Scene*) override { return -1; }
    void register_tweenRef(Scene*, int ref) override { calls.push_back("register_tweenRef(" + std::to_string(ref) + ")"); }
    void removeTweenRef(Scene*) override { calls.push_back("removeTweenRef"); }
    bool isDirty() override { return dirty; }
    bool dirty = false;
    void setPackagePath(const std::string& path) override { packagePath = path; }

    std::string root;  // the package root, stripped from loaded paths
    std::vector<std::string> singletons;
    std::vector<Object*> singletonObjects;  // beside their names

    // Calls whose function name is `name`, in order, leaving out those of the
    // tween module that every scene's TweenSystem loads.
    std::vector<std::string> callsOf(const std::string& name) const {
        std::vector<std::string> out;
        for (const std::string& c : calls) {
            if (c.compare(0, 12, "TweenSystem.") == 0) continue;
            if (c.find("." + name + "(") != std::string::npos) out.push_back(c);
        }
        return out;
    }
};

inline ScriptManager* makeRecordingManager(void* callback) {
    RecordingScriptManager::s_lastCallback = callback;
    return new RecordingScriptManager();
}

}  // namespace calv_testing
