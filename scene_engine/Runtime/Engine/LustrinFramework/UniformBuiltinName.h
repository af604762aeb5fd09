#pragma once
// The shader uniform names the engine fills by itself (matrices, time,
// lights, shadows, frame buffers, atlas and deformation parameters), interned
// once per engine instance, with the builtin-id table handed to the renderer
// devices and the three auto-binding maps (camera, system, per object) that
// say which builtin id each name is bound to.

#include <map>
#include <string>
#include <vector>

#include "scene_engine/Runtime/Engine/Foundation/Name.h"

namespace LustrinEngine {

// How a builtin uniform is filled: its index in the builtin id table.
struct AutoBinding {
    int builtinId = -1;
    bool operator==(const AutoBinding& o) const { return builtinId == o.builtinId; }
};

// Names ordered by their text, so every walk over a binding map has one order.
struct NameTextLess {
    bool operator()(const Name& a, const Name& b) const { return a.str() < b.str(); }
};
using AutoBindingMap = std::map<Name, AutoBinding, NameTextLess>;

class UniformBuiltinName {
public:
    static constexpr int kNameCount = 86;
    static constexpr int kBuiltinIdCount = 70;

    UniformBuiltinName();

    // Fills the auto-binding maps and the builtin id table.
    void init();

    // The 86 names in construction order.
    const Name& nameAt(int index) const { return m_names[index]; }
    // The text of each builtin id (index 69 is empty); empty before init.
    const std::vector<std::string>& getEnumNameList() const { return m_enumNames; }
    const AutoBindingMap& getCameraAutoBindingMap() const { return m_cameraBindings; }
    const AutoBindingMap& getSysAutoBindingMap() const { return m_sysBindings; }
    const AutoBindingMap& getNodeAutoBindingMap() const { return m_nodeBindings; }

    // Named access for the draw code, by construction index.
    const Name& u_MVP() const { return m_names[0]; }
    const Name& u_Model() const { return m_names[8]; }
    const Name& u_Time() const { return m_names[24]; }
    const Name& u_FBOTexture() const { return m_names[68]; }
    const Name& _MainTex() const { return m_names[76]; }

    static const char* const kNames[kNameCount];

private:
    std::vector<Name> m_names;
    AutoBindingMap m_cameraBindings;
    AutoBindingMap m_sysBindings;
    AutoBindingMap m_nodeBindings;
    std::vector<std::string> m_enumNames;
};

}  // namespace LustrinEngine
