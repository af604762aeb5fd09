#include "vision/modules/foot/src/FootLRClassifier.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace module {
namespace foot {

int FootLRClassifier::pred(const cv::Mat& crop, float& probability) {
    if (!m_loaded) return VORPA_ERR_NOT_INITED;
    cv::Mat input;
    cv::resize(crop, input, cv::Size(m_input_width, m_input_height), 0, 0, cv::INTER_LINEAR);
    if (!m_predictor) return VORPA_ERR_MODEL_MISSING;
    std::vector<float> out;
    const int rc = runNet(input, m_output_name, out);
    if (rc != 0) return rc;
    if (out.size() < 2) return VORPA_ERR_NET;
    // Shifted by the larger value so large logits do not overflow.
    const float top = std::max(out[0], out[1]);
    const float e0 = std::exp(out[0] - top), e1 = std::exp(out[1] - top);
    probability = e1 / (e0 + e1);
    return VORPA_OK;
}

}  // namespace foot
}  // namespace module
}  // namespace vorpa
