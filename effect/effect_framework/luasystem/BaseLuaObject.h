#pragma once
// Root of every native object a package script can receive.
//
// The class name selects the bound script class when native code wraps the
// object for a script, so every derived class that scripts may see answers its
// own unqualified name.  The name is matched exactly.

#include <cstdint>

class BaseLuaObject {
public:
    BaseLuaObject() = default;
    BaseLuaObject(const BaseLuaObject&) {}
    BaseLuaObject& operator=(const BaseLuaObject&) { return *this; }
    // Cuts loose every script instance that still refers to the object.
    virtual ~BaseLuaObject();

    virtual const char* getClassName() const { return "BaseLuaObject"; }
    virtual void getClassPtr() {}
    virtual uint64_t GetClassNameHash() const;

    // FNV-1a of a class name: the fixed per-class value GetClassNameHash answers.
    static uint64_t hashClassName(const char* name);

    // Set by the script module when the object is wrapped without ownership;
    // only such objects look for script instances to cut loose when they go.
    void markLentToScripts() { m_lentToScripts = true; }

private:
    bool m_lentToScripts = false;
};
