#pragma once
// Finds body key points inside boxes of an image: per box a letterboxed
// crop, one network run, heat-map (and PAF) decoding, mapping back to image
// pixels, conversion into the delivered key-point set and pruning of weak
// people.  One detector is driven by one thread at a time.

#include <memory>
#include <string>
#include <vector>

#include "vision/core/VisionTypes.h"
#include "vision/modules/skeleton/src/SkeletonTypes.h"

namespace brevalto {
class Thrustor;
}

namespace vorpa {
namespace skeleton {

class KeypointDetector {
public:
    enum ReshapeMode {
        RESHAPE_KEEP_HEIGHT = 0,
        RESHAPE_KEEP_WIDTH = 1,
        RESHAPE_FIXED = 2,
        RESHAPE_LONG_SIDE = 3,
        RESHAPE_SHORT_SIDE = 4,
    };

    // The package form of a configuration.
    struct PackageConfig {
        std::string heatmapName;
        int heatmapChannels = 0;
        std::string pafName;
        int pafChannels = 0;
        std::string featureName;
        int featureChannels = 0;
        std::string modelKptsSet;
        std::string resultKptsSet;
        int keypointNum = 0;
        int bitType = 1;
        int inputWidth = 0;
        int inputHeight = 0;
    };

    KeypointDetector();
    KeypointDetector(const std::string& kind, int networkType);
    KeypointDetector(const std::string& kind, int networkType, const PackageConfig& config);
    ~KeypointDetector();
    KeypointDetector(const KeypointDetector&) = delete;
    KeypointDetector& operator=(const KeypointDetector&) = delete;

    // The built-in "multi-person" or "single-person" settings; 0 or -1.
    int init(const std::string& kind, int networkType);
    int init(const std::string& kind, int networkType, const PackageConfig& config);

    int loadModelFromBuf(const std::string& config, const std::string& weight);
    void releaseModel();
    int setPostProcMode(int mode);
    int setInputSize(int w, int h);
    int setExtractBackboneFeature(int flag);
    int detectKeypoint(const cv::Mat& image, PixelFormatType format, std::vector<KeypointList>& people,
                       std::vector<cv::Rect>& outBoxes, const std::vector<cv::Rect>& boxes,
                       const std::vector<cv::Point2f>& centers);
    int getHeatmap(std::vector<float>& out);
    int getBackboneFeat(std::vector<float>& out);

    // Exposed for tests.
    int reshapeImage(const cv::Mat& image, PixelFormatType format, const cv::Rect& box, const cv::Point2f& center,
                     cv::Mat& input, cv::Rect_<float>& mapping) const;
    int reshapeImageToShape(const cv::Mat& image, PixelFormatType format, const cv::Rect& box,
                            const cv::Point2f& center, int W, int H, cv::Mat& input, cv::Rect_<float>& mapping) const;
    int runNet(const cv::Mat& input);
    int networkType() const { return network_type_; }
    int align() const { return align_; }
    int inputWidth() const { return input_width_; }
    int inputHeight() const { return input_height_; }
    int keypointNum() const { return keypoint_num_; }
    const std::string& modelKptsSet() const { return model_kpts_set_; }
    const std::vector<std::vector<float>>& outputBuffers() const { return output_map_data_buffer_; }
    void setPruning(float minScore, int minCount, int drop) {
        min_score_ = minScore;
        min_count_ = minCount;
        drop_pruned_ = drop;
    }

private:
    void configureDefaults(const std::string& kind, int networkType);
    int mapLocalToGlobal(const std::vector<std::vector<float>>& decoded, const cv::Rect_<float>& mapping,
                         std::vector<KeypointList>& people) const;
    void pruneFalseAlarm(std::vector<KeypointList>& people) const;

    std::unique_ptr<brevalto::Thrustor> net_;
    bool configured_ = false;
    int input_width_ = 0;
    int input_height_ = 0;
    int reshape_mode_ = RESHAPE_FIXED;
    int align_ = 8;
    int post_proc_mode_ = -1;
    std::string input_name_ = "data";
    std::string heatmap_name_;
    std::string paf_name_;
    std::string feature_name_;
    int heatmap_channels_ = 0;
    int paf_channels_ = 0;
    int feature_channels_ = 0;
    std::vector<std::string> output_names_;
    std::vector<int> output_channels_;
    std::vector<std::vector<float>> output_map_data_buffer_;
    std::vector<int> output_widths_;
    std::vector<int> output_heights_;
    int upsample_ = 4;
    int scale_ = 2;
    int paf_scale_ = 1;
    int keypoint_num_ = 18;
    float min_score_ = 0.6f;
    int min_count_ = 8;
    int drop_pruned_ = 0;
    int network_type_ = 0;
    std::string model_kpts_set_ = "cpm";
    std::string result_kpts_set_ = "cpm";
    int bit_type_ = 1;
    int extract_backbone_feature_ = 0;
    bool pending_ = false;
    std::vector<float> pending_heatmap_;
    std::vector<float> pending_feature_;
    int pending_heatmap_dims_[3] = {0, 0, 0};
    int pending_feature_dims_[3] = {0, 0, 0};
};

}  // namespace skeleton
}  // namespace vorpa
