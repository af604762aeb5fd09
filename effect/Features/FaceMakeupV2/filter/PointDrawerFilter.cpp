#include "effect/Features/FaceMakeupV2/filter/PointDrawerFilter.h"

#include <algorithm>

#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Command.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"

namespace VQE {

namespace {

const char* const kVertex =
    "attribute vec3 attPosition;\n"
    "uniform float ptSize;\n"
    "uniform mat4 uMVPMatrix;\n"
    "void main() {\n"
    "    gl_Position = uMVPMatrix * vec4(attPosition.xy, 0.0, 1.0);\n"
    "    gl_PointSize = ptSize;\n"
    "}\n";
const char* const kFragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";

void setUniform(VRC::RenderState& state, const char* name, float value) {
    if (VRC::ShaderUniform* u = state.getShaderUniform(name)) {
        u->setData(value);
        return;
    }
    state.addUniform(VRC::ShaderUniform::create(name, value));
}

void setUniform(VRC::RenderState& state, const char* name, const VRC::Mat4& value) {
    if (VRC::ShaderUniform* u = state.getShaderUniform(name)) {
        u->setData(value);
        return;
    }
    state.addUniform(VRC::ShaderUniform::create(name, value));
}

}  // namespace

PointDrawerFilter::PointDrawerFilter() {
    m_className = "PointDrawerFilter";
    m_points.reserve(kMaxPoints);
}

bool PointDrawerFilter::initialize(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                   FaceBaseV2Param* face) {
    if (m_isInit) return true;
    VRC::ProgramManager* programs = m_renderEngine ? m_renderEngine->getProgramManager() : nullptr;
    if (!programs || !param || !face) return false;
    VRC::SharePtr<VRC::Program> program = programs->getOrCreateProgram(m_className, kVertex, kFragment);
    if (!program) {
        VQE_LOGE("%s: program could not be made", m_className.c_str());
        return false;
    }
    m_renderState->m_program = program;
    m_renderState->m_graphicsState.m_blend = false;
    setUniform(*m_renderState, "ptSize", param->intensity);
    m_mvp = pixelToClip(static_cast<float>(face->getWidth()), static_cast<float>(face->getHeight()));
    setUniform(*m_renderState, "uMVPMatrix", m_mvp);
    m_renderObject->setBeginMode(VRC::BM_POINTS);
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
    pipeline->m_colorTarget =
        m_renderEngine->createTextureTarget("PointDrawerFilter_dst", nullptr, false, VRC::Color(0.f, 0.f, 0.f, 0.f));
    if (!pipeline->m_colorTarget) return false;
    // Points land on the frame already there.
    pipeline->m_colorTarget->m_clearMask = 0;
    m_renderPipeline = pipeline;
    m_isInit = true;
    return true;
}

bool PointDrawerFilter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                             FaceBaseV2Param* face, BufferedTextureV2* buffer, int) {
    if (!initialize(frame, param, face) || !buffer) return false;
    VRC::SharePtr<VRC::Texture> target = buffer->getInputTexture();
    const FaceBaseV2Param::Points* mesh = face->getFaceVertex(106);
    if (!target || !mesh || mesh->empty()) return false;

    m_points.clear();
    const size_t n = std::min(mesh->size(), static_cast<size_t>(kMaxPoints));
    for (size_t i = 0; i < n; ++i) m_points.emplace_back((*mesh)[i].x, (*mesh)[i].y, 0.f);
    m_renderObject->setAttributeArray("attPosition", m_points, VRC::BU_DYNAMIC);

    // The frame size may change between frames.
    m_mvp = pixelToClip(static_cast<float>(face->getWidth()), static_cast<float>(face->getHeight()));
    setUniform(*m_renderState, "uMVPMatrix", m_mvp);
    auto size = m_activeIntensityMap.find("PointsIntensity" + std::to_string(m_zPosition));
    if (size != m_activeIntensityMap.end()) setUniform(*m_renderState, "ptSize", size->second);

    auto* pipeline = static_cast<VRC::RenderPipelineSingleAtt*>(m_renderPipeline.get());
    if (auto* colour = dynamic_cast<VRC::TextureTarget*>(pipeline->m_colorTarget.get())) colour->setTexture(target.get());
    pipeline->m_viewport = VRC::Viewport(0, 0, target->getWidth(), target->getHeight());
    VRC::RenderCommand command(m_renderState.get(), m_renderObject.get(), pipeline);
    m_renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    return true;
}

}  // namespace VQE
