#include <algorithm>
#include <cmath>

#include "effect/Features/Matting/MattingUtil.h"
#include "effect/Features/Matting/OutlineFilter.h"
#include "effect/Features/Matting/parser/MattingParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/BufferDescription.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/VertexIndexSource.h"
#include "vision/api/MattingContourApi.h"

namespace VQE {

namespace {

// The position's z is 0 on one edge of the band and 1 on the other, so d is
// 1 on the centre line and falls to 0 at both edges.
const char* const kVertexShader = R"(attribute vec3 attPosition;
attribute vec2 attUV;
attribute vec4 attColor;
uniform mat4 uMVPMatrix;
varying vec4 lineColor;
varying float across;
void main() {
    gl_Position = uMVPMatrix * vec4(attPosition.xy, 0.0, 1.0);
    lineColor = attColor;
    across = attPosition.z;
}
)";

const char* const kFragmentShader = R"(precision highp float;
varying vec4 lineColor;
varying float across;
uniform float smooth;
void main() {
    float d = clamp(1.0 - abs((across - 0.5) * 2.0), 0.0, 1.0);
    d = d > smooth ? 1.0 : pow(d, 1.5);
    gl_FragColor = vec4(lineColor.rgb * lineColor.a * d, lineColor.a * d);
}
)";

constexpr int kDefaultKeys[OutlineSeqFilter::kKeys] = {0,  10, 10, 20, 20, 30, 90, 90, 80, 80, 70,
                                                       25, 75, 50, 40, 40, 60, 60, 0,  40, 60};
constexpr int kContourTypeKeyPoints = 2;
constexpr int kMinContourPoints = 100;

int wrap(int v, int n) { return ((v % n) + n) % n; }

}  // namespace

OutlineSeqFilter::OutlineSeqFilter() {
    m_className = "OutlineSeqFilter";
    setTag("MattingTypeOutlineSeq");
    for (auto& row : m_keyTables) std::copy(std::begin(kDefaultKeys), std::end(kDefaultKeys), row);
}

OutlineSeqFilter::~OutlineSeqFilter() = default;

vqe_filter_matting_st* OutlineSeqFilter::mattingRecord() const {
    return dynamic_cast<vqe_filter_matting_st*>(m_param);
}

void OutlineSeqFilter::play(int, int loops) {
    m_playing = true;
    m_loopsLeft = loops;
    m_playStart = m_clock.now();
}

void OutlineSeqFilter::reset() {
    m_playing = false;
    m_loopsLeft = -1;
    m_frameIndex = 0;
    m_playStart = m_clock.now();
}

void OutlineSeqFilter::configure() {
    if (m_configured) return;
    m_configured = true;
    vqe_filter_matting_st* record = mattingRecord();
    if (!record || !record->seqLines) {
        VQE_LOGE("OutlineSeqFilter: the package has no \"seqLines\"; the outline stays idle");
        return;
    }
    const vqe_matting_seq_line_st& lines = *record->seqLines;
    m_borderWidth = lines.borderWidthInPixel;
    m_borderLength = lines.borderLengthInPixel;
    m_padShift = lines.paddingScale - 0.5f;
    m_smooth = lines.smooth;
    m_fixedKeypoints = lines.fixedKeypoint;
    m_totalFrames = 0;
    for (const vqe_line_clip_st& clip : lines.lineClips) m_totalFrames += std::max(0, clip.frameCount);
    m_timed = lines.fps > 0;
    if (m_timed) m_frameDuration = static_cast<float>(1000.0 / lines.fps);
    m_frameIndex = 0;
    std::fill(std::begin(m_ring), std::end(m_ring), VRC::Color());
    m_lines.clear();
    for (int i = 0; i < kMaxContours; ++i) m_lines.push_back(std::make_unique<vqe_matting_seq_line_st>(lines));
}

void OutlineSeqFilter::initialize() {
    if (m_initialized) return;
    VQEImageProcessFilter::initialize(kVertexShader, kFragmentShader);
    if (!m_initialized) return;
    configure();
    setUpOutlineState(*this, m_renderState.get(), m_needBlend, m_displayWidth, m_displayHeight);
    setFloat(m_smooth, "smooth");
}

bool OutlineSeqFilter::updateContour(VRC::CBundle& bundle) {
    m_kept.clear();
    const algorithm_result_matting_st* result = MattingUtil::frameResult(bundle, "matting");
    if (!result || !m_contourHandle.get()) return false;
    int32_t maskW = 0, maskH = 0;
    const uint8_t* mask = MattingUtil::maskBytes(*result, maskW, maskH);
    if (!mask) return false;
    std::vector<vision::MattingContourKeyPoint> keys;
    int32_t persons = 0;
    if (auto* body = static_cast<algorithm_result_skeleton_st*>(bundle.GetHandle("skeletondetect"))) {
        persons = std::max(0, std::min(body->body_count, algorithm_result_skeleton_st::kMaxBodies));
        for (int p = 0; p < persons; ++p)
            for (const SkeletonKeyPoint& k : body->bodies[p].key_points)
                keys.push_back({k.x, k.y, 0.9f, k.is_detect ? 1 : 0});
    }
    vision::MattingContourRequest request{mask,          maskW,         maskH,
                                          m_displayWidth, m_displayHeight, m_borderLength,
                                          m_borderWidth,  keys.empty() ? nullptr : keys.data(), persons};
    vision::callModule(&vision::MattingContourApi::MattingContour_SetParam, vision::kVisionNoModule,
                       m_contourHandle.get(), kContourTypeKeyPoints, m_contourStable);
    vision::MattingContourResult out{nullptr, 0};
    if (vision::callModule(&vision::MattingContourApi::MattingContour_GetContour, vision::kVisionNoModule,
                           m_contourHandle.get(), &request, &out) != 0)
        return false;
    for (int32_t c = 0; c < out.contour_count && out.contours; ++c) {
        const vision::MattingContourItem& item = out.contours[c];
        if (!item.points || item.point_count <= kMinContourPoints) continue;
        Contour contour;
        contour.points.assign(item.points, item.points + item.point_count * 2);
        contour.person = item.skeleton_idx;
        if (item.keypoint_positions && item.keypoint_count > 0)
            contour.keys.assign(item.keypoint_positions, item.keypoint_positions + item.keypoint_count);
        m_kept.push_back(std::move(contour));
    }
    return !m_kept.empty();
}

void OutlineSeqFilter::updateKey2Index(const Contour& contour) {
    if (contour.person < 0 || contour.person >= kMaxContours) return;
    const int n = contour.count();
    if (n <= 0) return;
    int* table = m_keyTables[contour.person];
    auto percent = [n](int index) { return std::min(99, static_cast<int>(static_cast<int64_t>(index) * 100 / n)); };
    auto keyIndex = [&](int k) { return k < static_cast<int>(contour.keys.size()) ? contour.keys[k] : -1; };
    if (m_fixedKeypoints) {
        if (keyIndex(0) < 0) return;
        m_keyShift = percent(keyIndex(0));
        for (int k = 0; k < kKeys; ++k) table[k] = (kDefaultKeys[k] + m_keyShift) % kRing;
        return;
    }
    for (int k = 0; k < kKeys; ++k)
        if (keyIndex(k) >= 0) table[k] = percent(keyIndex(k));
}

void OutlineSeqFilter::updateColor(int index) {
    if (index < 0 || index >= static_cast<int>(m_lines.size()) || index >= static_cast<int>(m_kept.size())) return;
    if (m_totalFrames <= 0) return;
    vqe_matting_seq_line_st& lines = *m_lines[static_cast<size_t>(index)];
    const Contour& contour = m_kept[static_cast<size_t>(index)];
    int d = m_frameIndex % m_totalFrames;
    vqe_line_clip_st* clip = nullptr;
    for (vqe_line_clip_st& c : lines.lineClips) {
        if (d < c.frameCount) {
            clip = &c;
            break;
        }
        d -= std::max(0, c.frameCount);
    }
    if (!clip) return;
    std::fill(std::begin(m_ring), std::end(m_ring), clip->backColor);
    const int* table = m_keyTables[std::clamp(contour.person, 0, kMaxContours - 1)];
    for (vqe_line_unit_st& unit : clip->lineUnits) {
        if (unit.startFrame > d) continue;
        if (clip->lineUnits.front().progress < 0) updateKey2Index(contour);
        // Keys outside the table have no position on the contour.
        if (unit.startKey < 0 || unit.startKey >= kKeys || unit.endKey < 0 || unit.endKey >= kKeys) continue;
        int h = table[unit.startKey];
        int l = table[unit.endKey];
        if (unit.clockwise) {
            if (h >= l) l += kRing;
        } else if (l >= h) {
            h += kRing;
        }
        if (unit.progress < 0) unit.progress = h;
        if (d < unit.endFrame)
            l = unit.endFrame == unit.startFrame ? h : h + (d - unit.startFrame) * (l - h) / (unit.endFrame - unit.startFrame);
        VRC::Color color = unit.color;
        color.a = unit.hidden ? 0.f : 1.f;
        if (unit.clockwise) {
            for (int s = h; s <= l; ++s) m_ring[wrap(s, kRing)] = color;
        } else {
            for (int s = h; s >= l; --s) m_ring[wrap(s, kRing)] = color;
        }
        unit.progress = l;
    }
}

VRC::Vec3 OutlineSeqFilter::getFilterRes(const float* points, int index, int count) {
    if (!points || count <= 3) return VRC::Vec3(0.f, 0.f, 0.f);
    float x = 0.f, y = 0.f;
    for (int o = -4; o <= 4; o += 2) {
        const int k = wrap(index + o, count);
        x += points[k * 2];
        y += points[k * 2 + 1];
    }
    return VRC::Vec3(x / 5.f, y / 5.f, (index & 1) ? 1.f : 0.f);
}

bool OutlineSeqFilter::updateVertex(const Contour& contour) {
    const int n = contour.count();
    if (n <= 3) return false;
    const float* pts = contour.points.data();
    auto colorOf = [&](int k) {
        const VRC::Color& c = m_ring[static_cast<int64_t>(wrap(k, n)) * kRing / n];
        return VRC::Vec4(c.r, c.g, c.b, c.a);
    };
    auto shifted = [&](int i, VRC::Vec3& a, VRC::Vec3& b) {
        a = getFilterRes(pts, wrap(i, n), n);
        b = getFilterRes(pts, wrap(i + 1, n), n);
        const float dx = (b.x - a.x) * m_padShift, dy = (b.y - a.y) * m_padShift;
        a.x += dx;
        a.y += dy;
        b.x += dx;
        b.y += dy;
    };
    VRC::Vec3 a, b;
    shifted(0, a, b);
    int ia = 0, ib = 1;
    const size_t before = m_colors.size();
    const float reach = 0.8f * m_borderWidth;
    for (int j = 1; j <= n / 2; ++j) {
        VRC::Vec3 c, e;
        shifted(2 * j, c, e);
        // The band is pinned to the display edge where it runs out of it.
        const float ox = e.x - c.x, oy = e.y - c.y;
        if (e.x < -reach) {
            c.x = 0.f;
        } else if (e.x > m_displayWidth + reach) {
            c.x = static_cast<float>(m_displayWidth);
        } else if (e.y < -reach) {
            c.y = 0.f;
        } else if (e.y > m_displayHeight + reach) {
            c.y = static_cast<float>(m_displayHeight);
        }
        e.x = c.x + ox;
        e.y = c.y + oy;
        const int ic = wrap(2 * j, n), ie = wrap(2 * j + 1, n);
        m_positions.insert(m_positions.end(), {a, b, c, b, e, c});
        m_texCoords.insert(m_texCoords.end(), {VRC::Vec2(0, 0), VRC::Vec2(0, 1), VRC::Vec2(1, 0), VRC::Vec2(0, 1),
                                               VRC::Vec2(1, 1), VRC::Vec2(1, 0)});
        m_colors.insert(m_colors.end(),
                        {colorOf(ia), colorOf(ib), colorOf(ic), colorOf(ib), colorOf(ie), colorOf(ic)});
        a = c;
        b = e;
        ia = ic;
        ib = ie;
    }
    return m_colors.size() > before;
}

void OutlineSeqFilter::resetClips() {
    for (auto& lines : m_lines)
        for (vqe_line_clip_st& clip : lines->lineClips)
            for (vqe_line_unit_st& unit : clip.lineUnits) unit.progress = -1;
}

void OutlineSeqFilter::loopDone() {
    if (m_loopsLeft < 0) return;
    const int was = m_loopsLeft--;
    if (was == 1) {
        m_playing = false;
        m_frameIndex = m_totalFrames > 0 ? m_totalFrames - 1 : 0;
    }
}

void OutlineSeqFilter::advanceFrame() {
    if (m_timed) {
        const int64_t elapsed = static_cast<int64_t>(m_clock.now() - m_playStart);
        const int64_t step = static_cast<int64_t>(elapsed / m_frameDuration);
        m_frameIndex = static_cast<int>(m_totalFrames > 0 ? step % m_totalFrames : step);
        const int64_t cycle = static_cast<int64_t>(m_frameDuration * m_totalFrames);
        if (cycle > 0 && elapsed > cycle) {
            m_playStart += static_cast<uint64_t>(cycle);
            resetClips();
            loopDone();
        }
        return;
    }
    m_frameIndex = m_totalFrames > 0 ? (m_frameIndex + 1) % m_totalFrames : m_frameIndex + 1;
    if (m_totalFrames > 0 && m_frameIndex == 0) {
        resetClips();
        loopDone();
    }
}

bool OutlineSeqFilter::draw(VRC::CBundle& bundle) {
    if (!m_playing || !m_renderEngine) return false;
    if (m_firstDraw) {
        m_firstDraw = false;
        m_displayWidth = bundle.GetInt("display_width");
        m_displayHeight = bundle.GetInt("display_height");
        initialize();
        m_playStart = m_clock.now();
    }
    if (!m_initialized || m_lines.empty() || m_totalFrames <= 0) return false;
    m_positions.clear();
    m_texCoords.clear();
    m_colors.clear();
    if (!updateContour(bundle)) return false;
    // The filter keeps line state for five people; later ones are not drawn.
    const int drawn = std::min(static_cast<int>(m_kept.size()), kMaxContours);
    for (int i = 0; i < drawn; ++i) {
        updateColor(i);
        if (!updateVertex(m_kept[static_cast<size_t>(i)])) return false;
    }
    advanceFrame();
    m_vertexIndexSource = VRC::SharePtr<VRC::VertexIndexSource>();
    VRC::VertexIndexSourceManager* manager = m_renderEngine->getVertexIndexSourceManager();
    if (!manager) return false;
    m_vertexIndexSource = manager->createVertexIndexSource(m_positions, {}, m_texCoords, {}, {});
    if (!m_vertexIndexSource) return false;
    const auto count = static_cast<unsigned>(m_colors.size());
    VRC::SharePtr<VRC::VertexBuffer> buffer =
        m_vertexIndexSource->createVertexBuffer(sizeof(VRC::Vec4), count, VRC::BU_STATIC, nullptr);
    buffer->updateSubData(m_colors.data(), 0, count);
    m_vertexIndexSource->addAttributeBufferPair(buffer,
                                                VRC::BufferDescription("attColor", 0, 4, VRC::DT_FLOAT, false, 0));
    sendRenderCommand();
    ++m_drawn;
    return true;
}

}  // namespace VQE
