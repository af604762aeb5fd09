#include "effect/Features/Brush2D/model/Brush2DStroke.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "effect/Features/Brush2D/filter/StrokeRenderer.h"
#include "effect/Features/Brush2D/model/Brush2DRecord.h"
#include "effect/Features/Brush2D/model/StrokeListener.h"
#include "render_core/core/RenderObject.h"

namespace VQE {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr size_t kSpeedWindow = 5;
// The tap size when speed shrinks strokes, else full size.
constexpr float kSpeedTapSize = 0.6f;
// Speed easing: the distance between samples (px) mapped onto 0..1.
constexpr float kSpeedOffset = 3.6f;
constexpr float kSpeedRange = 18.0f;
constexpr float kSpeedBase = 0.5f;
constexpr float kSpeedSpan = 0.70000005f;
constexpr float kEaseX1 = 0.0f, kEaseX2 = 1.0f, kEaseY1 = 0.61f, kEaseY2 = 0.8f;

float catmullRom(float p0, float p1, float p2, float p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return p1 + t * (-p0 / 2 + p2 / 2) + t2 * (p0 - 5 * p1 / 2 + 2 * p2 - p3 / 2) +
           t3 * (-p0 / 2 + 3 * p1 / 2 - 3 * p2 / 2 + p3 / 2);
}

}  // namespace

float caluateHermite(float p0, float p1, float p2, float p3, float t) { return catmullRom(p0, p1, p2, p3, t); }

float cubicBezierCalculate(float t, float c1, float c2) {
    const float u = 1.0f - t;
    return 3 * c1 * t * u * u + 3 * c2 * t * t * u + t * t * t;
}

float cubicBezier(float x1, float x2, float y1, float y2, float x) {
    float lo = 0.0f, hi = 1.0f, h = 0.5f;
    for (int i = 0; i < 10; ++i) {
        h = (lo + hi) / 2;
        const float v = cubicBezierCalculate(h, x1, x2);
        if (std::fabs(v - x) < 1e-7f) break;
        if (v < x)
            lo = h;
        else
            hi = h;
    }
    return cubicBezierCalculate(h, y1, y2);
}

Brush2DStroke::Brush2DStroke(bool recording)
    : m_renderer(std::make_unique<StrokeRenderer>()),
      m_recording(recording),
      m_speedFilter(std::make_unique<AveragePositionFilter>(kSpeedWindow)),
      m_noise(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {
    m_renderer->setStroke(this);
    if (recording) {
        m_recordReserve = RECORD_RESERVE_STEP;
        m_record.reserve(static_cast<size_t>(m_recordReserve));
    }
}

Brush2DStroke::~Brush2DStroke() = default;

void Brush2DStroke::notifyData() {
    for (StrokeListener* l : m_listeners) l->onDataUpdated(this);
}

void Brush2DStroke::appendPoint(const VRC::Vec2& point) {
    if (!m_path) m_path = std::make_unique<Brush2DPath>();
    m_path->appendPoint(point);
    m_changes |= CHANGE_POINTS;
    notifyData();
}

bool Brush2DStroke::setPath(std::unique_ptr<Brush2DPath> path) {
    if (m_path || !path) return false;
    m_path = std::move(path);
    m_processedPoints = 0;
    m_changes |= CHANGE_POINTS;
    notifyData();
    return true;
}

void Brush2DStroke::setParameters(const Brush2DParametersSt& params) {
    m_params = params;
    m_changes |= CHANGE_PARAMETERS;
    for (StrokeListener* l : m_listeners) l->onParameterChanged(this);
}

StrokeRenderer* Brush2DStroke::getRenderer() {
    if (!m_renderer) {
        m_renderer = std::make_unique<StrokeRenderer>();
        m_renderer->setStroke(this);
    }
    return m_renderer.get();
}

void Brush2DStroke::setParams(float strokeSize, float strokeStep, float featherSize, bool extraFlag,
                              float speedInfluence, float r, float g, float b, float a, const char*, const char*,
                              float, int32_t brushType, bool useOrientation) {
    m_params.strokeSize = strokeSize;
    m_params.strokeStep = strokeStep;
    m_params.featherSize = featherSize;
    m_params.extraFlag = extraFlag;
    m_params.speedInfluence = speedInfluence;
    m_params.colour = VRC::Vec4(r, g, b, a);
    m_params.brushType = brushType;
    m_params.useOrientation = useOrientation;
    m_params.maskTexture.reset();
    m_params.stickerTexture.reset();
}

void Brush2DStroke::setParams(const Brush2DParametersSt& params) {
    const float orient = m_params.orient;
    auto sampler = m_params.samplerTexture;
    auto mask = m_params.maskTexture;
    auto sticker = m_params.stickerTexture;
    m_params = params;
    m_params.orient = orient;
    m_params.samplerTexture = sampler;
    m_params.maskTexture = mask;
    m_params.stickerTexture = sticker;
}

void Brush2DStroke::setRGBA(float r, float g, float b, float a) {
    m_params.colour = VRC::Vec4(r, g, b, a);
    m_params.alpha = a;
}

void Brush2DStroke::addStrokeListener(StrokeListener* listener) {
    if (!listener) return;
    m_listeners.push_back(listener);
    listener->onDataUpdated(this);
    listener->onParameterChanged(this);
}

void Brush2DStroke::removeStrokeListener(StrokeListener* listener) {
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end()) m_listeners.erase(it);
    m_frozen = true;
}

void Brush2DStroke::clearRenderObject() {
    m_renderObject.reset();
    m_changes |= CHANGE_POINTS | CHANGE_PARAMETERS;
}

void Brush2DStroke::clearRenderer() { m_renderer.reset(); }

void Brush2DStroke::clearSamples() {
    m_processedPoints = 0;
    m_positions.clear();
    m_sizes.clear();
    m_directions.clear();
    m_swapStarts.assign(1, 0);
    m_lastResolution = VRC::Vec2(-1.0f, -1.0f);
    m_firstSizeFixed = false;
    m_firstDirFixed = false;
    // A regenerated stroke is drawn and recorded anew from its first sample:
    // the old increments, flags and cells describe samples that are gone.
    m_sampleCountAtLastDraw = 0;
    m_incStarts.clear();
    m_incSwapFlags.clear();
    m_record.clear();
}

void Brush2DStroke::generateWithResolution(const VRC::Vec2& resolution) {
    if (!m_path && !(m_frozen && !m_positions.empty())) return;
    if (!m_renderObject) {
        m_renderObject = new VRC::RenderObject();
        m_renderObject->setBeginMode(VRC::BM_POINTS);
    }
    if (m_frozen) {
        updateRenderObjectForPathFinish();
        m_changes = 0;
        return;
    }
    if ((m_changes & CHANGE_PARAMETERS) || resolution != m_lastResolution) {
        clearSamples();
        incrementStep(resolution, 0);
    } else if (m_changes & CHANGE_POINTS) {
        incrementStep(resolution, static_cast<size_t>(m_processedPoints));
    }
    m_processedPoints = m_path ? static_cast<int32_t>(m_path->getRawPoints().size()) : 0;
    m_sampleCountAtLastDraw = sampleCount();
    m_lastResolution = resolution;
    m_changes = 0;
}

void Brush2DStroke::incrementStep(const VRC::Vec2& resolution, size_t firstPoint) {
    const VRC::Vec2 half = resolution / 2.0f;
    float spacing = m_params.strokeStep;
    if (m_params.extraFlag) spacing *= resolution.x;
    if (m_path && half.x > 0 && half.y > 0) {
        if (m_params.brushType & 4)
            stickerCurve(half, spacing, firstPoint);
        else if (m_params.curveType == 1)
            quadraticCurve(half, spacing, firstPoint);
        else
            defaultCurve(half, spacing, firstPoint);
    }
    updateRenderObjectForPathFinish();
}

void Brush2DStroke::appendSample(const VRC::Vec2& position, float size, const VRC::Vec2& direction) {
    m_positions.push_back(position);
    m_sizes.push_back(size);
    m_directions.push_back(direction);
}

void Brush2DStroke::defaultCurve(const VRC::Vec2& half, float spacing, size_t firstPoint) {
    const auto& raw = m_path->getRawPoints();
    const float speed = m_params.speedInfluence;
    for (size_t i = firstPoint; i < raw.size(); ++i) {
        const VRC::Vec2 p = raw[i] * half;
        const float d = m_positions.empty() ? 0.0f : (m_positions.back() * half).distance(p);
        if (i == 0) {
            const float s0 = speed > 0 ? kSpeedTapSize : 1.0f;
            for (Control& c : m_ctrl) c = Control{p, s0};
        } else if (d < std::max(spacing, 1.0f)) {
            continue;
        }
        float s = 1.0f;
        if (speed > 0) {
            const float e = cubicBezier(kEaseX1, kEaseX2, kEaseY1, kEaseY2, (d - kSpeedOffset) / kSpeedRange);
            s = std::pow(kSpeedBase + kSpeedSpan * (1.0f - e), speed);
            s = m_speedFilter->filtered(s);
            if (!m_firstSizeFixed && i > 0)
                for (Control& c : m_ctrl) c.size = s;
        }
        const int n = std::max(1, static_cast<int>(d));
        for (int j = 0; j < n; ++j) {
            const float t = static_cast<float>(j) / static_cast<float>(n);
            const float size = catmullRom(m_ctrl[0].size, m_ctrl[1].size, m_ctrl[2].size, s, t);
            const VRC::Vec2 pos(catmullRom(m_ctrl[0].p.x, m_ctrl[1].p.x, m_ctrl[2].p.x, p.x, t),
                                catmullRom(m_ctrl[0].p.y, m_ctrl[1].p.y, m_ctrl[2].p.y, p.y, t));
            appendSample(pos / half, size, VRC::Vec2(1.0f, 0.0f));
        }
        m_ctrl[0] = m_ctrl[1];
        m_ctrl[1] = m_ctrl[2];
        m_ctrl[2] = Control{p, s};
    }
    if (speed > 0 && !m_firstSizeFixed && m_positions.size() >= 3) {
        const float d1 = (m_positions[0] * half).distance(m_positions[1] * half);
        const float d2 = (m_positions[0] * half).distance(m_positions[2] * half);
        if (d2 > 0) m_sizes[0] = (m_sizes[1] * d2 - m_sizes[2] * d1) / d2;
        m_firstSizeFixed = true;
    }
}

void Brush2DStroke::quadraticCurve(const VRC::Vec2& half, float spacing, size_t firstPoint) {
    const auto& raw = m_path->getRawPoints();
    for (size_t i = firstPoint; i < raw.size(); ++i) {
        const VRC::Vec2 p = raw[i] * half;
        float d = m_positions.empty() ? 0.0f : (m_positions.back() * half).distance(p);
        if (i == 0) {
            m_ctrl[0] = m_ctrl[1] = Control{p, 1.0f};
            d = 0.0f;
        } else if (d < std::max(spacing, 1.0f)) {
            continue;
        }
        const VRC::Vec2 start = (m_ctrl[0].p + m_ctrl[1].p) / 2.0f;
        const VRC::Vec2 end = (m_ctrl[1].p + p) / 2.0f;
        const float f = m_ctrl[0].p.distance(m_ctrl[1].p);
        const int n = std::max(1, static_cast<int>((d + f) / 2.0f));
        for (int j = 0; j < n; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(n);
            const VRC::Vec2 pos = start * ((1 - u) * (1 - u)) + m_ctrl[1].p * (2 * u * (1 - u)) + end * (u * u);
            appendSample(pos / half, 1.0f, VRC::Vec2(1.0f, 0.0f));
        }
        m_ctrl[0] = m_ctrl[1];
        m_ctrl[1] = Control{p, 1.0f};
    }
}

void Brush2DStroke::stickerCurve(const VRC::Vec2& half, float spacing, size_t firstPoint) {
    const auto& raw = m_path->getRawPoints();
    const float orient = m_params.orient;
    for (size_t i = firstPoint; i < raw.size(); ++i) {
        const VRC::Vec2 p = raw[i] * half;
        float d = m_positions.empty() ? 0.0f : (m_positions.back() * half).distance(p);
        if (i == 0) {
            for (Control& c : m_ctrl) c = Control{p, 1.0f};
            d = 0.0f;
        } else if (d < spacing) {
            continue;
        }
        const int n = std::max(1, static_cast<int>(d));
        for (int j = 0; j < n; ++j) {
            const float t = static_cast<float>(j) / static_cast<float>(n);
            const VRC::Vec2 q(caluateHermite(m_ctrl[0].p.x, m_ctrl[1].p.x, m_ctrl[2].p.x, p.x, t),
                              caluateHermite(m_ctrl[0].p.y, m_ctrl[1].p.y, m_ctrl[2].p.y, p.y, t));
            VRC::Vec2 direction(std::cos(orient), std::sin(orient));
            if (!m_positions.empty()) {
                const VRC::Vec2 last = m_positions.back() * half;
                if (q.distance(last) < spacing) continue;
                if (m_params.useOrientation) {
                    VRC::Vec2 v = q - last;
                    v.normalize();
                    const int r = static_cast<int>(m_noise() % 2000u);
                    const float angle =
                        orient + m_params.noiseInfluence * (static_cast<float>(r - 1000) / 1000.0f) * kPi;
                    const float c = std::cos(angle), s = std::sin(angle);
                    direction = VRC::Vec2(c * v.x - s * v.y, s * v.x + c * v.y);
                }
            }
            appendSample(q / half, 1.0f, direction);
        }
        m_ctrl[0] = m_ctrl[1];
        m_ctrl[1] = m_ctrl[2];
        m_ctrl[2] = Control{p, 1.0f};
    }
    if (!m_firstDirFixed && m_directions.size() >= 3) {
        m_directions[0] = m_directions[1];
        m_firstDirFixed = true;
    }
}

void Brush2DStroke::updateRenderObjectForPathFinish() {
    m_lastUploadStartedIncrement = false;
    const int32_t n = sampleCount();
    if (n == 0 || !m_renderObject) {
        m_lastUploadCount = 0;
        return;
    }
    int32_t a = m_frozen ? 0 : m_sampleCountAtLastDraw;
    if (!m_live)
        a = m_incStarts.empty()
                ? 0
                : m_incStarts[std::min<size_t>(static_cast<size_t>(std::max(m_replayIncrement, 0)),
                                               m_incStarts.size() - 1)];
    a = std::clamp(a, 0, n - 1);
    const int32_t count = n - a;
    std::vector<float> positions(static_cast<size_t>(count) * 2), sizes(static_cast<size_t>(count)),
        directions(static_cast<size_t>(count) * 2);
    for (int32_t k = 0; k < count; ++k) {
        positions[2 * k] = m_positions[a + k].x;
        positions[2 * k + 1] = m_positions[a + k].y;
        sizes[k] = m_sizes[a + k];
        directions[2 * k] = m_directions[a + k].x;
        directions[2 * k + 1] = m_directions[a + k].y;
    }
    m_renderObject->setAttributeArray("attPosition", positions.data(), static_cast<unsigned>(count), 2,
                                      VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("pointSize", sizes.data(), static_cast<unsigned>(count), 1, VRC::BU_DYNAMIC);
    if (m_params.brushType > 0)
        m_renderObject->setAttributeArray("pointDir", directions.data(), static_cast<unsigned>(count), 2,
                                          VRC::BU_DYNAMIC);
    m_lastUploadFirst = a;
    m_lastUploadCount = count;
    // A frozen stroke's samples are final: re-uploading them for a draw adds
    // no increment and no record cells.
    if (m_frozen) return;
    if (m_live && (m_incStarts.empty() || m_incStarts.back() != a)) {
        m_incStarts.push_back(a);
        m_lastUploadStartedIncrement = true;
    }
    if (m_recording) {
        // A re-upload of the last sample (no new ones this frame) records
        // nothing twice: cell k always describes sample k.
        const int32_t recorded = static_cast<int32_t>(m_record.size() / BRUSH2D_CELL_WIDTH);
        for (int32_t k = std::max(a, recorded); k < n; ++k) {
            m_record += brush2dRecordCell(m_positions[k].x, m_positions[k].y, m_sizes[k], m_directions[k].x,
                                          m_directions[k].y);
            if (static_cast<int64_t>(m_record.size()) > m_recordReserve) {
                m_recordReserve += RECORD_RESERVE_STEP;
                m_record.reserve(static_cast<size_t>(m_recordReserve));
            }
        }
    }
}

bool Brush2DStroke::doBrushOverlap(const float* rect) const {
    if (!rect) return false;
    const float x0 = 2 * rect[0] - 1, y0 = 2 * rect[1] - 1, x1 = 2 * rect[2] - 1, y1 = 2 * rect[3] - 1;
    for (const VRC::Vec2& p : m_positions)
        if (x0 < p.x && p.x < x1 && y0 < p.y && p.y < y1) return true;
    return false;
}

void Brush2DStroke::generateSubStroke(const std::vector<VRC::Vec2>& positions, const std::vector<float>& sizes,
                                      const std::vector<VRC::Vec2>& directions,
                                      const std::vector<int32_t>& incStarts, int32_t first, int32_t end,
                                      int32_t increment) {
    const int32_t n = static_cast<int32_t>(std::min({positions.size(), sizes.size(), directions.size()}));
    first = std::max(first, 0);
    end = std::min(end, n);
    for (int32_t k = first; k < end; ++k) appendSample(positions[k], sizes[k], directions[k]);
    if (increment >= 0 && increment < static_cast<int32_t>(incStarts.size()))
        m_incStarts.push_back(incStarts[increment]);
    m_frozen = true;
    m_recording = true;
    m_firstSizeFixed = true;
}

void Brush2DStroke::setUndoredoIncIdx(int32_t increment) {
    m_replayIncrement = increment;
    m_changes |= CHANGE_POINTS;
    m_frozen = true;
    m_recording = false;
    m_firstSizeFixed = true;
}

bool Brush2DStroke::getSwapFlag(int32_t increment) const {
    if (increment < 0 || increment >= static_cast<int32_t>(m_incSwapFlags.size())) return false;
    return m_incSwapFlags[increment];
}

void Brush2DStroke::pushSwapIndex() {
    const int32_t start = m_lastUploadFirst;
    if (m_swapStarts.empty() || m_swapStarts.back() < start) m_swapStarts.push_back(start);
}

void Brush2DStroke::setStrokePointsInfo(const char* record, int32_t first, int32_t end) {
    m_positions.clear();
    m_sizes.clear();
    m_directions.clear();
    if (record) {
        for (int32_t i = first; i < end; ++i) {
            float v[5];
            brush2dParseCell(record + m_recordHeaderLength + BRUSH2D_CELL_WIDTH * static_cast<size_t>(i), v);
            appendSample(VRC::Vec2(v[0], v[1]), v[2], VRC::Vec2(v[3], v[4]));
        }
    }
    m_frozen = true;
    m_recording = true;
    m_swapStarts.assign(1, 0);
    m_incStarts.assign(1, 0);
}

}  // namespace VQE
