#pragma once
// The thin decoders around the face networks: the base landmark network
// (106 points, score, pitch and yaw), the part networks (iris, refinement
// with mouth, teeth and face masks) and the two action classifiers.  Each
// owns its ModelPredictor; results are overwritten by the next call.

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/face/src/FaceAlignTypes.h"
#include "vision/modules/face/src/ModelFactory.h"
#include "vision/modules/face/src/ModelPredictor.h"

namespace vorpa {
namespace package {
class ModelPackage;
}
namespace face2 {

class BasePredictor {
public:
    BasePredictor(bool size160, bool detect, bool partFace, package::ModelPackage& package);

    // The run's result (-105 without a network); with readAll the landmarks,
    // score, pitch and yaw are read as well.
    int Predict(const cv::Mat& crop, bool readAll);
    // 2 x 280, columns of the 106 (up to 240) decoded points filled; shares
    // the predictor's matrix.
    cv::Mat GetLandmark();
    float GetProb();
    float GetPitch();
    float GetYaw();
    void GetMultiProbs(std::vector<float>& out);
    bool ready() const { return m_predictor && m_predictor->ready(); }
    ModelPredictor* model() const { return m_predictor.get(); }

private:
    float FirstValue(const char* blob);

    float m_score = 0, m_pitch = 0, m_yaw = 0;
    std::unique_ptr<ModelPredictor> m_predictor;
    ModelConfig m_config;
    cv::Mat m_landmarks;
};

class PartPredictor {
public:
    PartPredictor(PartType kind, package::ModelPackage& package);

    int Predict(const cv::Mat& crop);
    cv::Mat GetLandmark();
    // Mouth and teeth (second output, four values per pixel) into rows 96+
    // and columns 64+ of the masks; face (third output, two values per
    // pixel) from the origin.  A mask too small for the output is left
    // alone with one log line.
    void GetMouthMask(face::MatComposeMaskOutput& masks);
    void GetFaceMask(face::MatComposeMaskOutput& masks);
    bool SkipLayers(const std::vector<std::string>& names);
    bool ready() const { return m_predictor && m_predictor->ready(); }
    PartType kind() const { return m_kind; }

private:
    PartType m_kind;
    std::unique_ptr<ModelPredictor> m_predictor;
    cv::Mat m_landmarks;
    ModelConfig m_config;
};

class ActionPredictor {
public:
    ActionPredictor(ActionType kind, package::ModelPackage& package);

    int Predict(const cv::Mat& crop);
    // The two class values of the last run, in a list the predictor keeps.
    const std::vector<float>& GetResult();
    bool ready() const { return m_predictor && m_predictor->ready(); }

private:
    ActionType m_kind;
    std::unique_ptr<ModelPredictor> m_predictor;
    std::vector<float> m_result;
    ModelConfig m_config;
};

}  // namespace face2
}  // namespace vorpa
