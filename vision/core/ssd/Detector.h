#pragma once
// The reusable single-shot box detector: scales a frame so that one side has
// the configured length and the other is a multiple of the network's largest
// stride, runs the network through a Predictor, decodes the multi-level
// outputs and reports boxes in frame pixels.  Configure with Init, load with
// InitModel, set the side length of the chosen mode, then Detect per frame.
// One thread at a time.

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/Predictor.h"
#include "vision/core/VisionTypes.h"
#include "vision/core/ssd/Proposal.h"

namespace vorpa {
namespace private_utils {
namespace ssd {

class Detector {
public:
    Detector();
    virtual ~Detector();
    Detector(const Detector&) = delete;
    Detector& operator=(const Detector&) = delete;

    // 0; -103 when the layer cannot be allocated; the layer's own code when
    // its configuration is refused.  On failure the detector is unchanged.
    int Init(std::vector<int> base_sizes, std::vector<int> min_sizes, std::vector<int> strides,
             std::vector<std::vector<float>> scales, std::vector<std::vector<float>> ratios, int top_n, int max_kept,
             float nms_threshold, float score_threshold, int bit_width, SideMode mode);
    // Input "data", outputs "data" + box names + score names, mean 128.
    int InitModel(const std::string& config, const char* weights, int weight_len, std::vector<std::string>& box_names,
                  std::vector<std::string>& score_names);
    // Only in side mode 0 (max) and 1 (min) respectively; -104 otherwise.
    int SetMaxSideLen(int length);
    int SetMinSideLen(int length);

    // Boxes (left, top, width, height) in frame pixels and their scores, by
    // descending score.  0; -104 without a side length of at least 1 for the
    // active mode; -101 empty frame; the predictor's codes.
    int Detect(cv::Mat image, std::vector<cv::Rect2f>& rects, std::vector<float>& scores);
    // -101 for an empty image; else reshapes the network to the image and runs it.
    int Inference(cv::Mat image, std::vector<AIRect>& boxes, std::vector<float>& scores);
    // The current outputs decoded into boxes in frame pixels.  0.
    int GetBox(std::vector<AIRect>& boxes, std::vector<float>& scores);

    int inputWidth() const { return m_input_width; }
    int inputHeight() const { return m_input_height; }
    float xScale() const { return m_x_scale; }
    float yScale() const { return m_y_scale; }
    int maxSideLen() const { return m_max_side; }
    int minSideLen() const { return m_min_side; }
    int largestStride() const { return m_largest_stride; }
    // Works out the network input size and scales for a frame; false when the
    // active side length is below 1 or the frame is empty.
    bool InputSize(int frame_width, int frame_height);

protected:
    // Takes a configured layer (replacing the current one) and the settings.
    void Adopt(std::unique_ptr<MultiScaleProposalLayer> layer, const std::vector<int>& strides, int bit_width,
               SideMode mode);

    int m_largest_stride = 0;
    int m_bit_width = 8;
    SideMode m_mode = kMinSide;
    int m_max_side = 0;
    int m_min_side = 0;
    int m_frame_width = 0;
    int m_frame_height = 0;
    int m_input_width = 0;
    int m_input_height = 0;
    int m_raw_width = 0;
    int m_raw_height = 0;
    float m_x_scale = 0.0f;
    float m_y_scale = 0.0f;
    cv::Mat m_scaled;
    std::vector<std::string> m_box_names;
    std::vector<std::string> m_score_names;
    std::unique_ptr<predict::Predictor> m_predictor;
    std::unique_ptr<MultiScaleProposalLayer> m_layer;
    // Per-frame work lists, kept so that a frame does not allocate.
    std::vector<AIRect> m_frame_boxes;
    std::vector<ModelOutput> m_box_views, m_score_views;
    std::vector<ModelOutput*> m_box_ptrs, m_score_ptrs;
    std::vector<Box> m_found;
};

// The detector with the Torch output layout and a cell offset.
class DetectorTorch : public Detector {
public:
    int Init(std::vector<int> base_sizes, std::vector<int> min_sizes, std::vector<int> strides,
             std::vector<std::vector<float>> scales, std::vector<std::vector<float>> ratios, int top_n, int max_kept,
             float nms_threshold, float score_threshold, int bit_width, SideMode mode, float offset);
};

}  // namespace ssd
}  // namespace private_utils
}  // namespace vorpa
