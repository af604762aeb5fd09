// Body tracking and the torso model of the slimming filter: key-point
// smoothing and stability, the swap and moving tests, shoulder and hip
// centres, torso length, turn estimate, body axis, head size and the leg
// references.  The regions are placed from this model in AllSlimRegions.cpp.
#include <algorithm>
#include <cmath>

#include "effect/Features/BodyDistortion/AllSlimFilter.h"
#include "effect/Features/BodyDistortion/AllSlimFrame.h"
#include "effect/Features/BodyDistortion/BodyGeometry.h"

namespace VQE {

namespace {

bool known(VRC::Vec2 p) { return p.x != -1.0f && p.y != -1.0f; }
VRC::Vec2 smooth2(VRC::Vec2 old, VRC::Vec2 cur, float k) {
    return VRC::Vec2(smooth_fun(old.x, cur.x, k), smooth_fun(old.y, cur.y, k));
}
VRC::Vec2 pointOf(const SkeletonKeyPoint& k) { return VRC::Vec2(k.x, k.y); }
// The line between two points turned to point rightwards.
VRC::Vec2 rightwards(VRC::Vec2 v) { return v.x < 0.0f ? -v : v; }

}  // namespace

void AllSlimFilter::doReshapeBody(AllSlimFrame& frame, int W, int H) {
    algorithm_result_skeleton_st& sk = frame.skeleton;
    const float s = float(std::min(W, H));
    AllSlimTorso t;
    t.s = s;

    // Head point and the face check against it.
    static const std::vector<int> kHead = {0, 14, 15, 16, 17};
    t.headPts = get_kpts(kHead, sk);
    t.headPoint = get_mean_point(t.headPts);
    t.headX = get_center_point_x(kHead, sk);
    t.headKnown = t.headX != -1.0f;
    t.anchor =
        updateHeadSlim(frame.face.points.empty() ? nullptr : &frame.face, sk, W, H, t.headKnown, t.headPoint, true);

    trackKeyPoints(sk, W, H);

    // Head fraction of the frame.
    float f = m_headSize != -1.0f ? std::min(m_headSize / s / 0.35f, 1.0f) : 0.0f;
    if (m_faceTracked && m_faceSize != -1.0f) f = 0.5f * f + 0.5f * (m_faceSize * 0.66f / s / 0.35f);
    else if (m_headSize != -1.0f) f = 0.5f * f + 0.5f * (m_headSize / s / 0.35f);

    if (m_moving) {
        markBodyRegionsLost();
        if (m_faceTracked) {
            updateHeadParam(m_face, f, sk, W, H);
            updateWholeBodyParam(m_face, sk, W, H);
        }
        return;
    }

    updateTorso(sk, t);
    updateTurnAndAxis(sk);
    updateHeadSizeAndLegs(sk, t, W, H);
    updateRegions(sk, W, H, t.h, f);
}

void AllSlimFilter::trackKeyPoints(algorithm_result_skeleton_st& sk, int W, int H) {
    SkeletonKeyPoint* kp = sk.bodies[0].key_points;
    const float s = float(std::min(W, H));

    // Key points: whole pixels inside the frame, smoothed.
    int count = 0;
    float scoreSum = 0.0f;
    for (int i = 0; i < kKeyPoints; ++i) {
        SkeletonKeyPoint& p = kp[i];
        m_accepted[i] = false;
        if (p.is_detect && std::isfinite(p.x) && std::isfinite(p.y)) {
            const float x = std::trunc(std::min(p.x + 0.5f, float(W) + 0.5f));
            const float y = std::trunc(std::min(p.y + 0.5f, float(H) + 0.5f));
            m_accepted[i] = x > 0.0f && y > 0.0f;
            if (m_accepted[i]) {
                p.x = std::min(x, float(W));
                p.y = std::min(y, float(H));
            }
        }
        if (!m_accepted[i]) {
            p.is_detect = false;
            m_kptSmooth[i] = VRC::Vec2(-1.0f, -1.0f);
            continue;
        }
        const VRC::Vec2 q = pointOf(p);
        if (i >= 2 && i <= 7) {
            m_rawScore[i] = p.score;
            m_rawVis[i] = 1.0f;
        }
        if (known(m_kptSmooth[i])) m_kptDisp[i] = q.distance(m_kptSmooth[i]);
        if (i == 2 || i == 5) {
            const int j = i == 2 ? 0 : 1;
            m_shoPrev[j] = m_shoCur[j];
            m_shoCur[j] = q;
        }
        ++count;
        scoreSum += p.score;
        m_kptSmooth[i] = known(m_kptSmooth[i]) ? m_kptSmooth[i] * 0.95f + q * 0.05f : q;
    }

    // Shoulder labels that swap between frames pull the swap value down.
    float ratio = 1.0f;
    if (known(m_shoPrev[0]) && known(m_shoPrev[1]) && known(m_shoCur[0]) && known(m_shoCur[1])) {
        const float wPrev = m_shoPrev[0].distance(m_shoPrev[1]);
        const float wCur = m_shoCur[0].distance(m_shoCur[1]);
        const bool opposite = (m_shoCur[0].x - m_shoPrev[0].x) * (m_shoCur[1].x - m_shoPrev[1].x) < 0.0f;
        const bool flipped = (m_shoPrev[0].x - m_shoPrev[1].x) * (m_shoCur[0].x - m_shoCur[1].x) < 0.0f;
        if (wPrev + wCur > 5e-6f * s && opposite && flipped)
            ratio = (m_shoPrev[0].distance(m_shoCur[1]) + m_shoPrev[1].distance(m_shoCur[0])) / (wPrev + wCur);
    }
    m_swap = smooth_fun(m_swap, ratio, 0.8f);
    for (int k = 0; k < kKeyPoints; ++k) {
        m_smScore[k] = smooth_fun(m_smScore[k], m_rawScore[k], 0.3f);
        m_smVis[k] = smooth_fun(m_smVis[k], m_rawVis[k], 0.9f);
        m_devScore[k] = smooth_variance(m_devScore[k], m_smScore[k], m_rawScore[k], 0.75f);
        m_devVis[k] = smooth_variance(m_devVis[k], m_smVis[k], m_rawVis[k], 0.9f);
        m_unstable[k] = m_smScore[k] < 1.0f && (m_smVis[k] < 0.5f || m_devVis[k] > 0.2f || m_devScore[k] > 1.0f);
        if (m_unstable[k]) {
            m_hold[k] = 1;
            m_holdCount[k] = 0;
        } else if (m_hold[k] && ++m_holdCount[k] >= 7) {
            m_hold[k] = 0;
            m_holdCount[k] = 0;
        }
    }

    // Mean score and count: sudden changes mean the body is moving.
    const VRC::Vec2 sc(count ? scoreSum / float(count) : scoreSum, float(count));
    m_scoreSmooth = smooth2(m_scoreSmooth, sc, 0.75f);
    m_scoreDev = VRC::Vec2(smooth_variance(m_scoreDev.x, m_scoreSmooth.x, sc.x, 0.75f),
                           smooth_variance(m_scoreDev.y, m_scoreSmooth.y, sc.y, 0.75f));
    const float ds = m_scoreDev.x, dc = m_scoreDev.y;
    const bool moving = (ds > 0.019f && dc > 0.3f) || (ds > 0.03f && dc > 1.0f) || (ds > 0.01f && dc > 0.8f) ||
                        (ds > 0.002f && dc > 0.6f) || (dc > 0.09f && ds > 0.02f) || (ds > 0.019f && dc > 0.12f) ||
                        m_hold[2] || m_hold[5] || m_swap < 0.8f;
    if (moving) {
        m_moving = 1;
        m_movingCount = 0;
    } else if (m_moving && ++m_movingCount >= 7) {
        m_moving = 0;
        m_movingCount = 0;
    }
}

void AllSlimFilter::updateTorso(const algorithm_result_skeleton_st& sk, AllSlimTorso& t) {
    const SkeletonKeyPoint* kp = sk.bodies[0].key_points;
    const float s = t.s;

    const bool d1 = m_accepted[1], d2 = m_accepted[2], d5 = m_accepted[5], d8 = m_accepted[8],
               d11 = m_accepted[11];

    // Back view: the shoulder labels sit the other way round for a while.
    const bool back = d2 && d5 && kp[2].x > kp[5].x && m_torso != -1.0f && m_shoWidth != -1.0f &&
                      m_hipWidth != -1.0f && m_shoWidth > 0.1f * m_torso && m_hipWidth > 0.1f * m_torso;
    if (back) {
        if (!m_backView && ++m_backCount >= kBackViewLimit) m_backView = 1;
    } else {
        m_backView = 0;
        m_backCount = 0;
    }

    // Shoulder centre: frontal bodies follow quickly, turned ones slowly.
    const bool shoKnown = d2 || d5;
    const bool hipKnown = d8 || d11;
    VRC::Vec2 S = get_mean_point(get_kpts({2, 5}, sk));
    VRC::Vec2 Hc = get_mean_point(get_kpts({8, 11}, sk));
    if (d2 && d5) {
        const float k = m_fc == -1.0f ? 0.2f : std::max(std::min(1.0f - m_fc, 0.95f), 0.2f);
        m_shoCentre = known(m_shoCentre) ? m_shoCentre * k + S * (1.0f - k) : S;
        m_shoDisp = m_shoDisp == -1.0f ? 0.0f : 0.5f * (m_kptDisp[2] + m_kptDisp[5]);
        m_shoWidth = smooth_fun(m_shoWidth, pointOf(kp[2]).distance(pointOf(kp[5])), 0.7f);
    }
    m_neckDisp = d1 ? m_kptDisp[1] : -1.0f;
    if (d1 && shoKnown && m_shoDisp != -1.0f) {
        const float sum = m_shoDisp + m_neckDisp;
        const float w = sum == 0.0f ? 0.5f : std::pow(m_neckDisp / sum, 3.0f);
        S = pointOf(kp[1]) * (1.0f - w) + S * w;
    }
    if (d8 && d11) {
        const float k = m_fc == -1.0f ? 0.2f : std::max(std::min(1.0f - m_fc, 0.95f), 0.2f);
        m_hipCentre = known(m_hipCentre) ? m_hipCentre * k + Hc * (1.0f - k) : Hc;
        m_hipDisp = m_hipDisp == -1.0f ? 0.0f : 0.5f * (m_kptDisp[8] + m_kptDisp[11]);
        m_hipWidth = smooth_fun(m_hipWidth, pointOf(kp[8]).distance(pointOf(kp[11])), 0.7f);
    }
    const float steadyLimit = 0.1f * (m_torso != -1.0f ? m_torso : s);
    const bool shoSteady = m_shoDisp <= steadyLimit;
    const bool hipSteady = m_hipDisp <= steadyLimit;

    if (known(t.anchor))
        m_headAnchor = VRC::Vec2(smooth_fun(m_headAnchor.x, t.anchor.x, 0.35f), smooth_fun(m_headAnchor.y, t.anchor.y, 0.8f));
    if (t.headKnown && known(t.headPoint)) m_headPoint = smooth2(m_headPoint, VRC::Vec2(t.headX, t.headPoint.y), 0.5f);

    // Torso length: fast while shoulders and hips are steady, slow otherwise.
    float h = -1.0f;
    if (shoKnown && hipKnown) {
        h = known(m_shoCentre) && known(m_hipCentre) ? m_shoCentre.distance(m_hipCentre) : S.distance(Hc);
        if (m_torso != -1.0f) {
            m_torso = shoSteady && hipSteady ? 0.8f * m_torso + 0.2f * h : 0.99f * m_torso + 0.01f * h;
            m_torsoWork = m_torso;
        } else if (m_shoDisp < 0.1f * s && m_hipDisp < 0.1f * s) {
            m_torso = h;
        }
    } else if (m_faceTracked && m_faceSize != -1.0f) {
        const float estimate = m_faceSize * 0.66f / 0.37f * 0.92f;
        m_torso = smooth_fun(m_torso, estimate, 0.98f);
        m_torsoWork = m_torso;
        h = estimate;
    }

    // Body measures of the strength mapping.
    if (!m_measuresPinned) {
        const float lower = get_lower_body_length(sk);
        if (lower != -1.0f && h != -1.0f) {
            m_lowerBody = lower;
            m_stretchedLeg = lower * (1.0f + m_body.body_stretch_leg + m_body.stretch_leg);
            m_measureTorso = h;
            m_bodySum = smooth_fun(m_bodySum, h + lower, 0.8f);
            m_bodyHeight = smooth_fun(m_bodyHeight, h + m_stretchedLeg, 0.8f);
        } else {
            m_lowerBody = m_stretchedLeg = m_measureTorso = m_bodySum = m_bodyHeight = -1.0f;
        }
    }
    t.S = S;
    t.Hc = Hc;
    t.shoKnown = shoKnown;
    t.hipKnown = hipKnown;
    t.h = h;
}

void AllSlimFilter::updateTurnAndAxis(const algorithm_result_skeleton_st& sk) {
    const SkeletonKeyPoint* kp = sk.bodies[0].key_points;
    const bool d2 = m_accepted[2], d5 = m_accepted[5], d8 = m_accepted[8], d11 = m_accepted[11];

    // Facing side from the head's place over the shoulders.
    if (known(m_shoCentre) && known(m_headAnchor) && (m_accepted[14] || m_accepted[15])) {
        const int side = m_headAnchor.x <= m_shoCentre.x ? 1 : 0;
        m_sideSmooth = 0.55f * m_sideSmooth + 0.45f * float(side);
        m_sideDev = 0.55f * m_sideDev + 0.45f * std::fabs(float(side) - m_sideSmooth);
        m_side = side;
    }

    // Turn: narrow shoulders for the torso length mean a sideways body.
    if (d2 && d5 && m_torso != -1.0f && m_torso != 0.0f) {
        const float a = 1.0f - std::min(m_shoWidth / m_torso, 0.57f) / 0.57f;
        const float v = std::min(5.0f * m_sideDev, 0.9f);
        const float g = a * (1.0f - v);
        if (m_side == 1) m_turn = m_turn == -1.0f ? -a : m_turn * v - g;
        else m_turn = m_turn == -1.0f ? a : m_turn * v + g;
        m_turned = m_turn <= 0.0f;
        const float r = (1.0f - std::fabs(m_turn)) * 0.57f;
        m_ff = smooth_fun(m_ff, std::min(r / 0.57f, 1.0f), 0.55f);
        m_fc = smooth_fun(m_fc, (std::max(r, 0.2f) - 0.2f) / 0.37f, 0.55f);
    }

    // Body axis from the shoulder and hip lines.
    bool haveAngle = false;
    float angle = 0.0f;
    const VRC::Vec2 shoLine = rightwards(pointOf(kp[2]) - pointOf(kp[5]));
    const VRC::Vec2 hipLine = rightwards(pointOf(kp[8]) - pointOf(kp[11]));
    if (d2 && d5 && d8 && d11) {
        const float sd = std::max(m_shoDisp, 0.0f), hd = std::max(m_hipDisp, 0.0f);
        const float w = sd + hd == 0.0f ? 0.5f : sd / (sd + hd);
        const float blended = (1.0f - w * w) * get_degree_of_vec(shoLine) + w * w * get_degree_of_vec(hipLine);
        const float perpendicular = get_degree_of_vec(get_orthogonal_vec(m_hipCentre - m_shoCentre));
        float g = 1.0f;
        if (m_hipWidth != -1.0f && m_shoWidth != -1.0f && m_torso != -1.0f && m_torso != 0.0f)
            g = std::min((m_hipWidth + m_shoWidth) / m_torso, 1.0f);
        angle = (1.0f - g) * perpendicular + g * blended;
        haveAngle = true;
    } else if (d2 && d5) {
        if (m_torsoWork != -1.0f && m_torsoWork != 0.0f && m_shoWidth / m_torsoWork > 0.3f) {
            angle = get_degree_of_vec(shoLine);
            haveAngle = true;
        }
    } else if (d8 && d11) {
        angle = get_degree_of_vec(hipLine);
        haveAngle = true;
    }
    if (haveAngle) {
        m_bodyAngle = m_angleKnown ? 0.8f * m_bodyAngle + 0.2f * angle : angle;
        m_angleKnown = true;
        m_axisA = get_vec_of_degree(m_bodyAngle);
        m_axisB = -get_orthogonal_vec(m_axisA);
    }
}

void AllSlimFilter::updateHeadSizeAndLegs(const algorithm_result_skeleton_st& sk, const AllSlimTorso& t, int W,
                                          int H) {
    const bool shoKnown = t.shoKnown, hipKnown = t.hipKnown;
    const VRC::Vec2 Hc = t.Hc;

    // Head size: the head points' box, kept at least 0.4 of the torso length.
    const float L = m_torsoWork;
    auto floor4 = [&](float v) { return L != -1.0f ? std::max(v, 0.4f * L) : v; };
    if (t.headKnown && !t.headPts.empty()) {
        const VRC::Vec4 box = get_box_param({0, 14, 15, 16, 17}, sk);
        m_headBox = smooth_fun(m_headBox, std::max(box.y - box.x, box.w - box.z), 0.1f);
        if (shoKnown && hipKnown && L != -1.0f && L != 0.0f) {
            if (m_headSize == -1.0f) {
                m_headSize = floor4(m_headBox);
            } else {
                m_headRatio = smooth_fun(m_headRatio, m_headSize / L, 0.8f);
                m_headSize = 0.7f * m_headSize + 0.3f * floor4(0.5f * m_headBox + 0.5f * m_headRatio * L);
            }
        } else {
            m_headSize = m_headSize == -1.0f ? floor4(m_headBox) : 0.7f * m_headSize + 0.3f * floor4(m_headBox);
        }
    }

    // Leg references and the legs point.
    if (t.h != -1.0f) {
        m_R1 = std::max(m_R1, 0.5f * m_torso);
        m_R1 = 0.5f * m_R1 + 0.5f * (0.5f * m_torsoWork);
        m_R2 = m_R2 == -1.0f ? 0.5f * m_torsoWork : 0.5f * m_R2 + 0.5f * (0.5f * m_torsoWork);
    }
    if (shoKnown && hipKnown) m_torsoCentre = smooth2(m_torsoCentre, (t.S + Hc) * 0.5f, 0.3f);
    const float legTorso = m_torsoWork != -1.0f ? m_torsoWork : m_torso;
    if (hipKnown && legTorso != -1.0f) {
        VRC::Vec2 p = Hc;
        if ((m_accepted[9] || m_accepted[12]) && known(m_torsoCentre)) p.x = 0.7f * Hc.x + 0.3f * m_torsoCentre.x;
        p = move_point_across_vec(p, VRC::Vec2(0.0f, 1.0f), 0.9f * legTorso, H, W, 1, 0);
        m_legsPoint = VRC::Vec2(smooth_fun(m_legsPoint.x, p.x, 0.3f), smooth_fun(m_legsPoint.y, p.y, 0.6f));
    }

    // Waist point and breast base, derived from the torso for their regions.
    if (shoKnown && known(m_shoCentre)) {
        VRC::Vec2 w(-1.0f, -1.0f);
        if (m_torsoWork != -1.0f) {
            w = move_point_across_vec(m_shoCentre, m_axisB, 0.7f * m_torsoWork, H, W, 1, 0);
        } else if (hipKnown && known(m_hipCentre)) {
            w = m_shoCentre * 0.3f + m_hipCentre * 0.7f;
        }
        if (known(w)) m_waistPoint = VRC::Vec2(smooth_fun(m_waistPoint.x, w.x, 0.35f), smooth_fun(m_waistPoint.y, w.y, 0.5f));
    }
    if (shoKnown && known(m_shoCentre) && m_torsoWork != -1.0f && m_ff != -1.0f) {
        const VRC::Vec2 p = move_point_across_vec(m_shoCentre, m_axisB, 0.3f * m_torsoWork, H, W, 1, 0);
        float offset = (1.0f - m_ff) * m_torso * 0.6f;
        if (m_turned) offset = -offset;
        const VRC::Vec2 base =
            move_point_across_vec(p, m_axisA, std::fabs(offset), H, W, offset >= 0.0f ? 1 : 0, 0);
        m_breastBase = smooth2(m_breastBase, base, 0.1f);
    }
}

}  // namespace VQE
