#pragma once
// The object behind a skeleton handle: per frame it either detects people
// on the whole frame or refines tracked people inside boxes derived from
// their last key points, matches them to the previous frame by object
// key-point similarity (OKS), smooths them, removes duplicates and hands out
// ids.  One tracker is driven by one thread at a time.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vision/core/VisionTypes.h"
#include "vision/modules/skeleton/src/SkeletonTypes.h"

namespace vorpa {
namespace skeleton {

class KeypointDetector;
class ImgRotator;

// OKS of two people over the key points found in both; 0 when fewer than
// `minimum` are common, -1 when the counts differ.
float computeOKS(const KeypointList& a, const KeypointList& b, const std::vector<float>& sigmas, int minimum,
                 float scale);
float computePartialOKS(const KeypointList& a, const KeypointList& b, const std::vector<int>& idxs,
                        const std::vector<float>& sigmas, int minimum, float scale);
// Drops weak current key points: below 0.2 when found before, 0.5 when not.
int estimateKeypoints(KeypointList& current, const KeypointList& previous);
// Pulls small movements of weak key points towards the previous position.
int smoothKeypoints(KeypointList& current, const KeypointList& previous, float size, float sigma);
// The soft-thresholded median movement between two key-point lists, averaged
// with the last estimate (one value shared by every tracker).
cv::Point2f estimate_move(const KeypointList& previous, const KeypointList& current);
void reset_move_estimate();

struct KeypointTrackerParams {
    BoxGeometryParams box;
    int min_track_num = 1;
    int target_num = 2;
    int max_track_boxes = 1;
    int redetect_interval = -1;
    int id_mode = 1;
    float smooth_sigma = 0.03f;
    int motion_compensation = 0;
    int output_after_detection = 0;
    int iter_num_after_det = 0;
};

class KeypointTracker {
public:
    using KT_TrackedKeypointObject = skeleton::KT_TrackedKeypointObject;
    enum KT_TrackingMode { KT_DETECT = 0, KT_TRACK = 1 };

    explicit KeypointTracker(const KeypointTrackerParams& params = KeypointTrackerParams());
    ~KeypointTracker();
    KeypointTracker(const KeypointTracker&) = delete;
    KeypointTracker& operator=(const KeypointTracker&) = delete;

    int loadModelFromBuf(const std::string& modelType, const unsigned char* bytes, int length);
    int loadModel(const std::string& modelType, const char* path);
    bool modelLoaded() const { return model_loaded_ != 0; }

    int setKeypointSet(const std::string& name);
    int resetIds(int mode);
    int reset() { return resetIds(-1); }
    int setTargetNum(int n);
    int setNetworkType(int multi, int single);
    int setSmoothSigma(float sigma);
    int setDetectionInputSize(int w, int h);
    int setTrackingInputSize(int w, int h);
    int setExtractBackboneFeature(int v);
    int setResultKptsSet(int v);
    int setIterNumAfterDet(int n);
    int getIterNumAfterDet(int& n) const;
    int singleNetworkType() const { return single_network_type_; }

    // One step on an image; `boxes` are caller boxes (none: the tracker's own).
    int trackKeypoints(const cv::Mat& image, PixelFormatType format, std::vector<KT_KeypointObject>& results,
                       const std::vector<cv::Rect>& boxes);
    int trackKeypoints(const unsigned char* pixels, PixelFormatType format, int width, int height, int stride,
                       ScreenOrient orient, std::vector<KT_KeypointObject>& results,
                       const std::vector<cv::Rect>& boxes);
    int trackKeypointsIteratively(const unsigned char* pixels, PixelFormatType format, int width, int height,
                                  int stride, ScreenOrient orient, std::vector<KT_KeypointObject>& results,
                                  const std::vector<cv::Rect>& boxes);
    int getBackboneFeatandHeatmap(std::vector<float>& features, std::vector<float>& heatmaps, int& count,
                                  int& featureLength, int& heatmapLength) const;

    // Step parts, public for tests.
    int createNewTrackedObjects(const std::vector<KeypointList>& kpts, const std::vector<cv::Rect>& boxes,
                                const std::vector<int>& prevIdxs, const std::vector<float>& feature,
                                const std::vector<float>& heatmap, std::vector<KT_TrackedKeypointObject>& created);
    int associateTrackedObjects(std::vector<KT_TrackedKeypointObject>& created);
    int smoothTracking(std::vector<KT_TrackedKeypointObject>& created);
    int updateTrackedTargets(std::vector<KT_TrackedKeypointObject>& created, bool merge);
    int filterTargets();
    int eliminateInvalidTracked();
    int assignNewId();
    void _resetStatus();
    int decideTrackMode();

    std::vector<KT_TrackedKeypointObject>& targets() { return targets_; }
    const std::map<int, int>& idPool() const { return id_pool_; }
    const KeypointNameMap& keypointNames() const { return kpt_name_to_idx_; }
    const std::vector<float>& oksSigmas() const { return oks_sigmas_; }
    int trackingMode() const { return tracking_mode_; }
    KeypointTrackerParams& params() { return p_; }

private:
    int selectBoxes(std::vector<cv::Rect>& boxes, std::vector<cv::Point2f>& centers, std::vector<int>& idxs);
    int copyResult(std::vector<KT_KeypointObject>& results) const;
    int convertResultKpts(std::vector<KT_KeypointObject>& results) const;
    int markInPool(int id, bool inUse, int line);

    KeypointTrackerParams p_;
    std::vector<KT_TrackedKeypointObject> targets_;
    KeypointNameMap kpt_name_to_idx_;
    std::vector<float> oks_sigmas_;
    std::map<int, int> id_pool_;
    int next_id_ = 0;
    int tracking_mode_ = KT_DETECT;
    int track_count_ = 0;
    int image_width_ = 0;
    int image_height_ = 0;
    int multi_network_type_ = 0;
    int single_network_type_ = 1;
    std::string kpts_set_ = "cpm_hand_foot";
    std::string result_kpts_set_ = "cpm";
    int extract_backbone_feature_ = 0;
    int model_loaded_ = 0;
    std::shared_ptr<KeypointDetector> detect_detector_;
    std::shared_ptr<KeypointDetector> track_detector_;
    std::unique_ptr<ImgRotator> rotator_;
};

}  // namespace skeleton
}  // namespace vorpa
