#include "vision/modules/face/src/FacePredictors.h"

#include <algorithm>
#include <cmath>

#include "vision/core/ModelPackage.h"
#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace face2 {

namespace {

std::unique_ptr<ModelPredictor> Load(ModelConfig& config, package::ModelPackage& package) {
    if (config.embedded != 0)
        return std::make_unique<ModelPredictor>(config.Net(), config.weights, config.weight_len, config.input_names,
                                                config.output_names, config.input_bits, config.mean);
    return std::make_unique<ModelPredictor>(package, config.name, config.input_names, config.output_names,
                                            config.input_bits, config.mean);
}

unsigned char ToByte(float v) {
    const float scaled = v * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<unsigned char>(scaled);
}

}  // namespace

BasePredictor::BasePredictor(bool size160, bool detect, bool partFace, package::ModelPackage& package)
    : m_landmarks(cv::Mat::zeros(2, align::BasicCfg::NumLandmarks, CV_32F)) {
    const ModelType type = size160 ? (detect ? 12 : 1) : (detect ? 11 : (partFace ? 15 : 0));
    m_config = ModelFactory::GetModelConfig(type);
    m_predictor = Load(m_config, package);
}

int BasePredictor::Predict(const cv::Mat& crop, bool readAll) {
    const int rc = m_predictor->Predict(crop);
    if (rc == 0 && readAll) {
        GetLandmark();
        GetProb();
        GetPitch();
        GetYaw();
    }
    return rc;
}

cv::Mat BasePredictor::GetLandmark() {
    const brevalto::LayerOutput out = m_predictor->GetBrevaltoOutput("fc_landmark_s1");
    const int64_t pairs = std::min<int64_t>(OutputCount(out) / 2, 240);
    float* xs = m_landmarks.ptr<float>(0);
    float* ys = m_landmarks.ptr<float>(1);
    for (int64_t i = 0; i < pairs; ++i) {
        xs[i] = OutputValue(out, 2 * i);
        ys[i] = OutputValue(out, 2 * i + 1);
    }
    return m_landmarks;
}

float BasePredictor::FirstValue(const char* blob) { return OutputValue(m_predictor->GetBrevaltoOutput(blob), 0); }

float BasePredictor::GetProb() { return m_score = FirstValue("prob"); }
float BasePredictor::GetPitch() { return m_pitch = FirstValue("fc_pitch"); }
float BasePredictor::GetYaw() { return m_yaw = FirstValue("fc_yaw"); }

void BasePredictor::GetMultiProbs(std::vector<float>& out) {
    const brevalto::LayerOutput prob = m_predictor->GetBrevaltoOutput("prob");
    for (int i = 0; i < 3; ++i) out.push_back(OutputValue(prob, i));
}

PartPredictor::PartPredictor(PartType kind, package::ModelPackage& package)
    : m_kind(kind),
      m_landmarks(cv::Mat::zeros(2, std::max(ModelFactory::PartPoints(kind), 1), CV_32F)),
      m_config(ModelFactory::GetPartConfig(kind)) {
    m_predictor = Load(m_config, package);
}

int PartPredictor::Predict(const cv::Mat& crop) { return m_predictor->Predict(crop); }

cv::Mat PartPredictor::GetLandmark() {
    if (m_config.output_names.empty()) return m_landmarks;
    const brevalto::LayerOutput out = m_predictor->GetBrevaltoOutput(m_config.output_names[0]);
    const int64_t pairs = std::min<int64_t>(OutputCount(out) / 2, m_landmarks.cols);
    for (int64_t i = 0; i < pairs; ++i) {
        m_landmarks.at<float>(0, static_cast<int>(i)) = OutputValue(out, 2 * i);
        m_landmarks.at<float>(1, static_cast<int>(i)) = OutputValue(out, 2 * i + 1);
    }
    return m_landmarks;
}

void PartPredictor::GetMouthMask(face::MatComposeMaskOutput& masks) {
    if (m_config.output_names.size() < 2) return;
    const brevalto::LayerOutput out = m_predictor->GetBrevaltoOutput(m_config.output_names[1]);
    const int q = static_cast<int>(std::sqrt(static_cast<double>(OutputCount(out) / 4)));
    for (cv::Mat* m : {&masks.mouth, &masks.teeth})
        if (m->type() != CV_8UC1 || m->rows < 96 + q || m->cols < 64 + q) {
            VorpaLog("GetMouthMask: a %d x %d mask cannot hold a %d-pixel mouth window\n", m->rows, m->cols, q);
            return;
        }
    for (int r = 0; r < q; ++r) {
        unsigned char* mouth = masks.mouth.ptr<unsigned char>(96 + r) + 64;
        unsigned char* teeth = masks.teeth.ptr<unsigned char>(96 + r) + 64;
        for (int c = 0; c < q; ++c) {
            const int64_t base = 4 * (int64_t{r} * q + c);
            mouth[c] = ToByte(OutputValue(out, base + 1));
            teeth[c] = ToByte(OutputValue(out, base + 2));
        }
    }
}

void PartPredictor::GetFaceMask(face::MatComposeMaskOutput& masks) {
    if (m_config.output_names.size() < 3) return;
    const brevalto::LayerOutput out = m_predictor->GetBrevaltoOutput(m_config.output_names[2]);
    const int q = static_cast<int>(std::sqrt(static_cast<double>(OutputCount(out) / 2)));
    if (masks.face.type() != CV_8UC1 || masks.face.rows < q || masks.face.cols < q) {
        VorpaLog("GetFaceMask: a %d x %d mask cannot hold a %d-pixel face mask\n", masks.face.rows, masks.face.cols,
                 q);
        return;
    }
    for (int r = 0; r < q; ++r) {
        unsigned char* row = masks.face.ptr<unsigned char>(r);
        for (int c = 0; c < q; ++c) row[c] = ToByte(OutputValue(out, 2 * (int64_t{r} * q + c) + 1));
    }
}

bool PartPredictor::SkipLayers(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (m_predictor->SkipLayer(name) != 0) return false;
    return true;
}

ActionPredictor::ActionPredictor(ActionType kind, package::ModelPackage& package)
    : m_kind(kind), m_result(2, 0.0f), m_config(ModelFactory::GetActionConfig(kind)) {
    m_predictor = Load(m_config, package);
}

int ActionPredictor::Predict(const cv::Mat& crop) { return m_predictor->Predict(crop); }

const std::vector<float>& ActionPredictor::GetResult() {
    if (!m_config.output_names.empty()) {
        const brevalto::LayerOutput out = m_predictor->GetBrevaltoOutput(m_config.output_names[0]);
        for (int i = 0; i < 2; ++i) m_result[i] = OutputValue(out, i);
    }
    return m_result;
}

}  // namespace face2
}  // namespace vorpa
