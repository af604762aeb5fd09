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

class Camera;
class RendererDevice;
struct Vector4f;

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

    // Insert or overwrite a name's binding in the matching map.
    void setCamAutoBinding(const Name& name, AutoBinding binding) { m_cameraBindings[name] = binding; }
    void setSysAutoBinding(const Name& name, AutoBinding binding) { m_sysBindings[name] = binding; }
    void setNodeAutoBinding(const Name& name, AutoBinding binding) { m_nodeBindings[name] = binding; }

    // Hands the camera's values of every camera binding to the current
    // instance's renderer device; builtin ids without a camera value set nothing.
    void applyCameraAutoBinding(Camera* camera);
    // Hands the time values of every system binding to the device.
    void applySysAutoBinding(RendererDevice* device);

    // Time values from the current instance's game time t and last frame
    // delta dt (zeros without an instance): (t/20, t, 2t, 3t); sines and
    // cosines of (t/8, t/4, t/2, t); (dt, 1/dt, 0, 0).
    static Vector4f getTime();
    static Vector4f getSinTime();
    static Vector4f getCosTime();
    static Vector4f getDeltaTime();
    // The same from given times, for callers that hold them.
    static Vector4f timeOf(double t);
    static Vector4f sinTimeOf(double t);
    static Vector4f cosTimeOf(double t);
    static Vector4f deltaTimeOf(double dt);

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
