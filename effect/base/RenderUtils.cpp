#include "effect/base/RenderUtils.h"

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/effect_framework/protocol/PassThroughShader.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "render_core/core/Vec2.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Command.h"
#include "render_core/core/GlobalLists.h"
#include "render_core/core/GraphicsState.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderDevice.h"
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

namespace {

// Output pixel x holds the luma of source pixels 4x .. 4x+3: the texture
// coordinate of output pixel x's centre lands on source pixel 4x + 1.5, so the
// first sample sits 1.5 source pixels to the left.
const char* const kGrayFragment = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture1;
uniform float imageWidth;
float luma(vec2 uv) {
    vec3 c = texture2D(inputImageTexture1, uv).rgb;
    return dot(c, vec3(0.299, 0.587, 0.114));
}
void main() {
    float step = 1.0 / imageWidth;
    vec2 uv = vec2(textureCoordinate.x - 1.5 * step, textureCoordinate.y);
    gl_FragColor = vec4(luma(uv), luma(uv + vec2(step, 0.0)), luma(uv + vec2(2.0 * step, 0.0)),
                        luma(uv + vec2(3.0 * step, 0.0)));
}
)";

// The luma-packing pass as a chain filter, sized by its "imageSize" point.
class GrayPackFilter : public VQEImageProcessFilter {
public:
    GrayPackFilter() {
        m_className = "GrayPackFilter";
        m_needBlend = false;
        m_fragmentShader =
            "precision highp float;\n"
            "varying vec2 textureCoordinate;\n"
            "uniform sampler2D inputImageTexture1;\n"
            "uniform vec2 imageSize;\n"
            "float luma(vec2 uv) { return dot(texture2D(inputImageTexture1, uv).rgb, vec3(0.299, 0.587, 0.114)); }\n"
            "void main() {\n"
            "    float step = 1.0 / imageSize.x;\n"
            "    vec2 uv = vec2(textureCoordinate.x - 1.5 * step, textureCoordinate.y);\n"
            "    gl_FragColor = vec4(luma(uv), luma(uv + vec2(step, 0.0)), luma(uv + vec2(2.0 * step, 0.0)),\n"
            "                        luma(uv + vec2(3.0 * step, 0.0)));\n"
            "}\n";
    }
    void initializeExtraConfiguration() override { setPoint(m_size, "imageSize"); }
    void setImageSize(const VRC::Vec2& size) {
        m_size = size;
        setPoint(size, "imageSize");
    }

private:
    VRC::Vec2 m_size;
};

VRC::RenderObject* fullScreenQuad() {
    return VRC::RenderObject::create(VRC::globalVertexList, {}, VRC::globalUVList, {}, {});
}

// One pass of `program` sampling `source` as "inputImageTexture1" into `destination`.
VRC::SharePtr<VRC::RenderCommand> makePass(VRC::RenderEngine* engine, const char* programName,
                                           const char* fragment, VRC::Texture* source, VRC::Texture* destination,
                                           const char* targetName, const VRC::Viewport& viewport, bool clear,
                                           const VRC::Color& clearColor, const VRC::GraphicsState* state) {
    VRC::ProgramManager* programs = engine->getProgramManager();
    if (!programs) return nullptr;
    VRC::SharePtr<VRC::Program> program = programs->getOrCreateProgram(programName, kPassThroughVertexShader, fragment);
    if (!program) return nullptr;
    VRC::SharePtr<VRC::RenderTarget> target = engine->createTextureTarget(targetName, destination, clear, clearColor);
    if (!target) return nullptr;
    target->m_clearMask = clear ? 1u : 0u;
    target->m_clearColor = clearColor;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
    pipeline->m_colorTarget = target;
    pipeline->m_viewport = viewport;
    VRC::SharePtr<VRC::RenderState> renderState(new VRC::RenderState(""));
    renderState->m_program = program;
    if (state) renderState->m_graphicsState = *state;
    renderState->addUniform(VRC::TextureState::create(source, "inputImageTexture1"));
    VRC::SharePtr<VRC::RenderObject> quad(fullScreenQuad());
    return VRC::SharePtr<VRC::RenderCommand>(new VRC::RenderCommand(renderState.get(), quad.get(), pipeline.get()));
}

}  // namespace

RenderUtils::~RenderUtils() { release(); }

void RenderUtils::release() {
    m_grayFilter.reset();
    m_scaleFilter.reset();
    m_copyDestination.reset();
}

int RenderUtils::extractGrayChannel() {
    // The gray pass reads the scale filter's output; without one there is nothing to pack.
    if (!m_scaleFilter || !m_engine) return -1;
    const VRC::Viewport scaled = m_scaleFilter->getViewport();
    if (!m_grayFilter) {
        auto* gray = new GrayPackFilter();
        gray->setTag("dst_grau_extract_texture_target");
        gray->attachRenderEngine(m_engine);
        m_grayFilter.reset(gray);
    }
    auto* gray = static_cast<GrayPackFilter*>(m_grayFilter.get());
    gray->setImageSize(VRC::Vec2(static_cast<float>(scaled.m_width), static_cast<float>(scaled.m_height)));
    gray->setViewport(VRC::Viewport(scaled.m_left, scaled.m_bottom, scaled.m_width / 4, scaled.m_height));
    gray->setInputTexture(m_scaleFilter->getOutputTexture(), 0);
    VRC::CBundle bundle;
    gray->processNewFrame(bundle, 0);
    return 0;
}

VRC::Texture* RenderUtils::getGrayTexture() const {
    return m_grayFilter ? m_grayFilter->getOutputTexture() : nullptr;
}

int RenderUtils::resetScaleTexBuffer() {
    m_scaleFilter.reset();
    return 0;
}

VRC::Texture* RenderUtils::getScaledTexture() const {
    return m_scaleFilter ? m_scaleFilter->getOutputTexture() : nullptr;
}

int RenderUtils::scaleTexture(unsigned textureId, const VRC::Viewport& viewport) {
    if (!m_engine || !m_engine->getTextureManager()) return ERROR_WRAP_TEXTURE;
    if (!m_scaleFilter) {
        m_scaleFilter.reset(new VQEFilter());
        m_scaleFilter->setTag("dst_scale_texture_target");
        m_scaleFilter->attachRenderEngine(m_engine);
    }
    m_scaleFilter->setViewport(viewport);
    VRC::TextureManager* tm = m_engine->getTextureManager();
    VRC::Texture* wrapped = textureId ? tm->getOrCreate("src_scale_texture", textureId, VRC::TT_2D, viewport.m_width,
                                                        viewport.m_height, VRC::PF_RGBA8)
                                      : nullptr;
    if (!wrapped) return ERROR_WRAP_TEXTURE;
    // The wrapper follows the id it is asked for.
    wrapped->setTextureId(textureId);
    m_scaleFilter->setInputTexture(wrapped, 0);
    VRC::CBundle bundle;
    m_scaleFilter->processNewFrame(bundle, 0);
    return 0;
}

int RenderUtils::getTexBuffer(VRC::PixelFormat format, unsigned char* out, size_t size,
                              const VRC::Viewport& viewport) {
    const size_t needed = static_cast<size_t>(viewport.m_width) * viewport.m_height * 4;
    if (!out || size < needed) {
        VQE_LOGE("getTexBuffer: buffer of %zu bytes, %zu needed", size, needed);
        return ERROR_BUFFER_TOO_SMALL;
    }
    if (!m_engine || !m_engine->getRenderDevice()) return 0;
    m_engine->getRenderDevice()->readPixels(viewport, format, out, getScaledTexture());
    return 0;
}

VRC::Texture* RenderUtils::copyTexture(VRC::Texture* source, VRC::Texture* destination, VRC::RenderEngine* engine,
                                       const VRC::Viewport& viewport, const VRC::GraphicsState* state, bool clear,
                                       const VRC::Color& clearColor) {
    if (!source || !engine) return destination;
    const VRC::Viewport vp = viewport.isValid() ? viewport : VRC::Viewport(0, 0, source->getWidth(), source->getHeight());
    VRC::SharePtr<VRC::Texture> dst(destination);
    if (!dst && engine->getTextureManager())
        dst = engine->getTextureManager()->createTexture("", VRC::TT_2D, source->getWidth(), source->getHeight(), 0,
                                                         source->getPixelFormat(), nullptr, false);
    if (!dst) return destination;
    {
        VRC::SharePtr<VRC::RenderCommand> command =
            makePass(engine, "global_base_process_programcopy", kPassThroughFragmentShader, source, dst.get(),
                     "dstTarget", vp, clear, clearColor, state);
        if (command) {
            engine->pushCommand(command.get(), VRC::RenderCommandQueue::RT_OPAQUE);
            engine->render();
        }
    }
    // A destination made here stays alive with the utilities until the next
    // copy that makes one; callers that keep it take their own reference.
    if (!destination) m_copyDestination = dst;
    return dst.get();
}

VRC::Texture* RenderUtils::scaleTexture(VRC::Texture* source, const VRC::Viewport& viewport,
                                        VRC::Texture* destination) {
    if (!source || !m_engine || !viewport.isValid()) return destination;
    VRC::Texture* dst = destination;
    if (!dst && m_engine->getTextureManager())
        dst = m_engine->getTextureManager()->getOrCreate("global_scale_dst_texture", VRC::TT_2D, viewport.m_width,
                                                         viewport.m_height, 0, VRC::PF_RGBA8, false);
    if (!dst) return destination;
    VRC::SharePtr<VRC::RenderCommand> command =
        makePass(m_engine, "global_base_process_programscale", kPassThroughFragmentShader, source, dst,
                 "global_scale_source_texture", viewport, true, VRC::Color(0.f, 0.f, 0.f, 0.f), nullptr);
    if (command) m_engine->pushCommand(command.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    return dst;
}

VRC::Texture* RenderUtils::extraGrayTexture(VRC::Texture* source, VRC::Texture* destination) {
    if (!source || !m_engine) return destination;
    const unsigned width = source->getWidth() / 4;
    const unsigned height = source->getHeight();
    if (width == 0 || height == 0) return destination;
    VRC::Texture* dst = destination;
    if (!dst && m_engine->getTextureManager())
        dst = m_engine->getTextureManager()->getOrCreate("global_gray_dst_texture", VRC::TT_2D, width, height, 0,
                                                         VRC::PF_RGBA8, false);
    if (!dst) return destination;
    VRC::SharePtr<VRC::RenderCommand> command =
        makePass(m_engine, "global_gray_process_program", kGrayFragment, source, dst, "global_gray_dst_texture",
                 VRC::Viewport(0, 0, width, height), true, VRC::Color(0.f, 0.f, 0.f, 0.f), nullptr);
    if (!command) return dst;
    command->m_renderState->addUniform(VRC::ShaderUniform::create("imageWidth", static_cast<float>(source->getWidth())));
    m_engine->pushCommand(command.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    return dst;
}

}  // namespace VQE
