#include "effect/Features/FaceMakeupV2/filter/MakeupPartCommon.h"

#include <functional>
#include <mutex>
#include <set>

#include "effect/Features/FaceMakeupV2/filter/MakeupBlendFunctions.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupLipSupport.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"

namespace VQE {
namespace MakeupPart {

namespace {

template <typename T>
void setValue(VRC::RenderState& state, const std::string& name, const T& value) {
    if (VRC::ShaderUniform* u = state.getShaderUniform(name)) {
        u->setData(value);
        return;
    }
    state.addUniform(VRC::ShaderUniform::create(name, value));
}

}  // namespace

const char* const kMaterialVertex =
    "attribute vec2 attPosition;\n"
    "attribute vec2 attUV;\n"
    "attribute float attOpacity;\n"
    "uniform mat4 uMVPMatrix;\n"
    "uniform mat4 uSTMatrix;\n"
    "varying vec2 texCoord;\n"
    "varying vec2 sucaiTexCoord;\n"
    "varying float varOpacity;\n"
    "void main() {\n"
    "    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);\n"
    "    texCoord = 0.5 * gl_Position.xy + 0.5;\n"
    "    sucaiTexCoord = (uSTMatrix * vec4(attUV, 0.0, 1.0)).xy;\n"
    "    varOpacity = attOpacity;\n"
    "}\n";
const char* const kMaterialHead =
    "precision highp float;\n"
    "varying vec2 texCoord;\n"
    "varying vec2 sucaiTexCoord;\n"
    "varying float varOpacity;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform sampler2D sucaiImageTexture;\n"
    "uniform float intensity;\n";

void setFloat(VRC::RenderState& state, const std::string& name, float value) { setValue(state, name, value); }
void setInt(VRC::RenderState& state, const std::string& name, int value) { setValue(state, name, value); }
void setMat4(VRC::RenderState& state, const std::string& name, const VRC::Mat4& value) { setValue(state, name, value); }

void setVec2Array(VRC::RenderState& state, const std::string& name, const std::vector<VRC::Vec2>& values) {
    // An array uniform is replaced whole (its length may change); adding
    // under a name already present would keep the old values.
    state.removeUniform(name);
    state.addUniform(VRC::ShaderUniform::create(name, values));
}

void setSampler(VRC::RenderState& state, const std::string& name, VRC::Texture* texture) {
    if (VRC::TextureState* binding = state.getTextureState(name)) {
        binding->setTexture(texture);
        return;
    }
    state.addUniform(VRC::TextureState::create(texture, name));
}

VRC::SharePtr<VRC::Texture> loadImage(VRC::RenderEngine* engine, const std::string& folder,
                                      const MakeupV2::vqe_resource_detail_st& resource, const std::string& suffix,
                                      int hdrTransType) {
    if (resource.name.empty()) return nullptr;
    return MakeupV2::loadImage(engine, folder, folder + resource.path + resource.name + suffix, hdrTransType);
}

VRC::Mat4 rows(const float* m) {
    VRC::Mat4 out;
    out.set(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14], m[15]);
    return out;
}

VRC::Mat4 rectMatrix(double x, double y, double w, double h) {
    if (w == 0.0 || h == 0.0) return VRC::Mat4::IDENTITY;
    const float m[16] = {static_cast<float>(1.0 / w), 0.f, 0.f, static_cast<float>(-x / w),
                         0.f, static_cast<float>(1.0 / h), 0.f, static_cast<float>(-y / h),
                         0.f, 0.f, 1.f, 0.f,
                         0.f, 0.f, 0.f, 1.f};
    return rows(m);
}

VRC::Mat4 packageStMatrix(const std::vector<float>& values, const std::string& owner) {
    if (values.size() == 16) return rows(values.data());
    if (!values.empty()) {
        static std::mutex mutex;
        static std::set<std::string> told;
        std::lock_guard<std::mutex> lock(mutex);
        if (told.insert(owner).second)
            VQE_LOGI("%s: stMatrix of %zu numbers is not a matrix, the default is used", owner.c_str(),
                     values.size());
    }
    static const float kDefault[16] = {2.f, 0.f, 0.f, -0.5f, 0.f, 4.f, 0.f, -1.75f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f};
    return rows(kDefault);
}

std::string blendedFragment(const std::string& head, int blendMode, const std::string& body) {
    const auto mode = static_cast<EffectBlendMode>(blendMode);
    return head + getBlendFunction(mode) + "\n#define blendModel " + getBlendName(mode) + "\n" + body;
}

bool hasBlendFactors(const MakeupV2::makeup_base_param& p) {
    return p.SrcBlendFunc != -1 && p.DstBlendFunc != -1 && p.AlphaSrcBlendFunc != -1 && p.AlphaDstBlendFunc != -1;
}

void applyBlendFactors(VRC::RenderState& state, const MakeupV2::makeup_base_param& p) {
    if (!hasBlendFactors(p)) return;
    const auto valid = [](int f) { return f >= VRC::BF_ZERO && f <= VRC::BF_ONE_MINUS_DST_ALPHA; };
    if (!valid(p.SrcBlendFunc) || !valid(p.DstBlendFunc) || !valid(p.AlphaSrcBlendFunc) ||
        !valid(p.AlphaDstBlendFunc)) {
        VQE_LOGI("blend factors %d %d %d %d out of range, not used", p.SrcBlendFunc, p.DstBlendFunc,
                 p.AlphaSrcBlendFunc, p.AlphaDstBlendFunc);
        return;
    }
    state.m_graphicsState.m_blend = true;
    state.m_graphicsState.setBlendSeparate(
        static_cast<VRC::BlendFactor>(p.SrcBlendFunc), static_cast<VRC::BlendFactor>(p.DstBlendFunc),
        static_cast<VRC::BlendFactor>(p.AlphaSrcBlendFunc), static_cast<VRC::BlendFactor>(p.AlphaDstBlendFunc));
}

bool packageProgram(const MakeupV2::makeup_base_param& param, std::string& vertex, std::string& fragment) {
    if (param.vertexShader.empty() || param.fragmentShader.empty()) return false;
    const std::string prefix = hasBlendFactors(param) ? "\n#define BLENDFUN_USEABLE 1 \n" : "";
    vertex = prefix + param.vertexShader;
    fragment = prefix + param.fragmentShader;
    return true;
}

std::string programName(const std::string& className, const std::string& vertex, const std::string& fragment) {
    return className + "_" + std::to_string(std::hash<std::string>()(vertex + '\x01' + fragment));
}

VRC::SharePtr<VRC::RenderPipelineSingleAtt> makePipeline(VRC::RenderEngine* engine, const std::string& targetName) {
    if (!engine) return nullptr;
    VRC::SharePtr<VRC::RenderTarget> target(
        engine->createTextureTarget(targetName, nullptr, true, VRC::Color(0.f, 0.f, 0.f, 0.f)));
    if (!target) return nullptr;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
    pipeline->m_colorTarget = target;
    return pipeline;
}

bool bindTarget(VRC::RenderPipelineSingleAtt& pipeline, VRC::Texture* texture) {
    auto* colour = dynamic_cast<VRC::TextureTarget*>(pipeline.m_colorTarget.get());
    if (!colour || !texture) return false;
    colour->setTexture(texture);
    // Parts write only their mesh; what lies outside stays.
    colour->m_clearMask = 0;
    pipeline.m_viewport = VRC::Viewport(0, 0, texture->getWidth(), texture->getHeight());
    return true;
}

}  // namespace MakeupPart
}  // namespace VQE
