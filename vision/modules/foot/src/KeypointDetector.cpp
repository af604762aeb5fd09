#include "vision/modules/foot/src/KeypointDetector.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace module {
namespace foot {

int KeypointDetector::detectKeypoint(const cv::Mat& crop, std::vector<Joint2d>& points, float& presence,
                                     float& second, bool withShank, Joint3d& shank) {
    if (!m_loaded) return VORPA_ERR_NOT_INITED;
    cv::Mat input;
    cv::resize(crop, input, cv::Size(m_input_width, m_input_height), 0, 0, cv::INTER_LINEAR);
    if (!m_predictor) return VORPA_ERR_MODEL_MISSING;
    const int rc = runNet(input, m_output_name, m_out);
    if (rc != 0) return rc;
    // A short output would otherwise be read past its end.
    const size_t needed = withShank ? 136 : 134;
    if (m_out.size() < needed) return VORPA_ERR_NET;

    std::vector<Joint2d> local(kFootKeypointCount);
    for (int i = 0; i < kFootKeypointCount; ++i) {
        local[size_t(i)] = Joint2d{m_out[size_t(2 * i)] * m_input_width, m_out[size_t(2 * i + 1)] * m_input_height, 1.0f};
    }
    presence = 0.5f - 0.5f * std::tanh(3.0f * m_out[132]);
    if (withShank) {
        const float x = m_out[133], y = m_out[134], z = m_out[135];
        const float len = std::sqrt(x * x + y * y + z * z);
        // A zero vector has no direction; keep the previous one.
        if (len > 0.0f) shank = Joint3d{x / len, y / len, z / len};
        second = 1.0f;
    } else {
        second = 0.5f - 0.5f * std::tanh(3.0f * m_out[133]);
    }
    return mapLocaltoOrigin(local, points, crop.cols, crop.rows);
}

int KeypointDetector::mapLocaltoOrigin(const std::vector<Joint2d>& local, std::vector<Joint2d>& out, int width,
                                       int height) {
    out.resize(local.size());
    for (size_t i = 0; i < local.size(); ++i) {
        out[i] = Joint2d{local[i].x * width / m_input_width, local[i].y * height / m_input_height, local[i].score};
    }
    return VORPA_OK;
}

}  // namespace foot
}  // namespace module
}  // namespace vorpa
