#pragma once
// The outline network: 88 (x, y) offsets from the mean outline, read from a
// 120 x 120 BGR crop fed as 16-bit bytes minus 128.  Shared by every slot of
// a handle.

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/face/src/ModelFactory.h"
#include "vision/modules/face/src/ModelPredictor.h"
#include "vision/modules/FaceNewLandmark/src/FaceNewLandmark.h"

namespace vorpa {
namespace package {
class ModelPackage;
}
namespace module {
namespace FaceNewLandmark {

using face2::ModelConfig;

// The 106-point mean face of the 120 x 120 crop and the 88-point mean
// outline, both interleaved (x0, y0, x1, y1, ...).
const std::vector<float>& OutlineMeanFace();
const std::vector<float>& MeanOutline();

class PartPredictor {
public:
    explicit PartPredictor(package::ModelPackage& package);

    int Predict(const cv::Mat& bgrCrop);
    // The 2 x 88 offsets of the last run; -105 when the output blob holds
    // fewer than 176 values.
    int GetLandmark(cv::Mat& out);
    bool ready() const { return m_predictor && m_predictor->ready(); }
    ModelPredictor* model() const { return m_predictor.get(); }

private:
    ModelConfig m_config;
    cv::Mat m_landmarks;
    std::unique_ptr<ModelPredictor> m_predictor;
};

}  // namespace FaceNewLandmark
}  // namespace module
}  // namespace vorpa
