#pragma once
// A component running a package script: it names the script by path, holds
// the loaded instance, queues calls made before the instance exists and
// replays them right after the instance's "onStart".

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BehaviorComponent.h"

namespace LustrinEngine {

class Script;
class ScriptManager;

// A queued call: the function name and copies of up to five arguments.
struct Command {
    std::string name;
    std::vector<Variant> args;
};

class ScriptComponent : public BehaviorComponent {
    LTG_DECLARE_RTTI(ScriptComponent)
public:
    ScriptComponent() = default;

    bool isUniqueInEntity() const override { return false; }
    void onNotifyAttachedToEntity() override { BehaviorComponent::onNotifyAttachedToEntity(); }
    void setEnable(bool enable) override;
    Object* cloneObject(CloneTable* table) override;

    virtual void setPath(const std::string& path) { m_path = path; }
    virtual const std::string& getClassName();
    virtual void setScript(Script* script);
    virtual void onDestroy();

    const std::string& getPath() const { return m_path; }
    void setClassName(const std::string& name) { m_className = name; }
    Script* getScript() const { return m_script.get(); }
    Map GetProperties() const { return m_properties; }
    void SetProperties(const Map& properties) { m_properties = properties; }
    bool isScriptStarted() const { return m_scriptStarted; }
    void setScriptStarted(bool on) { m_scriptStarted = on; }
    size_t pendingCount() const { return m_pending.size(); }

    Variant call(const std::string& name);
    Variant call(const std::string& name, const Variant& a1);
    Variant call(const std::string& name, const Variant& a1, const Variant& a2);
    Variant call(const std::string& name, const Variant& a1, const Variant& a2, const Variant& a3);
    Variant call(const std::string& name, const Variant& a1, const Variant& a2, const Variant& a3, const Variant& a4);
    Variant call(const std::string& name, const Variant& a1, const Variant& a2, const Variant& a3, const Variant& a4,
                 const Variant& a5);
    Variant callWith(const std::string& name, const std::vector<Variant>& args);
    bool hasMethod(const std::string& name);
    void SetProperty(const std::string& name, const Variant& value);
    void flush();
    // Drops the first queued "onEnable" (the start sends its own).
    void dropPendingEnable();
    void loadScript(ScriptComponent* target);

protected:
    ~ScriptComponent() override;

private:
    friend class ScriptComponentRTTI;
    SharePtr<Script> m_script;
    std::string m_path;
    std::string m_className;
    std::deque<std::shared_ptr<Command>> m_pending;
    Map m_properties;
    bool m_scriptStarted = false;
};

}  // namespace LustrinEngine
