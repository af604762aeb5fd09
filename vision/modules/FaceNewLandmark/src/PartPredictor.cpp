#include "vision/modules/FaceNewLandmark/src/PartPredictor.h"

#include "vision/core/ModelPackage.h"
#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace module {
namespace FaceNewLandmark {

const std::vector<float>& OutlineMeanFace() {
    static const std::vector<float> face = {
        27.92f, 55.70f, 27.91f, 59.93f, 27.94f, 64.18f, 28.18f, 68.45f,
        28.63f, 72.84f, 29.46f, 77.01f, 30.62f, 81.11f, 32.15f, 85.09f,
        34.07f, 88.82f, 36.39f, 92.33f, 39.05f, 95.59f, 41.95f, 98.62f,
        45.04f, 101.47f, 48.27f, 104.15f, 51.75f, 106.45f, 55.73f, 108.00f,
        60.02f, 108.50f, 64.33f, 108.02f, 68.35f, 106.43f, 71.82f, 104.11f,
        75.05f, 101.43f, 78.17f, 98.58f, 81.11f, 95.55f, 83.79f, 92.28f,
        86.13f, 88.75f, 88.03f, 84.98f, 89.53f, 81.01f, 90.64f, 76.92f,
        91.43f, 72.73f, 91.90f, 68.50f, 92.08f, 64.30f, 92.05f, 60.14f,
        91.98f, 56.00f, 34.62f, 50.59f, 38.09f, 47.01f, 43.05f, 45.90f,
        48.23f, 46.45f, 53.28f, 47.83f, 66.90f, 47.87f, 71.99f, 46.50f,
        77.19f, 45.96f, 82.15f, 47.06f, 85.57f, 50.57f, 60.04f, 57.07f,
        60.05f, 62.25f, 60.05f, 67.45f, 60.11f, 72.62f, 53.75f, 77.50f,
        56.74f, 78.05f, 60.15f, 78.57f, 63.58f, 78.03f, 66.54f, 77.49f,
        40.21f, 57.28f, 42.83f, 55.58f, 49.31f, 55.97f, 51.50f, 58.17f,
        48.67f, 58.88f, 42.72f, 58.63f, 68.74f, 58.24f, 70.88f, 56.04f,
        77.28f, 55.59f, 79.90f, 57.25f, 77.46f, 58.66f, 71.56f, 58.93f,
        39.06f, 49.62f, 43.79f, 49.26f, 48.54f, 49.72f, 53.16f, 50.56f,
        67.06f, 50.60f, 71.72f, 49.76f, 76.48f, 49.32f, 81.20f, 49.67f,
        46.11f, 55.18f, 45.67f, 59.10f, 46.13f, 57.06f, 74.03f, 55.23f,
        74.54f, 59.15f, 74.11f, 57.10f, 55.77f, 57.62f, 64.39f, 57.66f,
        53.22f, 70.09f, 67.04f, 69.99f, 50.95f, 74.55f, 69.31f, 74.56f,
        48.10f, 87.30f, 52.26f, 84.86f, 57.41f, 83.50f, 60.07f, 83.95f,
        62.79f, 83.49f, 67.92f, 84.84f, 72.05f, 87.22f, 69.40f, 91.63f,
        65.33f, 94.85f, 60.10f, 95.87f, 54.87f, 94.83f, 50.82f, 91.64f,
        49.26f, 87.49f, 54.43f, 86.41f, 60.11f, 86.42f, 65.75f, 86.44f,
        70.91f, 87.43f, 66.07f, 90.47f, 60.11f, 91.58f, 54.15f, 90.49f,
        46.13f, 57.06f, 74.11f, 57.10f,
    };
    return face;
}

const std::vector<float>& MeanOutline() {
    static const std::vector<float> outline = {
        59.98f, 21.34f, 52.11f, 22.01f, 44.52f, 24.04f, 36.21f, 30.31f,
        31.93f, 38.19f, 29.67f, 46.53f, 27.92f, 55.70f, 27.92f, 57.48f,
        27.91f, 59.26f, 27.92f, 61.05f, 27.93f, 62.84f, 27.97f, 64.63f,
        28.07f, 66.43f, 28.17f, 68.23f, 28.35f, 70.07f, 28.54f, 71.91f,
        28.81f, 73.72f, 29.16f, 75.48f, 29.52f, 77.23f, 30.01f, 78.95f,
        30.50f, 80.68f, 31.10f, 82.37f, 31.74f, 84.04f, 32.45f, 85.68f,
        33.26f, 87.25f, 34.07f, 88.82f, 35.05f, 90.30f, 36.03f, 91.77f,
        37.09f, 93.18f, 38.21f, 94.56f, 39.35f, 95.91f, 40.57f, 97.18f,
        41.80f, 98.46f, 43.09f, 99.67f, 44.39f, 100.87f, 45.72f, 102.04f,
        47.08f, 103.16f, 48.45f, 104.27f, 49.92f, 105.24f, 51.39f, 106.21f,
        53.01f, 106.94f, 54.68f, 107.59f, 56.41f, 108.08f, 58.22f, 108.29f,
        60.02f, 108.50f, 61.84f, 108.30f, 63.65f, 108.09f, 65.39f, 107.60f,
        67.08f, 106.93f, 68.72f, 106.19f, 70.18f, 105.21f, 71.64f, 104.23f,
        73.01f, 103.12f, 74.37f, 101.99f, 75.70f, 100.83f, 77.02f, 99.63f,
        78.32f, 98.42f, 79.56f, 97.15f, 80.80f, 95.87f, 81.95f, 94.52f,
        83.08f, 93.14f, 84.16f, 91.72f, 85.14f, 90.24f, 86.13f, 88.75f,
        86.93f, 87.16f, 87.73f, 85.58f, 88.43f, 83.94f, 89.06f, 82.26f,
        89.65f, 80.58f, 90.11f, 78.86f, 90.58f, 77.13f, 90.93f, 75.37f,
        91.27f, 73.61f, 91.53f, 71.84f, 91.73f, 70.05f, 91.91f, 68.28f,
        91.99f, 66.51f, 92.06f, 64.74f, 92.07f, 62.99f, 92.06f, 61.24f,
        92.04f, 59.49f, 92.01f, 57.74f, 91.98f, 56.00f, 90.33f, 46.53f,
        88.07f, 38.19f, 83.79f, 30.31f, 75.48f, 24.04f, 67.89f, 22.01f,
    };
    return outline;
}

PartPredictor::PartPredictor(package::ModelPackage& package)
    : m_landmarks(cv::Mat::zeros(2, FACE_NEW_LANDMARK_OUTLINE_POINTS, CV_32F)) {
    face2::ModelFactory::BuildConfig(m_config, "face_outline_net", {"fc_landmark_s1"}, 16, 128, {"data"}, 0);
    m_predictor = std::make_unique<ModelPredictor>(package, m_config.name, m_config.input_names,
                                                   m_config.output_names, m_config.input_bits, m_config.mean);
}

int PartPredictor::Predict(const cv::Mat& bgrCrop) {
    if (!ready()) return VORPA_ERR_NET;
    return m_predictor->Predict(bgrCrop) == 0 ? 0 : VORPA_ERR_NET;
}

int PartPredictor::GetLandmark(cv::Mat& out) {
    const brevalto::LayerOutput blob = m_predictor->GetBrevaltoOutput("fc_landmark_s1");
    const int n = FACE_NEW_LANDMARK_OUTLINE_POINTS;
    if (OutputCount(blob) < 2 * n) {
        VorpaLog("FaceNewLandmark: the outline output holds %lld values, %d wanted\n",
                 static_cast<long long>(OutputCount(blob)), 2 * n);
        return VORPA_ERR_NET;
    }
    for (int k = 0; k < n; ++k) {
        m_landmarks.at<float>(0, k) = OutputValue(blob, 2 * k);
        m_landmarks.at<float>(1, k) = OutputValue(blob, 2 * k + 1);
    }
    m_landmarks.copyTo(out);
    return 0;
}

}  // namespace FaceNewLandmark
}  // namespace module
}  // namespace vorpa
