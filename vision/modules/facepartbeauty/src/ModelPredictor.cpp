#include "vision/modules/facepartbeauty/src/ModelPredictor.h"

#include <map>
#include <new>

#include <opencv2/core.hpp>

#include "vision/core/ModelPackage.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/face/src/ModelPredictor.h"

namespace vorpa {
namespace facepartbeauty {
namespace predictor {

ModelPredictor::~ModelPredictor() { delete m_net; }

int ModelPredictor::InitFromBuf(const char* buffer, int length, const std::string& key,
                                const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                                int bits, const std::vector<int>& means) {
    m_input_names = inputs;
    m_output_names = outputs;
    m_bits = bits;
    m_means = means;
    m_ready = false;
    package::ModelPackage package(key);
    if (package.InitFromBuf(buffer, length) != 0) {
        VorpaLog("InitModel failed\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    std::map<std::string, std::string> entry;
    const int extracted = package.Extract("facefeature", entry);
    const auto config = entry.find("config");
    const auto weight = entry.find("weight");
    if (config == entry.end() || weight == entry.end()) {
        VorpaLog("Model you provide neither contain config nor weight\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    if (extracted != 0) return VORPA_ERR_EMPTY;
    if (!m_net) {
        m_net = new (std::nothrow) brevalto::Thrustor();
        if (!m_net) return VORPA_ERR_NULL_HANDLE;
    }
    if (m_net->CreateNet(config->second.c_str(), reinterpret_cast<const signed char*>(weight->second.data()),
                         static_cast<int64_t>(weight->second.size()), m_output_names) != 0)
        return VORPA_ERR_MODEL_LOAD;
    m_ready = true;
    return 0;
}

int ModelPredictor::Predict(const cv::Mat& crop) {
    if (!m_ready || m_input_names.empty() || crop.type() != CV_8UC3 || m_means.size() < 3) return VORPA_ERR_NET;
    // Shapes first: writing the input before a re-inference could lose it
    // to a new allocation.
    if (m_net->ReInferShape(crop.cols, crop.rows) != 0) return VORPA_ERR_NET;
    const brevalto::LayerOutput in = m_net->Extract(m_input_names[0]);
    const int64_t count = int64_t{crop.rows} * crop.cols * 3;
    if (!in.data || in.type != 2 || int64_t{in.num} * in.width * in.height * in.channel < count) {
        VorpaLog("facepartbeauty: the crop does not fit the input blob\n");
        return VORPA_ERR_NET;
    }
    int16_t* dst = static_cast<int16_t*>(in.data);
    for (int y = 0; y < crop.rows; ++y) {
        const unsigned char* row = crop.ptr<unsigned char>(y);
        for (int x = 0; x < crop.cols; ++x)
            for (int c = 0; c < 3; ++c) *dst++ = static_cast<int16_t>(row[3 * x + c] - m_means[c]);
    }
    return m_net->Inference() == 0 ? 0 : VORPA_ERR_NET;
}

int ModelPredictor::GetOutput(float* out, int count) {
    if (!m_ready || m_output_names.empty()) return VORPA_ERR_NET;
    const brevalto::LayerOutput blob = m_net->Extract(m_output_names[0]);
    if (OutputCount(blob) < count) {
        VorpaLog("facepartbeauty: the feature output holds %lld values, %d wanted\n",
                 static_cast<long long>(OutputCount(blob)), count);
        return VORPA_ERR_NET;
    }
    for (int i = 0; i < count; ++i) out[i] = OutputValue(blob, i);
    return 0;
}

brevalto::LayerOutput ModelPredictor::Blob(const std::string& name) {
    return m_ready ? m_net->Extract(name) : brevalto::LayerOutput();
}

}  // namespace predictor
}  // namespace facepartbeauty
}  // namespace vorpa
