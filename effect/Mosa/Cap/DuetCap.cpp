#include "effect/Mosa/Cap/DuetCap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/BaseShaders.h"
#include "render_core/core/Color.h"
#include "render_core/core/Command.h"
#include "render_core/core/GlobalLists.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderDevice.h"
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

EffectManager* currentEffectManager() {
    VQEContext* ctx = VQEContext::instance();
    return ctx ? ctx->getManagerAs<EffectManager>(kEffectManagerCap) : nullptr;
}

RenderManager* currentRenderManager() {
    VQEContext* ctx = VQEContext::instance();
    return ctx ? ctx->getManagerAs<RenderManager>(kRenderManagerCap) : nullptr;
}

bool knownFillMode(int32_t mode) { return mode >= VQE_DUET_FILL_NONE && mode <= VQE_DUET_FILL_FILL; }

std::string indexedName(const char* format, int32_t index) {
    char name[32];
    std::snprintf(name, sizeof(name), format, index);
    return name;
}

}  // namespace

// ---------------------------------------------------------------- configuration

void DuetCap::init() {
    std::lock_guard<std::mutex> lock(m_configMutex);
    m_config.priority = 0;
    m_config.scaleX = 1.0f;
    m_config.scaleY = 1.0f;
}

void DuetCap::resetDuetConfig() {
    std::lock_guard<std::mutex> lock(m_configMutex);
    m_config = vqe_duet_config_st();
}

void DuetCap::updateDuetConfig(const vqe_effect_st& package) {
    std::lock_guard<std::mutex> lock(m_configMutex);
    for (const vqe_tex_preprocess_st& entry : package.texPreprocess) {
        if (!entry.enable) continue;
        // The list grows to the index: a bad index from a package must not
        // make it grow without bound.
        if (entry.tex_idx < 0 || entry.tex_idx > kMaxTextureIndex) {
            VQE_LOG(6, "DuetCap: texture index %d of package %s skipped (0 to %d)", entry.tex_idx,
                    package.name.c_str(), kMaxTextureIndex);
            continue;
        }
        if (!knownFillMode(entry.mode))
            VQE_LOG(6, "DuetCap: fill mode %d of package %s has no factor; the texture is not fitted", entry.mode,
                    package.name.c_str());
        const size_t index = static_cast<size_t>(entry.tex_idx);
        if (m_config.list.size() <= index) m_config.list.resize(index + 1);
        algo_tex_preprocess_config_st& stored = m_config.list[index];
        if (stored.priority < entry.priority) {
            stored.priority = entry.priority;
            stored.fillMode = entry.mode;
            stored.order = entry.order;
            stored.texIndex = entry.tex_idx;
            stored.refTexIndex = entry.tex_ref_idx;
            stored.enable = entry.enable;
        }
    }
    const vqe_dst_tex_resolution_st& dst = package.dstTexResolution;
    if (dst.enable) {
        if (m_config.priority < dst.priority) {
            m_config.priority = dst.priority;
            m_config.scaleX = dst.scale_x;
            m_config.scaleY = dst.scale_y;
        }
        m_config.enable = true;
    }
}

vqe_duet_config_st DuetCap::getDuetConfig() {
    std::lock_guard<std::mutex> lock(m_configMutex);
    return m_config;
}

// ---------------------------------------------------------------- sizes

int32_t DuetCap::getDuetWidth() {
    const int32_t width = m_duetWidth.load();
    if (width != 0) return width;
    EffectManager* manager = currentEffectManager();
    return manager ? manager->getInputWidth() : 0;
}

int32_t DuetCap::getDuetHeight() {
    const int32_t height = m_duetHeight.load();
    if (height != 0) return height;
    EffectManager* manager = currentEffectManager();
    return manager ? manager->getInputHeight() : 0;
}

int32_t DuetCap::getDuetWidthExternal() {
    EffectManager* manager = currentEffectManager();
    if (!manager) return 0;
    if (!currentRenderManager()) return manager->getInputWidth();
    const float scale = getDuetConfig().scaleX;
    return static_cast<int32_t>(std::floor(scale * static_cast<float>(manager->getInputWidth())));
}

int32_t DuetCap::getDuetHeightExternal() {
    EffectManager* manager = currentEffectManager();
    if (!manager) return 0;
    if (!currentRenderManager()) return manager->getInputHeight();
    const float scale = getDuetConfig().scaleY;
    return static_cast<int32_t>(std::floor(scale * static_cast<float>(manager->getInputHeight())));
}

// ---------------------------------------------------------------- touch layout

void DuetCap::setDuetTouchTransform(const VRC::Mat3& transform) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_touchTransform = transform;
}

VRC::Mat3 DuetCap::getDuetTouchTransform() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_touchTransform;
}

void DuetCap::setDuetStickerForbid(const std::vector<VRC::Vec4>& rectangles) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stickerForbid = rectangles;
}

std::vector<VRC::Vec4> DuetCap::getDuetStickerForbid() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stickerForbid;
}

// ---------------------------------------------------------------- fitting

float DuetCap::fillScale(const VRC::Vec2& s, const VRC::Vec2& d, int32_t mode) {
    if (s.x <= 0.0f || s.y <= 0.0f || d.x <= 0.0f || d.y <= 0.0f) return 0.0f;
    const float fx = d.x / s.x;
    const float fy = d.y / s.y;
    const float sourceAspect = s.x / s.y;
    const float destinationAspect = d.x / d.y;
    switch (mode) {
        case VQE_DUET_FILL_AUTO_WIDTH: return (sourceAspect < 0.75f && sourceAspect > destinationAspect) ? fy : fx;
        case VQE_DUET_FILL_AUTO_HEIGHT:
            return (sourceAspect > 4.0f / 3.0f && sourceAspect < destinationAspect) ? fx : fy;
        case VQE_DUET_FILL_WIDTH: return fx;
        case VQE_DUET_FILL_HEIGHT: return fy;
        case VQE_DUET_FILL_FIT: return std::min(fx, fy);
        case VQE_DUET_FILL_FILL: return std::max(fx, fy);
        default: return 0.0f;
    }
}

VRC::Vec4 DuetCap::fitRect(const VRC::Vec2& s, const VRC::Vec2& d, int32_t mode) {
    const float f = fillScale(s, d, mode);
    if (f <= 0.0f) return VRC::Vec4(-1.0f, -1.0f, 1.0f, 1.0f);
    const float x = std::floor(s.x * f) / d.x;
    const float y = std::floor(s.y * f) / d.y;
    return VRC::Vec4(-x, -y, x, y);
}

std::vector<VRC::Vec3> DuetCap::getFitVertexCoord(const VRC::Vec2& source, const VRC::Vec2& destination,
                                                  int32_t mode) {
    if (mode < 0) return VRC::globalVertexList;
    const VRC::Vec4 r = fitRect(source, destination, mode);
    return {VRC::Vec3(r.x, r.y, 0.0f), VRC::Vec3(r.z, r.y, 0.0f), VRC::Vec3(r.x, r.w, 0.0f),
            VRC::Vec3(r.z, r.w, 0.0f)};
}

int32_t DuetCap::fitDraw(VRC::RenderEngine* engine, VRC::Texture* src, VRC::Texture* dst, int32_t mode) {
    if (!engine || !src || !dst || !engine->getTextureManager()) return -1;
    const VRC::Vec2 s(static_cast<float>(src->getWidth()), static_cast<float>(src->getHeight()));
    const VRC::Vec2 d(static_cast<float>(dst->getWidth()), static_cast<float>(dst->getHeight()));
    if (s.x <= 0.0f || s.y <= 0.0f || d.x <= 0.0f || d.y <= 0.0f) {
        VQE_LOG(6, "DuetCap::fitDraw: empty size (%d x %d into %d x %d)", static_cast<int>(s.x),
                static_cast<int>(s.y), static_cast<int>(d.x), static_cast<int>(d.y));
        return -1;
    }
    VRC::ProgramManager* programs = engine->getProgramManager();
    if (!programs) return -1;
    VRC::SharePtr<VRC::Program> program = programs->getOrCreateProgram(
        "global_base_process_programfitDraw", VRC::BASE_VERTEX_SHADER, VRC::BASE_FRAGMENT_SHADER);
    if (!program) return -1;
    const VRC::Color black(0.0f, 0.0f, 0.0f, 1.0f);
    VRC::SharePtr<VRC::RenderTarget> target = engine->createTextureTarget("fitDrawTarget", dst, true, black);
    if (!target) return -1;
    target->m_clearMask = 1u;
    target->m_clearColor = black;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
    pipeline->m_colorTarget = target;
    pipeline->m_viewport = VRC::Viewport(0, 0, dst->getWidth(), dst->getHeight());
    VRC::SharePtr<VRC::RenderState> state(new VRC::RenderState(""));
    state->m_program = program;
    state->addUniform(VRC::TextureState::create(src, "inputImage"));
    // Always the four corners of the fit rectangle: the full-screen list of a
    // negative mode is laid out for drawing without indices.
    const VRC::Vec4 r = fitRect(s, d, mode);
    const std::vector<VRC::Vec3> vertices = {VRC::Vec3(r.x, r.y, 0.0f), VRC::Vec3(r.z, r.y, 0.0f),
                                             VRC::Vec3(r.x, r.w, 0.0f), VRC::Vec3(r.z, r.w, 0.0f)};
    const std::vector<VRC::Vec2> uvs = {VRC::Vec2(0, 0), VRC::Vec2(1, 0), VRC::Vec2(0, 1), VRC::Vec2(1, 1)};
    const std::vector<unsigned short> indices = {0, 1, 2, 1, 3, 2};
    VRC::SharePtr<VRC::RenderObject> quad(VRC::RenderObject::create(vertices, indices, uvs, {}, {}));
    VRC::SharePtr<VRC::RenderCommand> command(new VRC::RenderCommand(state.get(), quad.get(), pipeline.get()));
    engine->pushCommand(command.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    engine->render();
    return 0;
}

std::vector<vqe_src_texture_st> DuetCap::duetAlgoTexAdjust(const vqe_src_texture_st* textures, int32_t count) {
    std::vector<vqe_src_texture_st> result;
    if (!textures || count <= 0) return result;
    result.assign(textures, textures + count);
    RenderManager* renderManager = currentRenderManager();
    VRC::RenderEngine* engine = renderManager ? renderManager->getRenderEngine() : nullptr;
    if (!engine) return result;
    // Before the first frame the engine may not be set up yet (frame thread only).
    if (!engine->getTextureManager()) renderManager->initRenderEngine();
    if (engine->getRenderDevice()) engine->getRenderDevice()->prepare();
    VRC::TextureManager* textureManager = engine->getTextureManager();
    if (!textureManager) return result;
    const vqe_duet_config_st config = getDuetConfig();
    for (int32_t i = 1; i < count; ++i) {
        const vqe_src_texture_st& input = textures[i];
        // A source without a GL texture has nothing to draw from: its own
        // pixels stay (a wrapper of texture 0 would hand on an empty image).
        if (input.textureId == 0) continue;
        int32_t refWidth = textures[0].width, refHeight = textures[0].height, mode = 0;
        if (static_cast<size_t>(i) < config.list.size() && config.list[i].enable) {
            const int32_t ref = config.list[i].refTexIndex;
            if (ref >= 0 && ref < count) {
                refWidth = textures[ref].width;
                refHeight = textures[ref].height;
                mode = config.list[i].fillMode;
            }
            // A negative reference stays with texture 0 and mode 0.
        }
        VRC::Texture* wrapped = textureManager->getOrCreate(indexedName("fitSrc_%d", i), input.textureId,
                                                            VRC::TT_2D, input.width, input.height, VRC::PF_RGBA8);
        if (!wrapped) continue;
        VRC::Texture* out = wrapped;
        const bool differs = refWidth != input.width || refHeight != input.height;
        if (refWidth > 0 && refHeight > 0 && input.width > 0 && input.height > 0 && knownFillMode(mode) &&
            mode >= 0 && differs) {
            VRC::Texture* target = textureManager->getOrCreate(indexedName("fitDst_%d", i), VRC::TT_2D, refWidth,
                                                               refHeight, 0, VRC::PF_RGBA8, false);
            if (target && fitDraw(engine, wrapped, target, mode) == 0) {
                out = target;
                // The drawn texture has no CPU copy; the input's pixels are another size.
                result[i].cpuBuffer = nullptr;
            }
        }
        result[i].textureId = out->getTextureId();
        result[i].width = static_cast<int32_t>(out->getWidth());
        result[i].height = static_cast<int32_t>(out->getHeight());
        result[i].pixelBuffer = out->getNativeBuffer();
    }
    return result;
}

void DuetCap::duetAlgoTexAdjust(std::vector<vqe_src_texture_st>& sources) {
    if (sources.size() < 2) return;
    sources = duetAlgoTexAdjust(sources.data(), static_cast<int32_t>(sources.size()));
}

}  // namespace VQE
