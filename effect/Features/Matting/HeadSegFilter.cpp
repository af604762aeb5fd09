#include "effect/Features/Matting/HeadSegFilter.h"

#include <cmath>
#include <cstring>

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/Features/Matting/MattingUtil.h"
#include "effect/Features/Matting/parser/MattingParser.h"
#include "effect/algorithm/HeadSegment/HeadSegmentAlgorithm.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "effect/effect_framework/protocol/PassThroughShader.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Command.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

namespace {

constexpr float kTexelStep = 0.0078125f;  // one mask texel (1/128) in crop coordinates

const char* const kOriFragment = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
void main() {
    gl_FragColor = vec4(texture2D(inputImageTexture, textureCoordinate).rgb, 1.0);
}
)";

// The crop: crop pixel (128u, 128v) is frame point matrix × (128u, 128v, 1),
// read at that point divided by the frame size in the matrix's units.  The
// crop position comes from the fragment's place in the warp_size² target.
const char* const kWarpFragment = R"(precision highp float;
uniform sampler2D inputImageTexture;
uniform mat3 matrix;
uniform float width;
uniform float height;
uniform float warp_size;
void main() {
    vec3 p = matrix * vec3(gl_FragCoord.xy / warp_size * 128.0, 1.0);
    gl_FragColor = vec4(texture2D(inputImageTexture, p.xy / vec2(width, height)).rgb, 1.0);
}
)";

// The head, premultiplied by the refined mask: placed at the scaled corners,
// read from the frame at the unscaled ones (passed as "attNormal").
const char* const kSeg2Vertex = R"(attribute vec3 attPosition;
attribute vec2 attUV;
attribute vec3 attNormal;
varying vec2 maskCoordinate;
varying vec2 frameCoordinate;
void main() {
    gl_Position = vec4(attPosition.xy, 0.0, 1.0);
    maskCoordinate = attUV;
    frameCoordinate = attNormal.xy * 0.5 + 0.5;
}
)";

const char* const kSeg2Fragment = R"(precision highp float;
varying vec2 maskCoordinate;
varying vec2 frameCoordinate;
uniform sampler2D alphaMaskTexture;
uniform sampler2D inputImageTexture1;
void main() {
    float m = texture2D(alphaMaskTexture, maskCoordinate).r;
    gl_FragColor = vec4(texture2D(inputImageTexture1, frameCoordinate).rgb * m, m);
}
)";

template <class T>
void setCommandUniform(VRC::RenderCommand* command, const std::string& name, const T& value) {
    if (!command || !command->m_renderState) return;
    if (VRC::ShaderUniform* u = command->m_renderState->getShaderUniform(name)) {
        u->setData(value);
        return;
    }
    command->m_renderState->addUniform(VRC::ShaderUniform::create(name, value));
}

void retarget(VRC::RenderCommand* command, VRC::Texture* texture) {
    if (!command || !texture) return;
    auto* pipeline = dynamic_cast<VRC::RenderPipelineSingleAtt*>(command->m_pipeline.get());
    auto* target = pipeline ? dynamic_cast<VRC::TextureTarget*>(pipeline->m_colorTarget.get()) : nullptr;
    if (target && target->getTexture() != texture) target->setTexture(texture);
}

uint64_t digest(const algorithm_head_seg_entry_st& head) {
    uint64_t h = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&head);
    for (size_t i = 0; i < sizeof(head); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

VRC::Vec2 toClip(const VRC::Vec2& p, float F, float E) { return VRC::Vec2(2.f * p.x / F - 1.f, 2.f * p.y / E - 1.f); }

}  // namespace

struct HeadSegFilter::Passes {
    VRC::SharePtr<VRC::VertexIndexSource> quad;
    VRC::SharePtr<VRC::VertexIndexSource> headQuad;
    VRC::SharePtr<VRC::RenderCommand> ori, warp, seg0, seg1, seg2;
    VRC::SharePtr<VRC::Texture> warpTexture, momentsTexture, refinedTexture;
};

HeadSegFilter::HeadSegFilter() : m_passes(new Passes()) {
    m_className = TYPE_NAME;
    setTag(TYPE_NAME);
}

HeadSegFilter::~HeadSegFilter() = default;

void HeadSegFilter::setHeadIndex(int index) {
    m_headIndex = index;
    HeadSegmentAlgorithm::FaceIndex.store(index);
}

void HeadSegFilter::initialize() {
    if (m_configured || !m_renderEngine) return;
    rebuildCmd();
    if (auto* record = dynamic_cast<vqe_filter_matting_st*>(m_param)) m_factor = record->headFactor;
    m_configured = true;
    m_initialized = true;
}

void HeadSegFilter::rebuildCmd() {
    if (!m_renderEngine || !m_renderEngine->getVertexIndexSourceManager()) return;
    Passes& p = *m_passes;
    p.quad = m_renderEngine->getVertexIndexSourceManager()->createVertexIndexSource(
        VQEImageProcessFilter::vertexList(), VQEImageProcessFilter::indexList(), VQEImageProcessFilter::uvList(), {},
        {});
    const VRC::Viewport work(0, 0, kWarpSize, kWarpSize);
    VRC::SharePtr<VRC::Texture> output(getOutputTexture());
    p.warp = createRenderCmd(work, "warp", p.warpTexture, p.quad.get(), kPassThroughVertexShader, kWarpFragment);
    p.seg0 = createRenderCmd(work, "seg0", p.momentsTexture, p.quad.get(), kPassThroughVertexShader,
                             MattingUtil::guidedMomentsShader(1, 'r'));
    p.seg1 = createRenderCmd(work, "seg1", p.refinedTexture, p.quad.get(), kPassThroughVertexShader,
                             MattingUtil::guidedModelShader(1, false));
    p.seg2 = createRenderCmdWithBlend(m_viewport, "seg2", output, p.quad.get(), kSeg2Vertex, kSeg2Fragment);
    p.ori = createRenderCmd(m_viewport, "ori", output, p.quad.get(), kPassThroughVertexShader, kOriFragment);
    addUniform(p.seg0.get(), "texelWidthOffset", kTexelStep);
    addUniform(p.seg0.get(), "texelHeightOffset", 0.f);
    addUniform(p.seg1.get(), "texelWidthOffset", 0.f);
    addUniform(p.seg1.get(), "texelHeightOffset", kTexelStep);
    addSampler(p.seg1.get(), "inputImageTexture", p.momentsTexture.get());
    addUniform(p.warp.get(), "warp_size", static_cast<float>(kWarpSize));
}

bool HeadSegFilter::layoutHead(const double affine[6], const double scale[2], int displayWidth, int displayHeight,
                               float factor, HeadQuad& out) {
    const double a = affine[0], b = affine[1], c = affine[2], d = affine[3], e = affine[4], f = affine[5];
    const double det = a * e - b * d;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12 || scale[0] == 0.0 || scale[1] == 0.0) return false;
    // Inverse of [[a b c] [d e f] [0 0 1]]: crop → frame.
    const double m[9] = {e / det, -b / det, (b * f - c * e) / det, -d / det, a / det, (c * d - a * f) / det, 0, 0, 1};
    for (int i = 0; i < 9; ++i) out.crop[i] = static_cast<float>(m[i]);
    const auto map = [&](double x, double y) {
        return VRC::Vec2(static_cast<float>(m[0] * x + m[1] * y + m[2]), static_cast<float>(m[3] * x + m[4] * y + m[5]));
    };
    const double s = kMaskSize;
    const VRC::Vec2 c00 = map(0, 0), c11 = map(s, s), c01 = map(0, s), c10 = map(s, 0);
    // The centre: where the diagonals c00–c11 and c01–c10 cross.
    const VRC::Vec2 r = c11 - c00, q = c10 - c01;
    const float cross = r.x * q.y - r.y * q.x;
    VRC::Vec2 centre = (c00 + c11) * 0.5f;
    if (std::fabs(cross) > 1e-12f) {
        const VRC::Vec2 w = c01 - c00;
        const float t = (w.x * q.y - w.y * q.x) / cross;
        centre = c00 + r * t;
    }
    out.width = static_cast<float>(displayWidth / scale[0]);
    out.height = static_cast<float>(displayHeight / scale[1]);
    if (!(std::fabs(out.width) > 0.f) || !(std::fabs(out.height) > 0.f)) return false;
    const VRC::Vec2 corners[4] = {c00, c10, c01, c11};
    for (int i = 0; i < 4; ++i) {
        out.unscaled[i] = toClip(corners[i], out.width, out.height);
        out.scaled[i] = toClip(centre + (corners[i] - centre) * factor, out.width, out.height);
    }
    return true;
}

bool HeadSegFilter::isFresh(const algorithm_result_head_seg_st& result) const {
    return &result != m_drawnResult || result.timestamp != m_drawnTimestamp || digest(result.heads[0]) != m_drawnDigest;
}

void HeadSegFilter::remember(const algorithm_result_head_seg_st& result) {
    m_drawnResult = &result;
    m_drawnTimestamp = result.timestamp;
    m_drawnDigest = digest(result.heads[0]);
}

bool HeadSegFilter::draw(VRC::CBundle& bundle) {
    if (!m_renderEngine) return false;
    initialize();
    Passes& p = *m_passes;
    int dw = bundle.GetInt("display_width"), dh = bundle.GetInt("display_height");
    // Without a display size the frame's own size stands in.
    if (dw <= 0 || dh <= 0) dw = static_cast<int>(m_viewport.m_width), dh = static_cast<int>(m_viewport.m_height);
    if (dw != m_displayWidth || dh != m_displayHeight) {
        rebuildCmd();
        m_displayWidth = dw;
        m_displayHeight = dh;
    }
    if (!p.ori || !p.warp || !p.seg0 || !p.seg1 || !p.seg2) return false;
    VRC::Texture* output = getOutputTexture();
    retarget(p.ori.get(), output);
    retarget(p.seg2.get(), output);
    VRC::Texture* input = m_inputTexture.get();
    addSampler(p.ori.get(), "inputImageTexture", input);
    m_renderEngine->pushCommand(p.ori.get(), VRC::RenderCommandQueue::RT_OPAQUE);

    auto* result = static_cast<algorithm_result_head_seg_st*>(bundle.GetHandle("headSeg"));
    if (!result || result->head_count < 1 || m_headIndex < 0 || !isFresh(*result)) return false;
    const algorithm_head_seg_entry_st& head = result->heads[0];
    HeadQuad quad;
    if (!layoutHead(head.affine, head.scale, dw, dh, m_factor, quad)) return false;

    if (!m_maskTexture) {
        m_maskTexture = m_renderEngine->getTextureManager()->createTexture(
            "headSegMaskTextureId", VRC::TT_2D, kMaskSize, kMaskSize, 0, VRC::PF_L8, head.mask, false);
    } else {
        m_maskTexture->initWithData(head.mask, VRC::PF_L8, kMaskSize, kMaskSize, false, 0);
    }
    if (!m_maskTexture) return false;

    const float* m = quad.crop;
    setCommandUniform(p.warp.get(), "matrix", VRC::Mat3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]));
    addUniform(p.warp.get(), "width", quad.width);
    addUniform(p.warp.get(), "height", quad.height);
    addSampler(p.warp.get(), "inputImageTexture", input);
    m_renderEngine->pushCommand(p.warp.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    addSampler(p.seg0.get(), "inputImageTexture", p.warpTexture.get());
    addSampler(p.seg0.get(), "maskTexture", m_maskTexture.get());
    addSampler(p.seg1.get(), "originImageTexture", p.warpTexture.get());
    m_renderEngine->pushCommand(p.seg0.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->pushCommand(p.seg1.get(), VRC::RenderCommandQueue::RT_OPAQUE);

    std::vector<VRC::Vec3> positions, normals;
    for (int i = 0; i < 4; ++i) {
        positions.emplace_back(quad.scaled[i].x, quad.scaled[i].y, 0.f);
        normals.emplace_back(quad.unscaled[i].x, quad.unscaled[i].y, 0.f);
    }
    p.headQuad = m_renderEngine->getVertexIndexSourceManager()->createVertexIndexSource(
        positions, VQEImageProcessFilter::indexList(), VQEImageProcessFilter::uvList(), normals, {});
    if (!p.headQuad) return false;
    p.seg2->m_vertexIndexSource = p.headQuad;
    addSampler(p.seg2.get(), "alphaMaskTexture", p.refinedTexture.get());
    addSampler(p.seg2.get(), "inputImageTexture1", input);
    m_renderEngine->pushCommand(p.seg2.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    remember(*result);
    return true;
}

}  // namespace VQE
