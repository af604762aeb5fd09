#pragma once
// What renderers draw with: an XShader (or, without one, the material's own
// passes), the uniform values in a property sheet, a render queue and the
// macros the material enables.  The shader pipeline is built on demand, once
// per change, so materials sharing a shader and equal macros share device
// pipelines.  Every uniform of the sheet is also a dynamic script property.
//
// Events raised on the material: 1000 when its pipeline went stale, 1001
// when it goes.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Math/Vector4f.h"
#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Pass.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/PropertySheet.h"

namespace LustrinEngine {

class Buffer;
class ShaderPipeline;
class Texture;
class XShader;

class Material : public Object, public PassUser {
    LTG_DECLARE_RTTI(Material)
public:
    Material();

    // Uniforms, through the property sheet.
    void setFloat(const Name& name, float v) { m_properties->setFloat(name, v); }
    void setVec2(const Name& name, const Vector2f& v) { m_properties->setVec2(name, v); }
    void setVec3(const Name& name, const Vector3f& v) { m_properties->setVec3(name, v); }
    void setVec4(const Name& name, const Vector4f& v) { m_properties->setVec4(name, v); }
    void setMat4(const Name& name, const Matrix4x4f& v) { m_properties->setMat4(name, v); }
    void setInt(const Name& name, int v) { m_properties->setInt(name, v); }
    void setTex(const Name& name, Texture* t) { m_properties->setTex(name, t); }
    void setBuffer(const Name& name, Buffer* b) { m_properties->setBuffer(name, b); }
    void setMultiValue(const Name& name, const float* data, int a, int b, int count) {
        m_properties->setMultiValue(name, data, a, b, count);
    }
    void setMultiValueVector(const Name& name, const PrimitiveVector<float>& data, int rows, int cols, int count);
    void setFloatVector(const Name& name, const PrimitiveVector<float>& data);
    void setVec2Vector(const Name& name, const PrimitiveVector<Vector2f>& data);
    float getFloat(const Name& name) const { return m_properties->getFloat(name); }
    Vector2f getVec2(const Name& name) const { return m_properties->getVec2(name); }
    Vector3f getVec3(const Name& name) const { return m_properties->getVec3(name); }
    Vector4f getVec4(const Name& name) const { return m_properties->getVec4(name); }
    Matrix4x4f getMat4(const Name& name) const { return m_properties->getMat4(name); }
    int getInt(const Name& name) const { return m_properties->getInt(name); }
    Texture* getTex(const Name& name) const { return m_properties->getTex(name); }
    // Null, a warning and an assertion line when absent.
    Buffer* getBuffer(const Name& name) const;
    virtual PropertySheet* getProperties() const { return m_properties.get(); }
    const PropertyTable& getDeviceProperties(bool refresh) { return getProperties()->getDeviceProperties(refresh); }

    // Shader, passes and pipelines.
    XShader* getXShader() const { return m_xshader.get(); }
    void setXShader(XShader* shader);
    void setXShaderDirty(bool dirty);
    bool isXShaderDirty() const { return m_xshaderDirty; }
    void releaseShaderPipeline();
    void releasePassPipelines() override { releaseShaderPipeline(); }
    ShaderPipeline* getShaderPipeline();
    bool isGood();
    const Vector& getPasses();
    Pass* getPass(int index) const;
    Pass* getPassBy(const Name& name) const;
    int getPassSize() const;
    void addPass(Pass* pass);
    void removePass(int index);
    void removeAllPasses();
    void setPasses(const Vector& passes);
    Pass* getSelectionPass() const;
    void setSelectionPass(Pass* pass);
    Pass* getShadowMapStaticPass() const;
    void setShadowMapStaticPass(Pass* pass);
    Pass* getShadowMapDynamicPass() const;
    void setShadowMapDynamicPass(Pass* pass);
    virtual handle_RenderPipeline_t* getDevicePipeline(int passIndex);
    virtual handle_RenderPipeline_t* getSelectionDevicePipeline();
    virtual handle_RenderPipeline_t* getShadowMapDevicePipeline(bool dynamic);
    void applyDynamicState(int passIndex, float width, float height);
    int getRenderQueue() const;
    void setRenderQueue(int queue) { m_renderQueue = queue; }

    // Macros and pass switches.
    void enableMacro(const std::string& name, int value);
    void disableMacro(const std::string& name);
    bool hasMacro(const std::string& name) const { return m_enabledMacros.has(Variant(name)); }
    const Map& getEnabledMacros() const { return m_enabledMacros; }
    void setPassEnabled(int index, bool enabled);
    bool getPassEnabled(int index) const;

    std::function<void(const Variant&)> getObjectPropertySetter(const Name& name) const override;
    std::function<const Variant&()> getObjectPropertyGetter(const Name& name) const override;

    // A copy with its own sheet and macros, sharing the shader (and
    // registered with it) or the same passes.
    Material* instantiate();
    void setTexFromKey(const Name& name, const std::string& key);

    // Reflected members.
    SharePtr<PropertySheet> m_properties;
    int m_renderQueue = -1;
    Vector m_passes;
    Map m_enabledMacros;
    std::string m_shaderPath;

protected:
    ~Material() override;

private:
    void _checkXShader();

    SharePtr<XShader> m_xshader;
    SharePtr<ShaderPipeline> m_shaderPipeline;
    SharePtr<Pass> m_selectionPass;
    bool m_xshaderDirty = true;
    std::vector<bool> m_passEnabled;
    mutable std::unordered_map<Name, std::function<void(const Variant&)>, NameHash> m_setters;
    mutable std::unordered_map<Name, std::function<const Variant&()>, NameHash> m_getters;
};

class MaterialArray : public Object {
    LTG_DECLARE_RTTI(MaterialArray)
public:
    MaterialArray() = default;
    void pushMaterial(Material* material) { m_materials.pushBack(Variant(static_cast<Object*>(material))); }
    Vector getMaterials() const { return m_materials; }

    Vector m_materials;

protected:
    ~MaterialArray() override = default;
};

}  // namespace LustrinEngine
