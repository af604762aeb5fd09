#include "effect/Features/BodyDistortion/BodyDistortionFilter.h"

#include <algorithm>
#include <cmath>

#include "effect/Features/BodyDistortion/BodyDistortionShaders.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/CBundle.h"

namespace VQE {

BodyDistortionFilter::BodyDistortionFilter() {
    m_className = "BodyDistortionFilter";
    setTag("BodyDistortionFilter");
}

BodyDistortionFilter::~BodyDistortionFilter() = default;

void BodyDistortionFilter::configure() {
    m_configured = true;
    auto* record = dynamic_cast<vqe_filter_body_distortion_st*>(getParam());
    if (!record) return;
    for (const vqe_body_distortion_item_st& item : record->items) {
        m_target = item.scale;
        m_prob = item.prob;
        m_headRate = item.head_rate;
        m_packageShader = item.fragmentShader == "default" ? std::string() : item.fragmentShader;
    }
}

void BodyDistortionFilter::setInit() {
    m_scale = 1.0f;
    m_history.clear();
    m_orient = 0;
    m_leftTop = VRC::Vec2(0.25f, 0.25f);
    m_rightBottom = VRC::Vec2(0.75f, 0.75f);
    m_halfSize = 192.0f;
    m_xstd = m_halfSize / 1280.0f;
}

void BodyDistortionFilter::initialize() {
    if (isInitialized() || !getRenderEngine()) return;
    configure();
    setInit();
    initializeShader("BodyDistortionFilter", m_packageShader, BodyDistortionShaders::kBodyFragmentShader);
    sendUniforms(false);
}

void BodyDistortionFilter::active(bool value) {
    if (!value) setInit();
}

bool BodyDistortionFilter::update(const algorithm_result_skeleton_st* skeleton) {
    if (!m_configured) configure();
    if (!skeleton) return false;
    const int W = static_cast<int>(skeleton->width);
    const int H = static_cast<int>(skeleton->height);
    m_orient = skeleton->orientation;
    // A record without a frame size cannot place a box.
    if (W <= 0 || H <= 0) return false;

    const SkeletonKeyPoint* k = skeleton->bodies[0].key_points;
    if (skeleton->body_count > 0 && k[2].is_detect && k[5].is_detect && k[8].is_detect && k[11].is_detect) {
        const VRC::Vec2 p2(k[2].x, k[2].y), p5(k[5].x, k[5].y), p8(k[8].x, k[8].y), p11(k[11].x, k[11].y);
        float half = ((p11 - p5).length() + (p8 - p2).length()) * 0.25f;
        const float cy = (p2.y + p5.y + p8.y + p11.y) / 4.0f;
        const float L = (p5.x + p11.x) / 2.0f;
        const float R = (p2.x + p8.x) / 2.0f;
        const float cx = (L + R) / 2.0f;
        half = std::min({half, cx - 10.0f, W - 10.0f - cx, cy - 10.0f, H - 10.0f - cy});
        // A torso at the border leaves no room for a box: the last box stays.
        if (half > 0.0f) {
            m_halfSize = half;
            double mean = 0.0;
            for (const VRC::Vec2& e : m_history) mean += (e.x + e.y) / 2.0;
            if (!m_history.empty()) mean /= static_cast<double>(m_history.size());
            const double width = static_cast<double>(R) - L;
            // Shoulders and hips on one vertical line give no width to compare against.
            if (width != 0.0) {
                const double similarity = std::exp(-0.5 * (cx - mean) * (cx - mean) / (width * width));
                if (similarity > m_prob) {
                    m_leftTop = VRC::Vec2((cx - half) / W, (cy - half) / H);
                    m_rightBottom = VRC::Vec2((cx + half) / W, (cy + half) / H);
                }
            }
        }
        m_history.emplace_back(L, R);
        while (static_cast<int>(m_history.size()) > kHistoryLimit) m_history.pop_front();
        m_scale *= m_decay;
    } else {
        m_scale = static_cast<float>(static_cast<double>(m_scale) / 0.995);
    }
    if (m_scale < m_target) {
        m_scale = m_target;
    } else if (m_scale > m_upper) {
        m_scale = m_upper;
    }
    m_xstd = m_halfSize / static_cast<float>(H);
    return m_orient == 0 || m_orient == 2;
}

void BodyDistortionFilter::sendUniforms(bool distort) {
    setPoint(m_leftTop, "left_top");
    setPoint(m_rightBottom, "right_bottom");
    // An undistorted frame is the same pass at scale 1, which maps every pixel to itself.
    setFloat(distort ? m_scale : 1.0f, "scale");
    setInteger(m_orient, "orient");
    setFloat(m_xstd, "xstd");
    setFloat(m_headRate, "head_rate");
}

bool BodyDistortionFilter::draw(VRC::CBundle& bundle) {
    if (!validDraw()) return false;
    const auto* skeleton = static_cast<const algorithm_result_skeleton_st*>(bundle.GetHandle("skeletondetect"));
    m_lastDistorted = update(skeleton);
    sendUniforms(m_lastDistorted);
    return VQEImageProcessFilter::draw(bundle);
}

}  // namespace VQE
