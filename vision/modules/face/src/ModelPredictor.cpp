#include "vision/modules/face/src/ModelPredictor.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

#include <opencv2/core.hpp>

#include "vision/core/ModelPackage.h"
#include "vision/core/ValueConversions.h"
#include "vision/core/VisionCommon.h"

namespace vorpa {

ModelPredictor::ModelPredictor(package::ModelPackage& package, const std::string& name,
                               const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                               int input_bits, int /*mean*/)
    : m_input_names(inputs), m_output_names(outputs), m_input_bits(input_bits) {
    std::map<std::string, std::string> entry;
    if (name.empty() || package.Extract(name, entry) != 0) {
        VorpaLog("Extract model name: %s fail.\n", name.c_str());
        return;
    }
    const auto config = entry.find("config");
    const auto weight = entry.find("weight");
    if (config == entry.end() || weight == entry.end()) {
        VorpaLog("Model your provide not contain config or weight\n");
        return;
    }
    Build(name, config->second, weight->second.data(), static_cast<int64_t>(weight->second.size()));
}

ModelPredictor::ModelPredictor(const std::string& net, const void* weights, int weight_len,
                               const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                               int input_bits, int /*mean*/)
    : m_input_names(inputs), m_output_names(outputs), m_input_bits(input_bits) {
    if (weights == nullptr || weight_len < 0) {
        VorpaLog("CreateNet name: %s fail.\n", "embedded");
        return;
    }
    Build("embedded", net, weights, weight_len);
}

void ModelPredictor::Build(const std::string& name, const std::string& config, const void* weights,
                           int64_t weight_len) {
    m_engine = new (std::nothrow) brevalto::Thrustor();
    if (m_engine == nullptr) {
        VorpaLog("create model name: %s fail.\n", name.c_str());
        return;
    }
    if (m_engine->CreateNet(config.c_str(), static_cast<const signed char*>(weights), weight_len, m_output_names) !=
        0) {
        VorpaLog("CreateNet name: %s fail.\n", name.c_str());
        return;
    }
    m_ready = true;
}

ModelPredictor::~ModelPredictor() { delete m_engine; }

int ModelPredictor::Predict(const cv::Mat& image) {
    if (!m_ready || m_input_names.empty()) return VORPA_ERR_NET;
    const brevalto::LayerOutput in = m_engine->Extract(m_input_names[0]);
    const int element = m_input_bits == 16 ? 2 : 1;
    const int64_t capacity = int64_t{in.num} * in.height * in.width * in.channel;
    const int64_t count = int64_t{image.rows} * image.cols * image.channels();
    // The image must already have the network's size: a larger one would
    // be written past the blob.
    if (in.data == nullptr || image.depth() != CV_8U || count > capacity || in.type != element) {
        VorpaLog("ModelPredictor: a %d x %d x %d image does not fit the input blob\n", image.rows, image.cols,
                 image.channels());
        return VORPA_ERR_INVALID_ARG;
    }
    if (m_input_bits == 16)
        SubtractMean16(image, static_cast<short*>(in.data), 128);
    else
        SubtractMean(image, static_cast<signed char*>(in.data), 128);
    return m_engine->Inference() == 0 ? 0 : -1;
}

brevalto::LayerOutput ModelPredictor::GetBrevaltoOutput(const std::string& name) {
    if (!m_ready) return brevalto::LayerOutput();
    return m_engine->Extract(name);
}

int ModelPredictor::SkipLayer(const std::string& name) {
    if (!m_ready) return VORPA_ERR_NET;
    return m_engine->SkipLayer(name);
}

void ModelPredictor::SetThreads(int n) {
    if (m_engine != nullptr) m_engine->setThreads(std::max(1, n));
}

int64_t OutputCount(const brevalto::LayerOutput& blob) {
    if (blob.data == nullptr) return 0;
    return int64_t{blob.num} * blob.height * blob.width * blob.channel;
}

float OutputValue(const brevalto::LayerOutput& blob, int64_t i) {
    if (i < 0 || i >= OutputCount(blob)) return 0.0f;
    const float scale = std::ldexp(1.0f, -blob.fl);
    switch (blob.type) {
        case 1:
            return static_cast<const signed char*>(blob.data)[i] * scale;
        case 2:
            return static_cast<const short*>(blob.data)[i] * scale;
        case 4:
            return static_cast<const float*>(blob.data)[i];
        default:
            return 0.0f;
    }
}

}  // namespace vorpa
