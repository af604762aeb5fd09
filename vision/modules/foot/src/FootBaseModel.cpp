#include "vision/modules/foot/src/FootBaseModel.h"

#include <cstdlib>
#include <map>
#include <new>

#include <opencv2/core.hpp>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/Predictor.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/internal/OutputValues.h"

namespace vorpa {
namespace module {
namespace foot {

using private_utils::predict::ModelOutput;
using private_utils::predict::Predictor;

FootBaseModel::FootBaseModel(const Parameter& param)
    : m_input_width(param.input_width),
      m_input_height(param.input_height),
      m_bits(param.bits),
      m_mean(param.mean),
      m_input_name(param.input_names.empty() ? std::string() : param.input_names.front()),
      m_output_name(param.output_names.empty() ? std::string() : param.output_names.front()),
      m_model_name(param.model_name),
      m_config_key(param.config_key),
      m_weight_key(param.weight_key),
      m_predictor(new (std::nothrow) Predictor()) {}

FootBaseModel::~FootBaseModel() = default;

int FootBaseModel::LoadModelFromBuff(FootModelType, const unsigned char* data, int size) {
    if (!data) return VORPA_ERR_NULL_BUFFER;
    package::ModelPackage pack(package::packageKey("foot"));
    if (size <= 0 || pack.InitFromBuf(reinterpret_cast<const char*>(data), size) != 0) return VORPA_ERR_MODEL_LOAD;
    std::map<std::string, std::string> entry;
    if (pack.Extract(m_model_name, entry) != 0 || !entry.count(m_config_key) || !entry.count(m_weight_key)) {
        return VORPA_ERR_MODEL_LOAD;
    }
    std::map<std::string, int> ints;
    if (pack.Extract(ints) == 0) {
        auto take = [&](const char* suffix, int& field) {
            const auto it = ints.find(m_model_name + suffix);
            if (it != ints.end()) field = it->second;
        };
        take("_input_w", m_input_width);
        take("_input_h", m_input_height);
        take("_bits", m_bits);
    }
    if (!m_predictor) return VORPA_ERR_NET;
    const std::string& weight = entry[m_weight_key];
    const int rc = m_predictor->Init(entry[m_config_key], weight.data(), static_cast<int>(weight.size()),
                                     {m_input_name}, {m_output_name}, m_bits, m_mean);
    m_loaded = rc == 0;
    return rc;
}

int FootBaseModel::LoadModel(FootModelType type, const char* path) {
    unsigned char* data = nullptr;
    int len = 0;
    if (!path || ReadFileToBuf(path, &data, len) != 0) return VORPA_ERR_MODEL_LOAD;
    const int rc = LoadModelFromBuff(type, data, len);
    std::free(data);
    return rc;
}

int FootBaseModel::runNet(const cv::Mat& image, std::string, std::vector<float>& out) {
    if (!m_predictor) return VORPA_ERR_NET;
    if (m_predictor->NetReshape(image.cols, image.rows) != 0) return VORPA_ERR_MODEL_MISSING;
    cv::Mat input = image.isContinuous() ? image : image.clone();
    const int rc = m_predictor->Predict(input);
    if (rc != 0) return rc;
    const ModelOutput view = m_predictor->GetRawOutput(m_output_name);
    if (!view.data) return VORPA_ERR_NET;
    const int64_t count = int64_t(view.height) * view.width * view.channels;
    out.resize(size_t(count));
    for (int64_t i = 0; i < count; ++i) out[size_t(i)] = modules::OutputValueAt(view, i);
    return VORPA_OK;
}

}  // namespace foot
}  // namespace module
}  // namespace vorpa
