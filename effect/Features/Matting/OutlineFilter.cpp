#include "effect/Features/Matting/OutlineFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <opencv2/core.hpp>

#include "effect/Features/Base/OQTImageProcessor.h"
#include "effect/Features/Matting/MattingUtil.h"
#include "effect/Features/Matting/parser/MattingParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/VertexIndexSource.h"
#include "render_core/util/TimeUtil.h"
#include "vision/api/MattingContourApi.h"

namespace VQE {

namespace {

const char* const kVertexShader = R"(attribute vec3 attPosition;
attribute vec2 attUV;
uniform mat4 uMVPMatrix;
varying vec2 borderCoordinate;
void main() {
    gl_Position = uMVPMatrix * vec4(attPosition, 1.0);
    borderCoordinate = attUV;
}
)";

const char* const kFragmentShader = R"(precision highp float;
varying vec2 borderCoordinate;
uniform sampler2D borderImageTexture;
void main() {
    gl_FragColor = texture2D(borderImageTexture, borderCoordinate);
}
)";

// A prefix that would lead the frame paths out of the clip's folder.
bool safePrefix(const std::string& prefix) {
    return prefix.find('/') == std::string::npos && prefix.find('\\') == std::string::npos &&
           prefix.find("..") == std::string::npos;
}

}  // namespace

OutlineContourHandle::OutlineContourHandle() {
    void* handle = nullptr;
    if (vision::callModule(&vision::MattingContourApi::MattingContour_CreateHandle, vision::kVisionNoModule,
                           &handle) == 0)
        m_handle = handle;
}

OutlineContourHandle::~OutlineContourHandle() {
    if (m_handle) vision::callModule(&vision::MattingContourApi::MattingContour_ReleaseHandle, int32_t{0}, m_handle);
}

void setUpOutlineState(VQEImageProcessFilter& filter, VRC::RenderState* state, bool needBlend, int width,
                       int height) {
    // Pixel x in 0 … w and y in 0 … h to −1 … 1.
    filter.setMatrix4f(VRC::Mat4::ortho(0.f, static_cast<float>(std::max(width, 1)), 0.f,
                                        static_cast<float>(std::max(height, 1)), -1.f, 1.f),
                       "uMVPMatrix");
    if (needBlend && state)
        state->m_graphicsState.setBlendSeparate(VRC::BF_ONE, VRC::BF_ONE_MINUS_SRC_ALPHA, VRC::BF_ONE,
                                                VRC::BF_ONE_MINUS_SRC_ALPHA);
}

uint64_t OutlineClock::now() const {
    return m_fixed >= 0 ? static_cast<uint64_t>(m_fixed) : VRC::TimeUtil::getCurTime();
}

OutlineFilter::OutlineFilter() {
    m_className = "OutlineFilter";
    setTag("MattingTypeOutline");
}

OutlineFilter::~OutlineFilter() = default;

vqe_filter_matting_st* OutlineFilter::mattingRecord() const { return dynamic_cast<vqe_filter_matting_st*>(m_param); }

OQTImageProcessor* OutlineFilter::sequence(int clip) const {
    auto it = m_sequences.find(clip);
    return it == m_sequences.end() ? nullptr : it->second.get();
}

void OutlineFilter::setFrameLoopCount(int count) {
    if (count < 0) return;
    m_frameLoopCount = count;
    m_loopCounter = 0;
    if (OQTImageProcessor* s = sequence(m_preparedClip)) m_seenEnds = s->getFrameEndCount();
}

void OutlineFilter::setFramePlayTime(int ms) {
    m_framePlayTime = ms;
    m_playStart = static_cast<uint32_t>(m_clock.now());
}

void OutlineFilter::setFrameClip(int index) {
    vqe_filter_matting_st* record = mattingRecord();
    if (!record || !record->border || index < 0 || index >= static_cast<int>(record->border->frameClips.size()))
        return;
    const vqe_border_frame_st& clip = record->border->frameClips[static_cast<size_t>(index)];
    m_requestedClip = index;
    m_borderHidden = clip.borderHidden;
    m_borderWidth = clip.borderWidthInPixel;
    m_borderLength = clip.borderLengthInPixel;
    m_frameLengthUnit = clip.borderFrameLengthInUnit;
    m_frameSpacingUnit = clip.borderFrameSpacingInUnit;
    m_framePlayTime = clip.framePlayTime;
    m_contourType = clip.contourType;
    m_contourStable = clip.contourStable;
    m_playStart = static_cast<uint32_t>(m_clock.now());
    if (!m_sequences.count(index)) {
        if (clip.frameDir.empty() || !safePrefix(clip.framePrefix) || clip.frameCount <= 0) {
            VQE_LOGE("OutlineFilter: clip %d has no usable frame sequence", index);
            return;
        }
        std::vector<std::string> paths;
        char number[32];
        for (size_t i = 0; i < static_cast<size_t>(clip.frameCount); ++i) {
            std::snprintf(number, sizeof(number), "%03zu.png", i);
            paths.push_back(clip.frameDir + clip.framePrefix + number);
        }
        auto processor = std::make_unique<OQTImageProcessor>();
        processor->setRefreshInterval(static_cast<int32_t>(clip.frameInterval));
        processor->init(paths);
        m_sequences[index] = std::move(processor);
    }
    m_preparedClip = index;
    if (clip.frameLoopCount >= 0) setFrameLoopCount(clip.frameLoopCount);
}

void OutlineFilter::setDisplayMatrix() {
    setUpOutlineState(*this, m_renderState.get(), false, m_displayWidth, m_displayHeight);
}

void OutlineFilter::initialize() {
    if (m_initialized) return;
    VQEImageProcessFilter::initialize(kVertexShader, kFragmentShader);
    if (!m_initialized) return;
    setFrameClip(0);
    setUpOutlineState(*this, m_renderState.get(), m_needBlend, m_displayWidth, m_displayHeight);
}

bool OutlineFilter::draw(VRC::CBundle& bundle) {
    if (!m_renderEngine) return false;
    const int width = bundle.GetInt("display_width");
    const int height = bundle.GetInt("display_height");
    if (m_firstDraw) {
        m_firstDraw = false;
        m_displayWidth = m_referenceWidth = width;
        m_displayHeight = m_referenceHeight = height;
        m_scaleX = m_scaleY = 1.f;
        initialize();
    }
    if (!m_initialized) return false;
    if (width != m_displayWidth || height != m_displayHeight) {
        // A reference of 0 has nothing to scale against.
        m_scaleX = m_referenceWidth > 0 ? static_cast<float>(width) / m_referenceWidth : 1.f;
        m_scaleY = m_referenceHeight > 0 ? static_cast<float>(height) / m_referenceHeight : 1.f;
        m_displayWidth = width;
        m_displayHeight = height;
        setDisplayMatrix();
    }
    if (m_requestedClip != m_preparedClip || m_borderHidden) return false;
    OQTImageProcessor* processor = sequence(m_preparedClip);
    if (!processor) return false;
    if (m_frameLoopCount >= 1) {
        if (m_loopCounter >= m_frameLoopCount) return false;
        const uint64_t ends = processor->getFrameEndCount();
        if (ends > m_seenEnds) {
            m_loopCounter += static_cast<int>(ends - m_seenEnds);
            m_seenEnds = ends;
        }
    }
    if (m_framePlayTime >= 1) {
        const uint32_t elapsed = static_cast<uint32_t>(m_clock.now()) - m_playStart;
        if (elapsed >= static_cast<uint32_t>(m_framePlayTime)) return false;
    }
    const algorithm_result_matting_st* result = MattingUtil::frameResult(bundle, "matting");
    if (!result) return false;
    updateVertex(result);
    VRC::Texture* border = processor->getFrame(m_renderEngine, 0.f, bundle.GetDouble("effect_frame_time_stamp"));
    if (!border) {
        VQE_LOGE("error....borderTexture is null.\n");
        return false;
    }
    updateSampler("borderImageTexture", border, m_borderSamplerAdded);
    if (!m_vertexIndexSource) return false;
    sendRenderCommand();
    ++m_drawn;
    return true;
}

void OutlineFilter::addDashQuad(const VRC::Vec3& p0, const VRC::Vec3& p1, const VRC::Vec3& p2, const VRC::Vec3& p3,
                                int i, int L) {
    const float u0 = static_cast<float>(i) / L, u1 = static_cast<float>(i + 2) / L;
    m_positions.insert(m_positions.end(), {p0, p1, p2, p1, p3, p2});
    m_texCoords.insert(m_texCoords.end(), {VRC::Vec2(u0, 0), VRC::Vec2(u0, 1), VRC::Vec2(u1, 0), VRC::Vec2(u0, 1),
                                           VRC::Vec2(u1, 1), VRC::Vec2(u1, 0)});
}

void OutlineFilter::installVertexSource() {
    m_vertexIndexSource = VRC::SharePtr<VRC::VertexIndexSource>();
    if (m_positions.empty() || !m_renderEngine) return;
    if (VRC::VertexIndexSourceManager* manager = m_renderEngine->getVertexIndexSourceManager())
        m_vertexIndexSource = manager->createVertexIndexSource(m_positions, {}, m_texCoords, {}, {});
}

void OutlineFilter::updateVertex(const algorithm_result_matting_st* result) {
    m_positions.clear();
    m_indices.clear();
    m_texCoords.clear();
    m_contours.clear();
    int32_t maskW = 0, maskH = 0;
    const uint8_t* mask = result ? MattingUtil::maskBytes(*result, maskW, maskH) : nullptr;
    if (mask && m_contourHandle.get()) {
        vision::MattingContourRequest request{mask,
                                              maskW,
                                              maskH,
                                              m_displayWidth,
                                              m_displayHeight,
                                              static_cast<int32_t>(m_borderLength * m_scaleY),
                                              static_cast<int32_t>(m_borderWidth * m_scaleX),
                                              nullptr,
                                              0};
        vision::callModule(&vision::MattingContourApi::MattingContour_SetParam, vision::kVisionNoModule,
                           m_contourHandle.get(), m_contourType, m_contourStable);
        vision::MattingContourResult out{nullptr, 0};
        if (vision::callModule(&vision::MattingContourApi::MattingContour_GetContour, vision::kVisionNoModule,
                               m_contourHandle.get(), &request, &out) == 0) {
            for (int32_t c = 0; c < out.contour_count && out.contours; ++c) {
                const vision::MattingContourItem& item = out.contours[c];
                if (!item.points || item.point_count <= 0) continue;
                m_contours.emplace_back(item.points, item.points + item.point_count * 2);
            }
        }
    }
    auto point = [](const std::vector<float>& c, int k) { return VRC::Vec3(c[k * 2], c[k * 2 + 1], 0.f); };
    if (m_contourType == 1) {
        for (const std::vector<float>& c : m_contours) {
            const int n = static_cast<int>(c.size() / 2);
            for (int g = 0; g + 3 < n; g += 4) addDashQuad(point(c, g), point(c, g + 1), point(c, g + 2),
                                                           point(c, g + 3), 0, 2);
        }
    } else if (m_contourType == 0) {
        const int L = 2 * m_frameLengthUnit;
        const int period = 2 * (m_frameLengthUnit + m_frameSpacingUnit);
        for (const std::vector<float>& c : m_contours) {
            const int n = static_cast<int>(c.size() / 2);
            if (period <= 0 || L <= 0 || n < period) continue;
            const int dashes = (n - 2) / period;
            for (int d = 0; d < dashes; ++d) {
                const int b = d * period;
                for (int i = 0; i < L; i += 2) {
                    if (b + i + 3 >= n) break;
                    addDashQuad(point(c, b + i), point(c, b + i + 1), point(c, b + i + 2), point(c, b + i + 3), i,
                                L);
                }
            }
        }
    }
    installVertexSource();
}

// ---- the moving dash --------------------------------------------------------

OutlineUVFilter::OutlineUVFilter() {
    m_className = "OutlineUVFilter";
    setTag("MattingTypeOutlineUV");
}

void OutlineUVFilter::updateDash(const std::vector<VRC::Vec2>& points) {
    m_positions.clear();
    m_indices.clear();
    m_texCoords.clear();
    const int n = static_cast<int>(points.size());
    const int L = 2 * m_frameLengthUnit;
    const int period = 2 * (m_frameLengthUnit + m_frameSpacingUnit);
    if (period > 0 && L > 0 && n >= period) {
        if (m_dashOffset >= n) m_dashOffset = 0;
        // The dash wraps round the end of the list rather than reading past it.
        auto p = [&](int k) {
            const VRC::Vec2& v = points[static_cast<size_t>((m_dashOffset + k) % n)];
            return VRC::Vec3(v.x, v.y, 0.f);
        };
        for (int i = 0; i < L; i += 2) addDashQuad(p(i), p(i + 1), p(i + 2), p(i + 3), i, L);
        m_dashOffset += period;
    }
    installVertexSource();
}

void OutlineUVFilter::updateVertex(const algorithm_result_matting_st* result) {
    std::vector<VRC::Vec2> points;
    int32_t maskW = 0, maskH = 0;
    const uint8_t* mask = result ? MattingUtil::maskBytes(*result, maskW, maskH) : nullptr;
    // The band is built at the size it is drawn at unless a working size was set.
    const int w = m_workWidth > 0 ? m_workWidth : m_displayWidth;
    const int h = m_workHeight > 0 ? m_workHeight : m_displayHeight;
    std::vector<std::vector<cv::Point>> strips;
    if (mask && MattingUtil::getEdgeWords(mask, maskW, maskH, w, h, strips, m_borderWidth, m_borderWidth)) {
        std::vector<cv::Point> merged;
        MattingUtil::mergeVector(strips, merged);
        for (const cv::Point& p : merged) points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    }
    updateDash(points);
}

}  // namespace VQE
