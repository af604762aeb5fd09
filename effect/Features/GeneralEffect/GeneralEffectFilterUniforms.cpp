// The uniforms of a general effect's passes: what each type creates on a
// pass's render state and what it shows every frame.

#include "effect/Features/GeneralEffect/GeneralEffectFilter.h"

#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"

namespace VQE {

namespace {

template <class T>
VRC::ShaderUniform* valueUniform(const std::string& name, const T& value) {
    return VRC::ShaderUniform::create(name, value);
}

// value[index] of a value record into its shader uniform, then advance.
template <class T>
void showValue(vqe_general_effect_base_st* uniform, VRC::RenderState* state, double delta) {
    auto* record = dynamic_cast<vqe_general_effect_value_st<T>*>(uniform);
    if (!record || !record->valid || record->data.empty()) return;
    auto* shader = dynamic_cast<VRC::ShaderUniform*>(state->getUniform(record->name));
    const size_t index = static_cast<size_t>(record->currentIndex);
    if (shader && index < record->data.size()) shader->setData(record->data[index]);
    record->updateCurIndex(static_cast<int>(record->data.size()), delta);
}

void setSampler(VRC::RenderState* state, const std::string& name, VRC::Texture* texture) {
    if (auto* sampler = dynamic_cast<VRC::TextureState*>(state->getUniform(name))) sampler->setTexture(texture);
}

}  // namespace

VRC::Texture* GeneralEffectFilter::getInputTexture(vqe_general_effect_base_st* uniform,
                                                   vqe_general_effect_info_st* pass, VRC::CBundle&) {
    if (!uniform) return nullptr;
    switch (uniform->type) {
        case GENERAL_UNIFORM_FILTER_INPUT:
            return m_inputTexture.get();
        case GENERAL_UNIFORM_SOURCE_FRAME:
            return m_renderEngine ? m_renderEngine->getTextureManager()->getTexture("src_texture") : nullptr;
        case GENERAL_UNIFORM_PASS_OUTPUT: {
            const int32_t k = uniform->inputEffectIndex;
            if (pass && k >= 0 && static_cast<size_t>(k) < pass->inputEffect.size())
                return passOutput(pass->inputEffect[static_cast<size_t>(k)]);
            return m_inputTexture.get();
        }
        default:
            return nullptr;
    }
}

void GeneralEffectFilter::initUniform(VRC::CBundle& bundle, const GeneralUniformList& uniforms,
                                      VRC::RenderState* state, vqe_general_effect_info_st* pass) {
    if (!state) return;
    for (const auto& entry : uniforms) {
        vqe_general_effect_base_st* u = entry.get();
        if (!u) continue;
        switch (u->type) {
            case GENERAL_UNIFORM_INT:
            case GENERAL_UNIFORM_VIEWPORT_WIDTH:
            case GENERAL_UNIFORM_VIEWPORT_HEIGHT:
                state->addUniform(valueUniform(u->name, 0));
                break;
            case GENERAL_UNIFORM_FLOAT:
            case GENERAL_UNIFORM_TEXEL_WIDTH:
            case GENERAL_UNIFORM_TEXEL_HEIGHT:
            case GENERAL_UNIFORM_TIME:
                state->addUniform(valueUniform(u->name, 0.f));
                break;
            case GENERAL_UNIFORM_VEC2:
                state->addUniform(valueUniform(u->name, VRC::Vec2(0.f, 0.f)));
                break;
            case GENERAL_UNIFORM_VEC3:
                state->addUniform(valueUniform(u->name, VRC::Vec3(0.f, 0.f, 0.f)));
                break;
            case GENERAL_UNIFORM_VEC4:
                state->addUniform(valueUniform(u->name, VRC::Vec4(0.f, 0.f, 0.f, 1.f)));
                break;
            case GENERAL_UNIFORM_MAT3:
                state->addUniform(valueUniform(u->name, VRC::Mat3::IDENTITY));
                break;
            case GENERAL_UNIFORM_MAT4:
                state->addUniform(valueUniform(u->name, VRC::Mat4::IDENTITY));
                break;
            case GENERAL_UNIFORM_FILTER_INPUT:
            case GENERAL_UNIFORM_SOURCE_FRAME:
            case GENERAL_UNIFORM_PASS_OUTPUT: {
                VRC::Texture* texture = getInputTexture(u, pass, bundle);
                state->addUniform(VRC::TextureState::create(texture ? texture : m_emptyTexture.get(), u->name));
                break;
            }
            default:
                VQE_LOGW("GeneralEffectFilter: uniform %s of type %d is not bound", u->name.c_str(), u->type);
                break;
        }
    }
}

void GeneralEffectFilter::updateUniformParam(VRC::CBundle& bundle, const std::string& passName,
                                             vqe_general_effect_base_st* u, vqe_general_effect_info_st* pass) {
    if (!u || !pass) return;
    auto it = m_namedStates.find(passName);
    if (it == m_namedStates.end() || !it->second) return;
    VRC::RenderState* state = it->second.get();
    const VRC::Viewport viewport = pass->hasViewport ? getViewportAdjust(*pass) : m_viewport;
    auto setShader = [&](const auto& value) {
        if (auto* shader = dynamic_cast<VRC::ShaderUniform*>(state->getUniform(u->name))) shader->setData(value);
    };
    switch (u->type) {
        case GENERAL_UNIFORM_INT:
            showValue<int32_t>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_FLOAT:
            showValue<float>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_VEC2:
            showValue<VRC::Vec2>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_VEC3:
            showValue<VRC::Vec3>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_VEC4:
            showValue<VRC::Vec4>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_MAT3:
            showValue<VRC::Mat3>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_MAT4:
            showValue<VRC::Mat4>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_VIEWPORT_WIDTH:
            setShader(static_cast<int>(viewport.m_width));
            break;
        case GENERAL_UNIFORM_VIEWPORT_HEIGHT:
            setShader(static_cast<int>(viewport.m_height));
            break;
        // A zero viewport gives texel sizes of 0, not infinities.
        case GENERAL_UNIFORM_TEXEL_WIDTH:
            setShader(viewport.m_width > 0 ? 1.f / static_cast<float>(viewport.m_width) : 0.f);
            break;
        case GENERAL_UNIFORM_TEXEL_HEIGHT:
            setShader(viewport.m_height > 0 ? 1.f / static_cast<float>(viewport.m_height) : 0.f);
            break;
        case GENERAL_UNIFORM_TIME:
            setShader(m_frameTime);
            break;
        case GENERAL_UNIFORM_FILTER_INPUT:
        case GENERAL_UNIFORM_SOURCE_FRAME:
        case GENERAL_UNIFORM_PASS_OUTPUT: {
            VRC::Texture* texture = getInputTexture(u, pass, bundle);
            if (texture) setSampler(state, u->name, texture);
            break;
        }
        default:
            break;
    }
}

}  // namespace VQE
