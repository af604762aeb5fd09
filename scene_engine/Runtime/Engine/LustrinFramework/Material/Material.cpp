#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Material.h"

#include <algorithm>
#include <memory>

#include "foundation/log/LELogSystem.h"
#include "graphics_device/LUSL/KeywordProgramManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/Buffer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/DeviceTextureManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/ShaderPipeline.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/XShader.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture2D.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(Material, Object, "Material", "LustrinEngine::Material",
               using M = Material;
               Property::bind("xshader", &M::getXShader, &M::setXShader, 7);
               Property::bind("properties", &M::m_properties, 5);
               Property::bind("renderQueue", &M::m_renderQueue, 7);
               Property::bind("passes", &M::m_passes, 5);
               Property::bind("enabledMacros", &M::m_enabledMacros, 5);
               Property::bind("mshaderPath", &M::m_shaderPath, 7);
               Method::bind(Method::sig("setFloat", "name", "f"), &M::setFloat);
               Method::bind(Method::sig("getFloat", "name"), &M::getFloat);
               Method::bind(Method::sig("setVec4", "name", "c"), &M::setVec4);
               Method::bind(Method::sig("getVec4", "name"), &M::getVec4);
               Method::bind(Method::sig("setVec3", "name", "c"), &M::setVec3);
               Method::bind(Method::sig("getVec3", "name"), &M::getVec3);
               Method::bind(Method::sig("setVec2", "name", "c"), &M::setVec2);
               Method::bind(Method::sig("getVec2", "name"), &M::getVec2);
               Method::bind(Method::sig("setMat4", "name", "m"), &M::setMat4);
               Method::bind(Method::sig("getMat4", "name"), &M::getMat4);
               Method::bind(Method::sig("setTex", "name", "tex"), &M::setTex);
               Method::bind(Method::sig("getTex", "name"), &M::getTex);
               Method::bind(Method::sig("setMultiValue", "name", "val", "rows", "cols", "count"),
                            &M::setMultiValueVector);
               Method::bind(Method::sig("setBuffer", "name", "tex"), &M::setBuffer);
               Method::bind(Method::sig("getBuffer", "name"), &M::getBuffer);
               Method::bind(Method::sig("setInt", "name", "tex"), &M::setInt);
               Method::bind(Method::sig("getInt", "name"), &M::getInt);
               Method::bind(Method::sig("enableMacro", "macro", "value"), &M::enableMacro);
               Method::bind(Method::sig("disableMacro", "macro"), &M::disableMacro, Variant(1));
               Method::bind(Method::sig("setPassEnabled", "passIndex", "enabled"), &M::setPassEnabled);
               Method::bind(Method::sig("getPassEnabled", "passIndex"), &M::getPassEnabled);
               Method::bind(Method::sig("instantiate"), &M::instantiate);
               Method::bind(Method::sig("setTexFromKey", "name", "key"), &M::setTexFromKey);)

LTG_CLASS_RTTI(MaterialArray, Object, "MaterialArray", "LustrinEngine::MaterialArray",
               Property::bind("materials", &MaterialArray::m_materials, 7);
               Method::bind(Method::sig("pushMaterial", "material"), &MaterialArray::pushMaterial);
               Method::bind(Method::sig("getMaterials"), &MaterialArray::getMaterials);)

namespace {

Pass* passAt(const Vector& list, int i) { return dynamic_cast<Pass*>(list[i].getObject()); }

KeywordProgramManager* unifiedKeywords() {
    Quorer* q = Quorer::current();
    return q && q->isUnifiedShader() ? q->getCurrentKeywordProgramManager() : nullptr;
}

}  // namespace

Material::Material() : m_properties(lustrin_create_object<PropertySheet>()) {
    if (!m_properties) m_properties = SharePtr<PropertySheet>(new PropertySheet());
}

Material::~Material() {
    invokeListener(1001, this);
    m_shaderPipeline = nullptr;
    if (m_xshader) m_xshader->removeFrom(this);
    m_xshader = nullptr;
    for (int i = 0; i < m_passes.size(); ++i)
        if (Pass* p = passAt(m_passes, i)) p->removeFrom(this);
    if (m_selectionPass) m_selectionPass->removeFrom(this);
}

// ---- uniforms -------------------------------------------------------------------

void Material::setMultiValueVector(const Name& name, const PrimitiveVector<float>& data, int rows, int cols,
                                   int count) {
    setMultiValue(name, data.size() ? data.items().data() : nullptr, rows, cols, count);
}

void Material::setFloatVector(const Name& name, const PrimitiveVector<float>& data) {
    setMultiValue(name, data.size() ? data.items().data() : nullptr, 1, 1, data.size());
}

void Material::setVec2Vector(const Name& name, const PrimitiveVector<Vector2f>& data) {
    setMultiValue(name, data.size() ? &data.items()[0].x : nullptr, 1, 2, data.size());
}

Buffer* Material::getBuffer(const Name& name) const {
    Buffer* b = m_properties->getBuffer(name);
    if (b) return b;
    LE_LOGT(LE_LOG_WARNING, "LE_EFFECT_TAG", "buffer %s not found!", name.c_str());
    LE_ASSERT_RETURN(false, nullptr);
}

// ---- shader and pipelines ---------------------------------------------------------

void Material::setXShader(XShader* shader) {
    if (!shader || shader == m_xshader.get()) return;
    m_shaderPipeline = nullptr;
    if (m_xshader) m_xshader->removeFrom(this);
    m_xshader = shader;
    m_xshader->useBy(this);
    setXShaderDirty(true);
    m_passEnabled.clear();
}

void Material::setXShaderDirty(bool dirty) {
    m_xshaderDirty = dirty;
    if (dirty) invokeListener(1000, this);
}

void Material::releaseShaderPipeline() {
    m_shaderPipeline = nullptr;
    setXShaderDirty(true);
}

void Material::_checkXShader() {
    if (!m_xshaderDirty) return;
    if (m_xshader)
        m_shaderPipeline = m_xshader->build(m_enabledMacros);
    else if (!m_passes.empty())
        m_shaderPipeline = ShaderPipeline::build(m_passes, m_enabledMacros, nullptr, nullptr, nullptr);
    else
        m_shaderPipeline = nullptr;
    // A failed build waits for the next change.
    m_xshaderDirty = false;
}

ShaderPipeline* Material::getShaderPipeline() {
    _checkXShader();
    return m_shaderPipeline.get();
}

bool Material::isGood() {
    _checkXShader();
    return m_shaderPipeline != nullptr;
}

const Vector& Material::getPasses() {
    static const Vector kEmpty;
    _checkXShader();
    if (!m_shaderPipeline) return kEmpty;
    return m_xshader ? m_xshader->getPasses() : m_passes;
}

Pass* Material::getPass(int index) const {
    if (m_xshader) return m_xshader->getPass(index);
    if (index < 0 || index >= m_passes.size()) return nullptr;
    return passAt(m_passes, index);
}

Pass* Material::getPassBy(const Name& name) const {
    if (m_xshader) return m_xshader->getPassBy(name);
    for (int i = 0; i < m_passes.size(); ++i)
        if (Pass* p = passAt(m_passes, i))
            if (p->getName() == name.str()) return p;
    return nullptr;
}

int Material::getPassSize() const { return m_xshader ? m_xshader->getPassCount() : m_passes.size(); }

void Material::addPass(Pass* pass) {
    if (!pass) return;
    if (m_xshader) {
        m_xshader->addPass(pass);
        return;
    }
    releaseShaderPipeline();
    m_passes.pushBack(Variant(static_cast<Object*>(pass)));
    pass->useBy(this);
}

void Material::removePass(int index) {
    if (m_xshader) {
        m_xshader->removePass(index);
        return;
    }
    const Vector& mPasses = m_passes;
    LE_ASSERT_RETURN(index >= 0);
    LE_ASSERT_RETURN(index < mPasses.size());
    releaseShaderPipeline();
    if (Pass* p = passAt(m_passes, index)) p->removeFrom(this);
    m_passes.remove(index);
}

void Material::removeAllPasses() {
    if (m_xshader) {
        m_xshader->removeAllPasses();
        return;
    }
    for (int i = 0; i < m_passes.size(); ++i)
        if (Pass* p = passAt(m_passes, i)) p->removeFrom(this);
    m_passes.clear();
    if (m_selectionPass) m_selectionPass->removeFrom(this);
}

void Material::setPasses(const Vector& passes) {
    if (m_xshader) {
        m_xshader->setPasses(passes);
        return;
    }
    m_selectionPass = nullptr;
    releaseShaderPipeline();
    for (int i = 0; i < m_passes.size(); ++i)
        if (Pass* p = passAt(m_passes, i)) p->removeFrom(this);
    m_passes = passes;
    for (int i = 0; i < m_passes.size(); ++i)
        if (Pass* p = passAt(m_passes, i)) p->useBy(this);
}

Pass* Material::getSelectionPass() const { return m_xshader ? m_xshader->getSelectionPass() : m_selectionPass.get(); }

void Material::setSelectionPass(Pass* pass) {
    if (m_xshader)
        m_xshader->setSelectionPass(pass);
    else
        m_selectionPass = pass;
}

Pass* Material::getShadowMapStaticPass() const { return m_xshader ? m_xshader->getShadowMapStaticPass() : nullptr; }
void Material::setShadowMapStaticPass(Pass* pass) {
    if (m_xshader) m_xshader->setShadowMapStaticPass(pass);
}
Pass* Material::getShadowMapDynamicPass() const { return m_xshader ? m_xshader->getShadowMapDynamicPass() : nullptr; }
void Material::setShadowMapDynamicPass(Pass* pass) {
    if (m_xshader) m_xshader->setShadowMapDynamicPass(pass);
}

handle_RenderPipeline_t* Material::getDevicePipeline(int passIndex) {
    ShaderPipeline* p = getShaderPipeline();
    return p && passIndex >= 0 ? p->getDevicePipeline(size_t(passIndex)) : nullptr;
}

handle_RenderPipeline_t* Material::getSelectionDevicePipeline() {
    ShaderPipeline* p = getShaderPipeline();
    return p ? p->getSelectionDevicePipeline() : nullptr;
}

handle_RenderPipeline_t* Material::getShadowMapDevicePipeline(bool dynamic) {
    ShaderPipeline* p = getShaderPipeline();
    return p ? p->getShadowMapDevicePipeline(dynamic) : nullptr;
}

void Material::applyDynamicState(int passIndex, float width, float height) {
    Pass* pass = getPass(passIndex);
    if (!pass) return;
    for (const auto& entry : pass->getDynamicStateInfos())
        if (entry.second.apply) entry.second.apply(getProperties(), width, height);
}

int Material::getRenderQueue() const {
    if (m_renderQueue != -1) return m_renderQueue;
    return m_xshader ? m_xshader->m_renderQueue : -1;
}

// ---- macros and pass switches ------------------------------------------------------

void Material::enableMacro(const std::string& name, int value) {
    const std::string text = std::to_string(value);
    const Variant key(name);
    if (m_enabledMacros.has(key) && m_enabledMacros.find(key).toString() == text) return;
    m_enabledMacros.set(key, Variant(text));
    if (KeywordProgramManager* k = unifiedKeywords()) k->enableKeyword(name);
    setXShaderDirty(true);
}

void Material::disableMacro(const std::string& name) {
    if (!m_enabledMacros.remove(Variant(name))) return;
    if (KeywordProgramManager* k = unifiedKeywords()) k->disableKeyword(name);
    setXShaderDirty(true);
}

void Material::setPassEnabled(int index, bool enabled) {
    if (index < 0) return;
    if (size_t(index) >= m_passEnabled.size()) {
        const int n = getPasses().size();
        if (index >= n) return;
        m_passEnabled.resize(size_t(n), true);
    }
    m_passEnabled[size_t(index)] = enabled;
}

bool Material::getPassEnabled(int index) const {
    return index >= 0 && size_t(index) < m_passEnabled.size() ? bool(m_passEnabled[size_t(index)]) : true;
}

// ---- dynamic properties ---------------------------------------------------------------

std::function<void(const Variant&)> Material::getObjectPropertySetter(const Name& name) const {
    auto cached = m_setters.find(name);
    if (cached != m_setters.end()) return cached->second;
    PropertySheet* sheet = m_properties.get();
    std::function<void(const Variant&)> setter;
    switch (sheet->getPropertyType(name)) {
    case PropertySheet::KIND_FLOAT: setter = [sheet, name](const Variant& v) { sheet->setFloat(name, float(v)); }; break;
    case PropertySheet::KIND_VEC2: setter = [sheet, name](const Variant& v) { sheet->setVec2(name, Vector2f(v)); }; break;
    case PropertySheet::KIND_VEC3: setter = [sheet, name](const Variant& v) { sheet->setVec3(name, Vector3f(v)); }; break;
    case PropertySheet::KIND_VEC4: setter = [sheet, name](const Variant& v) { sheet->setVec4(name, Vector4f(v)); }; break;
    case PropertySheet::KIND_MAT4:
        setter = [sheet, name](const Variant& v) { sheet->setMat4(name, Matrix4x4f(v)); };
        break;
    case PropertySheet::KIND_TEXTURE:
        setter = [sheet, name](const Variant& v) {
            sheet->setTex(name, v.isObject() ? dynamic_cast<Texture*>(v.getObject()) : nullptr);
        };
        break;
    case PropertySheet::KIND_INT: setter = [sheet, name](const Variant& v) { sheet->setInt(name, int(v)); }; break;
    default:
        LE_LOGT(LELogLevel(0), LE_GAME_TAG, "Did not find property(%s) in material!", name.c_str());
        return {};
    }
    m_setters[name] = setter;
    return setter;
}

std::function<const Variant&()> Material::getObjectPropertyGetter(const Name& name) const {
    auto cached = m_getters.find(name);
    if (cached != m_getters.end()) return cached->second;
    PropertySheet* sheet = m_properties.get();
    // The value is kept with the callable, which hands out a reference to it.
    auto value = std::make_shared<Variant>();
    std::function<const Variant&()> getter;
    switch (sheet->getPropertyType(name)) {
    case PropertySheet::KIND_FLOAT:
        getter = [sheet, name, value]() -> const Variant& { return *value = Variant(double(sheet->getFloat(name))); };
        break;
    case PropertySheet::KIND_VEC2:
        getter = [sheet, name, value]() -> const Variant& { return *value = Variant(sheet->getVec2(name)); };
        break;
    case PropertySheet::KIND_VEC3:
        getter = [sheet, name, value]() -> const Variant& { return *value = Variant(sheet->getVec3(name)); };
        break;
    case PropertySheet::KIND_VEC4:
        getter = [sheet, name, value]() -> const Variant& { return *value = Variant(sheet->getVec4(name)); };
        break;
    case PropertySheet::KIND_MAT4:
        getter = [sheet, name, value]() -> const Variant& { return *value = Variant(sheet->getMat4(name)); };
        break;
    case PropertySheet::KIND_TEXTURE:
        getter = [sheet, name, value]() -> const Variant& {
            return *value = Variant(static_cast<Object*>(sheet->getTex(name)));
        };
        break;
    case PropertySheet::KIND_INT:
        getter = [sheet, name, value]() -> const Variant& { return *value = Variant((long long)sheet->getInt(name)); };
        break;
    default:
        LE_LOGT(LELogLevel(0), LE_GAME_TAG, "Did not find property(%s) in material!", name.c_str());
        return {};
    }
    m_getters[name] = getter;
    return getter;
}

// ---- copies and device textures -----------------------------------------------------

Material* Material::instantiate() {
    Material* copy = lustrin_create_object<Material>();
    if (!copy) return nullptr;
    copy->setName(getName());
    // The copy uses the shader as a user of its own: it hears pass edits and
    // never keeps pipeline references the shader has let go.
    if (m_xshader) {
        copy->m_xshader = m_xshader;
        m_xshader->useBy(copy);
    }
    copy->m_shaderPipeline = m_shaderPipeline;
    copy->m_renderQueue = m_renderQueue;
    copy->m_xshaderDirty = m_xshaderDirty;
    if (!m_enabledMacros.empty()) copy->m_enabledMacros = m_enabledMacros.deepCopy();
    if (m_properties) copy->m_properties = SharePtr<PropertySheet>(new PropertySheet(*m_properties));
    if (!m_xshader)
        for (int i = 0; i < m_passes.size(); ++i) copy->addPass(passAt(m_passes, i));
    // addPass marks the copy stale; the shared pipeline holds the same passes.
    if (!m_xshader && !m_passes.empty()) {
        copy->m_shaderPipeline = m_shaderPipeline;
        copy->m_xshaderDirty = m_xshaderDirty;
    }
    if (!m_passEnabled.empty()) copy->m_passEnabled = m_passEnabled;
    return copy;
}

void Material::setTexFromKey(const Name& name, const std::string& key) {
    Quorer* q = Quorer::current();
    DeviceTextureManager* textures = q ? q->getDeviceTextureManager() : nullptr;
    const DeviceTexture handle = textures ? textures->getTexture(key) : DeviceTexture();
    if (handle.isNull()) return;
    SharePtr<Texture2D> texture(lustrin_create_object<Texture2D>());
    if (!texture) return;
    texture->setWidth(handle.wrapper()->getWidth());
    texture->setHeight(handle.wrapper()->getHeight());
    texture->setBuiltInTextureType(LTGBuiltInTextureType::EXTERNAL);
    texture->setHandle(handle);
    setTex(name, texture.get());
}

}  // namespace LustrinEngine
