#include "vision/modules/skeleton/src/KeypointTracker.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/skeleton/src/BoxGeometry.h"
#include "vision/modules/skeleton/src/ImgRotator.h"
#include "vision/modules/skeleton/src/KeypointDetector.h"
#include "vision/modules/skeleton/src/KeypointSets.h"

namespace vorpa {
namespace skeleton {

namespace {

constexpr int kNetParamLines = 20;
constexpr int kFeatureNetworkType = 3;

std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
    return s;
}

bool parseInt(const std::string& s, int lo, int hi, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (!end || *end != '\0' || v < lo || v > hi) return false;
    out = int(v);
    return true;
}

// The package's text configuration of both networks, checked line by line:
// the values size letterbox images and output buffers, so nothing out of
// range gets through.
struct NetParam {
    std::vector<std::string> lines;
    int num[kNetParamLines] = {};
};

bool parseNetParam(const std::string& text, NetParam& np) {
    std::istringstream in(trimRight(text));
    std::string line;
    while (std::getline(in, line)) {
        line = trimRight(line);
        if (!line.empty()) np.lines.push_back(line);
    }
    if (np.lines.size() != size_t(kNetParamLines)) return false;
    struct Range {
        int line, lo, hi;
    };
    static const Range ranges[] = {
        {0, -2147483647, 2147483647}, {1, -2147483647, 2147483647},  // network types: checked by their setter
        {3, 0, 1024}, {5, 0, 1024}, {7, 0, 1024}, {9, 0, 1024},        // channel counts
        {12, 1, 64}, {13, 1, 64},                                      // key points per person
        {14, 1, 2}, {15, 1, 2},                                        // bit types
        {16, 1, 4096}, {17, 1, 4096}, {18, 1, 4096}, {19, 1, 4096},    // input sizes
    };
    for (const Range& r : ranges)
        if (!parseInt(np.lines[size_t(r.line)], r.lo, r.hi, np.num[r.line])) return false;
    return true;
}

cv::Mat imageDataToMat(const unsigned char* pixels, PixelFormatType format, int width, int height, int stride) {
    switch (format) {
        case kPixelFormat_RGBA8888:
        case kPixelFormat_BGRA8888:
            return cv::Mat(height, width, CV_8UC4, const_cast<unsigned char*>(pixels), size_t(stride));
        case kPixelFormat_BGR888:
        case kPixelFormat_RGB888:
            return cv::Mat(height, width, CV_8UC3, const_cast<unsigned char*>(pixels), size_t(stride));
        default:
            VorpaLog("unsupported image format: %d\n", int(format));
            return cv::Mat();
    }
}

}  // namespace

KeypointTracker::KeypointTracker(const KeypointTrackerParams& params) : p_(params) {
    if (setKeypointSet("cpm") != 0) VorpaLog("failed to load keypoint set\n");
    if (resetIds(p_.id_mode) != 0) VorpaLog("failed to reset id\n");
    rotator_.reset(new (std::nothrow) ImgRotator());
}

KeypointTracker::~KeypointTracker() = default;

int KeypointTracker::setKeypointSet(const std::string& name) {
    std::vector<std::string> names;
    std::vector<float> sigmas;
    if (tracker_keypoint_set(name, names, sigmas) != 0) return -1;
    if (names.size() != sigmas.size()) {
        VorpaLog("mismatched keypoint number: names(%zu) vs. oks_sigma(%zu)\n", names.size(), sigmas.size());
        return -1;
    }
    kpt_name_to_idx_.clear();
    for (size_t i = 0; i < names.size(); ++i) kpt_name_to_idx_[names[i]] = int(i);
    oks_sigmas_ = sigmas;
    return 0;
}

int KeypointTracker::resetIds(int mode) {
    _resetStatus();
    if (mode == 0 || mode == 1) {
        p_.id_mode = mode;
    } else if (mode != -1) {
        VorpaLog("unknown id mode: %d\n", mode);
        return -1;
    }
    id_pool_.clear();
    next_id_ = 0;
    for (int i = 0; i < p_.target_num; ++i) id_pool_[i] = 0;
    return 0;
}

int KeypointTracker::setTargetNum(int n) {
    p_.redetect_interval = n < 2 ? -1 : 30;
    p_.min_track_num = 1;
    p_.target_num = n;
    if (resetIds(-1) != 0) {
        VorpaLog("failed to reset id\n");
        return -1;
    }
    return 0;
}

int KeypointTracker::setNetworkType(int multi, int single) {
    if (single < 0 || single > 7) {
        VorpaLog("Invalid single network type\n");
        return -1;
    }
    if (multi < 0 || multi > 7) {
        VorpaLog("Invalid multi network type\n");
        return -1;
    }
    const bool base = single == 1 && multi == 0;
    p_.box.head_top_ratio = base ? 5.f : 2.f;
    p_.smooth_sigma = base ? 0.03f : 0.035f;
    p_.box.hip_center = base ? 1 : 0;
    multi_network_type_ = multi;
    single_network_type_ = single;
    return 0;
}

int KeypointTracker::setSmoothSigma(float sigma) {
    p_.smooth_sigma = sigma;
    return 0;
}

int KeypointTracker::setDetectionInputSize(int w, int h) {
    if (!detect_detector_) return -1;
    return detect_detector_->setInputSize(w, h);
}

int KeypointTracker::setTrackingInputSize(int w, int h) {
    if (!track_detector_) return -1;
    return track_detector_->setInputSize(w, h);
}

int KeypointTracker::setExtractBackboneFeature(int v) {
    if (v < 1 || single_network_type_ == kFeatureNetworkType) {
        extract_backbone_feature_ = v >= 1 ? 1 : 0;
        if (track_detector_) track_detector_->setExtractBackboneFeature(extract_backbone_feature_);
        return 0;
    }
    VorpaLog("Invalid network type\n");
    return -1;
}

int KeypointTracker::setResultKptsSet(int v) {
    if (v == 1) {
        result_kpts_set_ = "cpm_hand_foot";
    } else if (v == 0) {
        result_kpts_set_ = "cpm";
    } else {
        VorpaLog("Invalid result kpts set\n");
        return -1;
    }
    return 0;
}

int KeypointTracker::setIterNumAfterDet(int n) {
    p_.iter_num_after_det = n;
    return 0;
}

int KeypointTracker::getIterNumAfterDet(int& n) const {
    n = p_.iter_num_after_det;
    return 0;
}

int KeypointTracker::loadModel(const std::string& modelType, const char* path) {
    unsigned char* buf = nullptr;
    int len = 0;
    const int r = ReadFileToBuf(path, &buf, len);
    if (r != 0) return r;
    const int loaded = loadModelFromBuf(modelType, buf, len);
    std::free(buf);
    return loaded;
}

int KeypointTracker::loadModelFromBuf(const std::string& modelType, const unsigned char* bytes, int length) {
    model_loaded_ = 0;
    if (!bytes) return -3;
    if (modelType != "tracker") {
        VorpaLog("unknown model type\n");
        return -5;
    }
    package::ModelPackage pkg(package::packageKey("skeleton"));
    if (pkg.InitFromBuf(reinterpret_cast<const char*>(bytes), length) != 0) {
        VorpaLog("InitModel failed\n");
        return -5;
    }
    bool configured = false;
    NetParam np;
    {
        std::map<std::string, std::string> entry;
        if (pkg.Extract("net_param", entry) == 0 && entry.count("config") && entry.count("weight")) {
            const std::string text = trimRight(entry["config"]);
            if (text.empty() || !parseNetParam(text, np)) {
                VorpaLog("Invalid net_param config\n");
                return -107;
            }
            if (setNetworkType(np.num[0], np.num[1]) != 0) return -104;
            if (setKeypointSet(kpts_set_) != 0) {
                VorpaLog("failed to load keypoint set\n");
                return -5;
            }
            configured = true;
        }
    }
    auto makeDetector = [&](bool multi) -> std::shared_ptr<KeypointDetector> {
        auto d = std::make_shared<KeypointDetector>();
        const std::string kind = multi ? "multi-person" : "single-person";
        const int type = multi ? multi_network_type_ : single_network_type_;
        int r = 0;
        if (!configured) {
            r = d->init(kind, type);
        } else {
            const auto& l = np.lines;
            KeypointDetector::PackageConfig c;
            c.heatmapName = multi ? l[2] : l[6];
            c.heatmapChannels = multi ? np.num[3] : np.num[7];
            c.pafName = l[4];
            c.pafChannels = np.num[5];
            c.featureName = l[8];
            c.featureChannels = np.num[9];
            c.modelKptsSet = multi ? l[10] : l[11];
            c.resultKptsSet = kpts_set_;
            c.keypointNum = multi ? np.num[12] : np.num[13];
            c.bitType = multi ? np.num[14] : np.num[15];
            c.inputWidth = multi ? np.num[16] : np.num[18];
            c.inputHeight = multi ? np.num[17] : np.num[19];
            r = d->init(kind, type, c);
        }
        return r == 0 ? d : nullptr;
    };
    auto loadEntry = [&](const char* name, KeypointDetector& d) -> int {
        std::map<std::string, std::string> entry;
        if (pkg.Extract(name, entry) != 0) return -101;
        if (!entry.count("config") || !entry.count("weight")) {
            VorpaLog("Model you provide neither contain config nor weight\n");
            return -5;
        }
        return d.loadModelFromBuf(entry["config"], entry["weight"]) == 0 ? 0 : -5;
    };
    std::shared_ptr<KeypointDetector> multi = makeDetector(true);
    if (!multi) return -104;
    detect_detector_ = multi;
    int r = loadEntry("multi", *detect_detector_);
    if (r != 0) return r;
    std::shared_ptr<KeypointDetector> single = makeDetector(false);
    if (!single) return -104;
    single->setExtractBackboneFeature(extract_backbone_feature_);
    track_detector_ = single;
    r = loadEntry("single", *track_detector_);
    if (r != 0) return r;
    model_loaded_ = 1;
    return 0;
}

int KeypointTracker::decideTrackMode() {
    const bool anyValid =
        std::any_of(targets_.begin(), targets_.end(), [](const KT_TrackedKeypointObject& o) { return o.valid != 0; });
    if (!anyValid || int(targets_.size()) < p_.min_track_num) {
        tracking_mode_ = KT_DETECT;
        track_count_ = 0;
        return 0;
    }
    tracking_mode_ = KT_TRACK;
    if (p_.redetect_interval >= 0 && int(targets_.size()) < p_.target_num && track_count_ >= p_.redetect_interval) {
        tracking_mode_ = KT_DETECT;
        track_count_ = 0;
        return 0;
    }
    ++track_count_;
    return 0;
}

int KeypointTracker::selectBoxes(std::vector<cv::Rect>& boxes, std::vector<cv::Point2f>& centers,
                                 std::vector<int>& idxs) {
    std::sort(targets_.begin(), targets_.end(),
              [](const KT_TrackedKeypointObject& a, const KT_TrackedKeypointObject& b) { return a.reward > b.reward; });
    for (size_t i = 0; i < targets_.size() && int(boxes.size()) < p_.max_track_boxes; ++i) {
        if (!targets_[i].valid) {
            VorpaLog("invalid keypoints in selectBoxes idx(%zu)\n", i);
            return -1;
        }
        boxes.push_back(targets_[i].trackBox);
        centers.push_back(targets_[i].center);
        idxs.push_back(int(i));
    }
    for (KT_TrackedKeypointObject& o : targets_) ++o.reward;
    return 0;
}

int KeypointTracker::copyResult(std::vector<KT_KeypointObject>& results) const {
    results.clear();
    for (const KT_TrackedKeypointObject& o : targets_) {
        KT_KeypointObject r;
        r.id = o.id;
        r.keypoints = o.keypoints;
        r.box = o.resultBox;
        results.push_back(std::move(r));
    }
    std::sort(results.begin(), results.end(),
              [](const KT_KeypointObject& a, const KT_KeypointObject& b) { return a.id < b.id; });
    return 0;
}

int KeypointTracker::convertResultKpts(std::vector<KT_KeypointObject>& results) const {
    for (KT_KeypointObject& r : results) {
        std::vector<KeypointList> one = {r.keypoints};
        if (convertKpts(one, kpts_set_, result_kpts_set_) != 0) return -1;
        r.keypoints = std::move(one[0]);
    }
    return 0;
}

int KeypointTracker::trackKeypoints(const cv::Mat& image, PixelFormatType format,
                                    std::vector<KT_KeypointObject>& results, const std::vector<cv::Rect>& callerBoxes) {
    if (!model_loaded_ || !detect_detector_ || !track_detector_) return -10;
    if (image.cols != image_width_ || image.rows != image_height_) {
        image_width_ = image.cols;
        image_height_ = image.rows;
        _resetStatus();
    }
    const int W = image_width_, H = image_height_;
    std::vector<cv::Rect> boxes;
    std::vector<cv::Point2f> centers;
    std::vector<int> prevIdxs;
    bool merge = false;
    if (callerBoxes.empty()) {
        const int r = updateBoxCenterOfObjects(targets_, W, H, p_.box, kpt_name_to_idx_);
        if (r != 0) return r;
        rearrangeBoxForMultiObjects(targets_, p_.box.min_box_width, p_.box.min_box_height,
                                    p_.box.overlap_split_ratio, kpt_name_to_idx_);
        eliminateInvalidTracked();
        decideTrackMode();
        if (tracking_mode_ == KT_TRACK && selectBoxes(boxes, centers, prevIdxs) != 0) return -1;
        merge = tracking_mode_ == KT_TRACK;
    } else {
        boxes.assign(callerBoxes.begin(),
                     callerBoxes.begin() + std::min<ptrdiff_t>(ptrdiff_t(callerBoxes.size()),
                                                               std::max(p_.max_track_boxes, 0)));
        tracking_mode_ = KT_TRACK;
    }
    if (!checkBoxesCenters(boxes, centers, 0, 0, W, H)) {
        VorpaLog("invalid box or center\n");
        if (resetIds(-1) != 0) VorpaLog("failed to reset id\n");
        return -1;
    }

    std::vector<KeypointList> people;
    std::vector<cv::Rect> peopleBoxes;
    std::vector<float> feature, heatmap;
    if (tracking_mode_ == KT_DETECT) {
        if (!p_.output_after_detection) {
            if (copyResult(results) != 0 || convertResultKpts(results) != 0) return -1;
        }
        if (detect_detector_->detectKeypoint(image, format, people, peopleBoxes, {}, {}) != 0) return -1;
    } else if (tracking_mode_ == KT_TRACK) {
        if (track_detector_->detectKeypoint(image, format, people, peopleBoxes, boxes, centers) != 0) return -1;
        if (extract_backbone_feature_) {
            if (single_network_type_ != kFeatureNetworkType) {
                VorpaLog("Invalid network type\n");
                return -1;
            }
            if (track_detector_->getBackboneFeat(feature) != 0 || track_detector_->getHeatmap(heatmap) != 0)
                return -1;
        }
    } else {
        VorpaLog("unknown tracking mode %d\n", tracking_mode_);
        return -1;
    }
    // One person per box in tracking mode: the box's person is the one the
    // box was taken from.
    std::vector<int> idxsForPeople;
    if (merge) {
        for (size_t i = 0; i < peopleBoxes.size(); ++i) {
            const auto it = std::find(boxes.begin(), boxes.end(), peopleBoxes[i]);
            idxsForPeople.push_back(prevIdxs[size_t(it - boxes.begin())]);
        }
    }
    for (auto& e : id_pool_) e.second = 0;
    for (KT_TrackedKeypointObject& o : targets_) o.matched = 0;

    std::vector<KT_TrackedKeypointObject> created;
    if (createNewTrackedObjects(people, peopleBoxes, idxsForPeople, feature, heatmap, created) != 0) return -1;
    if (associateTrackedObjects(created) != 0) return -1;
    if (smoothTracking(created) != 0) return -1;
    if (updateTrackedTargets(created, merge) != 0) return -1;
    if (filterTargets() != 0) return -1;
    if (eliminateInvalidTracked() != 0) return -1;
    if (assignNewId() != 0) return -1;

    if (tracking_mode_ == KT_TRACK || p_.output_after_detection) {
        if (copyResult(results) != 0 || convertResultKpts(results) != 0) return -1;
    }
    if (tracking_mode_ == KT_DETECT) {
        for (KT_TrackedKeypointObject& o : targets_) {
            if (!o.valid || o.prevIdx >= 0) continue;
            if (updateBoxCenterOfKeypoints(o.keypoints, o.trackBox, o.center, p_.box, W, H, kpt_name_to_idx_) != 0)
                o.valid = 0;
        }
    }
    return 0;
}

int KeypointTracker::trackKeypoints(const unsigned char* pixels, PixelFormatType format, int width, int height,
                                    int stride, ScreenOrient orient, std::vector<KT_KeypointObject>& results,
                                    const std::vector<cv::Rect>& boxes) {
    if (!model_loaded_) return -10;
    cv::Mat image = imageDataToMat(pixels, format, width, height, stride);
    if (image.empty() || !rotator_) return -1;
    cv::Mat turned = rotator_->Rotate(image, orient);
    std::vector<KT_KeypointObject> local;
    const int r = trackKeypoints(turned, format, local, boxes);
    if (r != 0) return r;
    const int W = turned.cols, H = turned.rows;
    for (KT_KeypointObject& o : local) {
        // Missing points stay (-1, -1) rather than being turned.
        for (KD_Keypoint& k : o.keypoints) {
            if (!k.is_detect) continue;
            const cv::Point p = unrotate_xy(k.x, k.y, W, H, orient);
            k.x = p.x;
            k.y = p.y;
        }
        o.box = unrotateBox(o.box, W, H, orient);
    }
    results = std::move(local);
    return 0;
}

int KeypointTracker::trackKeypointsIteratively(const unsigned char* pixels, PixelFormatType format, int width,
                                               int height, int stride, ScreenOrient orient,
                                               std::vector<KT_KeypointObject>& results,
                                               const std::vector<cv::Rect>& boxes) {
    int r = trackKeypoints(pixels, format, width, height, stride, orient, results, boxes);
    if (r != 0 || tracking_mode_ != KT_DETECT || targets_.empty()) return r;
    for (int i = 0; i < p_.iter_num_after_det; ++i) {
        r = trackKeypoints(pixels, format, width, height, stride, orient, results, boxes);
        if (r != 0) return r;
    }
    return 0;
}

int KeypointTracker::getBackboneFeatandHeatmap(std::vector<float>& features, std::vector<float>& heatmaps, int& count,
                                               int& featureLength, int& heatmapLength) const {
    if (single_network_type_ != kFeatureNetworkType) {
        VorpaLog("Invalid network type\n");
        return -1;
    }
    std::vector<const KT_TrackedKeypointObject*> order;
    for (const KT_TrackedKeypointObject& o : targets_) order.push_back(&o);
    std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
    count = int(order.size());
    featureLength = heatmapLength = 0;
    features.clear();
    heatmaps.clear();
    if (order.empty()) return 0;
    featureLength = int(order[0]->backboneFeat.size());
    heatmapLength = int(order[0]->heatmap.size());
    for (const auto* o : order) {
        if (int(o->backboneFeat.size()) != featureLength || int(o->heatmap.size()) != heatmapLength) return -1;
        features.insert(features.end(), o->backboneFeat.begin(), o->backboneFeat.end());
        heatmaps.insert(heatmaps.end(), o->heatmap.begin(), o->heatmap.end());
    }
    return 0;
}

}  // namespace skeleton
}  // namespace vorpa
