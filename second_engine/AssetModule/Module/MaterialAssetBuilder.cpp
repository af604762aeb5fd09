#include "second_engine/AssetModule/Module/MaterialAssetBuilder.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/log/VQELog.h"
#include "render_core/core/Material.h"
#include "render_core/core/Program.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureState.h"
#include "second_engine/Pass.h"
#include "second_engine/UniformAutoBinding.h"
#include "second_engine/AssetModule/Config/Material/MaterialConfig.h"
#include "second_engine/AssetModule/Config/Material/MaterialFactory.h"
#include "second_engine/AssetModule/Config/Material/MaterialParseHelper.h"
#include "second_engine/AssetModule/Module/AMaterial.h"

namespace QuorEngine {

namespace {
using YM::AValue;

const AValue* member(const AValue& object, const char* key) { return object.Find(key); }

// Value, auto-link or sampler configuration of one archive uniform; null when refused.
std::unique_ptr<UniformConfig> buildUniform(const YM::AUniform& uniform) {
    const AValue& v = uniform.value;
    const char* name = uniform.name.c_str();
    if (v.IsNumeric()) {
        auto config = std::make_unique<ValueUniformConfig>(uniform.name, VRC::DT_FLOAT);
        config->setValue(std::vector<float>{v.GetNumber()});
        return config;
    }
    if (v.GetType() == AValue::Array) {
        const auto& elements = v.GetElements();
        VRC::DataType type;
        switch (elements.size()) {
            case 2: type = VRC::DT_FLOAT2; break;
            case 3: type = VRC::DT_FLOAT3; break;
            case 4: type = VRC::DataType(13); break;
            case 9: type = VRC::DataType(20); break;
            case 16: type = VRC::DataType(21); break;
            default:
                VQE_LOGD("Invalid AValue Array Size: %u for uniform:[%s] !", unsigned(elements.size()), name);
                return nullptr;
        }
        std::vector<float> values;
        for (const AValue& e : elements) values.push_back(e.GetNumber());
        auto config = std::make_unique<ValueUniformConfig>(uniform.name, type);
        config->setValue(values);
        return config;
    }
    if (v.GetType() == AValue::String)
        return std::make_unique<AutoLinkUniformConfig>(uniform.name, MaterialParseHelper::toAutoLinkType(v.GetString()));
    if (v.GetType() == AValue::Object) {
        // A texture: every member but "premult" must be there with its kind.
        for (const char* key : {"source", "wrap", "filter", "type"}) {
            const AValue* m = member(v, key);
            const bool ok = m && (std::strcmp(key, "source") == 0 ? m->GetType() == AValue::Array
                                                                   : m->GetType() == AValue::String);
            if (!ok) {
                VQE_LOGD("Texture [%s] non-existent for uniform:[%s] !", key, name);
                return nullptr;
            }
        }
        const auto& sources = member(v, "source")->GetElements();
        if (sources.empty() || sources[0].GetType() != AValue::String) {
            VQE_LOGD("Texture [source] holds no path for uniform:[%s] !", name);
            return nullptr;
        }
        auto config = std::make_unique<SamplerUniformConfig>(uniform.name);
        config->setTextureMode(MaterialParseHelper::toWrapMode(member(v, "wrap")->GetString()),
                               MaterialParseHelper::toFilterMode(member(v, "filter")->GetString()));
        config->setTextureType(SamplerUniformConfig::toTextureType(member(v, "type")->GetString()));
        config->addSourcePath(sources[0].GetString());
        const AValue* premult = member(v, "premult");
        config->setPremultAlpha(premult && premult->GetType() == AValue::Bool ? premult->GetBool() : 1);
        return config;
    }
    VQE_LOGD("Invalid AValue Type: %u for uniform:[%s] !", unsigned(v.GetType()), name);
    return nullptr;
}

bool expect(const YM::AOption& option, AValue::enValueType type) {
    if (option.value.GetType() == type) return true;
    if (type == AValue::Bool) VQE_LOGD("[%s] type error, expected is bool !", option.name.c_str());
    else VQE_LOGD("[%s] type error, expected is string !", option.name.c_str());
    return false;
}

bool expectInteger(const YM::AOption& option) {
    if (option.value.IsNumeric()) return true;
    VQE_LOGD("[%s] type error, expected is integer !", option.name.c_str());
    return false;
}

void resetRenderState(PassConfig& pass) {
    VRC::GraphicsState& s = pass.m_renderState;
    s.m_blend = false;
    s.m_srcBlend = VRC::BF_ONE;
    s.m_dstBlend = VRC::BF_ZERO;
    s.m_separateAlpha = true;
    s.m_srcAlphaBlend = VRC::BF_ONE;
    s.m_dstAlphaBlend = VRC::BlendFactor(7);
    s.m_blendEquation = VRC::BE_FUNC_ADD;
    s.m_depthTest = false;
    s.m_depthWrite = false;
    s.m_depthFunc = VRC::DF_LEQUAL;
    s.m_faceMode = VRC::RFM_FRONT_AND_BACK;
    s.m_stencilTest = false;
    pass.m_renderQueue = 2000;
}

// Applies the pass options in order; false when one has the wrong kind of value.
bool applyOptions(const std::vector<YM::AOption>& options, PassConfig& pass) {
    VRC::GraphicsState& s = pass.m_renderState;
    bool funcSelected = false, opSelected = false, blendLocked = false;
    for (const YM::AOption& o : options) {
        const std::string& n = o.name;
        const AValue& v = o.value;
        if (n == "depthTest" || n == "depthWrite" || n == "stencilTest" || n == "blend" || n == "blend_separate") {
            if (!expect(o, AValue::Bool)) return false;
            bool b = v.GetBool();
            if (n == "depthTest") s.m_depthTest = b;
            else if (n == "depthWrite") s.m_depthWrite = b;
            else if (n == "stencilTest") s.m_stencilTest = b;
            else if (n == "blend") s.m_blend = b;
            else s.m_separateAlpha = b;
        } else if (n == "depthFunc") {
            if (!expect(o, AValue::String)) return false;
            s.m_depthFunc = MaterialParseHelper::toCompareFunc(v.GetString());
        } else if (n == "stencilFuncSeperate") {
            funcSelected = true;
        } else if (n == "stencilOpSeperate") {
            opSelected = true;
        } else if (n == "face") {
            if (!funcSelected && !opSelected) continue;
            if (!expect(o, AValue::String)) return false;
            if (funcSelected) s.m_stencilFunc.face = MaterialParseHelper::toStencilFace(v.GetString());
            else s.m_stencilOp.face = MaterialParseHelper::toStencilFace(v.GetString());
        } else if (funcSelected && n == "func") {
            if (!expect(o, AValue::String)) return false;
            s.m_stencilFunc.func = MaterialParseHelper::toCompareFunc(v.GetString());
        } else if (funcSelected && (n == "ref" || n == "mask")) {
            if (!expectInteger(o)) return false;
            if (n == "ref") s.m_stencilFunc.ref = v.GetInteger();
            else s.m_stencilFunc.mask = unsigned(v.GetInteger());
        } else if (opSelected && (n == "sfail" || n == "dpfail" || n == "dppass")) {
            if (!expect(o, AValue::String)) return false;
            VRC::StencilOperations op = MaterialParseHelper::toStencilOperation(v.GetString());
            if (n == "sfail") s.m_stencilOp.sfail = op;
            else if (n == "dpfail") s.m_stencilOp.dpfail = op;
            else s.m_stencilOp.dppass = op;
        } else if (n == "renderFaceMode") {
            if (!expect(o, AValue::String)) return false;
            s.m_faceMode = MaterialParseHelper::toRenderFaceMode(v.GetString());
        } else if (n == "blend_type") {
            if (!expect(o, AValue::String)) return false;
            s.setBlendType(MaterialParseHelper::toBlendType(v.GetString()));
            blendLocked = true;
        } else if (n == "blend_src_factor" || n == "blend_dst_factor" || n == "blend_src_factor_alpha" ||
                   n == "blend_dst_factor_alpha" || n == "blend_equation") {
            if (blendLocked) continue;  // the preset decides the factors
            if (!expect(o, AValue::String)) return false;
            const char* text = v.GetString();
            if (n == "blend_equation") s.m_blendEquation = MaterialParseHelper::toBlendEquation(text);
            else if (n == "blend_src_factor") s.m_srcBlend = MaterialParseHelper::toBlendFactor(text);
            else if (n == "blend_dst_factor") s.m_dstBlend = MaterialParseHelper::toBlendFactor(text);
            else if (n == "blend_src_factor_alpha") s.m_srcAlphaBlend = MaterialParseHelper::toBlendFactor(text);
            else s.m_dstAlphaBlend = MaterialParseHelper::toBlendFactor(text);
        }
    }
    return true;
}

const YM::AOption* firstOption(const std::vector<YM::AOption>& options, const char* name) {
    for (const YM::AOption& o : options)
        if (o.name == name) return &o;
    return nullptr;
}

int renderQueueOf(const std::string& text) {
    const size_t sign = text.find_first_of("+-");
    const std::string kind = text.substr(0, sign);
    int queue = 2000;
    if (kind.find("Background") != std::string::npos) queue = 1000;
    else if (kind.find("Transparent") != std::string::npos) queue = 3000;
    else if (kind.find("Overlay") != std::string::npos) queue = 4000;
    if (sign != std::string::npos) {
        const int offset = std::atoi(text.c_str() + sign + 1);
        queue += text[sign] == '+' ? offset : -offset;
    }
    return queue;
}

// The two shader entries of a pass; false when the pass does not get one
// vertex and one fragment shader.
bool applyShaders(const std::vector<YM::AShader>& shaders, PassConfig& pass) {
    if (shaders.size() != 2) {
        VQE_LOGD("Shader quantity error !");
        return false;
    }
    for (const YM::AShader& entry : shaders) {
        const AValue& d = entry.description;
        const AValue* source = d.Find("source");
        const AValue* type = d.Find("type");
        if (!source || source->GetType() != AValue::String) {
            VQE_LOGD("Shader [%s] non-existent !", "source");
            continue;
        }
        if (!type || type->GetType() != AValue::String) {
            VQE_LOGD("Shader [%s] non-existent !", "type");
            continue;
        }
        auto shader = std::make_unique<PassShaderConfig>(source->GetString(), PassShaderConfig::toType(type->GetString()));
        shader->setSource(source->GetString());
        shader->setSourcePath(source->GetString());
        bool failed = false;
        if (const AValue* defs = d.Find("defination")) {
            for (const AValue& def : defs->GetElements()) {
                if (def.GetType() != AValue::String) {
                    VQE_LOGD("Shader defination format[%u] error,expected is string !", unsigned(def.GetType()));
                    failed = true;
                    break;
                }
                shader->addDefination(def.GetString());
            }
        } else {
            VQE_LOGW("Shader [%s] non-existent !", "defination");
        }
        if (failed) continue;
        if (shader->getType() == ST_FRAGMENT) pass.setFragmentShader(std::move(shader));
        else pass.setVertexShader(std::move(shader));
    }
    if (!pass.getVertexShader() || !pass.getFragmentShader()) {
        VQE_LOGD("Shader miss match !");
        return false;
    }
    return true;
}

std::unique_ptr<PassConfig> buildPass(const YM::APasses& archive) {
    auto pass = std::make_unique<PassConfig>(archive.name);
    for (const YM::AUniform& u : archive.uniforms) {
        std::unique_ptr<UniformConfig> uniform = buildUniform(u);
        if (!uniform) return nullptr;
        pass->addUniform(uniform);
    }
    resetRenderState(*pass);
    if (!applyOptions(archive.options, *pass)) return nullptr;
    if (const YM::AOption* type = firstOption(archive.options, "renderType")) {
        if (type->value.GetType() == AValue::String) pass->m_renderQueue = renderQueueOf(type->value.GetString());
        else VQE_LOGD("[%s] type error, expected is string !", "renderType");
    }
    if (const YM::AOption* target = firstOption(archive.options, "renderToTexture")) {
        if (target->value.GetType() == AValue::String) pass->m_renderToTexture = target->value.GetString();
        else VQE_LOGD("[%s] type error, expected is string !", "renderToTexture");
    }
    if (!applyShaders(archive.shaders, *pass)) return nullptr;
    return pass;
}
}  // namespace

MaterialStoreConfig* MaterialAssetBuilder::convert(const YM::AMaterial* material) {
    if (!material) return nullptr;
    auto store = std::make_unique<MaterialStoreConfig>(material->name, "");
    for (const YM::AMaterialElement& element : material->materials) {
        auto config = std::make_unique<MaterialConfig>(element.name);
        for (const YM::ATechniques& t : element.techniques) {
            auto technique = std::make_unique<TechniqueConfig>(t.name);
            for (const YM::APasses& p : t.passes) {
                std::unique_ptr<PassConfig> pass = buildPass(p);
                if (!pass) return nullptr;  // everything built so far goes with the unique_ptrs
                technique->addRenderState(std::move(pass));
            }
            config->addTechnique(technique.release());
        }
        store->addMaterial(config.release());
    }
    return store.release();
}

namespace {
template <size_t N>
const char* nameAt(const char* const (&names)[N], int value, const char* fallback) {
    return value >= 0 && size_t(value) < N ? names[value] : fallback;
}

const char* queueName(uint32_t queue) {
    switch (queue) {
        case 4000: return "Overlay";
        case 3000: return "Transparent";
        case 1000: return "Background";
        default: return "Opaque";
    }
}

AValue number(float v) {
    AValue a;
    a.SetDouble(v);
    return a;
}

AValue boolean(bool b) {
    AValue a;
    a.SetBool(b);
    return a;
}

// The value an engine uniform is written as: a binding name, numbers, or null.
AValue uniformValue(VRC::ShaderUniform* uniform) {
    static const char* const bindings[] = {
        "BT_NONE", "BT_RENDER_WIDTH", "BT_RENDER_HEIGHT", "BT_SIM_TIME", "BT_SIM_SIN_TIME", "BT_CAMERA_WORLD_POS",
        "BT_CAMERA_NEAR_FAR", "BT_MODEL_MATRIX", "BT_MODEL_VIEW_MATRIX", "BT_MODEL_VIEW_PROJECTION_MATRIX",
        "BT_VIEW_MATRIX", "BT_INV_VIEW_MATRIX", "BT_PROJECTION_MATRIX", "BT_NORMAL_MATRIX",
        "BT_NORMAL_WORLD_MATRIX", "BT_BONE_MATRIXES"};
    if (auto* binding = dynamic_cast<UniformAutoBinding*>(uniform))
        return AValue(std::string(nameAt(bindings, int(binding->getBindingType()), "BT_NONE")));
    const auto* data = static_cast<const float*>(uniform->getData());
    size_t count = 0;
    switch (int(uniform->getType())) {
        case VRC::DT_FLOAT: count = 1; break;
        case VRC::DT_FLOAT2: count = 2; break;
        case VRC::DT_FLOAT3: count = 3; break;
        case 13: count = 4; break;
        default: return AValue();
    }
    if (!data) return AValue();
    if (count == 1) return number(data[0]);
    AValue list;
    for (size_t i = 0; i < count; ++i) list.Push(number(data[i]));
    return list;
}

AValue textureValue(const VRC::TextureState& state) {
    static const char* const wraps[] = {"WM_CLAMP", "WM_CLAMP", "WM_REPEAT", "WM_MIRROR"};
    static const char* const filters[] = {"FM_LINEAR", "FM_NEAREST", "FM_LINEAR", "FM_NEAREST_MIPMAP_NEAREST",
                                          "FM_NEAREST_MIPMAP_LINEAR", "FM_LINEAR_MIPMAP_NEAREST",
                                          "FM_LINEAR_MIPMAP_LINEAR"};
    AValue texture;
    texture.SetMember("type", AValue(std::string("2d_texture")));
    // Only the file name travels: the package folder is the reader's business.
    std::string name = state.getTexture() ? state.getTexture()->getName() : std::string();
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    AValue sources;
    sources.Push(AValue(name));
    texture.SetMember("source", std::move(sources));
    VRC::WrapMode s, t, r;
    state.getWrapMode(s, t, r);
    texture.SetMember("wrap", AValue(std::string(nameAt(wraps, int(s), "WM_CLAMP"))));
    VRC::FilterMode min, mag, mip;
    state.getFilterMode(min, mag, mip);
    texture.SetMember("filter", AValue(std::string(nameAt(filters, int(min), "FM_LINEAR"))));
    return texture;
}

YM::AShader shaderEntry(const char* type, const VRC::Program* program, VRC::Shader::ShaderType kind) {
    YM::AShader entry;
    entry.description.SetMember("type", AValue(std::string(type)));
    // A pass whose shaders failed to compile has no program: an empty source.
    VRC::SharePtr<VRC::Shader> shader = program ? program->getShader(kind) : VRC::SharePtr<VRC::Shader>();
    entry.description.SetMember("source", AValue(shader ? shader->getSourcePath() : std::string()));
    return entry;
}

YM::APasses archivePass(VRC::RenderState* state) {
    static const char* const depthFuncs[] = {"DF_NEVER", "DF_LESS", "DF_EQUAL", "DF_LEQUAL",
                                             "DF_GREATER", "DF_NOTEQUAL", "DF_GEQUAL", "DF_ALWAYS"};
    static const char* const faceModes[] = {"RFM_FRONT", "RFM_BACK", "RFM_FRONT_AND_BACK"};
    static const char* const equations[] = {"BE_FUNC_ADD", "BE_FUNC_SUBTRACT", "BE_FUNC_REVERSE_SUBTRACT", "BE_MIN",
                                            "BE_MAX"};
    YM::APasses pass;
    pass.name = state->getName();
    auto* enginePass = dynamic_cast<Pass*>(state);
    const VRC::GraphicsState& g = state->m_graphicsState;
    auto option = [&pass](const char* name, AValue value) { pass.options.emplace_back(name, std::move(value)); };
    auto text = [](const char* t) { return AValue(std::string(t)); };
    option("renderType", text(queueName(enginePass ? enginePass->m_renderQueue : 2000)));
    if (enginePass && enginePass->m_renderTarget) option("renderToTexture", AValue(enginePass->m_renderTarget->getName()));
    option("depthTest", boolean(g.m_depthTest));
    option("depthWrite", boolean(g.m_depthWrite));
    option("depthFunc", text(nameAt(depthFuncs, int(g.m_depthFunc), "DF_LEQUAL")));
    option("renderFaceMode", text(nameAt(faceModes, int(g.m_faceMode), "RFM_FRONT_AND_BACK")));
    option("blend", boolean(g.m_blend));
    option("blend_src_factor", text(convertBlendFactorToString(int(g.m_srcBlend))));
    option("blend_dst_factor", text(convertBlendFactorToString(int(g.m_dstBlend))));
    option("blend_separate", boolean(g.m_separateAlpha));
    option("blend_src_factor_alpha", text(convertBlendFactorToString(int(g.m_srcAlphaBlend))));
    option("blend_dst_factor_alpha", text(convertBlendFactorToString(int(g.m_dstAlphaBlend))));
    option("blend_equation", text(nameAt(equations, int(g.m_blendEquation), "BE_FUNC_ADD")));

    // Names holding "_LE_" belong to the engine itself and are not written.
    for (const auto& entry : state->shaderUniforms()) {  // the map is ordered by name
        if (entry.first.find("_LE_") != std::string::npos || !entry.second) continue;
        pass.uniforms.emplace_back(entry.first, uniformValue(entry.second.get()));
    }
    for (const auto& texture : state->textureStates()) {
        if (!texture || texture->getName().find("_LE_") != std::string::npos) continue;
        pass.uniforms.emplace_back(texture->getName(), textureValue(*texture));
    }
    pass.shaders.push_back(shaderEntry("VERTEX_SHADER", state->m_program.get(), VRC::Shader::SHADER_VERTEX));
    pass.shaders.push_back(shaderEntry("FRAGMENT_SHADER", state->m_program.get(), VRC::Shader::SHADER_FRAGMENT));
    return pass;
}
}  // namespace

YM::AMaterial* MaterialAssetBuilder::convert(VRC::MaterialStore* store) {
    if (!store) return nullptr;
    auto* archive = new YM::AMaterial();
    archive->name = store->getName();
    for (size_t m = 0; m < store->getMaterialNum(); ++m) {
        VRC::Material* material = store->getMaterial(m);
        if (!material) continue;
        YM::AMaterialElement element;
        element.name = material->getName();
        for (size_t t = 0; t < material->getTechniqueCount(); ++t) {
            VRC::Technique* technique = material->getTechnique(t);
            if (!technique) continue;
            YM::ATechniques archiveTechnique;
            archiveTechnique.name = technique->getName();
            for (size_t p = 0; p < technique->getRenderStateCount(); ++p)
                if (VRC::RenderState* state = technique->getRenderState(p))
                    archiveTechnique.passes.push_back(archivePass(state));
            element.techniques.push_back(std::move(archiveTechnique));
        }
        archive->materials.push_back(std::move(element));
    }
    return archive;
}

VRC::Resource* MaterialAssetBuilder::convert() {
    if (!m_config || !m_engine) {
        VQE_LOGD("MaterialAssetBuilder::convert begin error!");
        return nullptr;
    }
    VRC::SharePtr<VRC::MaterialStore> store =
        MaterialFactory::createMaterialStore(m_config->getName(), m_config, m_engine, m_resources);
    if (!store) return nullptr;
    // Hand the store over with no reference of ours: the caller takes the first.
    VRC::MaterialStore* raw = store.get();
    raw->Ref();
    store = nullptr;
    raw->UnrefNoDelete();
    return raw;
}

const char* convertBlendFactorToString(int factor) {
    static const char* const names[] = {"BF_ZERO",      "BF_ONE",           "BF_SRC_COLOR", "BF_ONE_MINUS_SRC_COLOR",
                                        "BF_DST_COLOR", "BF_ONE_MINUS_DST_COLOR", "BF_SRC_ALPHA",
                                        "BF_ONE_MINUS_SRC_ALPHA", "BF_DST_ALPHA", "BF_ONE_MINUS_DST_ALPHA"};
    return factor >= 0 && factor <= 9 ? names[factor] : "BF_ZERO";
}

}  // namespace QuorEngine
