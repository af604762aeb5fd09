#include "effect/Features/Matting/SkyMaskProcessor.h"

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/Features/Base/VQEImageProcessFilterV2.h"
#include "effect/Features/Matting/MattingUtil.h"
#include "effect/effect_framework/protocol/PassThroughShader.h"
#include "render_core/core/Command.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

namespace {

// Seven samples a pass; the mask is an alpha texture; the refined mask goes
// into all four channels.
constexpr int kRadius = 3;

const std::string& horizontal() {
    static const std::string shader = MattingUtil::guidedMomentsShader(kRadius, 'a');
    return shader;
}
const std::string& vertical() {
    static const std::string shader = MattingUtil::guidedModelShader(kRadius, true);
    return shader;
}

}  // namespace

SkyMaskProcessor::SkyMaskProcessor() = default;
SkyMaskProcessor::~SkyMaskProcessor() = default;

const char* SkyMaskProcessor::horizontalShader() { return horizontal().c_str(); }
const char* SkyMaskProcessor::verticalShader() { return vertical().c_str(); }

VRC::RenderCommand* SkyMaskProcessor::createRenderCmd(const VRC::Viewport& viewport, const std::string& name,
                                                      VRC::SharePtr<VRC::Texture>& target,
                                                      VRC::VertexIndexSource* source, const std::string& vertexShader,
                                                      const std::string& fragmentShader) {
    return VQEImageProcessFilterV2::makePassCommand(m_engine, viewport, name, target, source, vertexShader,
                                                    fragmentShader, false);
}

void SkyMaskProcessor::addSampler(VRC::RenderCommand* command, const std::string& name, VRC::Texture* texture) {
    VQEImageProcessFilterV2::addSampler(command, name, texture);
}

void SkyMaskProcessor::setOffsets(int maskWidth, int maskHeight) {
    VQEImageProcessFilterV2::addUniform(m_pass0.get(), "texelWidthOffset", 1.f / static_cast<float>(maskWidth));
    VQEImageProcessFilterV2::addUniform(m_pass0.get(), "texelHeightOffset", 0.f);
    VQEImageProcessFilterV2::addUniform(m_pass1.get(), "texelWidthOffset", 0.f);
    VQEImageProcessFilterV2::addUniform(m_pass1.get(), "texelHeightOffset", 1.f / static_cast<float>(maskHeight));
}

VRC::Texture* SkyMaskProcessor::handle2(VRC::Texture* mask, VRC::Texture* camera, int maskWidth, int maskHeight) {
    if (!m_engine || !mask || maskWidth <= 0 || maskHeight <= 0) return nullptr;
    if (!m_built) {
        VRC::TextureManager* textures = m_engine->getTextureManager();
        const unsigned w = m_viewport.m_width, h = m_viewport.m_height;
        m_blurTexture1 = textures->createTexture("SkyMaskProcessorBlurTexture1", VRC::TT_2D, w, h, 0, VRC::PF_RGBA8,
                                                 nullptr, false);
        m_blurTexture3 = textures->createTexture("SkyMaskProcessorBlurTexture3", VRC::TT_2D, w, h, 0, VRC::PF_RGBA8,
                                                 nullptr, false);
        m_quad = m_engine->getVertexIndexSourceManager()->createVertexIndexSource(
            VQEImageProcessFilter::vertexList(), VQEImageProcessFilter::indexList(), VQEImageProcessFilter::uvList(),
            {}, {});
        if (!m_blurTexture1 || !m_blurTexture3 || !m_quad) return nullptr;
        m_pass0 = createRenderCmd(m_viewport, "skyseg0", m_blurTexture1, m_quad.get(), kPassThroughVertexShader, horizontal());
        m_pass1 = createRenderCmd(m_viewport, "skyseg1", m_blurTexture3, m_quad.get(), kPassThroughVertexShader, vertical());
        if (!m_pass0 || !m_pass1) return nullptr;
        addSampler(m_pass1.get(), "inputImageTexture", m_blurTexture1.get());
        m_built = true;
    }
    // The steps follow the mask, which may change size between frames.
    setOffsets(maskWidth, maskHeight);
    addSampler(m_pass0.get(), "inputImageTexture", camera);
    addSampler(m_pass0.get(), "maskTexture", mask);
    addSampler(m_pass1.get(), "originImageTexture", camera);
    m_engine->pushCommand(m_pass0.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    m_engine->pushCommand(m_pass1.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    m_engine->render();
    return m_blurTexture3.get();
}

}  // namespace VQE
