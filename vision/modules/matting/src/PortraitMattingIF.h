#pragma once
// The frame-size state of a portrait matting handle and its temporal
// smoothing: the network-size frames, the tracker, the carried and smoothed
// mattes and the previous binary alpha.  A derived class runs the network.
// One thread at a time.

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/VisionTypes.h"
#include "vision/modules/matting/src/MattingTracker.h"

namespace vorpa {

class PortraitMattingIF {
public:
    PortraitMattingIF() = default;
    virtual ~PortraitMattingIF();
    PortraitMattingIF(const PortraitMattingIF&) = delete;
    PortraitMattingIF& operator=(const PortraitMattingIF&) = delete;

    virtual int Process(cv::Mat image, ScreenOrient orient, unsigned char* alpha) = 0;

    // The network input size for a frame: short side `net_size`, long side
    // in the frame's proportion rounded to the nearest multiple of 16.
    static void CalNetInputSize(int net_size, int multiple, int image_width, int image_height, int& out_width,
                                int& out_height);

    // Makes the per-size state for an alpha of width x height; 0 at once for
    // the current size.
    int InitParam(int width, int height);

    // Smooths `matte` (tracking size) over time into the W x H `alpha`;
    // answers the box of the kept regions in alpha pixels, or
    // (100000, 10000, -100000, -10000) when nothing was kept.
    cv::Rect SmoothMatting(const float* matte, unsigned char* alpha);

    // Settings, public for the C functions and the tests.
    ScreenOrient orientation_ = kClockwiseRotate_0;
    int alpha_width_ = 0;
    int alpha_height_ = 0;
    int invoke_counter_ = 0;
    int refresh_period_ = 15;
    int edge_mode_ = 1;
    int video_mode_ = 1;
    bool flow_mode_ = true;
    bool realtime_model_ = true;
    float motion_threshold_ = 0.0f;
    int forward_type_ = -1;
    bool full_resolution_flow_ = false;
    int size_multiple_ = 16;
    bool half_size_tracking_ = false;
    int tracking_width_ = 0;
    int tracking_height_ = 0;
    float threshold_ = 0.7f;
    int net_size_ = 112;
    int current_width_ = -1;
    int current_height_ = -1;

    // Temporal state.
    std::unique_ptr<MattingTracker> tracker_;
    cv::Mat current_frame_;
    cv::Mat previous_frame_;
    std::vector<float> flow_pred_;
    std::vector<float> flow_prev_;
    std::vector<float> flow_combined_;
    std::vector<float> flow_combined_large_;
    std::vector<float> m_mask_opt_;
    std::vector<unsigned char> alpha_prev_;
    bool network_ran_ = true;
    bool run_network_next_ = true;
    bool has_previous_ = false;

protected:
    // Frees what the derived class sized per frame size.
    virtual void FreeSizeBuffers() {}
    void FreeBaseBuffers();
};

}  // namespace vorpa
