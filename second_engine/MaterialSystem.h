#pragma once
// Scene-wide shared uniforms (a background texture the host provides, for
// instance), attached to every pass whose shader text names them.
//
// Design rules: a material component is applied once after it joins (or gets
// a new material) and again on every layer update while shared uniforms have
// changed this frame; the change is forgotten after the frame's last layer
// (onPostUpdate), so components on every layer see it.  A removed shared
// uniform is detached from every pass of the scene's material components that
// holds that very object; a pass's own uniform of the same name stays.

#include <string>
#include <vector>

#include "render_core/core/SharePtr.h"
#include "render_core/core/Uniform.h"
#include "second_engine/System.h"
#include "second_engine/WalkList.h"

namespace VRC {
class Program;
class RenderState;
}  // namespace VRC

namespace QuorEngine {

class MaterialComponent;

// Whether the vertex or fragment shader text of the program contains `name`.
bool checkHasUniform(VRC::Program* program, const std::string& name);

class MaterialSystem : public System {
    QUOR_CLASS_NAMES("MaterialSystem", "System")

public:
    // Ignored when the name is taken.
    void addUniform(VRC::Uniform* uniform);
    VRC::Uniform* getUniform(const std::string& name) const;
    void removeUniformBy(const std::string& name);

    void onUpdate(unsigned int layer, double deltaTime) override;
    void onPostUpdate(double deltaTime) override;
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;

    const std::vector<VRC::SharePtr<VRC::Uniform>>& getUniforms() const { return m_uniforms; }

private:
    template <class F>
    static void eachState(MaterialComponent* component, F f);
    void detachRemoved(MaterialComponent* component);

    std::vector<VRC::SharePtr<VRC::Uniform>> m_uniforms;
    std::vector<VRC::SharePtr<VRC::Uniform>> m_removedUniforms;
    bool m_changed = false;
    WalkList<MaterialComponent> m_materialComponents;
};

}  // namespace QuorEngine
