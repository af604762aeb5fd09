#include "vision/modules/faceverify/src/FaceVerifyPredictor.h"

#include <cmath>
#include <cstdint>
#include <new>

#include <opencv2/core.hpp>

#include "inference/core/Thrustor.h"
#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace faceverify {

const std::vector<std::string>& Config::InputLayerNames() {
    static const std::vector<std::string> names{"data"};
    return names;
}

const std::vector<std::string>& Config::OutputLayerNames() {
    static const std::vector<std::string> names{"fc1"};
    return names;
}

const std::vector<int>& Config::Means() {
    static const std::vector<int> means{128, 128, 128};
    return means;
}

namespace predictor {

ModelPredictor::ModelPredictor() = default;

ModelPredictor::~ModelPredictor() { delete m_engine; }

int ModelPredictor::InitFromBuf(const char* weights, int weight_len, const std::string& config,
                                const std::vector<std::string>& output_names,
                                const std::vector<std::string>& input_names, int bit, const std::vector<int>& means) {
    if (input_names.size() != 1) return VORPA_ERR_INVALID_ARG;
    m_ready = false;
    delete m_engine;
    m_engine = new (std::nothrow) brevalto::Thrustor();
    if (!m_engine) return VORPA_ERR_ALLOC;
    m_input_names = input_names;
    m_output_names = output_names;
    m_bit = bit;
    m_mean_count = 0;
    for (size_t k = 0; k < means.size() && k < 3; ++k) m_means[k] = means[k];
    m_mean_count = static_cast<int>(means.size());
    if (m_engine->CreateNet(config.c_str(), reinterpret_cast<const signed char*>(weights),
                            static_cast<int64_t>(weight_len), m_output_names) != 0)
        return VORPA_ERR_NET;
    m_engine->VerifyNetParamters();
    m_ready = true;
    return VORPA_OK;
}

int ModelPredictor::Predict(const cv::Mat& crop) {
    if (crop.type() != CV_8UC3 || m_mean_count != 3) return VORPA_ERR_PIXEL_FORMAT;
    if (!m_ready) return VORPA_ERR_NOT_INITED;
    if (m_engine->ReInferShape(crop.cols, crop.rows) != 0) return VORPA_ERR_NET;
    const brevalto::LayerOutput in = m_engine->Extract(m_input_names[0]);
    const int64_t capacity = int64_t{in.num} * in.height * in.width * in.channel;
    const int64_t count = int64_t{crop.rows} * crop.cols * 3;
    // The blob must take this many 16-bit values, or the writes below would
    // leave it.
    if (!in.data || in.type != 2 || capacity < count) return VORPA_ERR_NET;
    int16_t* dst = static_cast<int16_t*>(in.data);
    for (int y = 0; y < crop.rows; ++y) {
        const unsigned char* row = crop.ptr<unsigned char>(y);
        for (int x = 0; x < crop.cols; ++x)
            for (int c = 0; c < 3; ++c) *dst++ = static_cast<int16_t>(int(row[3 * x + c]) - m_means[c]);
    }
    return m_engine->Inference() == 0 ? VORPA_OK : VORPA_ERR_NET;
}

int ModelPredictor::GetOutput(float* out, int capacity, const std::string& name) {
    if (!m_engine || !out) return VORPA_ERR_NET;
    const brevalto::LayerOutput blob = m_engine->Extract(name);
    const int64_t count = int64_t{blob.num} * blob.height * blob.width * blob.channel;
    // The caller's buffer holds one feature; a blob of another length would
    // be cut short or leave values of an earlier face behind.
    if (!blob.data || count != capacity) {
        VorpaLog("feature blob %s holds %lld values, expected %d\n", name.c_str(), static_cast<long long>(count),
                 capacity);
        return VORPA_ERR_NET;
    }
    for (int64_t i = 0; i < count; ++i) {
        switch (blob.type) {
            case 1:
                out[i] = std::ldexp(float(static_cast<const int8_t*>(blob.data)[i]), -blob.fl);
                break;
            case 2:
                out[i] = std::ldexp(float(static_cast<const int16_t*>(blob.data)[i]), -blob.fl);
                break;
            default:
                out[i] = static_cast<const float*>(blob.data)[i];
                break;
        }
    }
    return VORPA_OK;
}

}  // namespace predictor
}  // namespace faceverify
}  // namespace vorpa
