#include "second_engine/AssetModule/Config/Material/PassParser.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/log/VQELog.h"
#include "render_core/util/json/WDJJson.h"
#include "second_engine/AssetModule/Config/Material/MaterialParseHelper.h"
#include "second_engine/AssetModule/Config/Material/PassConfig.h"

namespace QuorEngine {

namespace {

bool isString(VRC::WDJJson* n) { return n && n->isString(); }
bool isBool(VRC::WDJJson* n) { return n && n->isBool(); }
bool isNumber(VRC::WDJJson* n) { return n && n->isNumber(); }
bool isArray(VRC::WDJJson* n) { return n && n->isArray(); }
bool isObject(VRC::WDJJson* n) { return n && n->isObject(); }

bool boolOr(VRC::WDJJson* n, bool otherwise) { return isBool(n) ? n->toBool() : otherwise; }

// The integer at the start of `text` as atoi reads it, kept within int range.
int leadingInt(const char* text) {
    errno = 0;
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

int PassParser::toRenderQueue(const char* text) {
    const std::string s = text ? text : "";
    const size_t sign = s.find_first_of("+-");
    const std::string base = sign == std::string::npos ? s : s.substr(0, sign);
    int queue = 2000;
    if (base.find("Background") != std::string::npos)
        queue = 1000;
    else if (base.find("Transparent") != std::string::npos)
        queue = 3000;
    else if (base.find("Overlay") != std::string::npos)
        queue = 4000;
    if (sign != std::string::npos) {
        const long long offset = leadingInt(s.c_str() + sign + 1);
        const long long result = s[sign] == '+' ? queue + offset : queue - offset;
        queue = static_cast<int>(result > INT_MAX ? INT_MAX : (result < INT_MIN ? INT_MIN : result));
    }
    return queue;
}

void PassParser::parsePassStateParam(VRC::WDJJson* node, PassConfig* pass) {
    VRC::GraphicsState& state = pass->m_renderState;
    state.m_depthTest = boolOr(node->get("depthTest"), false);
    state.m_depthWrite = boolOr(node->get("depthWrite"), false);
    VRC::WDJJson* depthFunc = node->get("depthFunc");
    state.m_depthFunc = isString(depthFunc) ? MaterialParseHelper::toCompareFunc(depthFunc->toString()) : VRC::DF_NEVER;
    state.m_stencilTest = boolOr(node->get("stencilTest"), false);
    if (VRC::WDJJson* func = node->get("stencilFuncSeperate"); isObject(func)) {
        if (VRC::WDJJson* n = func->get("face"); isString(n))
            state.m_stencilFunc.face = MaterialParseHelper::toStencilFace(n->toString());
        if (VRC::WDJJson* n = func->get("func"); isString(n))
            state.m_stencilFunc.func = MaterialParseHelper::toCompareFunc(n->toString());
        if (VRC::WDJJson* n = func->get("ref"); isNumber(n)) state.m_stencilFunc.ref = n->toInt();
        if (VRC::WDJJson* n = func->get("mask"); isNumber(n))
            state.m_stencilFunc.mask = static_cast<unsigned>(n->toInt());
    }
    if (VRC::WDJJson* op = node->get("stencilOpSeperate"); isObject(op)) {
        if (VRC::WDJJson* n = op->get("face"); isString(n))
            state.m_stencilOp.face = MaterialParseHelper::toStencilFace(n->toString());
        if (VRC::WDJJson* n = op->get("sfail"); isString(n))
            state.m_stencilOp.sfail = MaterialParseHelper::toStencilOperation(n->toString());
        if (VRC::WDJJson* n = op->get("dpfail"); isString(n))
            state.m_stencilOp.dpfail = MaterialParseHelper::toStencilOperation(n->toString());
        if (VRC::WDJJson* n = op->get("dppass"); isString(n))
            state.m_stencilOp.dppass = MaterialParseHelper::toStencilOperation(n->toString());
    }
    VRC::WDJJson* face = node->get("renderFaceMode");
    state.m_faceMode = isString(face) ? MaterialParseHelper::toRenderFaceMode(face->toString()) : VRC::RFM_FRONT_AND_BACK;
    state.m_blend = boolOr(node->get("blend"), false);
    if (VRC::WDJJson* type = node->get("blend_type"); isString(type)) {
        state.setBlendType(MaterialParseHelper::toBlendType(type->toString()));
    } else {
        VRC::WDJJson* src = node->get("blend_src_factor");
        VRC::WDJJson* dst = node->get("blend_dst_factor");
        state.m_srcBlend = isString(src) ? MaterialParseHelper::toBlendFactor(src->toString()) : VRC::BF_ONE;
        state.m_dstBlend = isString(dst) ? MaterialParseHelper::toBlendFactor(dst->toString()) : VRC::BF_ZERO;
    }
}

bool PassParser::parseUniforms(VRC::WDJJson* node, PassConfig* pass) {
    VRC::WDJJson* uniforms = node->get("uniforms");
    if (!isObject(uniforms)) return false;
    const int count = uniforms->getChildNum();
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<UniformConfig> uniform(UniformParser::parseUniform((*uniforms)[i]));
        if (!uniform) return false;
        pass->addUniform(uniform);
    }
    return true;
}

PassShaderConfig* PassParser::parsePassShader(VRC::WDJJson* node) {
    if (!node) return nullptr;
    VRC::WDJJson* type = node->get("type");
    if (!isString(type)) return nullptr;
    VRC::WDJJson* source = node->get("source");
    if (!isString(source)) return nullptr;
    auto shader = std::make_unique<PassShaderConfig>(source->toString(), PassShaderConfig::toType(type->toString()));
    shader->setSource(source->toString());
    VRC::WDJJson* definations = node->get("defination");
    if (!isArray(definations)) return nullptr;
    const int count = definations->getChildNum();
    for (int i = 0; i < count; ++i) {
        VRC::WDJJson* d = (*definations)[i];
        if (!isString(d)) return nullptr;
        shader->addDefination(d->toString());
    }
    return shader.release();
}

bool PassParser::parsePassShaderArray(VRC::WDJJson* node, PassConfig* pass) {
    VRC::WDJJson* shaders = node->get("shaders");
    if (!isArray(shaders)) return false;
    const int count = shaders->getChildNum();
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<PassShaderConfig> shader(parsePassShader((*shaders)[i]));
        if (!shader) return false;
        if (shader->getType() == ST_FRAGMENT)
            pass->setFragmentShader(std::move(shader));
        else
            pass->setVertexShader(std::move(shader));
    }
    return true;
}

PassConfig* PassParser::parsePass(VRC::WDJJson* node) {
    if (!node) return nullptr;
    VRC::WDJJson* name = node->get("name");
    if (!isString(name)) return nullptr;
    auto pass = std::make_unique<PassConfig>(name->toString());
    parsePassStateParam(node, pass.get());
    pass->m_renderQueue = 2000;
    if (VRC::WDJJson* type = node->get("renderType")) pass->m_renderQueue = toRenderQueue(type->toString());
    VRC::WDJJson* target = node->get("renderToTexture");
    pass->m_renderToTexture = isString(target) ? target->toString() : "";
    if (VRC::WDJJson* enabled = node->get("renderPassEnabled")) pass->m_renderPassEnabled = boolOr(enabled, false);
    if (!parseUniforms(node, pass.get())) {
        VQE_LOG(3, "PassParser: fail! parse uniforms");
        return nullptr;
    }
    if (!parsePassShaderArray(node, pass.get())) {
        VQE_LOG(3, "PassParser: fail! parse pass shader array");
        return nullptr;
    }
    return pass.release();
}

UniformConfig* UniformParser::parseUniform(VRC::WDJJson* node) {
    if (!node) return nullptr;
    if (node->isString())
        return new AutoLinkUniformConfig(node->name(), MaterialParseHelper::toAutoLinkType(node->toString()));
    if (node->isNumber() || node->isArray()) return parseValueUniform(node);
    if (node->isObject()) return parseSamplerUniform(node);
    return nullptr;
}

ValueUniformConfig* UniformParser::parseValueUniform(VRC::WDJJson* node) {
    if (!node) return nullptr;
    if (node->isNumber()) {
        auto* uniform = new ValueUniformConfig(node->name(), VRC::DT_FLOAT);
        uniform->setValue(std::vector<float>{node->toFloat()});
        return uniform;
    }
    if (!node->isArray()) return nullptr;
    const int count = node->getChildNum();
    if (count < 1) return nullptr;
    VRC::DataType type = VRC::DT_FLOATV;
    switch (count) {
        case 2: type = VRC::DT_FLOAT2; break;
        case 3: type = VRC::DT_FLOAT3; break;
        case 4: type = VRC::DT_FLOAT4; break;
        case 9: type = VRC::DT_MAT3; break;
        case 16: type = VRC::DT_MAT4; break;
        default: break;
    }
    std::vector<float> values;
    values.reserve(count);
    for (int i = 0; i < count; ++i) values.push_back((*node)[i] ? (*node)[i]->toFloat() : 0.0f);
    auto* uniform = new ValueUniformConfig(node->name(), type);
    uniform->setValue(values);
    return uniform;
}

SamplerUniformConfig* UniformParser::parseSamplerUniform(VRC::WDJJson* node) {
    if (!node) return nullptr;
    VRC::WDJJson* type = node->get("type");
    VRC::WDJJson* source = node->get("source");
    VRC::WDJJson* wrap = node->get("wrap");
    VRC::WDJJson* filter = node->get("filter");
    if (!isString(type) || !isArray(source) || !isString(wrap) || !isString(filter)) return nullptr;
    auto sampler = std::make_unique<SamplerUniformConfig>(node->name());
    sampler->setTextureType(SamplerUniformConfig::toTextureType(type->toString()));
    sampler->setTextureMode(MaterialParseHelper::toWrapMode(wrap->toString()),
                            MaterialParseHelper::toFilterMode(filter->toString()));
    const int count = source->getChildNum();
    if (sampler->getTextureType() != VRC::TT_UNKNOWN && count != 1) {
        VQE_LOG(3, "UniformParser: parse Sampler: type:%s Error !!! has %d images", type->toString(), count);
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        VRC::WDJJson* path = (*source)[i];
        if (!isString(path)) {
            VQE_LOG(3, "UniformParser: source path parse Error !!!");
            return nullptr;
        }
        sampler->addSourcePath(path->toString());
    }
    return sampler.release();
}

}  // namespace QuorEngine
