// Head tracking of the slimming filter: whether the face can lead the head,
// the face's geometry in the upright frame, and the head and whole-body
// regions, which work with the face alone as well.
#include <algorithm>
#include <cmath>

#include "effect/Features/BodyDistortion/AllSlimFilter.h"
#include "effect/Features/BodyDistortion/AllSlimFrame.h"
#include "effect/Features/BodyDistortion/BodyGeometry.h"

namespace VQE {

namespace {

constexpr float kPi = 3.1415926f;
constexpr float kThirdPi = 1.0471975333333334f;
constexpr float kFaceMargin = 1.5151515f;  // 1 / 0.66

bool known(VRC::Vec2 p) { return p.x != -1.0f && p.y != -1.0f; }
VRC::Vec4 segment(VRC::Vec2 a, VRC::Vec2 b) { return VRC::Vec4(a.x, a.y, b.x, b.y); }

}  // namespace

float AllSlimFilter::transitionWeight() const {
    return m_transCounter != 0 ? 1.0f - float(m_transCounter) / float(kTransitionLength) : 0.0f;
}

VRC::Vec2 AllSlimFilter::headCentreWeights() const {
    const float c = transitionWeight();
    return VRC::Vec2(0.5f + 0.4f * c, 0.2f + 0.6f * c);
}

VRC::Vec2 AllSlimFilter::updateHeadSlim(const SlimFace* face, const algorithm_result_skeleton_st& sk, int W, int H,
                                        bool headKnown, VRC::Vec2 headPoint, bool withSkeleton) {
    const bool body = sk.body_count == 1;
    VRC::Vec2 result = headPoint;
    std::vector<VRC::Vec2> collected;
    float d = -1.0f;
    VRC::Vec2 C(-1.0f, -1.0f);
    if (face && face->points.size() >= 106) {
        m_face = *face;
        for (int i : {74, 77, 2, 30, 46}) {
            const VRC::Vec2 p = face->points[i];
            if (p.x > 0.0f && p.x < float(W) && p.y > 0.0f && p.y < float(H)) collected.push_back(p);
        }
        const VRC::Vec2 F = get_mean_point_normal(collected);
        if (headKnown) d = F.distance(headPoint);
        C = get_face_kpt_point({74, 77, 46, 45, 49, 80, 81}, face->points);
    }

    bool accepted = face != nullptr && !face->points.empty();
    if (withSkeleton) {
        const float limit = 0.1f * float(std::min(W, H));
        accepted = accepted && headKnown && !(d > limit) && known(C) && known(get_mean_point_normal(collected));
    } else {
        accepted = accepted && known(C);
    }
    m_faceTracked = accepted ? 1 : 0;

    if (accepted) {
        result = C;
        m_faceHeadCentre = VRC::Vec2(get_center_point_x_normal(collected), get_mean_point_normal(collected).y);
        float r = face->roll * kPi / 180.0f;
        switch (m_orient) {
            case 1: r = r - kPi / 2.0f; break;
            case 2: r = r > 0.0f ? kPi - r : r + kPi; break;
            case 3: r = r + kPi / 2.0f; break;
            default: break;
        }
        m_roll = m_rollKnown ? 0.3f * m_roll + 0.7f * r : r;
        m_rollKnown = true;
        m_faceBottom[0] = get_face_bottom_point(face->points, -(m_roll - kThirdPi));
        m_faceBottom[1] = get_face_bottom_point(face->points, -(m_roll + kThirdPi));
        m_faceBottom[2] = get_face_bottom_point(face->points, -m_roll);
        m_faceBoxSize = m_faceBottom[2][2];
        // The chin as four points: the two lower corners of the boxes turned
        // by +-60 degrees and where their bottoms meet the upright box's bottom.
        const VRC::Vec4 bottom1 = segment(m_faceBottom[0][0], m_faceBottom[0][1]);
        const VRC::Vec4 bottom2 = segment(m_faceBottom[1][0], m_faceBottom[1][1]);
        const VRC::Vec4 bottom3 = segment(m_faceBottom[2][0], m_faceBottom[2][1]);
        m_chin = {m_faceBottom[0][0], get_cross_point(bottom1, bottom3), get_cross_point(bottom2, bottom3),
                  m_faceBottom[1][1]};
        const float side = 1.5f * std::max(std::fabs(face->left - face->right), std::fabs(face->top - face->bottom));
        m_faceSize = smooth_fun(m_faceSize, side, 0.9f);
    }
    if (body && !m_faceTracked) {
        m_rollKnown = false;
        m_roll = -1.0f;
        m_faceSize = -1.0f;
        m_faceHeadCentre = VRC::Vec2(-1.0f, -1.0f);
        for (auto& set : m_faceBottom) set.assign(4, VRC::Vec2(-1.0f, -1.0f));
        m_faceBoxSize = VRC::Vec2(-1.0f, -1.0f);
        m_chin.clear();
    }

    if (body && m_faceTracked != m_prevFaceTracked) {
        m_transFlag = 1;
        m_transCounter = 0;
    }
    m_prevFaceTracked = m_faceTracked;
    if (m_transFlag) {
        if (!body || m_transCounter >= kTransitionLength) {
            m_transFlag = 0;
            m_transCounter = 0;
        } else {
            ++m_transCounter;
        }
    }
    return result;
}

void AllSlimFilter::updateHeadParam(const SlimFace& face, float f, const algorithm_result_skeleton_st&, int W,
                                    int H) {
    SlimRegion& r = m_regions[HEAD];
    const float c = transitionWeight();
    const VRC::Vec2 g(0.5f + 0.4f * c, 0.2f + 0.6f * c);
    VRC::Vec2 target;
    float e, l, s;
    if (m_faceTracked && m_faceSize != -1.0f) {
        target = m_faceHeadCentre;
        e = m_faceSize * 1.5f * 0.8f;
        l = 0.4f * m_faceSize + std::fabs(face.bottom - target.y);
        s = 1.5f * m_faceSize;
    } else {
        target = m_headPoint;
        e = m_headSize * 1.5f * kFaceMargin * 0.66f;
        l = (0.5f * f * f + 1.0f) * m_headSize;
        s = e;
    }
    // Without a place or a size there is no head to shape.
    if (!known(target) || !(e > 0.0f) || !(l > 0.0f)) return;
    r.centre = VRC::Vec2(smooth_fun(r.centre.x, target.x, g.x), smooth_fun(r.centre.y, target.y, g.y));
    const float v = 0.5f + 0.45f * c;
    r.axisA = VRC::Vec2(1.0f, 0.0f);
    r.axisB = VRC::Vec2(0.0f, 1.0f);
    // The head region reaches up to the top of the frame.
    r.request = smoothRequest(r.request, VRC::Vec4(e, e, float(H), l), 1.0f - v);
    placeRegion(r, r.centre, r.request, W, H);
    const float cx = r.centre.x, cy = r.centre.y;
    const float border = std::min(std::min(cx, float(W) - cx), std::min(cy, float(H) - cy));
    m_headFade = s != 0.0f ? std::min(std::max(1.5f * border / s, 0.0f), 1.0f) : 0.0f;
}

void AllSlimFilter::updateWholeBodyParam(const SlimFace&, const algorithm_result_skeleton_st&, int W, int H) {
    SlimRegion& r = m_regions[WHOLE_BODY];
    const float c = transitionWeight();
    const bool tolvane = m_body.tolv_ane;
    const bool face = m_faceTracked && m_faceSize != -1.0f;
    const float gx = tolvane ? 0.7f + 0.2f * c : 0.5f + 0.4f * c;
    const float gy = face ? 0.8f * c : 0.2f + 0.6f * c;
    const VRC::Vec2 target = face ? m_faceHeadCentre : m_headPoint;
    const float m = face ? m_faceSize : m_headSize;
    const float k = face ? 1.0f : kFaceMargin;
    if (!known(target) || !(m > 0.0f)) return;
    r.centre = VRC::Vec2(smooth_fun(r.centre.x, target.x, gx), smooth_fun(r.centre.y, target.y, gy));
    const float side = 1.25f * m * k * 0.66f;
    const float up = 1.8f * m * k * 0.66f;
    float down = 3.5f * m * k * 0.66f;
    // The TOLV_ANE look keeps the legs: half the reach below the head.
    if (tolvane) down *= 0.5f;
    const float v = 0.5f + 0.45f * c;
    r.axisA = VRC::Vec2(1.0f, 0.0f);
    r.axisB = VRC::Vec2(0.0f, 1.0f);
    r.request = smoothRequest(r.request, VRC::Vec4(side, side, up, down), 1.0f - v);
    placeRegion(r, r.centre, r.request, W, H);
}

}  // namespace VQE
