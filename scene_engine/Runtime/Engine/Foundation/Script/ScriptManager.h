#pragma once
// The engine side of the script host's contract.  The host (the Lua
// implementation) registers its factory once; each engine instance then makes
// its own manager from it.  Without a registered factory an instance has no
// script manager and scenes run without scripts.  Frame thread only.

#include <string>

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

// The log tag of script loading and calling.
constexpr const char* LE_SCRIPT_TAG = "LE_SCRIPT_TAG";

class Scene;
class Script;

class ScriptManager : public Object {
    LTG_DECLARE_RTTI(ScriptManager)
public:
    using Factory = ScriptManager* (*)(void* callback);
    // Registered by the script host; null unregisters.
    static void registerFactory(Factory factory);
    static ScriptManager* createScriptManager(void* callback);

    virtual void init() = 0;
    virtual void deinit() = 0;
    virtual void bind() = 0;
    virtual void clear() = 0;
    virtual SharePtr<Script> load(const std::string& path) = 0;
    virtual SharePtr<Script> load(const std::string& name, const std::string& source) = 0;
    virtual void unLoad(Script* script) = 0;
    virtual void bindSingleton(const char* name, Object* object) = 0;
    virtual Variant getParameter(Script* script, const std::string& name) = 0;
    virtual void setParameter(Script* script, const std::string& name, const Variant& value) = 0;
    virtual bool hasMethod(Script* script, const std::string& name) = 0;
    virtual Variant call(Script* script, const std::string& name) = 0;
    virtual Variant call(Script* script, const std::string& name, const Variant& a1) = 0;
    virtual Variant call(Script* script, const std::string& name, const Variant& a1, const Variant& a2) = 0;
    virtual Variant call(Script* script, const std::string& name, const Variant& a1, const Variant& a2,
                         const Variant& a3) = 0;
    virtual Variant call(Script* script, const std::string& name, const Variant& a1, const Variant& a2,
                         const Variant& a3, const Variant& a4) = 0;
    virtual Variant call(Script* script, const std::string& name, const Variant& a1, const Variant& a2,
                         const Variant& a3, const Variant& a4, const Variant& a5) = 0;
    virtual Variant callGlobal(const std::string& table, const std::string& name, const Variant& a1,
                               const Variant& a2, const Variant& a3, const Variant& a4, const Variant& a5) = 0;
    virtual void garbageCollect() = 0;
    virtual int getTweenRef(Scene* scene) = 0;
    virtual void register_tweenRef(Scene* scene, int ref) = 0;
    virtual void removeTweenRef(Scene* scene) = 0;
    virtual bool isDirty() = 0;
    virtual void setPackagePath(const std::string& path) = 0;

    // A call with up to five arguments taken from a vector (more call nothing).
    Variant callWith(Script* script, const std::string& name, const std::vector<Variant>& args);

protected:
    ~ScriptManager() override = default;
};

}  // namespace LustrinEngine
