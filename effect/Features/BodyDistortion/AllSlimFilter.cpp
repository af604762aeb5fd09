#include "effect/Features/BodyDistortion/AllSlimFilter.h"

#include <algorithm>
#include <cmath>

#include "effect/Features/BodyDistortion/AllSlimFrame.h"
#include "effect/Features/BodyDistortion/BodyDistortionShaders.h"
#include "effect/Features/BodyDistortion/BodyGeometry.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Mat4.h"

namespace VQE {

namespace {

// The package fragment stage is the whole effect; the built-in one is empty.
const char* const kEmptyFragment = "\n    \n";
constexpr float kStepAfterUpdate = 0.998f;

VRC::Vec4 vec4(VRC::Vec2 a, VRC::Vec2 b) { return VRC::Vec4(a.x, a.y, b.x, b.y); }

// Turns a point of the detection frame into the upright frame (W, H before any swap).
VRC::Vec2 upright(VRC::Vec2 p, int orient, float W, float H) {
    switch (orient) {
        case 1: return VRC::Vec2(H - p.y, p.x);
        case 2: return VRC::Vec2(W - p.x, H - p.y);
        case 3: return VRC::Vec2(p.y, W - p.x);
        default: return p;
    }
}

}  // namespace

SlimMat4::SlimMat4() {
    VRC::Mat4 t;
    t.makeTranslation(VRC::Vec3(-1.0f, -1.0f, -1.0f));
    std::copy(t.m, t.m + 16, m);
}

void SlimMat4::group(int g, const VRC::Vec4& v) {
    m[4 * g] = v.x;
    m[4 * g + 1] = v.y;
    m[4 * g + 2] = v.z;
    m[4 * g + 3] = v.w;
}

AllSlimFilter::AllSlimFilter() {
    m_className = "AllSlimFilter";
    setTag("AllSlimFilter");
    resetSlimAll();
}

AllSlimFilter::~AllSlimFilter() = default;

void AllSlimFilter::configure() {
    m_configured = true;
    auto* record = dynamic_cast<vqe_filter_body_distortion_st*>(getParam());
    if (!record) return;
    // The last item with a readable shader file wins.
    for (const vqe_body_distortion_item_st& item : record->items) {
        if (item.fragmentShader == "default") continue;
        std::string text = BodyDistortionShaders::readShaderFile(item.fragmentShader);
        if (text.empty()) {
            VQE_LOGE("AllSlimFilter: shader %s cannot be read", item.fragmentShader.c_str());
            continue;
        }
        m_packageShader = item.fragmentShader;
        m_fragmentSource = text;
    }
}

void AllSlimFilter::initialize() {
    if (isInitialized() || !getRenderEngine()) return;
    if (!m_configured) configure();
    resetSlimAll();
    // An empty fragment stage builds no program and would draw nothing; the
    // frame is copied instead.
    if (m_packageShader.empty()) VQE_LOGE("AllSlimFilter: no package shader, the frame is copied unchanged");
    initializeShader("AllSlimFilter", m_packageShader, kDefaultFragmentShader);
    m_packageShaderUsed = isInitialized() && !m_packageShader.empty() && getTag() != "AllSlimFilter";
    if (!m_packageShaderUsed) m_fragmentSource = kEmptyFragment;
    setPoint(VRC::Vec2(0.0f, 0.0f), "resolution");
    setPoint(VRC::Vec2(0.0f, 0.0f), "resolution_inv");
}

void AllSlimFilter::resetSlimAll() {
    for (SlimRegion& r : m_regions) r = SlimRegion();
    for (SlimRegion& r : m_breastSide) r = SlimRegion();
    for (SlimRegion& r : m_shoSide) r = SlimRegion();
    m_legsPoint = VRC::Vec2(-1.0f, -1.0f);
    m_stretchGap = 0.0f;
    m_stretchLegWaistScale = 1.0f;
    m_headFade = 1.0f;
    m_breastSideScale = VRC::Vec2(1.0f, 1.0f);
    m_breastWeight = VRC::Vec2(1.0f, 1.0f);
    m_breastCombined = 1.0f;
    for (VRC::Vec2& p : m_armPoints) p = VRC::Vec2(-1.0f, -1.0f);
    for (int i = 0; i < 2; ++i) {
        m_armBox[i] = VRC::Vec4(-1.0f, -1.0f, -1.0f, -1.0f);
        m_armWeights[i] = VRC::Vec2(0.0f, 0.0f);
        m_armFlag[i] = 0;
        m_armScale[i] = 1.0f;
        m_shoOffset[i] = 0.0f;
        m_shoDecay[i] = -1.0f;
        m_shoHalf[i] = -1.0f;
        m_shoPrev[i] = m_shoCur[i] = VRC::Vec2(-1.0f, -1.0f);
    }
    m_armWidth = 0.0f;
    m_shoToHip = 0.0f;
    m_waistPoint = m_breastBase = VRC::Vec2(-1.0f, -1.0f);

    for (int k = 0; k < kKeyPoints; ++k) {
        m_kptSmooth[k] = VRC::Vec2(-1.0f, -1.0f);
        m_kptDisp[k] = 0.0f;
        m_rawScore[k] = m_rawVis[k] = 0.0f;
        m_smScore[k] = m_smVis[k] = m_devScore[k] = m_devVis[k] = -1.0f;
        m_unstable[k] = m_hold[k] = m_holdCount[k] = 0;
        m_accepted[k] = false;
    }
    m_shoCentre = m_hipCentre = VRC::Vec2(-1.0f, -1.0f);
    m_torso = m_torsoWork = m_shoWidth = m_hipWidth = -1.0f;
    m_shoDisp = m_hipDisp = m_neckDisp = -1.0f;
    m_headAnchor = m_headPoint = VRC::Vec2(-1.0f, -1.0f);
    m_headBox = m_headSize = m_headRatio = -1.0f;
    m_R1 = m_R2 = -1.0f;
    m_torsoCentre = VRC::Vec2(-1.0f, -1.0f);
    m_swap = -1.0f;
    m_scoreSmooth = m_scoreDev = VRC::Vec2(-1.0f, -1.0f);
    m_moving = m_movingCount = 0;
    m_backView = m_backCount = 0;
    m_side = 0;
    m_sideSmooth = m_sideDev = 0.0f;
    m_turn = -1.0f;
    m_turned = false;
    m_ff = m_fc = -1.0f;
    m_bodyAngle = -1.0f;
    m_angleKnown = false;
    m_axisA = VRC::Vec2(1.0f, 0.0f);
    m_axisB = VRC::Vec2(0.0f, 1.0f);
    m_lowerBody = m_measureTorso = m_stretchedLeg = m_bodySum = m_bodyHeight = -1.0f;
    m_measuresPinned = false;
    m_pinnedHeadHeight = -1.0f;

    m_faceTracked = m_prevFaceTracked = 0;
    m_transFlag = m_transCounter = 0;
    m_faceHeadCentre = VRC::Vec2(-1.0f, -1.0f);
    m_faceSize = -1.0f;
    m_roll = -1.0f;
    m_rollKnown = false;
    for (auto& set : m_faceBottom) set.assign(4, VRC::Vec2(-1.0f, -1.0f));
    m_faceBoxSize = VRC::Vec2(-1.0f, -1.0f);
    m_chin.clear();
}

void AllSlimFilter::setMeasures(float lowerBody, float torso, float bodyHeight, float headHeight) {
    m_lowerBody = lowerBody;
    m_measureTorso = torso;
    m_bodyHeight = bodyHeight;
    m_pinnedHeadHeight = headHeight;
    m_measuresPinned = true;
}

void AllSlimFilter::markBodyRegionsLost() {
    for (int p = 0; p < PART_COUNT; ++p) {
        if (p != HEAD && p != WHOLE_BODY) m_regions[p].detected = 0.0f;
    }
    m_armFlag[0] = m_armFlag[1] = 0;
}

bool AllSlimFilter::draw(VRC::CBundle& bundle) {
    initialize();
    const auto* skeleton = static_cast<const algorithm_result_skeleton_st*>(bundle.GetHandle("skeletondetect"));
    const auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    const bool forward = bundle.ContainsKey("device_rotation_forward") ? bundle.GetBool("device_rotation_forward")
                                                                        : m_deviceForward;
    update(skeleton, faces, forward, bundle.GetInt("display_width"), bundle.GetInt("display_height"));
    // The copy pass declares none of them.
    if (m_packageShaderUsed) sendUniforms();
    return VQEImageProcessFilter::draw(bundle);
}

void AllSlimFilter::update(const algorithm_result_skeleton_st* skeleton, const algorithm_result_face_st* faces,
                           bool deviceForward, int displayWidth, int displayHeight) {
    if (!m_configured) configure();
    if (deviceForward != m_deviceForward) {
        resetSlimAll();
        m_deviceForward = deviceForward;
    }
    // Without a display size the frame's own size stands in.
    if (displayWidth <= 0 || displayHeight <= 0) {
        displayWidth = static_cast<int>(getViewport().m_width);
        displayHeight = static_cast<int>(getViewport().m_height);
        if ((displayWidth <= 0 || displayHeight <= 0) && skeleton) {
            displayWidth = static_cast<int>(skeleton->width);
            displayHeight = static_cast<int>(skeleton->height);
        }
        if (displayWidth <= 0 || displayHeight <= 0) {
            VQE_LOGE("AllSlimFilter: no frame size, the frame is not reshaped");
            markBodyRegionsLost();
            m_regions[HEAD].detected = m_regions[WHOLE_BODY].detected = 0.0f;
            updateAllScale();
            updateAllOverMat(m_workW, m_workH);
            return;
        }
    }

    // A negative count is no body.
    m_bodyCount = skeleton ? std::max(skeleton->body_count, 0) : 0;
    m_bodyDetected = m_bodyCount != 0 ? 1 : 0;
    if (!m_bodyDetected) markBodyRegionsLost();
    const int faceCount = faces ? std::min(faces->face_info.face_count, int(algorithm_result_face_st::kMaxFaces)) : 0;
    m_faceDetected = faceCount > 0 ? 1 : 0;

    AllSlimFrame frame;
    if (m_bodyDetected) frame.skeleton = *skeleton;
    frame.skeleton.body_count = m_bodyCount;
    if (m_bodyDetected == 0) frame.skeleton.orientation = 0;
    if (m_faceDetected) {
        const AIFaceInfoBase& f = faces->face_info.base_infos[0];
        frame.face.points.resize(VORPA_AI_FACE_POINT_NUM);
        for (int i = 0; i < VORPA_AI_FACE_POINT_NUM; ++i)
            frame.face.points[i] = VRC::Vec2(f.points_array[i].x, f.points_array[i].y);
        frame.face.left = float(f.rect.left);
        frame.face.top = float(f.rect.top);
        frame.face.right = float(f.rect.right);
        frame.face.bottom = float(f.rect.bottom);
        frame.face.roll = f.roll;
    }

    const bool faceOnly = m_bodyCount == 0 || m_bodyCount > 1 || faceCount >= 2;

    const float ratio = float(displayWidth) / float(displayHeight);
    if (m_aspect == 0.0f || std::fabs(ratio - m_aspect) > 0.01f) {
        m_aspect = ratio;
        m_firstW = m_firstH = -1.0f;
        resetSlimAll();
    }
    if (m_firstW < 0.0f) {
        m_firstW = float(displayWidth);
        m_firstH = float(displayHeight);
    } else if (float(displayWidth) != m_firstW || float(displayHeight) != m_firstH) {
        frame.scale(m_firstW / float(displayWidth));
    }
    int W = int(m_firstW), H = int(m_firstH);

    if (frame.skeleton.orientation != m_orient) {
        m_orient = frame.skeleton.orientation;
        resetSlimAll();
    }
    const int orient = m_orient;
    if (orient >= 1 && orient <= 3) {
        auto turn = [&](VRC::Vec2 p) { return upright(p, orient, float(W), float(H)); };
        frame.transform(turn);
        if (orient != 2) std::swap(W, H);
    }
    m_workW = W;
    m_workH = H;

    // Set after the resets above, so a first frame keeps its head.
    if (faceOnly) {
        markBodyRegionsLost();
        const float one = faceCount == 1 ? 1.0f : 0.0f;
        m_regions[HEAD].detected = one;
        m_regions[WHOLE_BODY].detected = one;
    }

    if (!faceOnly) {
        doReshapeBody(frame, W, H);
    } else if (faceCount == 1) {
        updateHeadSlim(&frame.face, frame.skeleton, W, H, false, VRC::Vec2(-1.0f, -1.0f), false);
        if (m_faceTracked) {
            updateHeadParam(m_face, 0.0f, frame.skeleton, W, H);
            updateWholeBodyParam(m_face, frame.skeleton, W, H);
        }
    } else {
        // Several faces, or no face and no single body: the head cannot be told.
        updateHeadSlim(nullptr, frame.skeleton, W, H, false, VRC::Vec2(-1.0f, -1.0f), true);
    }
    updateAllScale();
    updateAllOverMat(W, H);
}

float AllSlimFilter::headHeight() const {
    // The face's upright box measures the head best while the face leads it.
    if (m_faceTracked && m_faceBoxSize.y > 0.0f) return m_faceBoxSize.y;
    return m_headSize;
}

double AllSlimFilter::kneeLeg(double r) {
    const float rf = static_cast<float>(r);
    if (r < 1.1) return 0.12;
    if (r < 1.3) return (0.8 - (r - 1.1) / 0.2 * 0.1) * 0.15;
    if (rf < 1.5f) return (0.7 - (r - 1.3) / 0.2 * 0.1) * 0.15;
    if (r < 1.7) return (0.6 - (r - 1.5) / 0.2 * 0.2) * 0.15;
    if (r < 1.9) return (0.4 - (r - 1.7) / 0.2 * 0.2) * 0.15;
    return 0.03;
}

double AllSlimFilter::kneeHead(double m) {
    double k;
    if (m < 3.0) k = m / 3.0 * 0.1;
    else if (m < 3.5) k = 0.1 + (m - 3.0) * 2.0 * 0.2;
    else if (m < 4.0) k = 0.3 + (m - 3.5) * 2.0 * 0.2;
    else if (m < 5.0) k = 0.5 - (m - 4.0) * 0.1;
    else if (m < 5.5) k = 0.4 - (m - 5.0) * 2.0 * 0.1;
    else if (m < 5.75) k = 0.3 - (m - 5.5) * 4.0 * 0.1;
    else if (m < 6.0) k = 0.2 - (m - 5.75) * 4.0 * 0.1;
    else if (m < 7.0) k = 0.1 - (m - 6.0) * 0.1;
    else k = 0.0;
    return k * 0.225;
}

void AllSlimFilter::updateAllScale() {
    beautify_of_body_st& b = m_body;
    // Targets of small head and leg stretch: the stretch is bent down for
    // long legs, the head shrink for bodies of many head heights.
    m_headSum = b.body_head + b.small_head;
    m_legSum = b.body_stretch_leg + b.stretch_leg;
    if (m_lowerBody != -1.0f && m_measureTorso != -1.0f && m_measureTorso != 0.0f) {
        const double r = double(m_lowerBody) / double(m_measureTorso);
        m_legSum = update_tmp_scale(b.body_stretch_leg / 0.15f, b.stretch_leg / 0.1f, 0.0f,
                                    static_cast<float>(kneeLeg(r)), 0.15f, 0.4f, 0.1f);
        const float headHeight = m_measuresPinned ? m_pinnedHeadHeight : this->headHeight();
        if (m_bodyHeight > 0.0f && headHeight > 0.0f) {
            const double m = double(m_bodyHeight) / headHeight / 1.5;
            m_headSum = update_tmp_scale(b.body_head / 0.225f, b.small_head / 0.175f, 0.0f,
                                         static_cast<float>(kneeHead(m)), 0.225f, 0.4f, 0.175f);
        }
    }

    SlimRegion* R = m_regions;
    R[LEGS].scale = update_scale(R[LEGS].detected == 1.0f, R[LEGS].scale, 1.0f, 1.0f + b.slim_leg, b.step_slim_leg,
                                 b.decay_slim_leg);
    // The breast is never reshaped from behind.
    if (m_backView) R[BREAST].detected = 0.0f;
    const bool breastGate = !m_backView && R[BREAST].detected == 1.0f;
    R[BREAST].scale = update_scale(breastGate, R[BREAST].scale, 1.0f - b.slim_breast, 1.0f, b.step_breast,
                                   b.decay_breast);
    m_breastSideScale = VRC::Vec2(R[BREAST].scale, R[BREAST].scale);
    R[WAIST].scale = update_scale(R[WAIST].detected == 1.0f, R[WAIST].scale, 1.0f, 1.0f + b.slim_waist,
                                  b.step_waist, b.decay_waist);
    R[WHOLE_BODY].scale = update_scale(R[WHOLE_BODY].detected == 1.0f, R[WHOLE_BODY].scale, 1.0f - b.all_slim_body,
                                       1.0f, b.step_all_slim_body, b.decay_all_slim_body);
    R[HEAD].scale = update_scale(R[HEAD].detected == 1.0f, R[HEAD].scale, 1.0f, 1.0f + m_headSum, b.step_head,
                                 b.decay_head);
    const bool stretchGate = R[STRETCH_LEGS].extents.z > m_stretchGap && R[STRETCH_LEGS].detected == 1.0f;
    if (!stretchGate) R[STRETCH_LEGS].detected = 0.0f;
    R[STRETCH_LEGS].scale = update_scale(stretchGate, R[STRETCH_LEGS].scale, 1.0f, 1.0f + m_legSum,
                                         b.step_stretch_leg, b.decay_stretch_leg);
    const float hipLo = b.slim_hip < 0.0f ? 1.0f + b.slim_hip : 1.0f;
    const float hipHi = b.slim_hip > 0.0f ? 1.0f + b.slim_hip : 1.0f;
    R[HIP].scale = update_scale(R[HIP].detected == 1.0f, R[HIP].scale, hipLo, hipHi, b.step_hip, b.decay_hip);
    R[STRETCH_HIP].scale = update_scale(R[STRETCH_HIP].detected == 1.0f, R[STRETCH_HIP].scale, 1.0f,
                                        1.0f + b.stretch_hip, b.step_stretch_hip, b.decay_stretch_hip);
    m_armScale[0] = update_scale(m_armFlag[0] != 0, m_armScale[0], 1.0f, 1.0f + b.slim_arm, b.step_arm, b.decay_arm1);
    m_armScale[1] = update_scale(m_armFlag[1] != 0, m_armScale[1], 1.0f, 1.0f + b.slim_arm, b.step_arm, b.decay_arm2);
    R[SHOULDERS].scale = update_scale(R[SHOULDERS].detected == 1.0f, R[SHOULDERS].scale, 1.0f,
                                      1.0f + b.slim_shoulder, b.step_shoulder, b.decay_shoulder);
    m_stretchLegWaistScale = update_scale(stretchGate, m_stretchLegWaistScale, 1.0f,
                                          1.0f + b.body_stretch_leg_waist + b.stretch_leg_waist,
                                          b.step_stretch_leg_waist, b.decay_stretch_leg_waist);

    b.step_all_slim_body = b.step_head = b.step_stretch_leg = b.step_slim_leg = b.step_waist = b.step_breast =
        b.step_hip = b.step_arm = b.step_shoulder = b.step_stretch_hip = b.step_stretch_leg_waist = kStepAfterUpdate;
}

namespace {

// G0 cross(P, A), G1 extents, G2 box, G3 cross(P, B).
SlimMat4 regionParam(const SlimRegion& r, VRC::Vec2 p) {
    SlimMat4 m;
    m.group(0, get_vertical_cross_point_param(p, r.axisA));
    m.group(1, r.extents);
    m.group(2, r.box);
    m.group(3, get_vertical_cross_point_param(p, r.axisB));
    return m;
}

}  // namespace

void AllSlimFilter::updateAllOverMat(int width, int height) {
    AllSlimUniforms& u = m_uniforms;
    const SlimRegion* R = m_regions;
    u.scale = 1.0f;
    u.orient = m_orient;
    u.resolution = VRC::Vec2(float(width), float(height));
    u.resolution_inv = VRC::Vec2(width ? 1.0f / float(width) : 0.0f, height ? 1.0f / float(height) : 0.0f);
    u.ratio_flag = 0.0f;

    u.legs_param = regionParam(R[LEGS], R[LEGS].centre);
    u.legs_centre_n_scale = VRC::Vec4(R[LEGS].centre.x, R[LEGS].centre.y, R[LEGS].scale, m_stretchLegWaistScale);

    const SlimRegion& sl = R[STRETCH_LEGS];
    const VRC::Vec2 slTop(sl.centre.x, sl.box.z);
    u.stretch_legs_param = regionParam(sl, slTop);
    u.stretch_legs_centre_n_scale = VRC::Vec4(sl.centre.x, sl.centre.y, sl.scale, m_stretchGap);
    u.stretch_legs_is_detect = sl.detected == 1.0f ? 1 : 0;
    u.stretch_legs_center_point = sl.centre;
    u.stretch_legs_cross_point_param_x = get_vertical_cross_point_param(slTop, sl.axisA);
    u.stretch_legs_cross_point_param_y = get_vertical_cross_point_param(slTop, sl.axisB);
    u.stretch_legs_process_param = get_stretch_region_gap_param(sl.scale, m_stretchGap, sl.extents.w, 1.0f);

    const SlimRegion& head = R[HEAD];
    u.head_param = regionParam(head, head.centre);
    u.head_centre_n_scale = VRC::Vec4(head.centre.x, head.centre.y, (head.scale - 1.0f) * m_headFade + 1.0f, 0.0f);

    const SlimRegion& wb = R[WHOLE_BODY];
    u.whole_body_param = regionParam(wb, wb.centre);
    u.whole_body_centre_n_scale = SlimMat4();
    u.whole_body_centre_n_scale.group(1, vec4(wb.centre - wb.axisB * wb.extents.z, wb.centre + wb.axisB * wb.extents.w));
    u.whole_body_centre_n_scale.group(2, VRC::Vec4(wb.centre.x, wb.centre.y, wb.scale, 0.0f));

    u.waist_param = regionParam(R[WAIST], R[WAIST].centre);
    u.waist_centre_n_scale = VRC::Vec4(R[WAIST].centre.x, R[WAIST].centre.y, R[WAIST].scale, 0.0f);

    const VRC::Vec2 s = m_breastSideScale, w = m_breastWeight;
    u.breast_param1 = regionParam(m_breastSide[0], m_breastSide[0].centre);
    u.breast_centre_n_scale1 = VRC::Vec4(m_breastSide[0].centre.x, m_breastSide[0].centre.y,
                                         (s.x - 1.0f) * w.x + 1.0f, (s.y - 1.0f) * w.y + 1.0f);
    u.breast_param2 = regionParam(m_breastSide[1], m_breastSide[1].centre);
    u.breast_centre_n_scale2 = VRC::Vec4(m_breastSide[1].centre.x, m_breastSide[1].centre.y,
                                         w.x * (m_breastCombined - 1.0f) + 1.0f, w.y * (m_breastCombined - 1.0f) + 1.0f);

    u.hip_param = regionParam(R[HIP], R[HIP].centre);
    u.hip_centre_n_scale = VRC::Vec4(R[HIP].centre.x, R[HIP].centre.y, R[HIP].scale, 0.0f);
    const SlimRegion& sh = R[STRETCH_HIP];
    u.stretch_hip_param = regionParam(sh, VRC::Vec2(sh.centre.x, sh.box.z));
    u.stretch_hip_centre_n_scale = VRC::Vec4(sh.centre.x, sh.centre.y, sh.scale, 0.0f);

    u.arm_param1 = SlimMat4();
    u.arm_param1.group(0, vec4(m_armPoints[0], m_armPoints[1]));
    u.arm_param1.group(1, vec4(m_armPoints[2], m_armPoints[3]));
    u.arm_param1.group(2, vec4(m_armPoints[4], m_armPoints[5]));
    u.arm_param1.group(3, VRC::Vec4(float(m_armFlag[0]), float(m_armFlag[1]), m_armScale[0], m_armScale[1]));
    u.arm_param2 = SlimMat4();
    u.arm_param2.group(0, m_armBox[0]);
    u.arm_param2.group(1, m_armBox[1]);
    u.arm_param2.group(2, vec4(m_armWeights[0], m_armWeights[1]));
    VRC::Vec4 g3 = u.arm_param2.group(3);
    g3.x = m_armWidth;
    u.arm_param2.group(3, g3);

    u.sho_param1 = regionParam(m_shoSide[0], m_shoSide[0].centre);
    u.sho_param2 = regionParam(m_shoSide[1], m_shoSide[1].centre);
    u.sho_centre_n_scale = vec4(m_shoSide[0].centre, m_shoSide[1].centre);
    u.face_is_detected = m_faceTracked;
    u.body_is_detected = m_bodyCount == 1 ? 1 : 0;
    u.sho_dis_between_sho_and_hip_smooth_hard = m_shoToHip;
    const float shoScale = R[SHOULDERS].scale;
    auto ratio = [&](int side) {
        // Short sides take a share of the strength; a distance of 0 gives none to compare with.
        const float q = m_shoToHip != 0.0f ? m_shoOffset[side] / m_shoToHip : 0.0f;
        return q < 0.2f ? (shoScale - 1.0f) * q / 0.2f + 1.0f : shoScale;
    };
    u.sho_target_x_ratio_1 = ratio(0);
    u.sho_target_x_ratio_2 = ratio(1);
    u.sho_scale = shoScale;
}

void AllSlimFilter::sendUniforms() {
    const AllSlimUniforms& u = m_uniforms;
    auto mat = [&](const SlimMat4& m, const char* name) {
        VRC::Mat4 v;
        std::copy(m.m, m.m + 16, v.m);
        setMatrix4f(v, name);
    };
    setFloat(u.scale, "scale");
    setInteger(u.orient, "orient");
    setPoint(u.resolution, "resolution");
    setPoint(u.resolution_inv, "resolution_inv");
    setFloat(u.ratio_flag, "ratio_flag");
    mat(u.legs_param, "legs_param");
    setFloatVec4(u.legs_centre_n_scale, "legs_centre_n_scale");
    mat(u.stretch_legs_param, "stretch_legs_param");
    setFloatVec4(u.stretch_legs_centre_n_scale, "stretch_legs_centre_n_scale");
    setInteger(u.stretch_legs_is_detect, "stretch_legs_is_detect");
    setPoint(u.stretch_legs_center_point, "stretch_legs_center_point");
    setFloatVec4(u.stretch_legs_cross_point_param_x, "stretch_legs_cross_point_param_x");
    setFloatVec4(u.stretch_legs_cross_point_param_y, "stretch_legs_cross_point_param_y");
    setFloatVec4(u.stretch_legs_process_param, "stretch_legs_process_param");
    mat(u.head_param, "head_param");
    setFloatVec4(u.head_centre_n_scale, "head_centre_n_scale");
    mat(u.whole_body_param, "whole_body_param");
    mat(u.whole_body_centre_n_scale, "whole_body_centre_n_scale");
    mat(u.waist_param, "waist_param");
    setFloatVec4(u.waist_centre_n_scale, "waist_centre_n_scale");
    mat(u.breast_param1, "breast_param1");
    setFloatVec4(u.breast_centre_n_scale1, "breast_centre_n_scale1");
    mat(u.breast_param2, "breast_param2");
    setFloatVec4(u.breast_centre_n_scale2, "breast_centre_n_scale2");
    mat(u.hip_param, "hip_param");
    setFloatVec4(u.hip_centre_n_scale, "hip_centre_n_scale");
    mat(u.stretch_hip_param, "stretch_hip_param");
    setFloatVec4(u.stretch_hip_centre_n_scale, "stretch_hip_centre_n_scale");
    mat(u.arm_param1, "arm_param1");
    mat(u.arm_param2, "arm_param2");
    mat(u.sho_param1, "sho_param1");
    setFloatVec4(u.sho_centre_n_scale, "sho_centre_n_scale");
    setInteger(u.face_is_detected, "face_is_detected");
    setInteger(u.body_is_detected, "body_is_detected");
    mat(u.sho_param2, "sho_param2");
    setFloat(u.sho_dis_between_sho_and_hip_smooth_hard, "sho_dis_between_sho_and_hip_smooth_hard");
    setFloat(u.sho_target_x_ratio_1, "sho_target_x_ratio_1");
    setFloat(u.sho_target_x_ratio_2, "sho_target_x_ratio_2");
    setFloat(u.sho_scale, "sho_scale");
}

}  // namespace VQE
