#pragma once
// One face slot's landmark stage: turns a detected box (detection path) or
// the previous frame's landmarks (tracking path) into the 106- or 280-point
// set of the current frame, with score, pose, face actions and masks.  All
// networks live in the shared PredictorContainer; an instance owns only its
// per-face state (transforms, crops, smoothers, mask buffers, last points).
// One thread at a time; the container is used by one instance at a time.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/AlignTransform.h"
#include "vision/core/LandmarkFilters.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/face/src/FaceAlignTypes.h"
#include "vision/modules/face/src/FaceImage.h"
#include "vision/modules/face/src/MaskSmoothers.h"
#include "vision/modules/face/src/MemAllocator.h"
#include "vision/modules/face/src/MoveDetectHandler.h"

namespace vorpa {
namespace face2 {

class PredictorContainer;

namespace align {

class PreProcessor {
public:
    void init(int w, int h);
    // The image warped into w x h by the transform and converted to BGR by
    // its pixel format; an unknown combination leaves the result as it was.
    const cv::Mat& ProcessWarpImage(const cv::Mat& image, int format, ImageTransformNewAlign& transform, int w, int h);
    // The box squared, enlarged by 1.4 with zero padding (box becomes that
    // square) and resized nearest to w x h.  Only 8-bit BGR images.
    const cv::Mat& ProcessDetectionImage(const cv::Mat& image, cv::Rect_<float>& box, int w, int h);

private:
    cv::Mat m_gray, m_bgr, m_bgra, m_warped3, m_crop;
    MemAllocator m_memory;
};

class AlignAlgo {
public:
    AlignAlgo(PredictorContainer* container, int size);

    bool Init();
    bool InitExtra(uint64_t flags);
    void Release() {}

    // Detection path; image is the upright frame.  0, -101, -1.
    int FaceAlignment(const cv::Mat& image, cv::Rect_<float>& box, std::vector<cv::Point2f>& points,
                      std::vector<bool>& visibility, const InputParameter& param);
    // Tracking path on the unturned frame.  0, -101, -1.
    int FaceAlignment(const cv::Mat& image, std::vector<cv::Point2f>& points, std::vector<bool>& visibility,
                      bool partFace, const InputParameter& param, face::AlignmentOutput& out);

    bool doCnnAlignmentNewPhase2(const cv::Mat& image, const cv::Mat& crop, cv::Mat& landmarks, uint64_t flags,
                                 bool detect, face::ProbOutput& prob, int pixelFormat, bool partFace, bool& eye1Closed,
                                 bool& eye2Closed, bool& pout, float& pitch, float& yaw);
    int FaceAlignmentStage2(const cv::Mat& image, const std::vector<cv::Point2f>& points, const InputParameter& param,
                            std::vector<cv::Point2f>& out);
    void calFrontal3dPose(const cv::Mat& landmarks, const InputParameter& param, int cropHeight, int cropWidth,
                          bool& eye1Closed, bool& eye2Closed, bool& pout, float pitch, float yaw,
                          face::AlignmentOutput& out);
    void get_mask_output(face::MaskEntry masks[3]);

    static void convertMatToPoints(const cv::Mat& m, std::vector<cv::Point2f>& points, uint64_t flags);
    static void convertPointsToMat(const std::vector<cv::Point2f>& points, cv::Mat& m);

    int PredictExtraInfo(const cv::Mat& image, int pixelFormat, bool fast, ImageTransformNewAlign& transform,
                         cv::Mat& landmarks, uint64_t flags);
    int PredictIris(const cv::Mat& image, int pixelFormat, ImageTransformNewAlign& transform, cv::Mat& landmarks);
    cv::Mat PredictIrisSingle(const cv::Mat& image, int pixelFormat, const cv::Point2f& corner1,
                              const cv::Point2f& corner2, ImageTransformNewAlign& transform, bool mirror);
    static cv::Mat SolveAffineMat(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to);
    static cv::Mat MergeAffineMats(const cv::Mat& outer, const cv::Mat& inner);
    // The same on six-value 2 x 3 matrices; SolveAffine leaves zeros (and
    // answers false) when the system has no solution.
    static bool SolveAffine(const cv::Point2f* from, const cv::Point2f* to, int n, float out[6]);
    static void MergeAffine(const float outer[6], const float inner[6], float out[6]);

    void setFaceMaskSmoothOff(bool off) { m_face_smooth_off = off; }
    AvgFilterTracking& pointSmoother(int i) { return m_avg[i]; }
    AffineFilterTracking& affineSmoother(int i) { return m_affine[i]; }
    const cv::Mat& lastLandmarks() const { return m_last; }
    const ImageTransformNewAlign& refinementTransform() const { return m_refine; }
    const ImageTransformNewAlign& trackingTransform() const { return m_track; }
    int size() const { return m_size; }

private:
    bool Refuse(uint64_t flags) const;
    // Rescales the last landmarks to a new frame size; true when it did.
    bool ScaleToImage(const cv::Mat& image);
    void FirstPoints(const cv::Mat& m, int count, std::vector<cv::Point2f>& out) const;
    void ToLandmarkVector(const cv::Mat& m, int count, LandmarkVector& out) const;
    void ScaledMean(const std::vector<float>& table, float scale, int points, LandmarkVector& out) const;
    bool ClassifyEyesAndMouth(const cv::Mat& crop, uint64_t flags, bool& eye1, bool& eye2, bool& pout);

    PredictorContainer* m_container;
    int m_size;
    cv::Vec4f m_anchors;
    AvgFilterTracking m_avg[7];
    AffineFilterTracking m_affine[3];
    ImageTransform m_image_transform;
    cv::Mat m_aligned;  // 2 x 280, aligned frame of the current call
    cv::Mat m_last;     // 2 x 280, input image
    std::vector<cv::Point2f> m_points68;
    face::MoveDetectHandler m_move{10, 0.001f};
    cv::Mat m_mouth, m_teeth, m_face, m_fast_mouth, m_fast_teeth;
    face::MatComposeMaskOutput m_masks;
    cv::Mat m_mask_matrix;
    MouthMaskSmoother m_mouth_smoother;
    FaceMaskSmoother m_face_smoother;
    cv::Mat m_eye, m_brow, m_mouth_crop, m_iris, m_pout, m_buf4, m_buf3;
    PreProcessor m_pre;
    std::vector<bool> m_visibility;
    cv::Mat m_refine_crop, m_refine_bgr, m_refined, m_stage2_points;
    ImageTransformNewAlign m_stage2, m_track, m_refine, m_refit;
    cv::Mat m_track_forward, m_track_inverse;
    // Tracking fits since the transform last changed kind (held at 2), and
    // whether the last one used the part-face network.
    int m_fits_of_kind = 0;
    bool m_last_part_face = false;
    cv::Mat m_iris_crop, m_iris_bgr, m_iris_result, m_ones, m_iris_points, m_iris_eye[2];
    bool m_inited = false, m_extra_inited = false, m_just_detected = false;
    bool m_normal_masks = false, m_fast_masks = false, m_face_smooth_off = false;
    bool m_want_mouth = false, m_want_face = false, m_face_written = false;
    uint64_t m_last_flags = 0;
    int m_last_rows = 0, m_last_cols = 0;
    // Work lists reused between calls.
    std::vector<cv::Point2f> m_work_in, m_work_out;
    LandmarkVector m_lv, m_mean_lv;
    // Mapped point sets, one per size so that each keeps its buffer.
    cv::Mat m_tmp, m_tmp2, m_first_points, m_tmp106, m_tmp240, m_tmp240b;
};

}  // namespace align
}  // namespace face2
}  // namespace vorpa
