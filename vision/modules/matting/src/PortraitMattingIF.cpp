#include "vision/modules/matting/src/PortraitMattingIF.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/modules/matting/src/MattingBlend.h"

namespace vorpa {

PortraitMattingIF::~PortraitMattingIF() { FreeBaseBuffers(); }

void PortraitMattingIF::CalNetInputSize(int net_size, int multiple, int image_width, int image_height,
                                        int& out_width, int& out_height) {
    int v;
    if (image_height >= image_width) {
        v = static_cast<int>(static_cast<float>(image_height) * net_size / image_width);
        out_width = net_size;
    } else {
        v = static_cast<int>(static_cast<float>(image_width) * net_size / image_height);
        out_height = net_size;
    }
    if (multiple > 0 && v % multiple != 0) v = multiple * static_cast<int>(static_cast<float>(v) / multiple + 0.5f);
    if (image_height >= image_width)
        out_height = v;
    else
        out_width = v;
}

void PortraitMattingIF::FreeBaseBuffers() {
    tracker_.reset();
    std::vector<float>().swap(flow_pred_);
    std::vector<float>().swap(flow_prev_);
    std::vector<float>().swap(flow_combined_);
    std::vector<float>().swap(flow_combined_large_);
    std::vector<float>().swap(m_mask_opt_);
    std::vector<unsigned char>().swap(alpha_prev_);
}

namespace {

template <class T>
bool allocate(std::vector<T>& buffer, size_t n, const char* name) {
    try {
        buffer.assign(n, T());
        return true;
    } catch (const std::bad_alloc&) {
        VorpaLog("%s malloc fail...\n", name);
        return false;
    }
}

}  // namespace

int PortraitMattingIF::InitParam(int width, int height) {
    if (width == current_width_ && height == current_height_) return VORPA_OK;
    if (current_width_ > 0 || current_height_ > 0) {
        FreeSizeBuffers();
        FreeBaseBuffers();
    }
    // A failure below leaves no current size, so the next frame starts over.
    current_width_ = current_height_ = -1;
    alpha_width_ = width;
    alpha_height_ = height;
    if (std::max(width, height) > 300 && half_size_tracking_) {
        tracking_width_ = width / 2;
        tracking_height_ = height / 2;
    } else {
        tracking_width_ = width;
        tracking_height_ = height;
    }
    motion_threshold_ = tracking_width_ * tracking_height_ * 0.01f;
    invoke_counter_ = 0;
    orientation_ = kClockwiseRotate_0;

    tracker_.reset(new (std::nothrow) MattingTracker());
    if (!tracker_) {
        VorpaLog("tracker_ malloc fail...\n");
        return VORPA_ERR_ALLOC;
    }
    const int rc = tracker_->Init(tracking_width_, tracking_height_, full_resolution_flow_);
    if (rc != VORPA_OK) {
        VorpaLog("tracker_ init fail...\n");
        return rc;
    }
    network_ran_ = run_network_next_ = true;
    has_previous_ = false;

    const size_t small = static_cast<size_t>(tracking_width_) * tracking_height_;
    const size_t large = static_cast<size_t>(width) * height;
    if (!allocate(flow_pred_, small, "flow_pred_") || !allocate(flow_prev_, small, "flow_prev_") ||
        !allocate(flow_combined_, small, "flow_combined_") ||
        !allocate(flow_combined_large_, large, "flow_combined_large_") ||
        !allocate(m_mask_opt_, small, "m_mask_opt_") || !allocate(alpha_prev_, large, "alpha_prev_"))
        return VORPA_ERR_ALLOC;
    return VORPA_OK;
}

cv::Rect PortraitMattingIF::SmoothMatting(const float* matte, unsigned char* alpha) {
    const int w = tracking_width_, h = tracking_height_;
    const int n = w * h;
    const int W = alpha_width_, H = alpha_height_;
    const float k = flow_mode_ ? 0.8f : 0.5f;
    const int* xy = tracker_->flowXY();

    auto carry = [&]() {
        for (int p = 0; p < n; ++p) flow_pred_[p] = flow_prev_[xy[2 * p] * w + xy[2 * p + 1]];
    };

    if (network_ran_) {
        std::copy(matte, matte + n, flow_combined_.begin());
        if (has_previous_ && flow_mode_) {
            double S = 0.0, D = 0.0;
            for (int p = 0; p < n; ++p) {
                S += matte[p];
                D += std::fabs(flow_prev_[p] - matte[p]);
            }
            // A scene that changed by at least the matte's own mass is not
            // carried: the new matte stands alone.
            if (D < S) {
                carry();
                BlendCarriedMatte(matte, flow_pred_.data(), tracker_->flowV(), k, flow_combined_.data(), n);
            }
        } else if (has_previous_) {
            for (int p = 0; p < n; ++p) {
                const float f = matte[p], g = flow_prev_[p];
                const float hh = std::min(std::max(4.0f * f * (f - 1.0f) + 1.0f, 0.0f), 1.0f);
                const float m = g + hh * (2.0f - hh) * (f - g);
                flow_combined_[p] = f + k * (m - f);
            }
        }
        if (!has_previous_ && video_mode_ != 0) has_previous_ = true;
        if (video_mode_ != 0) flow_prev_ = flow_combined_;
    } else if (flow_mode_) {
        carry();
        flow_prev_.swap(flow_pred_);
        flow_combined_ = flow_prev_;
    } else {
        flow_combined_ = flow_prev_;
    }

    if (w == W && h == H) {
        std::copy(flow_combined_.begin(), flow_combined_.end(), flow_combined_large_.begin());
    } else {
        cv::Mat src(h, w, CV_32F, flow_combined_.data());
        cv::Mat dst(H, W, CV_32F, flow_combined_large_.data());
        cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_LINEAR);
    }

    cv::Mat out(H, W, CV_8U, alpha);
    out.setTo(0);
    const int N = W * H;
    const float* large = flow_combined_large_.data();
    if (video_mode_ == 1) {
        for (int p = 0; p < N; ++p) {
            const float v = large[p];
            const bool on = alpha_prev_[p] == 0 ? v > threshold_ : static_cast<double>(v) > 0.2;
            alpha[p] = on ? 255 : 0;
        }
    } else {
        for (int p = 0; p < N; ++p) alpha[p] = large[p] > threshold_ ? 255 : 0;
    }

    // Region filter: small blobs go, small holes stay holes, outlines filled.
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(out, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
    std::vector<char> keep(contours.size(), 0);
    for (size_t i = 0; i < contours.size(); ++i) {
        const double area = std::fabs(cv::contourArea(contours[i]));
        const bool no_parent = hierarchy[i][3] < 0;
        keep[i] = !(area < 100.0 || (no_parent && area < 500.0));
    }
    out.setTo(0);
    int min_x = 100000, max_x = 0, min_y = 10000, max_y = 0;
    for (size_t i = 0; i < contours.size(); ++i) {
        if (!keep[i]) continue;
        for (const cv::Point& q : contours[i]) {
            min_x = std::min(min_x, q.x);
            max_x = std::max(max_x, q.x);
            min_y = std::min(min_y, q.y);
            max_y = std::max(max_y, q.y);
        }
    }
    for (size_t i = 0; i < contours.size(); ++i) {
        if (!keep[i]) continue;
        const bool outer = hierarchy[i][3] < 0;
        cv::drawContours(out, contours, static_cast<int>(i), cv::Scalar(outer ? 255 : 0), cv::FILLED, cv::LINE_8);
    }

    cv::Mat prev(H, W, CV_8U, alpha_prev_.data());
    switch (edge_mode_) {
        case 1: {
            out.copyTo(prev);
            cv::GaussianBlur(out, out, cv::Size(3, 3), 1.0);
            // The matte can leave 0..1 slightly (a network's raw output); the
            // product is kept within a byte rather than wrapped.
            for (int p = 0; p < N; ++p)
                alpha[p] = cv::saturate_cast<unsigned char>(static_cast<int>(flow_combined_large_[p] * alpha[p]));
            break;
        }
        case 2: {
            cv::Mat dilated;
            cv::dilate(out, dilated, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)), cv::Point(-1, -1), 2,
                       cv::BORDER_CONSTANT, cv::Scalar(0));
            out.copyTo(prev);
            cv::addWeighted(out, 0.5, dilated, 0.5, 0.0, out);
            cv::GaussianBlur(out, out, cv::Size(3, 3), 1.0);
            cv::GaussianBlur(out, out, cv::Size(3, 3), 1.0);
            break;
        }
        case 3:
            out.copyTo(prev);
            cv::GaussianBlur(out, out, cv::Size(5, 5), 2.0);
            cv::GaussianBlur(out, out, cv::Size(3, 3), 1.0);
            break;
        default:
            break;
    }
    return cv::Rect(min_x, min_y, max_x - min_x, max_y - min_y);
}

}  // namespace vorpa
