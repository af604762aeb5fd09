#include "second_engine/AssetModule/Config/Material/MaterialFactory.h"

#include "render_core/core/Mat3.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Material.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"
#include "second_engine/AssetModule/Config/Material/MaterialConfig.h"
#include "second_engine/Pass.h"
#include "second_engine/UniformAutoBinding.h"

namespace QuorEngine {

namespace {

std::string joined(const PassShaderConfig* shader) {
    std::string out;
    for (const std::string& d : shader->getDefinations()) out += d + ",";
    return out;
}

}  // namespace

VRC::SharePtr<VRC::MaterialStore> MaterialFactory::createMaterialStore(const std::string& name,
                                                                       MaterialStoreConfig* config,
                                                                       VRC::RenderEngine* engine,
                                                                       ResourceMap& resources) {
    if (!config) return nullptr;
    VRC::SharePtr<VRC::MaterialStore> store(new VRC::MaterialStore(name));
    for (const auto& material : config->getMaterials()) {
        VRC::SharePtr<VRC::Material> made = createMaterial(material.get(), engine, resources);
        if (!made) break;
        store->addMaterial(made.get());
    }
    return store;
}

VRC::SharePtr<VRC::Material> MaterialFactory::createMaterial(MaterialConfig* config, VRC::RenderEngine* engine,
                                                             ResourceMap& resources) {
    if (!config) return nullptr;
    VRC::SharePtr<VRC::Material> material(new VRC::Material());
    material->setName(config->getName());
    for (const auto& technique : config->getTechniques()) {
        VRC::SharePtr<VRC::Technique> made = createTechnique(technique.get(), engine, resources);
        if (!made) break;
        material->addTechnique(made.get());
    }
    return material;
}

VRC::SharePtr<VRC::Technique> MaterialFactory::createTechnique(TechniqueConfig* config, VRC::RenderEngine* engine,
                                                               ResourceMap& resources) {
    if (!config) return nullptr;
    VRC::SharePtr<VRC::Technique> technique(new VRC::Technique());
    technique->setName(config->getName());
    VRC::SharePtr<VRC::TextureState> lastTarget;
    for (const auto& description : config->getRenderStatees()) {
        VRC::SharePtr<Pass> pass = createPass(description.get(), engine, resources);
        if (!pass) break;
        technique->addRenderState(pass.get());
        const std::string& target = description->m_renderToTexture;
        if (!target.empty()) {
            VRC::Texture* texture =
                engine && engine->getTextureManager()
                    ? engine->getTextureManager()->getOrCreate(target, VRC::TT_2D, 1, 1, 1, VRC::PF_RGBA8, true)
                    : nullptr;
            pass->m_renderTarget = texture;
            lastTarget = VRC::TextureState::create(texture, target);
        } else if (lastTarget) {
            pass->addUniform(lastTarget.get());
        }
    }
    return technique;
}

VRC::SharePtr<Pass> MaterialFactory::createPass(PassConfig* config, VRC::RenderEngine* engine,
                                                ResourceMap& resources) {
    if (!config) return nullptr;
    VRC::SharePtr<Pass> pass(new Pass());
    pass->setName(config->getName());
    pass->m_graphicsState = config->m_renderState;
    pass->m_renderQueue = static_cast<uint32_t>(config->m_renderQueue);
    pass->m_program = createProgram(engine, config->getVertexShader(), config->getFragmentShader());
    pass->m_renderPassEnabled = config->m_renderPassEnabled;
    for (const auto& uniform : config->getValueUniforms()) {
        VRC::SharePtr<VRC::ShaderUniform> made = createValueUniform(uniform.get());
        if (!made) return nullptr;
        pass->addUniform(made.get());
    }
    for (const auto& uniform : config->getAutoLinkUniforms()) {
        VRC::SharePtr<UniformAutoBinding> made = createAutoLinkUniform(uniform.get());
        if (!made) return nullptr;
        pass->addUniform(made.get());
    }
    for (const auto& uniform : config->getSamplerUniforms()) {
        VRC::SharePtr<VRC::TextureState> made = createSamplerUniform(uniform.get(), resources);
        if (!made) return nullptr;
        pass->addUniform(made.get());
    }
    return pass;
}

VRC::SharePtr<VRC::Program> MaterialFactory::createProgram(VRC::RenderEngine* engine, PassShaderConfig* vertex,
                                                           PassShaderConfig* fragment) {
    if (!engine || !engine->getProgramManager() || !vertex || !fragment) return nullptr;
    const std::string base = vertex->getSourcePath() + ";" + fragment->getSourcePath() + ";" + joined(vertex) +
                             ";" + joined(fragment);
    const std::string name =
        VRC::ProgramManager::nameForSources(base, vertex->getSource(), fragment->getSource());
    VRC::SharePtr<VRC::Program> program =
        engine->getProgramManager()->getOrCreateProgram(name, vertex->getSource(), fragment->getSource());
    // Programs are shared by name and the name holds both paths, so the paths fit every sharer.
    if (program) {
        if (auto vs = program->getShader(VRC::Shader::SHADER_VERTEX)) vs->setSourcePath(vertex->getSourcePath());
        if (auto fs = program->getShader(VRC::Shader::SHADER_FRAGMENT)) fs->setSourcePath(fragment->getSourcePath());
    }
    return program;
}

VRC::SharePtr<VRC::ShaderUniform> MaterialFactory::createValueUniform(ValueUniformConfig* config) {
    if (!config) return nullptr;
    const std::vector<float>& v = config->getValue();
    const std::string& name = config->getName();
    auto has = [&](size_t n) { return v.size() >= n; };
    switch (config->getValueType()) {
        case VRC::DT_FLOAT:
            if (has(1)) return VRC::ShaderUniform::create(name, v[0]);
            break;
        case VRC::DT_FLOAT2:
            if (has(2)) return VRC::ShaderUniform::create(name, VRC::Vec2(v[0], v[1]));
            break;
        case VRC::DT_FLOAT3:
            if (has(3)) return VRC::ShaderUniform::create(name, VRC::Vec3(v[0], v[1], v[2]));
            break;
        case VRC::DT_FLOAT4:
            if (has(4)) return VRC::ShaderUniform::create(name, VRC::Vec4(v[0], v[1], v[2], v[3]));
            break;
        case VRC::DT_MAT3:
            if (has(9))
                return VRC::ShaderUniform::create(name, VRC::Mat3(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]));
            break;
        case VRC::DT_MAT4:
            if (has(16))
                return VRC::ShaderUniform::create(name, VRC::Mat4(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                                                                  v[9], v[10], v[11], v[12], v[13], v[14], v[15]));
            break;
        default:
            break;
    }
    return nullptr;
}

VRC::SharePtr<UniformAutoBinding> MaterialFactory::createAutoLinkUniform(AutoLinkUniformConfig* config) {
    if (!config) return nullptr;
    return UniformAutoBinding::create(config->getName(), config->getAutoLinkType());
}

VRC::SharePtr<VRC::TextureState> MaterialFactory::createSamplerUniform(SamplerUniformConfig* config,
                                                                       ResourceMap& resources) {
    if (!config || config->getSourcePath().empty()) return nullptr;
    auto it = resources.find(config->getSourcePath().front());
    if (it == resources.end()) return nullptr;
    auto* texture = dynamic_cast<VRC::Texture*>(it->second);
    if (!texture) return nullptr;
    VRC::SharePtr<VRC::TextureState> state(VRC::TextureState::create(texture, config->getName()));
    const VRC::WrapMode wrap = config->getWrapMode();
    state->setWrapMode(wrap, wrap, wrap);
    const VRC::FilterMode filter = config->getFilterMode();
    state->setFilterMode(filter, filter == VRC::FM_NEAREST_MIPMAP_NEAREST ? VRC::FM_NEAREST : VRC::FM_LINEAR,
                         filter);
    return state;
}

}  // namespace QuorEngine
