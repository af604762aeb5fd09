#pragma once
// The shader asset: ordered passes, the property sheet of its parameters, a
// default render queue and the passes for shadow maps and selection.
// Materials ask it for a shader pipeline built with their macros; every edit
// of its pass list drops the pipelines of the materials that use it.

#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Pass.h"

namespace LustrinEngine {

class Material;
class PropertySheet;
class ShaderPipeline;

class XShader : public Object, public PassUser {
    LTG_DECLARE_RTTI(XShader)
public:
    XShader();

    // A null pass is ignored.
    void addPass(Pass* pass);
    const Vector& getPasses() const { return m_passes; }
    void setPasses(const Vector& passes);
    void removePass(int index);
    void removeAllPasses();
    Pass* getPass(int index) const;
    Pass* getPassBy(const Name& name) const;
    int getPassCount() const { return m_passes.size(); }

    Pass* getSelectionPass() const { return m_selectionPass.get(); }
    void setSelectionPass(Pass* p) { m_selectionPass = p; }
    Pass* getShadowMapStaticPass() const { return m_shadowMapStaticPass.get(); }
    void setShadowMapStaticPass(Pass* p) { m_shadowMapStaticPass = p; }
    Pass* getShadowMapDynamicPass() const { return m_shadowMapDynamicPass.get(); }
    void setShadowMapDynamicPass(Pass* p) { m_shadowMapDynamicPass = p; }
    Pass* getCustomizedShadowMapStaticPass() const { return m_customizedStatic.get(); }
    void setCustomizedShadowMapStaticPass(Pass* p) { m_customizedStatic = p; }
    Pass* getCustomizedShadowMapDynamicPass() const { return m_customizedDynamic.get(); }
    void setCustomizedShadowMapDynamicPass(Pass* p) { m_customizedDynamic = p; }

    SharePtr<PropertySheet> getProperties() const;
    void setProperties(PropertySheet* sheet);

    void useBy(Material* material) { m_materials.push_back(material); }
    void removeFrom(Material* material);
    size_t materialCount() const { return m_materials.size(); }
    void releaseAllShaderPipelines();
    void releasePassPipelines() override { releaseAllShaderPipelines(); }

    SharePtr<ShaderPipeline> build(const Map& macros);
    const std::unordered_map<Name, DynamicStateInfo, NameHash>& getDynamicStateInfos();

    static void enableMacro(const std::string& name, int value);
    static void disableMacro(const std::string& name);
    static const std::unordered_map<std::string, std::string>& getEnabledMacros();

    int m_renderQueue = 2000;

protected:
    ~XShader() override;

private:
    Vector m_passes;
    SharePtr<Pass> m_selectionPass;
    SharePtr<Pass> m_shadowMapStaticPass;
    SharePtr<Pass> m_shadowMapDynamicPass;
    SharePtr<Pass> m_customizedStatic;
    SharePtr<Pass> m_customizedDynamic;
    SharePtr<PropertySheet> m_properties;
    std::vector<Material*> m_materials;
    std::unordered_map<Name, DynamicStateInfo, NameHash> m_dynamicStateInfos;
    bool m_dynamicStatesDirty = true;
};

}  // namespace LustrinEngine
