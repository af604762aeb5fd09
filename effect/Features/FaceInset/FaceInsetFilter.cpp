#include "effect/Features/FaceInset/FaceInsetFilter.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>

#include "effect/Features/FaceInset/FaceInsetConfig.h"
#include "effect/Features/FaceInset/parser/FaceInsetParser.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Command.h"
#include "render_core/core/GraphicsConfiguration.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"

namespace VQE {

// The crop matrix places the region in the texture; each vertex carries
// where the frame is sampled and how opaque it is.
const char* const FaceInsetFilter::kInsetVertexShader = R"(precision highp float;
attribute vec3 attPosition;
attribute vec2 attUV;
attribute float attAlpha;
uniform mat4 uMVPMatrix;
varying vec2 textureCoordinate;
varying float alpha;
void main() {
    gl_Position = uMVPMatrix * vec4(attPosition, 1.0);
    textureCoordinate = attUV;
    alpha = clamp(attAlpha, 0.0, 1.0);
}
)";

// Premultiplied, so readers composite the inset with one blend mode.
const char* const FaceInsetFilter::kInsetFragmentShader = R"(precision highp float;
varying vec2 textureCoordinate;
varying float alpha;
uniform sampler2D inputImageTexture;
void main() {
    vec3 colour = texture2D(inputImageTexture, textureCoordinate).rgb;
    gl_FragColor = vec4(colour * alpha, alpha);
}
)";

FaceInsetFilter::FaceInsetFilter() {
    m_className = "FaceInsetFilter";
    setTag(TYPE_NAME);
    // The published textures must not be handed to another node for reuse.
    m_reuseForbidLevel |= 4;
}

FaceInsetFilter::~FaceInsetFilter() = default;

void FaceInsetFilter::initialize() { ensureInitialized(); }

void FaceInsetFilter::setParam(vqe_protocol_param_st* param) {
    VQEImageProcessFilter::setParam(param);
    if (m_config) m_config->setConfig(dynamic_cast<vqe_filter_face_inset_st*>(m_param));
}

bool FaceInsetFilter::ensureInitialized() {
    if (m_insetReady) return true;
    auto* record = dynamic_cast<vqe_filter_face_inset_st*>(m_param);
    if (!m_renderEngine || !record) return false;
    if (!m_config) m_config.reset(new FaceInsetConfig());
    m_config->setConfig(record);
    VRC::ProgramManager* programs = m_renderEngine->getProgramManager();
    if (!programs) return false;
    VRC::SharePtr<VRC::Program> program =
        programs->getOrCreateProgram(getProgramName(), kInsetVertexShader, kInsetFragmentShader);
    if (!program) {
        VQE_LOGE("FaceInsetFilter: inset program could not be made");
        return false;
    }
    m_insetState = new VRC::RenderState("");
    m_insetState->m_program = program;
    m_insetState->addUniform(VRC::ShaderUniform::create("uMVPMatrix", m_mvp));
    m_insetState->addUniform(VRC::TextureState::create(m_inputTexture.get(), "inputImageTexture"));
    m_insetReady = true;
    m_initialized = true;
    return true;
}

int FaceInsetFilter::maxTextureSize() const {
    int size = m_renderEngine && m_renderEngine->getConfiguration() ? m_renderEngine->getConfiguration()->m_maxTextureSize : 0;
    if (size <= 0) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size > 0 ? size : 4096;
}

RenderCache* FaceInsetFilter::renderCache() const {
    return m_effectInterface ? m_effectInterface->getRenderCache() : nullptr;
}

bool FaceInsetFilter::renderInset(RCResultTexture* result, unsigned w, unsigned h) {
    VRC::SharePtr<VRC::Texture> texture(m_renderEngine->getTextureManager()->createTexture(
        "", VRC::TT_2D, w, h, 0, VRC::PF_RGBA8, nullptr, false));
    if (!texture) return false;
    result->setTexture(texture.get(), VRC::PF_RGBA8);
    result->setTransform(m_info);
    VRC::SharePtr<VRC::RenderTarget> target(m_renderEngine->createTextureTarget(
        m_tag + "_inset_dst", texture.get(), true, VRC::Color(0.f, 0.f, 0.f, 0.f)));
    if (!target) return false;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
    pipeline->m_colorTarget = target;
    pipeline->m_viewport = VRC::Viewport(0, 0, w, h);
    if (VRC::ShaderUniform* u = m_insetState->getShaderUniform("uMVPMatrix")) u->setData(m_mvp);
    if (VRC::TextureState* t = m_insetState->getTextureState("inputImageTexture")) t->setTexture(m_inputTexture.get());
    VRC::SharePtr<VRC::RenderObject> mesh(VRC::RenderObject::create(m_vertices, m_indices, m_uvs, {}, {}));
    if (!mesh) return false;
    mesh->setAttributeArray("attAlpha", m_alphas.data(), static_cast<unsigned>(m_alphas.size()), 1);
    mesh->setBeginMode(VRC::BM_TRIANGLES);
    VRC::SharePtr<VRC::RenderCommand> command(new VRC::RenderCommand(m_insetState.get(), mesh.get(), pipeline.get()));
    m_renderEngine->pushCommand(command.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    return true;
}

void FaceInsetFilter::publishTransparent(RCResultTexture* result) {
    VRC::SharePtr<VRC::Texture> texture(m_renderEngine->getTextureManager()->createTexture(
        "", VRC::TT_2D, 1, 1, 0, VRC::PF_RGBA8, m_emptyPixel, false));
    result->setTexture(texture.get(), VRC::PF_RGBA8);
}

bool FaceInsetFilter::draw(VRC::CBundle& bundle) {
    m_lastRendered = 0;
    if (!ensureInitialized()) return false;
    if (!m_config->updateGlobalInfo(bundle)) return false;
    RenderCache* cache = renderCache();
    if (!cache) return false;
    const int displayWidth = m_config->getDisplayWidth(), displayHeight = m_config->getDisplayHeight();
    for (int i = 0; i < m_config->getInsetNum(); ++i) {
        const auto* record = dynamic_cast<const vqe_filter_face_inset_st*>(m_param);
        if (!record || static_cast<size_t>(i) >= record->insets.size()) break;
        const vqe_face_inset_info_st& inset = record->insets[static_cast<size_t>(i)];
        bool ok = m_config->updateSingleInset(i, m_vertices, m_uvs, m_alphas, m_indices, m_mvp, m_info);
        if (m_vertices.empty() || !ok) {
            if (m_vertices.empty() && inset.ctrlOut) {
                m_vertices.clear(), m_uvs.clear(), m_alphas.clear(), m_indices.clear();
                continue;
            }
            ok = false;
        }
        const std::string key = m_config->getInsetKeyName(i);
        VRC::SharePtr<RCResultBase> existing = cache->getRenderResult(key);
        VRC::SharePtr<RCResultTexture> result(dynamic_cast<RCResultTexture*>(existing.get()));
        if (ok) {
            const FaceInsetRect& rect = m_config->getLastRect();
            const float wr = rect.w / float(displayWidth), hr = rect.h / float(displayHeight);
            // A result kept from an earlier frame describes this frame's texture.
            if (result) result->setSize(wr, hr);
            else result = new RCResultTexture(key, vqe_rectf_t{0.f, 0.f, 1.f, 1.f}, wr, hr);
            // At least one pixel each way, whatever the region's extent; a rim
            // so wide that no texture can hold it is a failure of the inset.
            const float fw = std::max(1.f, std::floor(wr * float(displayWidth)));
            const float fh = std::max(1.f, std::floor(hr * float(displayHeight)));
            const float limit = static_cast<float>(maxTextureSize());
            if (!(fw <= limit) || !(fh <= limit)) {
                VQE_LOGE("FaceInsetFilter: inset %s of %f x %f pixels refused", key.c_str(), double(fw), double(fh));
                ok = false;
            } else {
                ok = renderInset(result.get(), static_cast<unsigned>(fw), static_cast<unsigned>(fh));
                if (ok) ++m_lastRendered;
            }
        }
        if (!ok) {
            if (!result) result = new RCResultTexture(key, vqe_rectf_t{0.f, 0.f, 1.f, 1.f}, 1.f, 1.f);
            publishTransparent(result.get());
        }
        cache->setRenderResult(key, VRC::SharePtr<RCResultBase>(result.get()));
        m_results[key] = result;
        m_vertices.clear(), m_uvs.clear(), m_alphas.clear(), m_indices.clear();
    }
    return m_lastRendered > 0;
}

void FaceInsetFilter::processNewFrame(VRC::CBundle& bundle, int32_t) {
    if (isSwitchedOn() && renderCache()) draw(bundle);
    notifyAllTarget(bundle);
}

void FaceInsetFilter::notifyAllTarget(VRC::CBundle& bundle) { notifyAllTargetPure(bundle, m_inputTexture.get()); }

}  // namespace VQE
