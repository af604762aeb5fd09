#include "vision/modules/foot/src/LegSegmentor.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace module {
namespace foot {

namespace {
constexpr int kWorkSide = 120;
}  // namespace

LegSegmentor::LegSegmentor(const Parameter& param)
    : FootBaseModel(param), m_flow(cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_ULTRAFAST)) {}

LegSegmentor::~LegSegmentor() = default;

int LegSegmentor::getSegmentation(const cv::Mat& crop, cv::Mat& first, cv::Mat& second, Foot& foot) {
    if (!m_loaded) return VORPA_ERR_NOT_INITED;
    const int rows = crop.rows, cols = crop.cols;
    cv::Mat input;
    cv::resize(crop, input, cv::Size(m_input_width, m_input_height), 0, 0, cv::INTER_LINEAR);
    foot.segmentedByNetwork = true;
    bool runNetwork = true;
    if (foot.trackingEnabled) {
        const float motion = getTrackingV(input.clone(), foot, kWorkSide, kWorkSide);
        if (motion < 1.0f && foot.hasPrevSegmentation) {
            foot.segmentedByNetwork = false;
            runNetwork = false;
        }
    }
    if (runNetwork) {
        if (!m_predictor) return VORPA_ERR_MODEL_MISSING;
        const int rc = runNet(input, m_output_name, m_out);
        if (rc != 0) return rc;
        // The view below must not read past the output.
        if (m_out.size() != size_t(m_input_height) * m_input_width * 3) return VORPA_ERR_NET;
        ++m_network_runs;
        const cv::Mat prob(m_input_height, m_input_width, CV_32FC3, m_out.data());
        cv::Mat bytes;
        prob.convertTo(bytes, CV_8UC3, 255.0);
        cv::resize(bytes, foot.segmentation, cv::Size(kWorkSide, kWorkSide), 0, 0, cv::INTER_LINEAR);
    }
    if (foot.trackingEnabled) fixAlphaByTracking(foot);
    foot.segmentation.copyTo(foot.prevSegmentation);
    foot.hasPrevSegmentation = true;

    cv::Mat full;
    cv::resize(foot.segmentation, full, cv::Size(m_input_width, m_input_height), 0, 0, cv::INTER_LINEAR);
    cv::Mat channels[3];
    cv::split(full, channels);
    mapLocalToOrigin(channels[2], first, cols, rows);
    mapLocalToOrigin(channels[1], second, cols, rows);
    return VORPA_OK;
}

float LegSegmentor::getTrackingV(cv::Mat image, Foot& foot, int width, int height) {
    cv::Mat gray;
    cv::cvtColor(image, gray, image.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    cv::resize(gray, foot.curGray, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    double motion = 0.0;
    if (!foot.hasPrevSegmentation) {
        foot.warpMap.create(height, width, CV_32FC2);
        foot.identityMap.create(height, width, CV_32FC2);
        foot.segmentation.create(height, width, CV_8UC3);
        for (int i = 0; i < height; ++i) {
            cv::Point2f* row = foot.identityMap.ptr<cv::Point2f>(i);
            for (int j = 0; j < width; ++j) row[j] = cv::Point2f(float(j), float(i));
        }
    } else {
        cv::Mat flow;
        // Where each pixel of this frame was in the previous one.
        m_flow->calc(foot.curGray, foot.prevGray, flow);
        foot.warpMap = flow + foot.identityMap;
        cv::multiply(flow, flow, foot.squaredFlow);
        const cv::Scalar s = cv::sum(foot.squaredFlow);
        motion = s[0] + s[1];
        cv::remap(foot.prevSegmentation, foot.warpedSegmentation, foot.warpMap, cv::noArray(), cv::INTER_LINEAR,
                  cv::BORDER_CONSTANT, cv::Scalar::all(0));
    }
    foot.curGray.copyTo(foot.prevGray);
    return static_cast<float>(motion / (double(image.rows) * image.cols));
}

int LegSegmentor::fixAlphaByTracking(Foot& foot) {
    if (!foot.hasPrevSegmentation) return VORPA_OK;
    if (foot.segmentedByNetwork) {
        cv::addWeighted(foot.segmentation, 0.5, foot.warpedSegmentation, 0.5, 0.0, foot.segmentation);
    } else {
        foot.segmentation = foot.warpedSegmentation.clone();
    }
    return VORPA_OK;
}

int LegSegmentor::mapLocalToOrigin(const cv::Mat& channel, cv::Mat& out, int width, int height) {
    cv::resize(channel, out, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    return VORPA_OK;
}

}  // namespace foot
}  // namespace module
}  // namespace vorpa
