#include "effect/Features/BodyDistortion/LegDistortionFilter.h"

#include <algorithm>

#include "effect/Features/BodyDistortion/BodyDistortionShaders.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {

// The weights grow linearly over the window; one entry gives no slope, so
// the window is at least two frames.
constexpr int kMinWindow = 2;

}  // namespace

LegDistortionFilter::LegDistortionFilter() {
    m_className = "LegDistortionFilter";
    setTag("LegDistortionFilter");
}

LegDistortionFilter::~LegDistortionFilter() = default;

void LegDistortionFilter::configure() {
    m_configured = true;
    auto* record = dynamic_cast<vqe_filter_body_distortion_st*>(getParam());
    if (!record) return;
    for (const vqe_body_distortion_item_st& item : record->items) {
        m_upper = std::max(item.scale, 1.0f);
        m_lower = std::min(item.scale, 1.0f);
        m_step = item.scale < 1.0f ? 0.99f : 1.01f;
        m_window = std::max(item.count, kMinWindow);
        m_packageShader = item.fragmentShader == "default" ? std::string() : item.fragmentShader;
    }
}

void LegDistortionFilter::setInit() {
    m_scale = 1.0f;
    m_rangeMean = VRC::Vec2(0.5f, 0.5f);
    m_ranges.clear();
    m_hips.clear();
    m_legs.clear();
}

void LegDistortionFilter::initialize() {
    if (isInitialized() || !getRenderEngine()) return;
    configure();
    setInit();
    initializeShader("LegDistortionFilter", m_packageShader, BodyDistortionShaders::kLegFragmentShader);
    sendUniforms(false);
}

void LegDistortionFilter::active(bool value) {
    if (!value) setInit();
}

bool LegDistortionFilter::update(const algorithm_result_skeleton_st* skeleton) {
    if (!m_configured) configure();
    if (!skeleton) return false;
    const SkeletonKeyPoint* k = skeleton->bodies[0].key_points;
    int missing = 0;
    for (int i : {8, 11, 10, 13}) missing += k[i].is_detect ? 0 : 1;
    const bool present = skeleton->body_count != 0 && missing <= 1;

    // Hysteresis: six frames with a body before drawing, twelve without before stopping.
    if (present) {
        if (!(m_presence < -5)) {
            --m_presence;
            return false;
        }
    } else {
        if (m_presence > 5) return false;
        ++m_presence;
    }

    int size;
    bool alongX = skeleton->orientation == 1 || skeleton->orientation == 3;
    if (alongX) {
        m_orient = 1;
        size = static_cast<int>(skeleton->width);
    } else {
        m_orient = 0;
        size = static_cast<int>(skeleton->height);
    }
    // No frame size: nothing to normalise by.
    if (size <= 0) return false;
    auto coord = [&](int i) { return (alongX ? k[i].x : k[i].y) / static_cast<float>(size); };

    VRC::Vec2 range(0.5f, 0.5f);
    bool hip = false, leg = false;
    if (k[8].is_detect || k[11].is_detect) {
        hip = true;
        range.x = std::min(k[8].is_detect ? coord(8) : 2.0f, k[11].is_detect ? coord(11) : 2.0f);
        if (k[10].is_detect || k[13].is_detect) {
            leg = true;
            range.y = std::max(k[10].is_detect ? coord(10) : -2.0f, k[13].is_detect ? coord(13) : -2.0f);
        }
        if (range.x > range.y) std::swap(range.x, range.y);
        if (k[9].is_detect || k[12].is_detect) {
            leg = true;
            for (int i : {9, 12}) {
                if (!k[i].is_detect) continue;
                const float c = coord(i);
                if (range.x > c) {
                    range.x = c;
                } else if (range.y < c) {
                    range.y = c;
                }
            }
        }
    }
    m_ranges.push_back(range);
    m_hips.push_back(hip ? 1.0 : 0.0);
    m_legs.push_back(leg ? 1.0 : 0.0);
    while (static_cast<int>(m_ranges.size()) > m_window) {
        m_ranges.pop_front();
        m_hips.pop_front();
        m_legs.pop_front();
    }

    const double slope = 1.9 / (m_window - 1);
    double hipW = 0.0, legW = 0.0, topSum = 0.0, bottomSum = 0.0;
    for (size_t i = 0; i < m_ranges.size(); ++i) {
        const double w = slope * static_cast<double>(i) + 0.1;
        hipW += w * m_hips[i];
        legW += w * m_legs[i];
        topSum += w * m_hips[i] * m_ranges[i].x;
        bottomSum += w * m_legs[i] * m_ranges[i].y;
    }
    if (hipW > 0.15) m_rangeMean.x = static_cast<float>(topSum / hipW);
    if (legW > 0.15) m_rangeMean.y = static_cast<float>(bottomSum / legW);

    if (!(hipW < 0.15 && legW < 0.15)) m_scale *= m_step;
    if (m_scale > m_upper) {
        m_scale = m_upper;
    } else if (m_scale < m_lower) {
        m_scale = m_lower;
    }
    m_rangeMean.x = std::clamp(m_rangeMean.x, 0.0f, 1.0f);
    m_rangeMean.y = std::clamp(m_rangeMean.y, 0.0f, 1.0f);
    return true;
}

void LegDistortionFilter::sendUniforms(bool distort) {
    setPoint(m_rangeMean, "range_weight_mean");
    // An undistorted frame is the same pass at scale 1, which maps every pixel to itself.
    setFloat(distort ? m_scale : 1.0f, "scale");
    setInteger(m_orient, "orient");
}

bool LegDistortionFilter::draw(VRC::CBundle& bundle) {
    if (!validDraw()) return false;
    const auto* skeleton = static_cast<const algorithm_result_skeleton_st*>(bundle.GetHandle("skeletondetect"));
    m_lastDistorted = update(skeleton);
    sendUniforms(m_lastDistorted);
    return VQEImageProcessFilter::draw(bundle);
}

}  // namespace VQE
