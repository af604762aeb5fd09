#include "scene_engine/Runtime/Engine/LustrinFramework/Material/ShaderPipeline.h"

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Pass.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/RenderState.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Shader.h"

namespace LustrinEngine {

namespace shadow_shaders {

// Depth in 0..1 packed into four 8-bit channels (the last one set to 1).
#define LTG_PACK_FLOAT_TO_VEC4I                                                   \
    "vec4 packFloatToVec4i(const float value) {\n"                                \
    "    const vec4 bitSh = vec4(255.0 * 255.0, 255.0, 1.0, 0.0);\n"               \
    "    const vec4 bitMsk = vec4(0.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);\n"          \
    "    vec4 res = fract(value * bitSh);\n"                                       \
    "    res -= res.xxyz * bitMsk;\n"                                              \
    "    res.a = 1.0;\n"                                                           \
    "    return res;\n"                                                            \
    "}\n"

const char* const kStaticVertex =
    "attribute vec3 attPosition;\n"
    "uniform mat4 u_MVP;\n"
    "uniform mat4 u_Model;\n"
    "uniform mat4 u_DirLight0ShadowMatrix;\n"
    "varying vec4 a_position;\n"
    "void main() {\n"
    "    vec4 pos = u_DirLight0ShadowMatrix * u_Model * vec4(attPosition, 1.0);\n"
    "    a_position.xyz = (pos.xyz - 0.5) * 2.0;\n"
    "    a_position.w = pos.w;\n"
    "    gl_Position = a_position;\n"
    "}\n";

const char* const kSkinnedVertex =
    "attribute vec3 attPosition;\n"
    "attribute vec4 attBoneIds;\n"
    "attribute vec4 attWeights;\n"
    "uniform mat4 u_MVP;\n"
    "uniform mat4 u_Model;\n"
    "uniform mat4 u_DirLight0ShadowMatrix;\n"
    "uniform mat4 u_Palatte[50];\n"
    "varying vec4 a_position;\n"
    "void main() {\n"
    "    mat4 boneTransform = u_Palatte[int(attBoneIds.x)] * attWeights.x;\n"
    "    boneTransform += u_Palatte[int(attBoneIds.y)] * attWeights.y;\n"
    "    boneTransform += u_Palatte[int(attBoneIds.z)] * attWeights.z;\n"
    "    boneTransform += u_Palatte[int(attBoneIds.w)] * attWeights.w;\n"
    "    vec4 pos = u_DirLight0ShadowMatrix * u_Model * boneTransform * vec4(attPosition, 1.0);\n"
    "    a_position.xyz = (pos.xyz - 0.5) * 2.0;\n"
    "    a_position.w = pos.w;\n"
    "    gl_Position = a_position;\n"
    "}\n";

const char* const kFragment =
    "#ifdef GL_ES\n"
    "precision highp float;\n"
    "#endif\n"
    "varying vec4 a_position;\n" LTG_PACK_FLOAT_TO_VEC4I
    "void main() {\n"
    "    float depth = a_position.z / a_position.w * 0.5 + 0.5;\n"
    "    gl_FragColor = packFloatToVec4i(depth);\n"
    "}\n";

// The Metal stand-in's library form: GLSL ES 3.20 sections named by pragmas.
const char* const kStaticVertexMetal =
    "#version 320 es\n"
    "#pragma function main0 vertex\n"
    "layout(location = 0) in vec3 attPosition;\n"
    "uniform uint u_AttributeBuffer;\n"
    "uniform mat4 u_Model;\n"
    "uniform mat4 u_DirLight0ShadowMatrix;\n"
    "out vec4 g_vary_pos;\n"
    "void main() {\n"
    "    vec4 finalPos = u_DirLight0ShadowMatrix * u_Model * vec4(attPosition, 1.0);\n"
    "    finalPos.xyz = (finalPos.xyz - 0.5) * 2.0;\n"
    "    finalPos.z = (finalPos.z + finalPos.w) * 0.5;\n"
    "    g_vary_pos = finalPos;\n"
    "    gl_Position = finalPos;\n"
    "}\n";

const char* const kFragmentMetal =
    "#version 320 es\n"
    "precision highp float;\n"
    "#pragma function main0 fragment\n"
    "in vec4 g_vary_pos;\n"
    "layout(location = 0) out vec4 fragColor;\n" LTG_PACK_FLOAT_TO_VEC4I
    "void main() {\n"
    "    float depth = g_vary_pos.z / g_vary_pos.w * 0.5 + 0.5;\n"
    "    fragColor = packFloatToVec4i(depth);\n"
    "}\n";

#undef LTG_PACK_FLOAT_TO_VEC4I

}  // namespace shadow_shaders

namespace {

Shader* makeShader(LTGShaderType type, const char* source) {
    Shader* s = lustrin_create_object<Shader>();
    if (!s) return nullptr;
    s->setType(type);
    s->setSource(source);
    return s;
}

Vector stageList(const char* vertex, const char* fragment) {
    SharePtr<Shader> v(makeShader(LTGShaderType::VERTEX, vertex));
    SharePtr<Shader> f(makeShader(LTGShaderType::FRAGMENT, fragment));
    return Vector{Variant(static_cast<Object*>(v.get())), Variant(static_cast<Object*>(f.get()))};
}

Pass* makeShadowPass(const char* name, const Map& shaders, const Map& semantics) {
    Pass* pass = lustrin_create_object<Pass>();
    if (!pass) return nullptr;
    pass->setPassType(LTGPassType::SHADOW);
    pass->m_shaders = shaders;
    pass->setSemantics(semantics);
    SharePtr<RenderState> state(lustrin_create_object<RenderState>());
    SharePtr<DepthStencilState> ds(lustrin_create_object<DepthStencilState>());
    ds->setDepthTestEnable(true);
    ds->setDepthWriteEnable(true);
    ds->setDepthCompareOp(LTGCompareOp::LESS_OR_EQUAL);
    ds->setStencilTestEnable(false);
    state->setDepthStencilState(ds.get());
    SharePtr<RasterizationState> raster(lustrin_create_object<RasterizationState>());
    raster->setCullMode(LTGCullFace::NONE);
    state->setRasterizationState(raster.get());
    SharePtr<ColorBlendState> blend(lustrin_create_object<ColorBlendState>());
    blend->pushAttachment(SharePtr<ColorBlendAttachmentState>(lustrin_create_object<ColorBlendAttachmentState>()),
                          false);
    state->setColorBlendState(blend.get());
    pass->setRenderState(state.get());
    pass->setName(name);
    pass->setClearType(LTGCameraClearType::COLOR_DEPTH);
    pass->setClearColor(Color(1.0f, 1.0f, 1.0f, 0.0f));
    return pass;
}

Variant semantic(LTGVertexAttribType t) { return Variant((long long)int(t)); }

}  // namespace

Pass* ShaderPipeline::createStaticShadowPass() {
    Map shaders;
    shaders.set(Variant(std::string("gles2")), Variant(stageList(shadow_shaders::kStaticVertex, shadow_shaders::kFragment)));
    shaders.set(Variant(std::string("metal")),
                Variant(stageList(shadow_shaders::kStaticVertexMetal, shadow_shaders::kFragmentMetal)));
    Map semantics;
    semantics.set(Variant(std::string("attPosition")), semantic(LTGVertexAttribType::POSITION));
    return makeShadowPass("StaticShadowPass", shaders, semantics);
}

Pass* ShaderPipeline::createDynamicShadowPass() {
    Map shaders;
    shaders.set(Variant(std::string("gles2")), Variant(stageList(shadow_shaders::kSkinnedVertex, shadow_shaders::kFragment)));
    Map semantics;
    semantics.set(Variant(std::string("attPosition")), semantic(LTGVertexAttribType::POSITION));
    semantics.set(Variant(std::string("attBoneIds")), semantic(LTGVertexAttribType(4)));
    semantics.set(Variant(std::string("attWeights")), semantic(LTGVertexAttribType(5)));
    return makeShadowPass("DynamicShadowPass", shaders, semantics);
}

SharePtr<ShaderPipeline> ShaderPipeline::build(const Vector& passes, const Map& macros, SharePtr<Pass>*,
                                               SharePtr<Pass>* shadowMapStaticPass,
                                               SharePtr<Pass>* shadowMapDynamicPass) {
    const Vector& mPasses = passes;
    LE_ASSERT_RETURN(!mPasses.empty(), nullptr);
    SharePtr<ShaderPipeline> pipeline(new ShaderPipeline());
    for (int i = 0; i < passes.size(); ++i) {
        auto* pass = dynamic_cast<Pass*>(passes[i].getObject());
        if (!pass) continue;
        // Dropping the half-built pipeline gives back what was built so far.
        PipelineRef* ref = pass->build(macros);
        LE_ASSERT_RETURN(ref, nullptr);
        pipeline->m_pipelines.push_back(ref);
    }
    if (shadowMapStaticPass) {
        if (!*shadowMapStaticPass) *shadowMapStaticPass = SharePtr<Pass>(createStaticShadowPass());
        if (*shadowMapStaticPass) pipeline->m_shadowMapStaticPipeline = (*shadowMapStaticPass)->build(macros);
    }
    if (shadowMapDynamicPass) {
        if (!*shadowMapDynamicPass) *shadowMapDynamicPass = SharePtr<Pass>(createDynamicShadowPass());
        if (*shadowMapDynamicPass) pipeline->m_shadowMapDynamicPipeline = (*shadowMapDynamicPass)->build(macros);
    }
    return pipeline;
}

ShaderPipeline::~ShaderPipeline() { releasePipeline(); }

void ShaderPipeline::releasePipeline() {
    for (PipelineRef* ref : m_pipelines) ref->release();
    m_pipelines.clear();
    if (m_selectionPipeline) m_selectionPipeline->release();
    m_selectionPipeline = nullptr;
}

PipelineRef* ShaderPipeline::getPipelineRef(size_t index) const {
    LE_ASSERT_RETURN(index < m_pipelines.size(), nullptr);
    return m_pipelines[index];
}

PipelineRef* ShaderPipeline::getSelectionPipelineRef() const {
    LE_ASSERT_RETURN(m_selectionPipeline, nullptr);
    return m_selectionPipeline;
}

PipelineRef* ShaderPipeline::getShadowMapPipelineRef(bool dynamic) const {
    if (dynamic) {
        LE_ASSERT_RETURN(m_shadowMapDynamicPipeline, nullptr);
        return m_shadowMapDynamicPipeline;
    }
    LE_ASSERT_RETURN(m_shadowMapStaticPipeline, nullptr);
    return m_shadowMapStaticPipeline;
}

handle_RenderPipeline_t* ShaderPipeline::getDevicePipeline(size_t index) const {
    PipelineRef* ref = getPipelineRef(index);
    return ref ? ref->getDevicePipeline() : nullptr;
}

handle_RenderPipeline_t* ShaderPipeline::getSelectionDevicePipeline() const {
    PipelineRef* ref = getSelectionPipelineRef();
    return ref ? ref->getDevicePipeline() : nullptr;
}

handle_RenderPipeline_t* ShaderPipeline::getShadowMapDevicePipeline(bool dynamic) const {
    PipelineRef* ref = getShadowMapPipelineRef(dynamic);
    return ref ? ref->getDevicePipeline() : nullptr;
}

}  // namespace LustrinEngine
