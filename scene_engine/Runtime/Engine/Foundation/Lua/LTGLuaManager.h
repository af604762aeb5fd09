#pragma once
// The script host of one engine instance: one Lua 5.1 interpreter in which
// the package scripts of its scenes run.
//
// Design rules:
// - The interpreter is budgeted and sandboxed (foundation/Lua): every call
//   into scripts runs protected under the instruction, memory and time
//   budgets; a script that runs past them or reaches outside its package has
//   that call ended, is logged and is not called again.  Scripts reach files
//   only inside the package folders this manager loaded from or was given.
// - Nothing a script does raises into the engine: loads report through the
//   record's load state, calls answer nil, the rest return quietly.
// - The folder prefix and package path are this manager's own, so engine
//   instances never see each other's.
// - Frame thread only; no lock.

#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "scene_engine/Runtime/Engine/Foundation/Script/Script.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"

struct lua_State;

namespace LustrinEngine {

// A loaded script instance: the registry reference of its instance table.
class LuaScript : public Script {
    LTG_DECLARE_RTTI(LuaScript)
public:
    LuaScript() = default;

    int getRef() const override { return m_ref; }
    void setRef(int ref) { m_ref = ref; }
    // Disabled after it ran past its budgets or reached outside its package.
    bool isDisabled() const { return m_disabled; }
    void setDisabled(bool on) { m_disabled = on; }
    // The text it was loaded under (its path or its name), for log lines.
    const std::string& getSource() const { return m_source; }
    void setSource(const std::string& source) { m_source = source; }

protected:
    ~LuaScript() override = default;

private:
    int m_ref = -1;
    bool m_disabled = false;
    std::string m_source;
};

class LuaManager : public ScriptManager {
    LTG_DECLARE_RTTI(LuaManager)
public:
    using BindCallback = std::function<void(void*)>;
    // Opens the app's own script modules into a new interpreter (the effect
    // layer registers its module opener); without one only the standard
    // libraries are opened.
    using LibraryOpener = int (*)(lua_State*);

    explicit LuaManager(const BindCallback& callback = BindCallback());

    // Registers the factory that engine instances make their managers with,
    // and the value types' script functions; idempotent.
    static void registerScriptHost();
    static void setLibraryOpener(LibraryOpener opener);
    // The manager whose interpreter L is (null for other states).
    static LuaManager* fromState(lua_State* L);

    void init() override;
    void deinit() override;
    void bind() override;
    void clear() override;
    SharePtr<Script> load(const std::string& path) override;
    SharePtr<Script> load(const std::string& name, const std::string& source) override;
    void unLoad(Script* script) override;
    void bindSingleton(const char* name, Object* object) override;
    Variant getParameter(Script* script, const std::string& name) override;
    void setParameter(Script* script, const std::string& name, const Variant& value) override;
    bool hasMethod(Script* script, const std::string& name) override;
    Variant call(Script* script, const std::string& name) override;
    Variant call(Script* script, const std::string& name, const Variant& a1) override;
    Variant call(Script* script, const std::string& name, const Variant& a1, const Variant& a2) override;
    Variant call(Script* script, const std::string& name, const Variant& a1, const Variant& a2,
                 const Variant& a3) override;
    Variant call(Script* script, const std::string& name, const Variant& a1, const Variant& a2, const Variant& a3,
                 const Variant& a4) override;
    Variant call(Script* script, const std::string& name, const Variant& a1, const Variant& a2, const Variant& a3,
                 const Variant& a4, const Variant& a5) override;
    Variant callGlobal(const std::string& table, const std::string& name, const Variant& a1, const Variant& a2,
                       const Variant& a3, const Variant& a4, const Variant& a5) override;
    void garbageCollect() override;
    int getTweenRef(Scene* scene) override;
    void register_tweenRef(Scene* scene, int ref) override;
    void removeTweenRef(Scene* scene) override;
    bool isDirty() override { return m_dirty; }
    void setPackagePath(const std::string& path) override;

    // The common instance call; each argument pointer may be null (skipped).
    Variant _call(Script* script, const std::string& name, const Variant* p1, const Variant* p2, const Variant* p3,
                  const Variant* p4, const Variant* p5);
    // Runs <dir>/.vscode/DebugConnect.MarkGen.lua when it exists inside a
    // package folder; whether it exists.
    bool debug_connect(const std::string& dir);

    lua_State* getState() const { return m_state; }
    int getLiveCount() const { return m_liveCount; }
    int getLastCount() const { return m_lastCount; }
    const std::string& getFolderPrefix() const { return m_folderPrefix; }
    const std::string& getPackagePath() const { return m_packagePath; }
    // Allows scripts to read files below `folder`.
    bool allowFolder(const std::string& folder);

    // The folder of a package this manager loaded from, by its 32 digits.
    std::string packageFolderOf(const std::string& packageId) const;

    // Binding pieces, in the order bind runs them.
    void bindVector();
    void bindProxyMetaMethod(const char* valueTypeName);

    // One host call's work inside the interpreter (LTGLuaManager.cpp).
    struct CallFrame;

protected:
    ~LuaManager() override;

private:
    static int callTrampoline(lua_State* L);
    bool runProtected(CallFrame* frame);
    // Logs and disables a script whose last call ran past its budgets.
    bool checkBudget(LuaScript* script, const std::string& what);
    SharePtr<Script> completeLoad(LuaScript* record, const SharePtr<Script>& holder, CallFrame& frame,
                                  const std::string& key, const std::string& base);
    LuaScript* makeRecord(bool throughRegistry);

    lua_State* m_state = nullptr;
    int m_liveCount = 0;
    int m_lastCount = 0;
    std::unordered_map<std::string, int> m_cache;
    BindCallback m_bindCallback;
    std::map<Scene*, int> m_tweenRefs;
    bool m_dirty = false;
    bool m_bound = false;
    int m_trampolineRef = -1;
    std::string m_folderPrefix;
    std::string m_packagePath;
    std::unordered_map<std::string, std::string> m_packageFolders;
};

}  // namespace LustrinEngine
