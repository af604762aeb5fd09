// The body regions of the slimming filter, placed from the torso model:
// legs, stretch legs, waist, breast, hip, stretch hip, arms and shoulders,
// then the head and whole body.  A region whose gate fails is not detected
// this frame and keeps its other values.
#include <algorithm>
#include <cmath>

#include "effect/Features/BodyDistortion/AllSlimFilter.h"
#include "effect/Features/BodyDistortion/AllSlimFrame.h"
#include "effect/Features/BodyDistortion/BodyGeometry.h"

namespace VQE {

namespace {

bool known(VRC::Vec2 p) { return p.x != -1.0f && p.y != -1.0f; }
VRC::Vec2 pointOf(const SkeletonKeyPoint& k) { return VRC::Vec2(k.x, k.y); }
const VRC::Vec2 kDown(0.0f, 1.0f);
constexpr float kQuarterTurn = 0.78539815f;

}  // namespace

void placeRegion(SlimRegion& r, VRC::Vec2 c, const VRC::Vec4& request, int W, int H) {
    const std::vector<VRC::Vec2> p =
        get_param_points(c, request.x, request.y, request.z, request.w, r.axisA, r.axisB, H, W);
    r.centre = c;
    r.extents = VRC::Vec4(p[4].x, p[4].y, p[5].x, p[5].y);
    r.box = get_box_params({p[0], p[1], p[2], p[3]}, 0);
}

VRC::Vec4 smoothRequest(const VRC::Vec4& old, const VRC::Vec4& cur, float kNew) {
    const float kOld = 1.0f - kNew;
    return VRC::Vec4(smooth_fun(old.x, cur.x, kOld), smooth_fun(old.y, cur.y, kOld), smooth_fun(old.z, cur.z, kOld),
                     smooth_fun(old.w, cur.w, kOld));
}

void AllSlimFilter::updateRegions(const algorithm_result_skeleton_st& sk, int W, int H, float h, float f) {
    SlimRegion* R = m_regions;
    const bool torsoGate = at_least_one_kpts_fun({{2, 5}, {8, 11}, {9, 12}}, sk);
    // Until a torso length exists the legs have no size: they wait.
    const float legL = m_torsoWork != -1.0f ? m_torsoWork : m_torso;
    const bool legSize = legL > 0.0f && known(m_legsPoint);

    // Legs.
    if (torsoGate && legSize) {
        SlimRegion& r = R[LEGS];
        r.request = smoothRequest(r.request, VRC::Vec4(0.7f * legL, 0.7f * legL, 0.9f * legL, 0.75f * legL), 0.7f);
        placeRegion(r, m_legsPoint, r.request, W, H);
        r.detected = 1.0f;
    } else {
        R[LEGS].detected = 0.0f;
    }

    // Stretch legs: only while the knees hang below the hips.
    const VRC::Vec2 knee = get_mean_point(get_kpts({9, 12}, sk));
    const VRC::Vec2 hip = get_mean_point(get_kpts({8, 11}, sk));
    if (torsoGate && legSize && known(knee) && known(hip) && knee.y > hip.y) {
        SlimRegion& r = R[STRETCH_LEGS];
        r.request =
            smoothRequest(r.request, VRC::Vec4(0.6f * legL, 0.6f * legL, 1.33f * legL, 0.6f * legL), 0.7f);
        placeRegion(r, m_legsPoint, r.request, W, H);
        m_stretchGap = std::min(r.extents.z, 0.7f * legL);
        r.detected = 1.0f;
    } else {
        R[STRETCH_LEGS].detected = 0.0f;
    }

    // Waist.
    if (at_least_one_kpts_fun({{2, 5}, {8, 11}}, sk) && m_torso > 0.0f && known(m_waistPoint)) {
        SlimRegion& r = R[WAIST];
        const float e = 0.5f * m_torso;
        r.request = smoothRequest(r.request, VRC::Vec4(e, e, 0.3f * m_torso, 0.4f * m_torso), 0.7f);
        placeRegion(r, m_waistPoint, r.request, W, H);
        r.detected = 1.0f;
    } else {
        R[WAIST].detected = 0.0f;
    }

    placeBreast(sk, W, H);

    // Hip: collapses on the far side as the body turns.
    const bool hipGate = at_least_one_kpts_fun({{8, 11}}, sk) && known(m_hipCentre);
    if (hipGate && m_torsoWork > 0.0f && m_torso > 0.0f) {
        SlimRegion& r = R[HIP];
        const float L = m_torsoWork;
        const float k = m_ff > 0.5f ? (m_ff - 0.5f) * 2.0f : 0.0f;
        const float reach = 0.63f * m_torso;
        const VRC::Vec4 req = m_turned ? VRC::Vec4(k * reach, reach, 0.3f * L, (0.25f + 0.15f * (1.0f - m_ff)) * L)
                                       : VRC::Vec4(reach, k * reach, 0.3f * L, (0.25f + 0.15f * (1.0f - m_ff)) * L);
        r.request = smoothRequest(r.request, req, 0.7f);
        placeRegion(r, move_point_across_vec(m_hipCentre, kDown, 0.1f * L, H, W, 1, 0), r.request, W, H);
        r.detected = 1.0f;
    } else {
        R[HIP].detected = 0.0f;
    }

    // Stretch hip.
    if (hipGate && m_torso > 0.0f) {
        SlimRegion& r = R[STRETCH_HIP];
        const float side = r.request.x == -1.0f ? 0.0001f : 0.2f * r.request.x + 0.00008f;
        const VRC::Vec4 ud = smoothRequest(VRC::Vec4(r.request.z, r.request.w, 0, 0),
                                           VRC::Vec4(0.5f * m_torso, 0.4f * m_torso, 0, 0), 0.8f);
        r.request = VRC::Vec4(side, side, ud.x, ud.y);
        placeRegion(r, move_point_across_vec(m_hipCentre, kDown, 0.25f * m_torso, H, W, 1, 0), r.request, W, H);
        r.detected = 1.0f;
    } else {
        R[STRETCH_HIP].detected = 0.0f;
    }

    placeArms(sk, W, H);
    placeShoulders(sk, W, H, h);

    // Head and whole body.
    const bool headGate = at_least_one_kpts_fun({{0, 14, 15, 16, 17}}, sk) || m_faceTracked;
    if (headGate) {
        updateHeadParam(m_face, f, sk, W, H);
        updateWholeBodyParam(m_face, sk, W, H);
    }
    R[HEAD].detected = headGate && known(R[HEAD].centre) ? 1.0f : 0.0f;
    R[WHOLE_BODY].detected = headGate && known(R[WHOLE_BODY].centre) ? 1.0f : 0.0f;
}

void AllSlimFilter::placeBreast(const algorithm_result_skeleton_st& sk, int W, int H) {
    SlimRegion& r = m_regions[BREAST];
    const float L = m_torsoWork;
    if (!must_have_kpts_fun({2, 5}, sk) || m_backView || m_ff == -1.0f || m_hold[2] || m_hold[5] || L <= 0.0f ||
        !known(m_breastBase)) {
        r.detected = 0.0f;
        return;
    }
    r.axisA = m_axisA;
    r.axisB = m_axisB;
    const float w = 0.33f * L;
    const VRC::Vec4 req = m_turned ? VRC::Vec4(m_ff * w, w, 0.26f * L, 0.18f * L)
                                   : VRC::Vec4(w, m_ff * w, 0.26f * L, 0.18f * L);
    r.request = smoothRequest(r.request, req, 0.5f);
    SlimRegion clipped = r;
    placeRegion(clipped, m_breastBase, r.request, W, H);
    // A breast cut by the frame edge is left alone.
    auto cut = [](float got, float want) { return want == 0.0f || std::fabs(got - want) >= 0.1f * std::fabs(want); };
    if (cut(clipped.extents.x, r.request.x) || cut(clipped.extents.y, r.request.y)) {
        r.detected = 0.0f;
        return;
    }
    r.centre = clipped.centre;
    r.extents = clipped.extents;
    r.box = clipped.box;
    r.detected = 1.0f;
    const float a = r.extents.x, b = r.extents.y, up = r.extents.z, down = r.extents.w;
    const float fc = std::max(m_fc, 0.0f);
    m_breastCombined = 1.0f - (1.0f - r.scale) * fc;

    float m1 = 0.4f * a, m2;
    float w1 = 1.0f, w2 = 1.0f;
    if (m_turned) {
        w1 = std::max((std::min(m_ff, 0.624f) - 0.53f) / 0.094f, 0.0f);
        m1 *= fc;
        w2 = w1;
        m2 = 0.4f * b + 0.6f * b * (1.0f - fc);
    } else {
        m1 += 0.6f * a * (1.0f - fc);
        m2 = 0.4f * b * fc;
    }
    m_breastWeight = VRC::Vec2(w1, w2);
    for (int side = 0; side < 2; ++side) {
        SlimRegion& s = m_breastSide[side];
        s.axisA = m_axisA;
        s.axisB = m_axisB;
        const float mv = side == 0 ? m1 : m2;
        const VRC::Vec2 c = move_point_across_vec(r.centre, m_axisA, mv, H, W, side == 0 ? 0 : 1, 0);
        const VRC::Vec4 ext = side == 0 ? VRC::Vec4(a - m1, m1, up, down) : VRC::Vec4(m2, b - m2, up, down);
        s.request = ext;
        placeRegion(s, c, ext, W, H);
        s.detected = 1.0f;
    }
}

void AllSlimFilter::placeArms(const algorithm_result_skeleton_st& sk, int W, int H) {
    const SkeletonKeyPoint* kp = sk.bodies[0].key_points;
    if (!at_least_first_num_kpts_fun({{2, 3, 4}, {5, 6, 7}}, 2, sk) || m_torso <= 0.0f) {
        m_armFlag[0] = m_armFlag[1] = 0;
        return;
    }
    m_armFlag[0] = m_armFlag[1] = 1;
    m_armWidth = 0.23f * m_torso * 1.1f;
    // The far arm hides behind the body once it turns.
    if (m_ff < 0.7f) m_armFlag[m_turned ? 0 : 1] = 0;
    for (int arm = 0; arm < 2; ++arm) {
        if (!m_armFlag[arm]) continue;
        const int first = 2 + 3 * arm;
        if (!kp[first].is_detect || m_hold[first] || m_ff == -1.0f) {
            m_armFlag[arm] = 0;
            continue;
        }
        std::vector<VRC::Vec2> list;
        for (int j = 0; j < 3; ++j) {
            const int k = first + j;
            VRC::Vec2& stored = m_armPoints[3 * arm + j];
            if (j > 0 && !(kp[k].is_detect && !m_hold[k])) {
                stored = VRC::Vec2(-1.0f, -1.0f);
                break;
            }
            stored = known(stored) ? stored * 0.5f + pointOf(kp[k]) * 0.5f : pointOf(kp[k]);
            list.push_back(stored);
        }
        if (list.size() < 2) {
            m_armFlag[arm] = 0;
            continue;
        }
        m_armWeights[arm] = get_arm_param(m_armPoints[3 * arm], m_armPoints[3 * arm + 1], arm);
        m_armBox[arm] = get_enlarge_box_params(list, 2.0f * m_armWidth, H, W);
    }
}

void AllSlimFilter::placeShoulders(const algorithm_result_skeleton_st& sk, int W, int H, float h) {
    SlimRegion& r = m_regions[SHOULDERS];
    if (!at_least_one_kpts_fun({{2}, {5}}, sk) || !m_faceTracked || m_hold[2] || m_hold[5] || !known(m_shoCentre) ||
        m_fc == -1.0f) {
        r.detected = 0.0f;
        return;
    }
    float m;
    if (h != -1.0f && m_torsoWork != -1.0f) m = m_torsoWork;
    else if (m_faceTracked && m_faceSize != -1.0f) m = m_faceSize * 0.66f / 0.37f * 0.95f;
    else if (m_regions[HEAD].detected != 1.0f) m = m_torsoWork;
    else m = m_headSize / 0.37f * 0.95f;
    if (!(m > 0.0f)) {
        r.detected = 0.0f;
        return;
    }
    r.axisA = m_axisA;
    r.axisB = m_axisB;
    const float a = 0.37f * m;
    const float nearSide = 0.9f * a + (1.0f - m_fc) * -0.1f * a;
    const float farSide = m_fc * 0.9f * a;
    r.request = m_turned ? VRC::Vec4(farSide, nearSide, 0.3f * m, 0.0f) : VRC::Vec4(nearSide, farSide, 0.3f * m, 0.0f);
    placeRegion(r, move_point_across_vec(m_shoCentre, m_axisB, 0.2f * m, H, W, 1, 0), r.request, W, H);
    r.detected = 1.0f;
    m_shoToHip = m;

    const float angle = m_angleKnown ? m_bodyAngle : 0.0f;
    for (int side = 0; side < 2; ++side) {
        if (m_hold[side == 0 ? 2 : 5]) continue;
        SlimRegion& s = m_shoSide[side];
        s.axisA = get_vec_of_degree(angle + (side == 0 ? kQuarterTurn : -kQuarterTurn));
        s.axisB = -get_orthogonal_vec(s.axisA);
        VRC::Vec2 point = move_point_across_vec(r.centre, s.axisB, 0.1f * m, H, W, 0, 0);
        m_shoHalf[side] = smooth_fun(m_shoHalf[side], 0.5f * m, 0.5f);
        m_shoDecay[side] = m_shoDecay[side] == -1.0f ? 0.0f : 0.5f * m_shoDecay[side];
        VRC::Vec4 ext = side == 0 ? VRC::Vec4(m_shoHalf[side], m_shoDecay[side], 0.4f * m, 0.0f)
                                  : VRC::Vec4(m_shoDecay[side], m_shoHalf[side], 0.4f * m, 0.0f);
        if (m_faceTracked && m_chin.size() == 4) {
            // The shoulder stops at the chin.
            const std::vector<VRC::Vec2> corners =
                get_param_points(point, ext.x, ext.y, ext.z, ext.w, s.axisA, s.axisB, H, W);
            const VRC::Vec2 chin = m_chin[side == 0 ? 1 : 2];
            const VRC::Vec2 foot = get_vertical_cross_point_by_vec(corners[2], s.axisA, chin);
            const VRC::Vec2 gap = chin - foot;
            ext.z = gap.dotProduct(s.axisB) > 0.0f ? 0.0f : std::min(ext.z, gap.length());
        }
        const float t = ext.z + ext.w;
        point = move_point_across_vec(point, s.axisB, 0.6f * t - ext.w, H, W, 0, 0);
        ext.z = 0.4f * t;
        ext.w = 0.6f * t;
        s.request = ext;
        placeRegion(s, point, ext, W, H);
        s.detected = 1.0f;
        m_shoOffset[side] = s.extents.z + s.extents.w;
    }
}

}  // namespace VQE
