#pragma once
// Descriptions of one material pass as read from a material file: render
// state, queue, render-to-texture name, shaders and uniforms.  Plain records;
// the material factory turns them into render-core objects.

#include <memory>
#include <string>
#include <vector>

#include "render_core/core/GraphicsState.h"
#include "render_core/core/RenderEnums.h"
#include "second_engine/UniformAutoBinding.h"

namespace QuorEngine {

enum ShaderType : int32_t { ST_VERTEX = 0, ST_FRAGMENT = 1 };

class PassShaderConfig {
public:
    PassShaderConfig(const std::string& name, ShaderType type) : m_name(name), m_type(type) {}

    const std::string& getName() const { return m_name; }
    ShaderType getType() const { return m_type; }
    const std::string& getSource() const { return m_source; }
    const std::string& getSourcePath() const { return m_sourcePath; }
    const std::vector<std::string>& getDefinations() const { return m_definations; }
    void setSourcePath(const std::string& path) { m_sourcePath = path; }
    void addDefination(const std::string& defination) { m_definations.push_back(defination); }
    // The text with "#define <d>\n" put before it for every definition, in order.
    void setSource(const std::string& text);
    // "FRAGMENT_SHADER" is a fragment shader; any other text a vertex shader.
    static ShaderType toType(const std::string& text);

private:
    std::string m_name;
    std::string m_source;
    std::string m_sourcePath;
    ShaderType m_type;
    std::vector<std::string> m_definations;
};

class UniformConfig {
public:
    enum Kind : int32_t { UC_NONE = 0, UC_VALUE = 1, UC_SAMPLER = 2, UC_AUTO_LINK = 3 };
    virtual ~UniformConfig() = default;
    const std::string& getName() const { return m_name; }
    int getType() const { return m_type; }

protected:
    UniformConfig(int type, const std::string& name) : m_type(type), m_name(name) {}

    int m_type;
    std::string m_name;
};

class ValueUniformConfig : public UniformConfig {
public:
    ValueUniformConfig(const std::string& name, VRC::DataType type)
        : UniformConfig(UC_VALUE, name), m_valueType(type) {}
    VRC::DataType getValueType() const { return m_valueType; }
    int getValueNum() const { return m_valueNum; }
    const std::vector<float>& getValue() const { return m_values; }
    void setValue(const std::vector<float>& values);
    // `count` doubles follow, each narrowed to float.
    void setValue(int count, ...);

private:
    int m_valueNum = 0;
    std::vector<float> m_values;
    VRC::DataType m_valueType;
};

class SamplerUniformConfig : public UniformConfig {
public:
    explicit SamplerUniformConfig(const std::string& name) : UniformConfig(UC_SAMPLER, name) {}
    void setTextureType(VRC::TextureType type) { m_textureType = type; }
    void setTextureMode(VRC::WrapMode wrap, VRC::FilterMode filter) {
        m_wrapMode = wrap;
        m_filterMode = filter;
    }
    void setPremultAlpha(int premult) { m_premultAlpha = premult; }
    void addSourcePath(const std::string& path) { m_sourcePaths.push_back(path); }
    VRC::TextureType getTextureType() const { return m_textureType; }
    VRC::WrapMode getWrapMode() const { return m_wrapMode; }
    VRC::FilterMode getFilterMode() const { return m_filterMode; }
    int getPremultAlpha() const { return m_premultAlpha; }
    const std::vector<std::string>& getSourcePath() const { return m_sourcePaths; }
    // "2d_texture" 2, "3d_texture" 3, "cube_texture" 4, any other text 0.
    static VRC::TextureType toTextureType(const std::string& text);

private:
    VRC::TextureType m_textureType = VRC::TT_UNKNOWN;
    VRC::WrapMode m_wrapMode = VRC::WM_CLAMP;
    VRC::FilterMode m_filterMode = VRC::FM_LINEAR;
    int m_premultAlpha = 1;
    std::vector<std::string> m_sourcePaths;
};

class AutoLinkUniformConfig : public UniformConfig {
public:
    AutoLinkUniformConfig(const std::string& name, BindingType type)
        : UniformConfig(UC_AUTO_LINK, name), m_bindingType(type) {}
    BindingType getAutoLinkType() const { return m_bindingType; }

private:
    BindingType m_bindingType;
};

class PassConfig {
public:
    explicit PassConfig(const std::string& name) : m_name(name) {}

    const std::string& getName() const { return m_name; }
    PassShaderConfig* getVertexShader() const { return m_vertexShader.get(); }
    PassShaderConfig* getFragmentShader() const { return m_fragmentShader.get(); }
    void setVertexShader(std::unique_ptr<PassShaderConfig> shader) { m_vertexShader = std::move(shader); }
    void setFragmentShader(std::unique_ptr<PassShaderConfig> shader) { m_fragmentShader = std::move(shader); }
    const std::vector<std::unique_ptr<ValueUniformConfig>>& getValueUniforms() const { return m_valueUniforms; }
    const std::vector<std::unique_ptr<SamplerUniformConfig>>& getSamplerUniforms() const {
        return m_samplerUniforms;
    }
    const std::vector<std::unique_ptr<AutoLinkUniformConfig>>& getAutoLinkUniforms() const {
        return m_autoLinkUniforms;
    }
    // Files the record by its kind; a record of no known kind stays with the
    // caller's pointer (and is freed with it).
    void addUniform(std::unique_ptr<UniformConfig>& uniform);
    void addUniform(std::unique_ptr<UniformConfig>&& uniform) { addUniform(uniform); }

    VRC::GraphicsState m_renderState;
    int m_renderQueue = 0;
    std::string m_renderToTexture;
    bool m_renderPassEnabled = true;

private:
    std::string m_name;
    std::unique_ptr<PassShaderConfig> m_vertexShader;
    std::unique_ptr<PassShaderConfig> m_fragmentShader;
    std::vector<std::unique_ptr<ValueUniformConfig>> m_valueUniforms;
    std::vector<std::unique_ptr<SamplerUniformConfig>> m_samplerUniforms;
    std::vector<std::unique_ptr<AutoLinkUniformConfig>> m_autoLinkUniforms;
};

}  // namespace QuorEngine
