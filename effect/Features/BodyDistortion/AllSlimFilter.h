#pragma once
// Whole-body slimming ("AllSlimCommon"): tracks the first body of the
// skeleton result (and the face, for the head) in an upright frame, places
// one region per body part, animates each part's strength towards the
// user's intensity and hands every region to the package's fragment stage as
// uniforms.  The warp itself is package data; without a usable package
// shader the pass copies its input.  Frame thread only.

#include <string>
#include <vector>

#include "effect/Features/BodyDistortion/BodyDistortionParams.h"
#include "effect/Features/BodyDistortion/BodyShaderFilter.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec4.h"

struct algorithm_result_face_st;

namespace VQE {

struct AllSlimFrame;
struct AllSlimTorso;

// One body region in pixels of the upright working frame.  -1 marks a value
// not known yet.
struct SlimRegion {
    VRC::Vec2 centre{-1.0f, -1.0f};
    VRC::Vec2 axisA{1.0f, 0.0f};
    VRC::Vec2 axisB{0.0f, 1.0f};
    VRC::Vec4 request{-1.0f, -1.0f, -1.0f, -1.0f};  // smoothed requested extents
    VRC::Vec4 extents{-1.0f, -1.0f, -1.0f, -1.0f};  // back A, forward A, back B, forward B, clipped
    VRC::Vec4 box{-1.0f, -1.0f, -1.0f, -1.0f};      // min x, max x, min y, max y
    float detected = 0.0f;
    float scale = 1.0f;
};

// The face the head follows, in the upright frame.
struct SlimFace {
    std::vector<VRC::Vec2> points;  // 106 landmarks
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    float roll = 0.0f;  // degrees
};

// A 4 x 4 uniform in memory order: groups G0..G3 of four floats.
struct SlimMat4 {
    float m[16];
    SlimMat4();  // the translation by (-1, -1, -1)
    void group(int g, const VRC::Vec4& v);
    VRC::Vec4 group(int g) const { return VRC::Vec4(m[4 * g], m[4 * g + 1], m[4 * g + 2], m[4 * g + 3]); }
};

// Every uniform the filter sends, as sent on the last frame.
struct AllSlimUniforms {
    float scale = 1.0f;
    int orient = 0;
    VRC::Vec2 resolution, resolution_inv;
    float ratio_flag = 0.0f;
    SlimMat4 legs_param;
    VRC::Vec4 legs_centre_n_scale;
    SlimMat4 stretch_legs_param;
    VRC::Vec4 stretch_legs_centre_n_scale;
    int stretch_legs_is_detect = 0;
    VRC::Vec2 stretch_legs_center_point;
    VRC::Vec4 stretch_legs_cross_point_param_x, stretch_legs_cross_point_param_y, stretch_legs_process_param;
    SlimMat4 head_param;
    VRC::Vec4 head_centre_n_scale;
    SlimMat4 whole_body_param;
    SlimMat4 whole_body_centre_n_scale;
    SlimMat4 waist_param;
    VRC::Vec4 waist_centre_n_scale;
    SlimMat4 breast_param1, breast_param2;
    VRC::Vec4 breast_centre_n_scale1, breast_centre_n_scale2;
    SlimMat4 hip_param;
    VRC::Vec4 hip_centre_n_scale;
    SlimMat4 stretch_hip_param;
    VRC::Vec4 stretch_hip_centre_n_scale;
    SlimMat4 arm_param1, arm_param2;
    SlimMat4 sho_param1, sho_param2;
    VRC::Vec4 sho_centre_n_scale;
    int face_is_detected = 0;
    int body_is_detected = 0;
    float sho_dis_between_sho_and_hip_smooth_hard = 0.0f;
    float sho_target_x_ratio_1 = 1.0f, sho_target_x_ratio_2 = 1.0f;
    float sho_scale = 1.0f;
};

class AllSlimFilter : public BodyShaderFilter, public BaseBodyDistortion {
public:
    static constexpr const char* TYPE_NAME = "AllSlimCommon";
    static constexpr int kKeyPoints = SkeletonBody::kKeyPoints;
    static constexpr int kTransitionLength = 30;

    AllSlimFilter();
    ~AllSlimFilter() override;

    const char* getClassName() const override { return "AllSlimFilter"; }
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }
    void active(bool) override {}
    void setInit() override {}
    int getCount() override { return -1; }
    beautify_of_body_st* getBeatifyBodyParam() override { return &m_body; }

    // One frame of tracking, strengths and uniforms without drawing; draw()
    // runs it before its pass.  Display size <= 0 falls back to the viewport.
    void update(const algorithm_result_skeleton_st* skeleton, const algorithm_result_face_st* faces,
                bool deviceForward, int displayWidth, int displayHeight);
    void resetSlimAll();
    void updateAllScale();
    void updateAllOverMat(int width, int height);

    // Read-outs for tests, the benchmark and references.
    const AllSlimUniforms& uniforms() const { return m_uniforms; }
    const std::string& fragmentSource() const { return m_fragmentSource; }
    bool usesPackageShader() const { return m_packageShaderUsed; }
    enum Part { LEGS, STRETCH_LEGS, HEAD, WHOLE_BODY, WAIST, BREAST, HIP, STRETCH_HIP, SHOULDERS, PART_COUNT };
    const SlimRegion& region(Part p) const { return m_regions[p]; }
    const SlimRegion& breastSide(int side) const { return m_breastSide[side]; }
    const SlimRegion& shoulderSide(int side) const { return m_shoSide[side]; }
    int armDetected(int arm) const { return m_armFlag[arm]; }
    float armScale(int arm) const { return m_armScale[arm]; }
    VRC::Vec4 armBox(int arm) const { return m_armBox[arm]; }
    VRC::Vec2 breastWeights() const { return m_breastWeight; }
    float stretchGap() const { return m_stretchGap; }
    float stretchLegWaistScale() const { return m_stretchLegWaistScale; }
    float headFade() const { return m_headFade; }
    int faceTracked() const { return m_faceTracked; }
    int bodyDetected() const { return m_bodyDetected; }
    int transitionCounter() const { return m_transCounter; }
    VRC::Vec2 headCentreWeights() const;
    float smoothedRoll() const { return m_roll; }
    float faceSize() const { return m_faceSize; }
    float shoulderSwap() const { return m_swap; }
    int moving() const { return m_moving; }
    int backView() const { return m_backView; }
    int unstable(int k) const { return m_unstable[k]; }
    int held(int k) const { return m_hold[k]; }
    VRC::Vec2 smoothedKeyPoint(int k) const { return m_kptSmooth[k]; }
    float torsoLength() const { return m_torso; }
    float workingTorsoLength() const { return m_torsoWork; }
    float frontalFactor() const { return m_ff; }
    float facingFactor() const { return m_fc; }
    bool turned() const { return m_turned; }
    float bodyAngle() const { return m_bodyAngle; }
    float headSize() const { return m_headSize; }
    VRC::Vec2 workingSize() const { return VRC::Vec2(float(m_workW), float(m_workH)); }
    int orientation() const { return m_orient; }
    // The head-sum and leg-sum targets of the last strength update.
    float headSum() const { return m_headSum; }
    float legSum() const { return m_legSum; }
    // The head height the head map divides the body height by: the face's
    // upright box height while a face is tracked, else the head size; -1
    // when neither is known.
    float headHeight() const;
    // Test hooks: the tracked values that feed the strength mapping.
    void setMeasures(float lowerBody, float torso, float bodyHeight, float headHeight);

    // The knee of the leg-stretch map for lower-body length / torso length r.
    static double kneeLeg(double r);
    // The knee of the head map for body height in head heights / 1.5.
    static double kneeHead(double m);

private:
    void configure();
    void markBodyRegionsLost();
    void doReshapeBody(AllSlimFrame& frame, int W, int H);
    // The steps of the body estimation, in their order.
    void trackKeyPoints(algorithm_result_skeleton_st& sk, int W, int H);
    void updateTorso(const algorithm_result_skeleton_st& sk, AllSlimTorso& t);
    void updateTurnAndAxis(const algorithm_result_skeleton_st& sk);
    void updateHeadSizeAndLegs(const algorithm_result_skeleton_st& sk, const AllSlimTorso& t, int W, int H);
    VRC::Vec2 updateHeadSlim(const SlimFace* face, const algorithm_result_skeleton_st& sk, int W, int H,
                             bool headKnown, VRC::Vec2 headPoint, bool withSkeleton);
    void updateHeadParam(const SlimFace& face, float f, const algorithm_result_skeleton_st& sk, int W, int H);
    void updateWholeBodyParam(const SlimFace& face, const algorithm_result_skeleton_st& sk, int W, int H);
    float transitionWeight() const;
    void updateRegions(const algorithm_result_skeleton_st& sk, int W, int H, float h, float f);
    void placeBreast(const algorithm_result_skeleton_st& sk, int W, int H);
    void placeArms(const algorithm_result_skeleton_st& sk, int W, int H);
    void placeShoulders(const algorithm_result_skeleton_st& sk, int W, int H, float h);
    void sendUniforms();

    // Configuration.
    bool m_configured = false;
    std::string m_packageShader;
    std::string m_fragmentSource;
    bool m_packageShaderUsed = false;

    // Filter-level state.
    int m_orient = 0;
    float m_aspect = 0.0f;
    float m_firstW = -1.0f, m_firstH = -1.0f;
    bool m_deviceForward = true;
    int m_faceDetected = 0;
    int m_bodyDetected = 0;
    int m_bodyCount = 0;
    int m_workW = 0, m_workH = 0;
    beautify_of_body_st m_body;
    AllSlimUniforms m_uniforms;

    // Regions.
    SlimRegion m_regions[PART_COUNT];
    VRC::Vec2 m_legsPoint{-1.0f, -1.0f};
    float m_stretchGap = 0.0f;
    float m_stretchLegWaistScale = 1.0f;
    float m_headFade = 1.0f;
    SlimRegion m_breastSide[2];
    VRC::Vec2 m_breastSideScale{1.0f, 1.0f};
    VRC::Vec2 m_breastWeight{1.0f, 1.0f};
    float m_breastCombined = 1.0f;
    VRC::Vec2 m_armPoints[6];
    VRC::Vec4 m_armBox[2];
    VRC::Vec2 m_armWeights[2];
    int m_armFlag[2] = {0, 0};
    float m_armScale[2] = {1.0f, 1.0f};
    float m_armWidth = 0.0f;
    SlimRegion m_shoSide[2];
    float m_shoToHip = 0.0f;
    float m_shoOffset[2] = {0.0f, 0.0f};
    float m_shoDecay[2] = {-1.0f, -1.0f};
    float m_shoHalf[2] = {-1.0f, -1.0f};
    VRC::Vec2 m_waistPoint{-1.0f, -1.0f};
    VRC::Vec2 m_breastBase{-1.0f, -1.0f};

    // Key-point tracking.
    VRC::Vec2 m_kptSmooth[kKeyPoints];
    float m_kptDisp[kKeyPoints];
    float m_rawScore[kKeyPoints], m_rawVis[kKeyPoints];
    float m_smScore[kKeyPoints], m_smVis[kKeyPoints];
    float m_devScore[kKeyPoints], m_devVis[kKeyPoints];
    int m_unstable[kKeyPoints], m_hold[kKeyPoints], m_holdCount[kKeyPoints];
    bool m_accepted[kKeyPoints];
    VRC::Vec2 m_shoPrev[2], m_shoCur[2];

    // Torso model.
    VRC::Vec2 m_shoCentre{-1.0f, -1.0f}, m_hipCentre{-1.0f, -1.0f};
    float m_torso = -1.0f, m_torsoWork = -1.0f;
    float m_shoWidth = -1.0f, m_hipWidth = -1.0f;
    float m_shoDisp = -1.0f, m_hipDisp = -1.0f, m_neckDisp = -1.0f;
    VRC::Vec2 m_headAnchor{-1.0f, -1.0f}, m_headPoint{-1.0f, -1.0f};
    float m_headBox = -1.0f, m_headSize = -1.0f, m_headRatio = -1.0f;
    float m_R1 = -1.0f, m_R2 = -1.0f;
    VRC::Vec2 m_torsoCentre{-1.0f, -1.0f};
    float m_swap = -1.0f;
    VRC::Vec2 m_scoreSmooth{-1.0f, -1.0f}, m_scoreDev{-1.0f, -1.0f};
    int m_moving = 0, m_movingCount = 0;
    int m_backView = 0, m_backCount = 0;
    static constexpr int kBackViewLimit = 10;
    int m_side = 0;
    float m_sideSmooth = 0.0f, m_sideDev = 0.0f;
    float m_turn = -1.0f;
    bool m_turned = false;
    float m_ff = -1.0f, m_fc = -1.0f;
    float m_bodyAngle = -1.0f;
    bool m_angleKnown = false;
    VRC::Vec2 m_axisA{1.0f, 0.0f}, m_axisB{0.0f, 1.0f};
    float m_lowerBody = -1.0f, m_measureTorso = -1.0f, m_stretchedLeg = -1.0f, m_bodySum = -1.0f;
    float m_bodyHeight = -1.0f;
    float m_headSum = 0.0f, m_legSum = 0.0f;

    // Head tracking.
    int m_faceTracked = 0, m_prevFaceTracked = 0;
    int m_transFlag = 0, m_transCounter = 0;
    VRC::Vec2 m_faceHeadCentre{-1.0f, -1.0f};
    float m_faceSize = -1.0f;
    float m_roll = -1.0f;
    bool m_rollKnown = false;
    std::vector<VRC::Vec2> m_faceBottom[3];
    VRC::Vec2 m_faceBoxSize{-1.0f, -1.0f};
    std::vector<VRC::Vec2> m_chin;
    SlimFace m_face;
    // Test hook: measures given from outside stay until the next reset.
    bool m_measuresPinned = false;
    float m_pinnedHeadHeight = -1.0f;
};

}  // namespace VQE
