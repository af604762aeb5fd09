#include "effect/Features/Brush2D/filter/StrokeRenderer.h"

#include <algorithm>
#include <cmath>

#include "effect/Features/Brush2D/filter/Brush2DRenderer.h"
#include "effect/Features/Brush2D/filter/Brush2DShaders.h"
#include "effect/Features/Brush2D/model/Brush2DStroke.h"
#include "render_core/core/Command.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec4.h"

namespace VQE {

namespace {

// Position of sample `index` (normalised device coordinates).
VRC::Vec2 sampleAt(const Brush2DStroke& s, int32_t index) { return s.positions()[static_cast<size_t>(index)]; }

template <class T>
void setUniform(VRC::RenderState* state, const char* name, const T& value) {
    if (VRC::ShaderUniform* u = state->getShaderUniform(name))
        u->setData(value);
    else
        state->addUniform(VRC::ShaderUniform::create(name, value));
}

void bindTexture(VRC::RenderState* state, const char* name, VRC::Texture* texture) {
    if (VRC::TextureState* t = state->getTextureState(name))
        t->setTexture(texture);
    else if (texture)
        state->addUniform(VRC::TextureState::create(texture, name));
}

}  // namespace

StrokeRenderer::StrokeRenderer() = default;
StrokeRenderer::~StrokeRenderer() = default;

void StrokeRenderer::initRenderState(VRC::RenderEngine* engine) {
    if (m_renderState || !engine || !m_stroke) return;
    m_renderState = new VRC::RenderState();
    VRC::RenderState* state = m_renderState.get();
    setUniform(state, "ptSize", 5.0f);
    setUniform(state, "color", VRC::Vec4(0.0f, 1.0f, 0.0f, 1.0f));
    setUniform(state, "edgeStart", 0.1f);
    m_brushType = m_stroke->getParameters().brushType;
    if (m_brushType <= 0) {
        m_program = engine->getProgramManager()->getOrCreateProgram(
            brush2d_shaders::kColorName, brush2d_shaders::kColorVertex, brush2d_shaders::kColorFragment);
    } else {
        setUniform(state, "screenSize", VRC::Vec2(720.0f, 1280.0f));
        setUniform(state, "useSampler", false);
        setUniform(state, "useMask", false);
        setUniform(state, "useSticker", false);
        m_program = engine->getProgramManager()->getOrCreateProgram(
            brush2d_shaders::kStrokeName, brush2d_shaders::kStrokeVertex, brush2d_shaders::kStrokeFragment);
    }
    state->m_program = m_program;
    state->m_graphicsState.setBlendType(VRC::BT_TRANSPARENT_COLOUR);
    state->m_graphicsState.m_blendEquation = VRC::BE_MAX;
}

void StrokeRenderer::updateUniforms(float width, float height) {
    const Brush2DParametersSt& p = m_stroke->getParameters();
    VRC::RenderState* state = m_renderState.get();
    const float k = p.extraFlag ? width : p.viewportScale;
    const float size = p.strokeSize * k;
    setUniform(state, "ptSize", size + 1.0f);
    setUniform(state, "color", p.colour);
    setUniform(state, "edgeStart", size > 0 ? 0.5f - p.featherSize * k / size : 0.5f);
    if (m_brushType <= 0) return;
    const int32_t type = p.brushType;
    const bool sampler = p.samplerTexture && (type & 1);
    const bool mask = p.maskTexture && (type & 2);
    const bool sticker = p.stickerTexture && (type & 4);
    setUniform(state, "screenSize", VRC::Vec2(width, height));
    setUniform(state, "useSampler", sampler);
    setUniform(state, "useMask", mask);
    setUniform(state, "useSticker", sticker);
    bindTexture(state, "samplerTexture", p.samplerTexture.get());
    bindTexture(state, "maskTexture", p.maskTexture.get());
    bindTexture(state, "stickerTexture", p.stickerTexture.get());
    // Stamps replace what lies below instead of keeping the stronger value.
    if (sticker) {
        state->m_graphicsState.setBlendType(VRC::BT_REPLACE);
        state->m_graphicsState.m_blendEquation = VRC::BE_FUNC_ADD;
    } else {
        state->m_graphicsState.setBlendType(VRC::BT_TRANSPARENT_COLOUR);
        state->m_graphicsState.m_blendEquation = VRC::BE_MAX;
    }
}

bool StrokeRenderer::render(const BrushRenderContext& context) {
    if (!m_stroke || !context.engine || !context.pipeline) return false;
    const float width = static_cast<float>(context.pipeline->m_viewport.m_width);
    const float height = static_cast<float>(context.pipeline->m_viewport.m_height);
    m_stroke->generateWithResolution(VRC::Vec2(width, height));
    VRC::RenderObject* object = m_stroke->getRenderObject();
    if (!object || m_stroke->lastUploadCount() == 0) return false;
    initRenderState(context.engine);
    if (!m_renderState || !m_program) return false;
    updateUniforms(width, height);

    bool newRun = false;
    if (m_selfIntersection && m_stroke->isLive() && m_stroke->lastUploadStartedIncrement()) {
        // One flag per drawn increment, so a replay finds each increment's.
        const int32_t n = m_stroke->sampleCount();
        if (n >= RUN_MIN_SAMPLES) {
            VRC::Vec2 ab = sampleAt(*m_stroke, n - 200) - sampleAt(*m_stroke, n - 100);
            VRC::Vec2 cb = sampleAt(*m_stroke, n - 1) - sampleAt(*m_stroke, n - 100);
            ab.normalize();
            cb.normalize();
            const float dot = std::max(-1.0f, std::min(1.0f, ab.x * cb.x + ab.y * cb.y));
            // A run never starts twice at one sample (that run would be empty).
            newRun = std::fabs(std::acos(dot)) < RUN_ANGLE &&
                     m_stroke->lastUploadFirst() > m_stroke->swapStarts().back();
        }
        m_stroke->pushIncFlag(newRun);
        if (newRun) m_stroke->pushSwapIndex();
    }
    VRC::RenderDevice* device = context.engine->getRenderDevice();
    if (newRun) {
        VRC::BufferClearCommand clear(1, context.pipeline);
        context.engine->pushCommand(&clear, VRC::RenderCommandQueue::RT_OPAQUE);
        context.engine->render();
    }
    // The target keeps what earlier frames drew: only new samples are added.
    if (device) device->setClearEnabled(false);
    VRC::RenderCommand command(m_renderState.get(), object, context.pipeline);
    context.engine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    context.engine->render();
    if (device) device->setClearEnabled(true);
    return newRun;
}

}  // namespace VQE
