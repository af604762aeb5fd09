#pragma once
// Portrait matting on the neural-network facade: one segmentation network,
// an optional presence score, key-frame scheduling and the region crop.
// One handle of the C interface is one object; one thread at a time.

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/matting/src/PortraitMattingIF.h"

namespace VEXONN {
class VexoNNEngine;
}

namespace vorpa {

// `rect` grown by `ratio` on each side, given the image's aspect ratio and
// kept inside the image.
cv::Rect enlarge_rect(const cv::Rect& rect, const cv::Mat& image, float ratio);

class PortraitMatting : public PortraitMattingIF {
public:
    PortraitMatting();
    ~PortraitMatting() override;

    int InitModelFromBuf(const char* buffer, int length, int kind);
    int Process(cv::Mat image, ScreenOrient orient, unsigned char* alpha) override;
    int Inference(const cv::Mat& image, ScreenOrient orient, float& score);
    int InitParam(int width, int height);
    // Left, right, top, bottom of the kept region grown by `margin`, divided
    // by the alpha size; all 0 without a region.
    void GetRectFloat(int margin, float& left, float& right, float& top, float& bottom) const;
    // Softens a W x H grey matte and resizes it to out_w x out_h (written to
    // `out`).  The input is not modified.
    int ProcessBorder(const unsigned char* matte, int width, int height, int out_w, int out_h, unsigned char* out);

    bool engineReady() const { return static_cast<bool>(m_engine); }

    std::shared_ptr<VEXONN::VexoNNEngine> m_engine;
    std::string m_oclKernelBinPath = "./";
    std::vector<float> m_mask;
    std::vector<float> m_transformBuffer;
    bool person_present_ = false;
    cv::Rect region_;
    bool model_loaded_ = false;
    std::string model_version_;
    float output_gain_ = 1.0f;
    int output_mode_ = 2;
    // How many times the network ran (tests watch the key-frame schedule).
    long long inference_count_ = 0;

protected:
    void FreeSizeBuffers() override;

private:
    const cv::Mat& currentGrey();

    cv::Mat current_grey_;
    cv::Mat previous_grey_;
};

}  // namespace vorpa
