#pragma once
// The teeth landmark network: eight (x, y) offsets from the teeth mean shape,
// read from a 112 x 112 BGR mouth crop fed as 16-bit bytes minus 128.

#include <memory>

#include <opencv2/core.hpp>

#include "vision/modules/face/src/ModelFactory.h"
#include "vision/modules/face/src/ModelPredictor.h"

namespace vorpa {
namespace package {
class ModelPackage;
}
namespace teeth {

using face2::ModelConfig;

class PartPredictor {
public:
    explicit PartPredictor(package::ModelPackage& package);

    // Runs the network on the crop; 0, or the predictor's failure code.
    int Predict(const cv::Mat& bgrCrop);
    // The 2 x 8 offsets of the last run (x row, y row), scaled by the output
    // blob's fraction bits; -105 when the blob holds fewer than 16 values.
    int GetLandmark(cv::Mat& out);
    bool ready() const { return m_predictor && m_predictor->ready(); }
    ModelPredictor* model() const { return m_predictor.get(); }

private:
    ModelConfig m_config;
    std::unique_ptr<ModelPredictor> m_predictor;
    cv::Mat m_landmarks;
};

}  // namespace teeth
}  // namespace vorpa
