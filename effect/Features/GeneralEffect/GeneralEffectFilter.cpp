#include "effect/Features/GeneralEffect/GeneralEffectFilter.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "effect/Features/Brush2D/filter/Brush2DFilter.h"
#include "effect/Features/GeneralEffect/GrabFrameFilter.h"
#include "effect/Features/GeneralEffect/RCResultAlgorithm.h"
#include "effect/Features/Base/ImageProcessor.h"
#include "effect/base/Image2DManager.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "effect/effect_framework/res/ProgramAsset.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Command.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"

namespace VQE {

namespace {

const float kQuadPositions[12] = {-1.f, -1.f, 0.f, 1.f, -1.f, 0.f, -1.f, 1.f, 0.f, 1.f, 1.f, 0.f};
const float kQuadUVs[8] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};

VRC::RenderObject* defaultQuad() {
    VRC::RenderObject* quad =
        VRC::RenderObject::create(kQuadPositions, 4, 3, nullptr, 0, kQuadUVs, 4, nullptr, 0, nullptr, 0);
    if (quad) quad->setBeginMode(VRC::BM_TRIANGLE_STRIP);
    return quad;
}

VRC::Color clearColorOf(const vqe_general_effect_info_st& pass) {
    const auto& c = pass.clearColor;
    auto at = [&](size_t i) { return i < c.size() ? c[i] : 0.f; };
    return VRC::Color(at(0), at(1), at(2), at(3));
}

}  // namespace

GeneralEffectFilter::GeneralEffectFilter() {
    m_className = FILTER_TYPE;
    setOrderKey(ORDER_KEY);
    setNeedBlend(false);
    setHasDepth(false);
    allowRTReuseByRecord(false);  // until a record allows it
}

GeneralEffectFilter::~GeneralEffectFilter() { rollback(); }

void GeneralEffectFilter::setParam(vqe_protocol_param_st* param) {
    VQEFilter::setParam(param);
    const auto* record = dynamic_cast<const vqe_general_effect_st*>(param);
    allowRTReuseByRecord(record && record->rtReuseFlag);
}

vqe_general_effect_st* GeneralEffectFilter::config() const { return dynamic_cast<vqe_general_effect_st*>(m_param); }

void GeneralEffectFilter::rollback() {
    m_passOutputs.clear();
    m_pipelines.clear();
    m_renderObjects.clear();
    m_renderStates.clear();
    m_namedStates.clear();
    m_grabFilters.clear();
    m_brushFilters.clear();
    m_ownState = nullptr;
    m_ownObject = nullptr;
    m_emptyTexture = nullptr;
    m_mattingTextures.clear();
    m_algorithmImages.clear();
    m_copyTexture = nullptr;
    m_copyPipeline = nullptr;
    m_copyState = nullptr;
    m_copyQuad = nullptr;
    m_copyEnabled = false;
    m_copyDone = false;
    m_initializedGraph = false;
    m_ready = false;
}

VRC::Viewport GeneralEffectFilter::getViewportAdjust(const vqe_general_effect_info_st& pass, unsigned W,
                                                     unsigned H) {
    VRC::Viewport out = pass.viewport;
    const double w = pass.viewport.m_width;
    const double h = pass.viewport.m_height;
    auto truncate = [](double v) { return v > 0.0 && std::isfinite(v) ? static_cast<unsigned>(v) : 0u; };
    switch (pass.viewportMode) {
        case 1: {
            double sw = W, sh = H;
            const double longest = std::max(sw, sh);
            if (longest > 1280.0) {
                sw = sw * 1280.0 / longest;
                sh = sh * 1280.0 / longest;
            }
            out.m_width = truncate(sw / 720.0 * w);
            out.m_height = truncate(sh / 1280.0 * h);
            break;
        }
        case 2:
            // A zero side keeps the configured size rather than dividing by it.
            if (W > 0 && H > 0) out.m_height = truncate(static_cast<double>(H) / W * w);
            break;
        case 3:
            if (W > 0 && H > 0) out.m_width = truncate(static_cast<double>(W) / H * h);
            break;
        case 4:
            out.m_width = truncate(pass.viewportRect.z * W);
            out.m_height = truncate(pass.viewportRect.w * H);
            break;
        default:
            break;
    }
    return out;
}

VRC::Viewport GeneralEffectFilter::getViewportAdjust(const vqe_general_effect_info_st& pass) const {
    return getViewportAdjust(pass, m_viewport.m_width, m_viewport.m_height);
}

VRC::Viewport GeneralEffectFilter::passViewport(const vqe_general_effect_info_st& pass) const {
    return pass.hasViewport ? getViewportAdjust(pass) : m_viewport;
}

void GeneralEffectFilter::applyBlend(VRC::RenderState* state, const vqe_general_effect_info_st& pass) const {
    VRC::GraphicsState& gs = state->m_graphicsState;
    if (m_needBlend) {
        gs.m_blend = true;
        gs.m_srcBlend = VRC::BF_ONE;
        gs.m_dstBlend = VRC::BF_ONE_MINUS_SRC_ALPHA;
        if (pass.blendmode >= 0) gs.setBlendType(static_cast<VRC::BlendType>(pass.blendmode));
    } else {
        gs.m_blend = false;
    }
}

bool GeneralEffectFilter::buildProgram(const vqe_general_effect_info_st& pass, VRC::RenderState* state) {
    std::string vertexPath;
    std::string fragmentPath;
    // Shader names come from the package: they must stay inside its folder.
    if (!VQEBasic::PackagePath::resolve(pass.directory, pass.vertexShader, vertexPath) ||
        !VQEBasic::PackagePath::resolve(pass.directory, pass.fragmentShader, fragmentPath)) {
        VQE_LOG(6, "GeneralEffectFilter: shaders of pass %s refused", pass.name.c_str());
        return false;
    }
    ProgramAsset asset(pass.name, vertexPath, fragmentPath);
    if (!asset.loadContent()) {
        VQE_LOGE("GeneralEffectFilter: shaders of pass %s do not load", pass.name.c_str());
        return false;
    }
    // Two packages may share a tag and pass names while their shaders differ.
    const std::string key = m_tag + pass.directory + pass.name;
    VRC::ProgramManager* programs = m_renderEngine->getProgramManager();
    VRC::SharePtr<VRC::Program> program = programs ? programs->getProgram(key) : nullptr;
    if (!program && programs) {
        program = programs->getOrCreateProgram(key, asset.getVertexSource(), asset.getFragmentSource());
        // A shader that does not compile must not leave a program behind for
        // the next attempt to pick up.
        if (program && !program->prepare()) {
            programs->removeProgram(key);
            program = nullptr;
        }
    }
    if (!program) {
        VQE_LOGE("GeneralEffectFilter: the program of pass %s does not build", pass.name.c_str());
        return false;
    }
    state->m_program = program;
    return true;
}

bool GeneralEffectFilter::initialize(VRC::CBundle& bundle, vqe_general_effect_st* cfg) {
    if (m_initializedGraph) return true;
    if (!cfg || !m_renderEngine) return false;
    VRC::TextureReuseGuard guard(getOutputTexture());
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    m_emptyTexture = textures->createTexture("", VRC::TT_2D, 1, 1, 0, VRC::PF_RGBA8, nullptr, false);
    const int n = static_cast<int>(cfg->passes.size());
    for (int i = 0; i + 1 < n; ++i) {
        const auto& passPtr = cfg->passes[static_cast<size_t>(i)];
        if (!passPtr) continue;
        const vqe_general_effect_info_st& pass = *passPtr;
        if (pass.filterType == GE_PASS_BRUSH) {
            createBrush(pass);
            continue;
        }
        if (pass.filterType == GE_PASS_GRAB_FRAME) {
            auto grab = std::make_unique<GrabFrameFilter>();
            grab->attachRenderEngine(m_renderEngine);
            grab->setEffectInterface(m_effectInterface);
            grab->setParam(new vqe_protocol_param_st());
            grab->setViewport(m_viewport);
            grab->setTextureSize(static_cast<int32_t>(m_viewport.m_width), static_cast<int32_t>(m_viewport.m_height));
            grab->checkRenderEnv(m_viewport, VRC::SharePtr<VRC::Texture>());
            if (VRC::Texture* out = grab->getOutputTexture()) m_passOutputs.emplace(pass.name, out);
            m_grabFilters[pass.name] = std::move(grab);
            continue;
        }
        const VRC::Viewport viewport = passViewport(pass);
        VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
        pipeline->m_viewport = viewport;
        VRC::SharePtr<VRC::Texture> texture(textures->createTexture(
            pass.name, VRC::TT_2D, viewport.m_width, viewport.m_height, 0,
            static_cast<VRC::PixelFormat>(pass.targetFormat), nullptr, false));
        if (!texture) {
            VQE_LOGE("GeneralEffectFilter: pass %s has no target texture", pass.name.c_str());
            rollback();
            return false;
        }
        m_passOutputs[pass.name] = texture;
        VRC::SharePtr<VRC::RenderTarget> target(
            m_renderEngine->createTextureTarget("", texture.get(), true, VRC::Color(0.f, 0.f, 0.f, 0.f)));
        if (target) target->m_clearColor = clearColorOf(pass);
        pipeline->m_colorTarget = target;
        VRC::SharePtr<VRC::RenderState> state(new VRC::RenderState(""));
        if (!buildProgram(pass, state.get())) {
            rollback();
            return false;
        }
        applyBlend(state.get(), pass);
        VRC::SharePtr<VRC::RenderObject> object(pass.drawParam.valid ? new VRC::RenderObject() : defaultQuad());
        object->setBeginMode(VRC::BM_TRIANGLE_STRIP);
        m_renderObjects.emplace(i, object);
        m_renderStates.emplace(i, state);
        m_pipelines.emplace(i, pipeline);
        m_namedStates.emplace(pass.name, state);
    }
    if (n > 0 && cfg->passes.back()) {
        const vqe_general_effect_info_st& last = *cfg->passes.back();
        VRC::SharePtr<VRC::RenderState> state(new VRC::RenderState(""));
        if (!buildProgram(last, state.get())) {
            rollback();
            return false;
        }
        applyBlend(state.get(), last);
        m_ownObject = defaultQuad();
        m_ownState = state;
        m_renderStates.emplace(n - 1, state);
        m_namedStates.emplace(last.name, state);
        if (VRC::TextureTarget* out = getOutputTarget()) out->m_clearColor = clearColorOf(last);
    }
    for (const auto& pass : cfg->passes) {
        if (!pass || pass->filterType == GE_PASS_GRAB_FRAME) continue;
        auto it = m_namedStates.find(pass->name);
        if (it == m_namedStates.end()) continue;
        initUniform(bundle, pass->vertexUniforms, it->second.get(), pass.get());
        initUniform(bundle, pass->uniforms, it->second.get(), pass.get());
    }
    m_initializedGraph = true;
    m_ready = true;
    return true;
}

void GeneralEffectFilter::refreshUniforms(VRC::CBundle& bundle, vqe_general_effect_info_st& pass) {
    for (const auto& u : pass.vertexUniforms) updateUniformParam(bundle, pass.name, u.get(), &pass);
    for (const auto& u : pass.uniforms) updateUniformParam(bundle, pass.name, u.get(), &pass);
}

VRC::SharePtr<VRC::RenderObject> GeneralEffectFilter::frameObject(const vqe_general_effect_info_st& pass,
                                                                   bool* failed) {
    *failed = false;
    const vqe_general_effect_vrcdraw_param_st* param = &pass.drawParam;
    auto override = m_drawOverrides.find(pass.name);
    if (override != m_drawOverrides.end() && override->second.valid) param = &override->second;
    if (!param->valid) return VRC::SharePtr<VRC::RenderObject>(defaultQuad());
    VRC::SharePtr<VRC::RenderObject> object(new VRC::RenderObject());
    if (!updateDrawParam(object.get(), *param)) {
        *failed = true;
        return nullptr;
    }
    object->setBeginMode(static_cast<VRC::BeginMode>(param->drawMode));
    return object;
}

bool GeneralEffectFilter::draw(VRC::CBundle& bundle) {
    vqe_general_effect_st* cfg = config();
    if (!cfg || !m_renderEngine) return false;
    if (!m_ready) initialize(bundle, cfg);
    if (!m_ready) return false;
    m_frameTime = static_cast<float>(std::fmod(bundle.GetDouble("effect_frame_time_stamp"), 2e20));
    m_frameDelta = bundle.GetDouble("delta_frame_time_stamp");
    const int n = static_cast<int>(cfg->passes.size());
    // With no passes the frame passes through: nothing is drawn.
    if (n == 0) return true;
    for (int i = 0; i + 1 < n; ++i) {
        vqe_general_effect_info_st* pass = cfg->passes[static_cast<size_t>(i)].get();
        if (!pass) continue;
        refreshUniforms(bundle, *pass);
        if (pass->filterType == GE_PASS_BRUSH) {
            auto brush = m_brushFilters.find(pass->name);
            if (brush != m_brushFilters.end() && brush->second) renderBrush(*pass, *brush->second, m_viewport);
            continue;
        }
        if (pass->filterType == GE_PASS_GRAB_FRAME) {
            auto grab = m_grabFilters.find(pass->name);
            if (grab == m_grabFilters.end() || !grab->second) continue;
            VRC::Texture* input = m_inputTexture.get();
            if (!pass->inputEffect.empty()) input = passOutput(pass->inputEffect.front());
            grab->second->setInputTexture(input, 0);
            grab->second->processNewFrame(bundle, 0);
            continue;
        }
        if (pass->filterType != GE_PASS_SHADER) VQE_LOGE("%s: Unsupported GeneralEffectFilterType", "draw");
        bool failed = false;
        VRC::SharePtr<VRC::RenderObject> object = frameObject(*pass, &failed);
        if (failed) return false;
        if (!pass->drawParam.valid && m_drawOverrides.find(pass->name) == m_drawOverrides.end())
            m_renderObjects[i] = object;
        auto pipeline = m_pipelines.find(i);
        auto state = m_renderStates.find(i);
        if (pipeline == m_pipelines.end() || state == m_renderStates.end()) continue;
        if (!pass->targetName.empty()) {
            if (VRC::Texture* named = passOutput(pass->targetName)) {
                pipeline->second->setTexture(named, VRC::RenderPipeline::ATTACHMENT_COLOR0);
            } else if (cfg->passes.back() && pass->targetName == cfg->passes.back()->name && getOutputTexture()) {
                pipeline->second->setTexture(getOutputTexture(), VRC::RenderPipeline::ATTACHMENT_COLOR0);
            }
        }
        if (pass->enableDepth) {
            state->second->m_graphicsState.m_depthTest = true;
            m_hasDepth = true;
        }
        if (pass->blendEquation > 0)
            state->second->m_graphicsState.m_blendEquation = static_cast<VRC::BlendEquation>(pass->blendEquation);
        VRC::SharePtr<VRC::RenderCommand> command(
            new VRC::RenderCommand(state->second.get(), object.get(), pipeline->second.get()));
        m_renderEngine->pushCommand(command.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    }
    vqe_general_effect_info_st* last = cfg->passes.back().get();
    if (last && m_ownState) {
        refreshUniforms(bundle, *last);
        if (VRC::TextureTarget* out = getOutputTarget()) out->m_clearColor = clearColorOf(*last);
        bool failed = false;
        VRC::SharePtr<VRC::RenderObject> object = frameObject(*last, &failed);
        if (failed) return false;
        if (!last->drawParam.valid && m_drawOverrides.find(last->name) == m_drawOverrides.end())
            m_ownObject = object;
        if (last->enableDepth) {
            m_ownState->m_graphicsState.m_depthTest = true;
            m_hasDepth = true;
        }
        if (last->blendEquation > 0)
            m_ownState->m_graphicsState.m_blendEquation = static_cast<VRC::BlendEquation>(last->blendEquation);
        pushRenderCommand(m_ownState.get(), object.get());
    }
    if (m_copyEnabled && m_copyState && m_copyPipeline && m_copyQuad) {
        if (auto* sampler = dynamic_cast<VRC::TextureState*>(m_copyState->getUniform("inputImageTexture1")))
            sampler->setTexture(getOutputTexture());
        VRC::SharePtr<VRC::RenderCommand> copy(
            new VRC::RenderCommand(m_copyState.get(), m_copyQuad.get(), m_copyPipeline.get()));
        m_renderEngine->pushCommand(copy.get(), VRC::RenderCommandQueue::RT_OPAQUE);
        m_copyDone = true;
    }
    m_renderEngine->render();
    return true;
}

void GeneralEffectFilter::notifyAllTarget(VRC::CBundle& bundle) {
    vqe_general_effect_st* cfg = config();
    if (cfg && cfg->passes.empty()) {
        notifyAllTargetPure(bundle, m_inputTexture.get());
        return;
    }
    VQEFilter::notifyAllTarget(bundle);
}

void GeneralEffectFilter::setViewport(const VRC::Viewport& viewport) {
    VQEProtocol::setViewport(viewport);
    vqe_general_effect_st* cfg = config();
    if (!cfg || !m_renderEngine || !m_initializedGraph) return;
    const int n = static_cast<int>(cfg->passes.size());
    for (int i = 0; i + 1 < n; ++i) {
        const vqe_general_effect_info_st* pass = cfg->passes[static_cast<size_t>(i)].get();
        if (!pass) continue;
        if (pass->filterType == GE_PASS_BRUSH) {
            auto brush = m_brushFilters.find(pass->name);
            if (brush != m_brushFilters.end() && brush->second) renderBrush(*pass, *brush->second, viewport);
            continue;
        }
        if (pass->filterType == GE_PASS_GRAB_FRAME) {
            auto grab = m_grabFilters.find(pass->name);
            if (grab == m_grabFilters.end() || !grab->second) continue;
            grab->second->setViewport(viewport);
            grab->second->checkRenderEnv(viewport, VRC::SharePtr<VRC::Texture>());
            if (VRC::Texture* out = grab->second->getOutputTexture()) m_passOutputs[pass->name] = out;
            continue;
        }
        auto pipeline = m_pipelines.find(i);
        if (pipeline == m_pipelines.end()) continue;
        const VRC::Viewport adjusted = passViewport(*pass);
        VRC::SharePtr<VRC::Texture> texture(m_renderEngine->getTextureManager()->createTexture(
            "", VRC::TT_2D, adjusted.m_width, adjusted.m_height, 0, static_cast<VRC::PixelFormat>(pass->targetFormat),
            nullptr, false));
        if (!texture) continue;
        VRC::SharePtr<VRC::RenderTarget> target(
            m_renderEngine->createTextureTarget("", texture.get(), true, clearColorOf(*pass)));
        pipeline->second->m_viewport = adjusted;
        pipeline->second->m_colorTarget = target;
        m_passOutputs[pass->name] = texture;
    }
    // The previous-frame copy follows the new size.
    if (m_copyEnabled) {
        for (const auto& pass : cfg->passes)
            if (pass && pass->name == m_copyPassName) {
                createCopyStage(*pass);
                break;
            }
    }
}

void GeneralEffectFilter::InitEventSystem(VQS::VqeEventSystem* eventSystem) {
    VQEFilter::InitEventSystem(eventSystem);
    for (auto& entry : m_brushFilters)
        if (entry.second) entry.second->InitEventSystem(eventSystem);
}

// ---------------------------------------------------------------------- brush

bool GeneralEffectFilter::createBrush(const vqe_general_effect_info_st& pass) {
    const vqe_brush_info_st& b = pass.brush;
    auto brush = std::make_unique<Brush2DFilter>(b.outputMode, b.fitMultiScale, b.doUndoRedo, b.selfIntersection);
    Brush2DParametersSt params;
    params.brushType = b.brushType;
    params.curveType = b.curveType;
    params.strokeSize = b.lineWidth;
    params.strokeStep = b.lineSpacing;
    params.featherSize = b.featherWidth;
    params.speedInfluence = b.speedInfluence;
    params.noiseInfluence = b.noiseInfluence;
    params.useOrientation = b.useOrientation;
    params.colour = b.color;
    params.alpha = b.color.w;
    params.viewportScale = b.viewportScale;
    params.viewportMinSize = b.viewportMinSize;
    brush->setParameters(params);
    brush->setEnabled(b.defaultEnable);
    brush->attachRenderEngine(m_renderEngine);
    brush->setViewport(m_viewport);
    brush->render();
    // Touches and manipulations reach the brush through the bus.
    brush->InitEventSystem(getEventSystem());
    if (VRC::Texture* out = brush->getOutputTexture()) m_passOutputs.emplace(pass.name, out);
    m_namedStates.emplace(pass.name, VRC::SharePtr<VRC::RenderState>(new VRC::RenderState("")));
    m_brushFilters[pass.name] = std::move(brush);
    return true;
}

void GeneralEffectFilter::renderBrush(const vqe_general_effect_info_st& pass, Brush2DFilter& brush,
                                      const VRC::Viewport& viewport) {
    // Touches and app calls may arrive on other threads.
    std::lock_guard<std::recursive_mutex> lock(brush.mutex());
    Brush2DParametersSt params = brush.getParameters();
    auto state = m_namedStates.find(pass.name);
    auto textureOf = [&](const char* name) -> VRC::Texture* {
        if (state == m_namedStates.end() || !state->second) return nullptr;
        auto* sampler = dynamic_cast<VRC::TextureState*>(state->second->getUniform(name));
        return sampler ? sampler->getTexture() : nullptr;
    };
    if (params.brushType & 1) params.samplerTexture = textureOf("sampler");
    if (params.brushType & 2) params.maskTexture = textureOf("mask");
    if (params.brushType & 4) params.stickerTexture = textureOf("sticker");
    brush.setParameters(params);
    brush.setViewport(viewport);
    brush.render();
    if (VRC::Texture* out = brush.getOutputTexture()) m_passOutputs[pass.name] = out;
}

Brush2DFilter* GeneralEffectFilter::brushFilter(const std::string& pass) const {
    auto it = m_brushFilters.find(pass);
    return it == m_brushFilters.end() ? nullptr : it->second.get();
}

template <class Op>
bool GeneralEffectFilter::withBrush(const std::string& pass, Op op) {
    Brush2DFilter* brush = brushFilter(pass);
    if (!brush) return false;
    std::lock_guard<std::recursive_mutex> lock(brush->mutex());
    return op(*brush);
}

bool GeneralEffectFilter::setBrush2DEnabled(const std::string& pass, bool enabled) {
    return withBrush(pass, [&](Brush2DFilter& b) {
        b.setEnabled(enabled);
        return true;
    });
}

bool GeneralEffectFilter::getBrush2DEnabled(const std::string& pass, bool& enabled) {
    return withBrush(pass, [&](Brush2DFilter& b) {
        enabled = b.getEnabled();
        return true;
    });
}

bool GeneralEffectFilter::setBrush2DParameters(const std::string& pass, const Brush2DParametersSt& params) {
    return withBrush(pass, [&](Brush2DFilter& b) {
        b.setParameters(params);
        return true;
    });
}

bool GeneralEffectFilter::getBrush2DParameters(const std::string& pass, Brush2DParametersSt& params) {
    return withBrush(pass, [&](Brush2DFilter& b) {
        params = b.getParameters();
        return true;
    });
}

bool GeneralEffectFilter::clearBrush2DStrokes(const std::string& pass) {
    return withBrush(pass, [](Brush2DFilter& b) { return b.clearAllStrokes(); });
}

bool GeneralEffectFilter::undoBrush2DStroke(const std::string& pass) {
    return withBrush(pass, [](Brush2DFilter& b) { return b.undoLastStroke(); });
}

bool GeneralEffectFilter::redoBrush2DStroke(const std::string& pass) {
    return withBrush(pass, [](Brush2DFilter& b) { return b.redoNextStroke(); });
}

bool GeneralEffectFilter::getBrush2DActiveParas(const std::string& pass, vqe_brush2d_redo_undo_st* state) {
    return withBrush(pass, [&](Brush2DFilter& b) { return b.getRedoUndoParas(state); });
}

bool GeneralEffectFilter::setBrush2DActiveParas(const std::string& pass, const vqe_brush2d_redo_undo_st* state,
                                                bool append) {
    return withBrush(pass, [&](Brush2DFilter& b) { return b.setRedoUndoParas(state, append); });
}

bool GeneralEffectFilter::setBrush2DAlpha(const std::string& pass, const float* rgba, int64_t) {
    return withBrush(pass, [&](Brush2DFilter& b) { return rgba && b.setParamsAlpha(rgba); });
}

bool GeneralEffectFilter::getBrush2DOverlapped(const std::string& pass, const float* rect, bool& overlapped) {
    return withBrush(pass, [&](Brush2DFilter& b) { return b.getOverlapped(rect, overlapped); });
}

void GeneralEffectFilter::getAllBrush2DFilterName(std::vector<std::string>& names) const {
    names.clear();
    vqe_general_effect_st* cfg = config();
    if (!cfg) return;
    for (const auto& pass : cfg->passes)
        if (pass && pass->filterType == GE_PASS_BRUSH && m_brushFilters.count(pass->name)) names.push_back(pass->name);
}

void GeneralEffectFilter::buildParam() {
    vqe_general_effect_st* cfg = config();
    Image2DManager* images = getImage2DManager();
    if (!cfg || !images) return;
    // An effect played against a fixed time domain (video editing) stretches
    // its image sequences over that domain.
    EffectInterface* effect = getEffectInterface();
    const bool synced = effect && effect->isSyncEffect();
    const double span = synced ? effect->getEffectEndTime() - effect->getEffectStartTime() : 0.0;
    // Processors are owned by the filter's tag: the uniforms look them up under it.
    for (const auto& entry : cfg->processors) {
        const vqe_processor_info_st& info = entry.second;
        if (info.textureType != "image") continue;
        ImageProcessor* processor =
            images->addProcessor(m_tag, m_tag, info.processorName, static_cast<int>(info.textures.size()),
                                 info.textures, info.fps, info.ispremult, info.preloadCount);
        if (!processor) continue;
        processor->setStretchMode(static_cast<ProcessorStretchMode>(info.stretchMode));
        if (span > 0.0) processor->setDuration(span);
    }
}

bool GeneralEffectFilter::updateDrawParam(VRC::RenderObject* object, const vqe_general_effect_vrcdraw_param_st& p) {
    if (!object) return false;
    const int vs = p.vertexStep;
    const int us = p.uvStep;
    if (vs < 2 || vs > 4 || us < 2 || us > 4) return false;
    // The count never reads past the stored lists.
    size_t c = p.drawCount > 0 ? static_cast<size_t>(p.drawCount) : 0;
    const size_t fit = std::min(p.vertices.size() / static_cast<size_t>(vs), p.uvs.size() / static_cast<size_t>(us));
    if (c > fit) {
        VQE_LOGW("GeneralEffectFilter: draw count %zu cut to the %zu vertices stored", c, fit);
        c = fit;
    }
    object->setAttributeArray("attPosition", p.vertices.data(), static_cast<unsigned>(c), static_cast<unsigned>(vs),
                              VRC::BU_DYNAMIC);
    object->setAttributeArray("attUV", p.uvs.data(), static_cast<unsigned>(c), static_cast<unsigned>(us),
                              VRC::BU_DYNAMIC);
    if (p.hasAttributes) {
        for (const auto& entry : p.attributes) {
            const int s = entry.second.step;
            if (s < 1 || s > 4) continue;
            std::vector<float> data(c * static_cast<size_t>(s), 0.f);
            std::copy_n(entry.second.data.begin(), std::min(data.size(), entry.second.data.size()), data.begin());
            object->setAttributeArray(entry.first, data.data(), static_cast<unsigned>(c), static_cast<unsigned>(s),
                                      VRC::BU_DYNAMIC);
        }
    }
    object->setIndexArray(p.indices, VRC::BU_DYNAMIC);
    return true;
}

bool GeneralEffectFilter::setRenderObject(const std::string& passName, int32_t drawMode,
                                          const std::vector<float>& vertices, int32_t vertexStep,
                                          const std::vector<float>& uvs, int32_t uvStep,
                                          const std::vector<uint16_t>& indices) {
    vqe_general_effect_st* cfg = config();
    if (!cfg) return true;
    for (auto& pass : cfg->passes) {
        if (!pass || pass->name != passName) continue;
        auto& p = pass->drawParam;
        p.clear();
        p.valid = true;
        p.drawMode = drawMode;
        p.drawCount = vertexStep > 0 ? static_cast<int32_t>(vertices.size() / static_cast<size_t>(vertexStep)) : 0;
        p.vertexStep = vertexStep;
        p.uvStep = uvStep;
        p.vertices = vertices;
        p.uvs = uvs;
        p.indices = indices;
    }
    return true;
}

bool GeneralEffectFilter::setVrcData(const std::string& passName, int32_t drawMode,
                                     const std::vector<VRC::Vec3>& vertices, int32_t vertexStep,
                                     const std::vector<VRC::Vec3>& uvs, int32_t uvStep,
                                     const std::vector<int32_t>& indices) {
    if (vertexStep < 1 || vertexStep > 3 || uvStep < 1 || uvStep > 3) {
        VQE_LOGE("GeneralEffectFilter: setVrcData steps %d, %d outside 1..3", vertexStep, uvStep);
        return false;
    }
    vqe_general_effect_st* cfg = config();
    if (!cfg) return true;
    for (auto& pass : cfg->passes) {
        if (!pass || pass->name != passName) continue;
        auto& p = pass->drawParam;
        p.clear();
        p.valid = true;
        p.drawMode = drawMode;
        if (vertices.empty() || uvs.empty()) {
            p.vertices.assign(kQuadPositions, kQuadPositions + 12);
            p.uvs.assign(kQuadUVs, kQuadUVs + 8);
            p.drawCount = 4;
            p.vertexStep = 3;
            p.uvStep = 2;
        } else {
            p.drawCount = static_cast<int32_t>(vertices.size());
            p.vertexStep = vertexStep;
            p.uvStep = uvStep;
            for (const VRC::Vec3& v : vertices) {
                const float xyz[3] = {v.x, v.y, v.z};
                p.vertices.insert(p.vertices.end(), xyz, xyz + vertexStep);
            }
            for (const VRC::Vec3& v : uvs) {
                const float xyz[3] = {v.x, v.y, v.z};
                p.uvs.insert(p.uvs.end(), xyz, xyz + uvStep);
            }
        }
        for (int32_t index : indices) p.indices.push_back(static_cast<uint16_t>(index));
    }
    return true;
}

bool GeneralEffectFilter::setVrcAttributeData(const std::string& passName, const std::string& attribute,
                                              const std::vector<float>& data) {
    vqe_general_effect_st* cfg = config();
    if (!cfg) return true;
    for (auto& pass : cfg->passes) {
        if (!pass || pass->name != passName) continue;
        auto it = pass->drawParam.attributes.find(attribute);
        if (it != pass->drawParam.attributes.end()) it->second.data = data;
    }
    return true;
}

bool GeneralEffectFilter::setVrcAttributeData(const std::string& passName, const std::string& attribute,
                                              const std::vector<VRC::Vec3>& data) {
    vqe_general_effect_st* cfg = config();
    if (!cfg) return true;
    for (auto& pass : cfg->passes) {
        if (!pass || pass->name != passName) continue;
        auto it = pass->drawParam.attributes.find(attribute);
        if (it == pass->drawParam.attributes.end()) break;
        it->second.data.clear();
        for (const VRC::Vec3& v : data) it->second.data.insert(it->second.data.end(), {v.x, v.y, v.z});
        it->second.step = 3;
        break;
    }
    return true;
}

bool GeneralEffectFilter::setAttributeFromRenderCache(const std::string& passName, const std::string& key) {
    RenderCache* cache = m_effectInterface ? m_effectInterface->getRenderCache() : nullptr;
    if (!cache) return false;
    VRC::SharePtr<RCResultBase> result = cache->getRenderResult(key);
    auto* mesh = dynamic_cast<RCResultPixloopVertex*>(result.get());
    if (!mesh) return false;
    vqe_general_effect_vrcdraw_param_st& p = m_drawOverrides[passName];
    p.clear();
    p.vertices = mesh->m_positions;
    p.uvs = mesh->m_flow;
    p.indices = mesh->m_indices;
    p.vertexStep = mesh->m_positionComponents;
    p.uvStep = mesh->m_flowComponents;
    p.drawMode = mesh->m_drawMode;
    p.drawCount = p.vertexStep > 0 ? static_cast<int32_t>(p.vertices.size() / static_cast<size_t>(p.vertexStep)) : 0;
    p.valid = true;
    return true;
}

GrabFrameFilter* GeneralEffectFilter::grabFilter(const std::string& name) const {
    auto it = m_grabFilters.find(name);
    return it == m_grabFilters.end() ? nullptr : it->second.get();
}

bool GeneralEffectFilter::pushCommandMove(const char* source, const char* target, const char* grabPass) {
    if (!grabPass || !source || !target) return false;
    GrabFrameFilter* grab = grabFilter(grabPass);
    if (!grab) return false;
    grab->pushCommand(new GFCommandMove(source, target));
    return true;
}

bool GeneralEffectFilter::pushCommandRemove(const char* name, const char* grabPass) {
    if (!grabPass || !name) return false;
    GrabFrameFilter* grab = grabFilter(grabPass);
    if (!grab) return false;
    grab->pushCommand(new GFCommandRemove(name));
    return true;
}

bool GeneralEffectFilter::pushCommandGrab(const char* name, const float values[6], const char* grabPass,
                                          int32_t param3) {
    if (!grabPass || !name || !values) return false;
    GrabFrameFilter* grab = grabFilter(grabPass);
    if (!grab) return false;
    grab->pushCommand(
        new GFCommandGrab(name, vqe_rectf_t{values[0], values[1], values[2], values[3]}, values[4], values[5], param3));
    return true;
}

VRC::Texture* GeneralEffectFilter::passOutput(const std::string& name) const {
    auto it = m_passOutputs.find(name);
    return it == m_passOutputs.end() ? nullptr : it->second.get();
}

const vqe_general_effect_vrcdraw_param_st* GeneralEffectFilter::drawOverride(const std::string& pass) const {
    auto it = m_drawOverrides.find(pass);
    return it == m_drawOverrides.end() ? nullptr : &it->second;
}

}  // namespace VQE
