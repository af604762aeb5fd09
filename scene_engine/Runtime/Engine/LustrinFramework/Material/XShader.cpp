#include "scene_engine/Runtime/Engine/LustrinFramework/Material/XShader.h"

#include <algorithm>

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Material.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/PropertySheet.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/ShaderPipeline.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(XShader, Object, "XShader", "LustrinEngine::XShader",
               Property::bind("properties", &XShader::getProperties, &XShader::setProperties, 7);
               Property::bind("renderQueue", &XShader::m_renderQueue, 7);
               Property::bind("passes", &XShader::getPasses, &XShader::setPasses, 7);
               Property::bind("shadowMapStaticPass", &XShader::getCustomizedShadowMapStaticPass,
                              &XShader::setCustomizedShadowMapStaticPass, 7);
               Property::bind("shadowMapDynamicPass", &XShader::getCustomizedShadowMapDynamicPass,
                              &XShader::setCustomizedShadowMapDynamicPass, 7);
               Method::bind(Method::sig("addPass", "pass"), &XShader::addPass);)

namespace {

Pass* passAt(const Vector& list, int i) { return dynamic_cast<Pass*>(list[i].getObject()); }

}  // namespace

XShader::XShader() { m_dynamicStateInfos.max_load_factor(1.0f); }

XShader::~XShader() { removeAllPasses(); }

SharePtr<PropertySheet> XShader::getProperties() const { return m_properties; }

void XShader::setProperties(PropertySheet* sheet) { m_properties = sheet; }

void XShader::releaseAllShaderPipelines() {
    // A material may unregister while it lets go; walk a copy.
    const std::vector<Material*> users = m_materials;
    for (Material* m : users) m->releaseShaderPipeline();
}

void XShader::removeFrom(Material* material) {
    auto it = std::find(m_materials.begin(), m_materials.end(), material);
    if (it != m_materials.end()) m_materials.erase(it);
}

void XShader::addPass(Pass* pass) {
    if (!pass) return;
    releaseAllShaderPipelines();
    m_passes.pushBack(Variant(static_cast<Object*>(pass)));
    pass->useBy(this);
    m_dynamicStatesDirty = true;
}

void XShader::setPasses(const Vector& passes) {
    releaseAllShaderPipelines();
    for (int i = 0; i < m_passes.size(); ++i)
        if (Pass* p = passAt(m_passes, i)) p->removeFrom(this);
    m_passes = passes;
    for (int i = 0; i < m_passes.size(); ++i)
        if (Pass* p = passAt(m_passes, i)) p->useBy(this);
    m_dynamicStatesDirty = true;
}

void XShader::removePass(int index) {
    const Vector& mPasses = m_passes;
    LE_ASSERT_RETURN(index >= 0);
    LE_ASSERT_RETURN(index < mPasses.size());
    releaseAllShaderPipelines();
    if (Pass* p = passAt(m_passes, index)) p->removeFrom(this);
    m_passes.remove(index);
    m_dynamicStatesDirty = true;
}

void XShader::removeAllPasses() {
    for (int i = 0; i < m_passes.size(); ++i)
        if (Pass* p = passAt(m_passes, i)) p->removeFrom(this);
    m_passes.clear();
    for (Pass* p : {m_selectionPass.get(), m_shadowMapStaticPass.get(), m_shadowMapDynamicPass.get()})
        if (p) p->removeFrom(this);
    m_dynamicStatesDirty = true;
}

Pass* XShader::getPass(int index) const {
    if (index < 0 || index >= m_passes.size()) return nullptr;
    return passAt(m_passes, index);
}

Pass* XShader::getPassBy(const Name& name) const {
    for (int i = 0; i < m_passes.size(); ++i)
        if (Pass* p = passAt(m_passes, i))
            if (p->getName() == name.str()) return p;
    return nullptr;
}

SharePtr<ShaderPipeline> XShader::build(const Map& macros) {
    const Vector& mPasses = m_passes;
    LE_ASSERT_RETURN(!mPasses.empty(), nullptr);
    SharePtr<Pass> staticSlot = m_customizedStatic ? m_customizedStatic : m_shadowMapStaticPass;
    SharePtr<Pass> dynamicSlot = m_customizedDynamic ? m_customizedDynamic : m_shadowMapDynamicPass;
    SharePtr<ShaderPipeline> pipeline = ShaderPipeline::build(m_passes, macros, nullptr, &staticSlot, &dynamicSlot);
    // Built-in passes are made once per shader and shared by later builds;
    // the shader hears when they drop their pipelines.
    if (staticSlot != m_shadowMapStaticPass && staticSlot) staticSlot->useBy(this);
    if (dynamicSlot != m_shadowMapDynamicPass && dynamicSlot) dynamicSlot->useBy(this);
    m_shadowMapStaticPass = staticSlot;
    m_shadowMapDynamicPass = dynamicSlot;
    return pipeline;
}

const std::unordered_map<Name, DynamicStateInfo, NameHash>& XShader::getDynamicStateInfos() {
    if (!m_dynamicStatesDirty) return m_dynamicStateInfos;
    m_dynamicStateInfos.clear();
    for (int i = 0; i < m_passes.size(); ++i)
        if (Pass* p = passAt(m_passes, i))
            for (const auto& entry : p->getDynamicStateInfos()) m_dynamicStateInfos.emplace(entry.first, entry.second);
    m_dynamicStatesDirty = false;
    return m_dynamicStateInfos;
}

void XShader::enableMacro(const std::string& name, int value) {
    if (Quorer* q = Quorer::current()) q->enableShaderMacro(name, std::to_string(value));
}

void XShader::disableMacro(const std::string& name) {
    if (Quorer* q = Quorer::current()) q->disableShaderMacro(name);
}

const std::unordered_map<std::string, std::string>& XShader::getEnabledMacros() {
    static const std::unordered_map<std::string, std::string> kNone;
    Quorer* q = Quorer::current();
    return q ? q->getEnabledShaderMacros() : kNone;
}

}  // namespace LustrinEngine
