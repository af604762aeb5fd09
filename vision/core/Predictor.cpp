#include "vision/core/Predictor.h"

#include <new>

#include <opencv2/core.hpp>

#include "inference/core/Thrustor.h"
#include "vision/core/ValueConversions.h"
#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace private_utils {
namespace predict {

namespace {

int ElementSizeFor(int bit_width) {
    switch (bit_width) {
        case 8: return 1;
        case 16: return 2;
        case 32: return 4;
        default: return 0;
    }
}

}  // namespace

Predictor::Predictor() = default;

Predictor::~Predictor() { Reset(); }

void Predictor::Reset() {
    m_ready = false;
    delete m_engine;
    m_engine = nullptr;
}

int Predictor::Init(const std::string& config, const void* weights, int weight_len,
                    const std::vector<std::string>& input_names, const std::vector<std::string>& output_names,
                    int bit_width, int mean) {
    // A reload replaces the earlier network instead of leaking it.
    Reset();
    m_engine = new (std::nothrow) brevalto::Thrustor();
    if (!m_engine) return VORPA_ERR_ALLOC;
    m_input_names = input_names;
    m_output_names = output_names;
    m_bit_width = bit_width;
    m_mean = mean;
    if (m_engine->CreateNet(config.c_str(), static_cast<const signed char*>(weights), static_cast<int64_t>(weight_len),
                            m_output_names) != 0)
        return VORPA_ERR_NET;
    // An output the network lacks would fail every frame; it fails here once.
    for (const std::string& name : m_output_names) {
        const brevalto::LayerOutput v = m_engine->Extract(name);
        if (!v.data && v.type == 0) {
            VorpaLog("Predictor: the network has no output named %s\n", name.c_str());
            return VORPA_ERR_NET;
        }
    }
    m_ready = true;
    return VORPA_OK;
}

int Predictor::NetReshape(int width, int height) {
    if (!m_ready) return VORPA_ERR_NOT_INITED;
    return m_engine->ReInferShape(width, height) == 0 ? VORPA_OK : VORPA_ERR_NET;
}

int Predictor::Predict(const cv::Mat& image) {
    if (!m_ready) return VORPA_ERR_NOT_INITED;
    const int element_size = ElementSizeFor(m_bit_width);
    if (element_size == 0 || m_input_names.empty()) return VORPA_ERR_INVALID_ARG;
    const brevalto::LayerOutput in = m_engine->Extract(m_input_names[0]);
    const int64_t capacity = int64_t{in.num} * in.height * in.width * in.channel;
    const int64_t count = int64_t{image.rows} * image.cols * image.channels();
    if (!in.data || !image.isContinuous() || count > capacity) return VORPA_ERR_INVALID_ARG;
    // The blob's element size must be the bit width's: a float network over
    // an 8-bit blob would otherwise be written four times past its end.
    if (in.type != element_size) return VORPA_ERR_INVALID_ARG;
    switch (m_bit_width) {
        case 32: {
            float* out = static_cast<float*>(in.data);
            const float mean = static_cast<float>(m_mean);
            if (image.depth() == CV_32F) {
                const float* src = image.ptr<float>(0);
                for (int64_t i = 0; i < count; ++i) out[i] = src[i] - mean;
            } else if (image.depth() == CV_8U) {
                const unsigned char* src = image.ptr<unsigned char>(0);
                for (int64_t i = 0; i < count; ++i) out[i] = (static_cast<float>(src[i]) - mean) * 0.00390625f;
            } else {
                return VORPA_ERR_INVALID_ARG;
            }
            break;
        }
        case 16:
            if (image.depth() != CV_8U) return VORPA_ERR_INVALID_ARG;
            SubtractMean16(image, static_cast<short*>(in.data), m_mean);
            break;
        default:
            if (image.depth() != CV_8U) return VORPA_ERR_INVALID_ARG;
            SubtractMean(image, static_cast<signed char*>(in.data), m_mean);
            break;
    }
    return m_engine->Inference() == 0 ? VORPA_OK : VORPA_ERR_NET;
}

ModelOutput Predictor::GetRawOutput(const std::string& name) {
    ModelOutput out;
    if (!m_engine) return out;
    const brevalto::LayerOutput v = m_engine->Extract(name);
    out.data = v.data;
    out.batch = v.num;
    out.height = v.height;
    out.width = v.width;
    out.channels = v.channel;
    out.element_size = v.type;
    out.fraction = v.fl;
    return out;
}

}  // namespace predict
}  // namespace private_utils
}  // namespace vorpa
