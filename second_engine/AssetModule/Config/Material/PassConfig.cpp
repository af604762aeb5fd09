#include "second_engine/AssetModule/Config/Material/PassConfig.h"

#include <cstdarg>

namespace QuorEngine {

void PassShaderConfig::setSource(const std::string& text) {
    std::string source;
    for (const std::string& d : m_definations) source += "#define " + d + "\n";
    m_source = source + text;
}

ShaderType PassShaderConfig::toType(const std::string& text) {
    if (text == "FRAGMENT_SHADER") return ST_FRAGMENT;
    return ST_VERTEX;
}

void ValueUniformConfig::setValue(const std::vector<float>& values) {
    m_values = values;
    m_valueNum = static_cast<int>(values.size());
}

void ValueUniformConfig::setValue(int count, ...) {
    std::vector<float> values;
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) values.push_back(static_cast<float>(va_arg(args, double)));
    va_end(args);
    setValue(values);
}

VRC::TextureType SamplerUniformConfig::toTextureType(const std::string& text) {
    if (text == "2d_texture") return VRC::TT_2D;
    if (text == "3d_texture") return VRC::TT_3D;
    if (text == "cube_texture") return VRC::TT_CUBE;
    return VRC::TT_UNKNOWN;
}

void PassConfig::addUniform(std::unique_ptr<UniformConfig>& uniform) {
    if (!uniform) return;
    switch (uniform->getType()) {
        case UniformConfig::UC_VALUE:
            m_valueUniforms.emplace_back(static_cast<ValueUniformConfig*>(uniform.release()));
            break;
        case UniformConfig::UC_SAMPLER:
            m_samplerUniforms.emplace_back(static_cast<SamplerUniformConfig*>(uniform.release()));
            break;
        case UniformConfig::UC_AUTO_LINK:
            m_autoLinkUniforms.emplace_back(static_cast<AutoLinkUniformConfig*>(uniform.release()));
            break;
        default:
            break;
    }
}

}  // namespace QuorEngine
