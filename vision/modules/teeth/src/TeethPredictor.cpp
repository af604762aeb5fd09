#include "vision/modules/teeth/src/TeethPredictor.h"

#include "vision/core/ModelPackage.h"
#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace teeth {

PartPredictor::PartPredictor(package::ModelPackage& package) : m_landmarks(cv::Mat::zeros(2, 8, CV_32F)) {
    face2::ModelFactory::BuildConfig(m_config, "teeth8pts", {"pred_landmark"}, 16, 128, {"data"}, 0);
    m_predictor = std::make_unique<ModelPredictor>(package, m_config.name, m_config.input_names,
                                                   m_config.output_names, m_config.input_bits, m_config.mean);
}

int PartPredictor::Predict(const cv::Mat& bgrCrop) {
    if (!ready()) return VORPA_ERR_NET;
    return m_predictor->Predict(bgrCrop);
}

int PartPredictor::GetLandmark(cv::Mat& out) {
    const brevalto::LayerOutput blob = m_predictor->GetBrevaltoOutput("pred_landmark");
    if (OutputCount(blob) < 16) {
        VorpaLog("teeth: the landmark output holds %lld values, 16 wanted\n", static_cast<long long>(OutputCount(blob)));
        return VORPA_ERR_NET;
    }
    for (int k = 0; k < 8; ++k) {
        m_landmarks.at<float>(0, k) = OutputValue(blob, 2 * k);
        m_landmarks.at<float>(1, k) = OutputValue(blob, 2 * k + 1);
    }
    m_landmarks.copyTo(out);
    return 0;
}

}  // namespace teeth
}  // namespace vorpa
