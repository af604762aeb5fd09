#pragma once
// One cat face slot's landmark aligner: places the 82 landmarks from a new
// box with the initialising network, or from the slot's own crop transform
// with the tracking network, maps them into the caller's frame and keeps
// the transform following the face.  The networks belong to the module and
// are shared by all slots; one thread at a time.

#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/AlignTransform.h"
#include "vision/core/LandmarkFilters.h"
#include "vision/modules/catface/src/AlignmentConfig.h"

namespace brevalto {
class Thrustor;
}

namespace vorpa {
namespace catface {

class Alignment : public AvgFilterTracking {
public:
    using AvgFilterTracking::init;
    // Always true.
    bool init(brevalto::Thrustor* net30, brevalto::Thrustor* net360);
    int release() { return 0; }

    // Writes the crop into the chosen network, runs it and decodes the
    // landmarks (2 x 82, crop pixels); false when the network refuses the
    // crop, or its blobs do not fit.
    bool doCnnPredict(const cv::Mat& input, cv::Mat& landmarks, bool use360);

    // From a box of the upright work image; the points come back in the
    // caller's frame.  0 or -1.
    int alignment(const cv::Mat& image, const cv::Rect_<float>& box, std::vector<cv::Point2f>& points, float& score,
                  int& tracking_count, int orientation_degrees);
    // From the slot's transform on the caller's frame as wrapped; `format`
    // says how a three-channel frame is ordered.  0 or -1.
    int alignment(const cv::Mat& image, std::vector<cv::Point2f>& points, float& score, int& tracking_count,
                  unsigned format = 0);

    static void MatToPoints(const cv::Mat& landmarks, std::vector<cv::Point2f>& points);

    ImageTransform& transform() { return m_transform; }
    int trackingCount() const { return m_count; }
    void setTrackingCount(int count) { m_count = count; }
    const cv::Mat& networkInput() const { return m_input; }
    // The numeric form of the tracking network's input (8, 16 or 32 bits),
    // for networks built in another form than the shipped one.
    void setTrackingInputBits(int bits) { m_bits30 = bits; }

private:
    void MapToFrame();

    ImageTransform m_transform;
    cv::Vec4f m_anchors;
    int m_count = 0;
    int m_bits30 = AlignmentConfig::align_30_bits;
    brevalto::Thrustor* m_net30 = nullptr;
    brevalto::Thrustor* m_net360 = nullptr;
    cv::Mat m_input;
    cv::Mat m_crop;
    float m_score = 0.0f;
    cv::Mat m_raw;    // 2 x 82, crop pixels
    cv::Mat m_frame;  // 2 x 82, frame pixels
};

}  // namespace catface
}  // namespace vorpa
