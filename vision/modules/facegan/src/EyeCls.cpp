#include "vision/modules/facegan/src/EyeCls.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "inference/core/Thrustor.h"
#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace facegan {

namespace {

double ValueAt(const brevalto::LayerOutput& v, int i) {
    switch (v.type) {
        case 1: return std::ldexp(double(static_cast<const int8_t*>(v.data)[i]), -v.fl);
        case 2: return std::ldexp(double(static_cast<const int16_t*>(v.data)[i]), -v.fl);
        default: return static_cast<const float*>(v.data)[i];
    }
}

}  // namespace

EyeCls::EyeCls() = default;
EyeCls::~EyeCls() = default;

int EyeCls::InitModel(const char* config, const char* weights, int64_t weightBytes, const char* /*key*/) {
    if (!m_net) m_net.reset(new brevalto::Thrustor());
    if (!weights || !config) return -1;
    if (m_net->CreateNet(config, reinterpret_cast<const signed char*>(weights), weightBytes, {"prob_double"}) != 0)
        return -1;
    m_work.create(112, 112, CV_8UC3);
    return 0;
}

int EyeCls::process(const cv::Mat& rgb, float& first, float& score) {
    CV_Assert(rgb.rows == 128 && rgb.cols == 128 && rgb.type() == CV_8UC3);
    if (!m_net || m_work.empty()) return -1;
    cv::cvtColor(rgb(cv::Rect(8, 8, 112, 112)), m_work, cv::COLOR_RGB2BGR);
    brevalto::LayerOutput in = m_net->Extract("data");
    const int64_t count = int64_t{in.num} * in.width * in.height * in.channel;
    if (!in.data || in.type != 1 || count != m_inputBytes) {
        VorpaLog("EyeCls: the input blob is not 112 x 112 x 3 of 8 bits\n");
        return -1;
    }
    const uint8_t* from = m_work.ptr<uint8_t>();
    int8_t* to = static_cast<int8_t*>(in.data);
    for (int i = 0; i < m_inputBytes; ++i) to[i] = static_cast<int8_t>(int{from[i]} - 128);
    if (m_net->Inference() != 0) {
        VorpaLog("EyeCls: the network run failed\n");
        return -1;
    }
    const brevalto::LayerOutput prob = m_net->Extract("prob_double");
    if (!prob.data || int64_t{prob.num} * prob.width * prob.height * prob.channel < 3) {
        VorpaLog("EyeCls: prob_double holds fewer than 3 values\n");
        return -1;
    }
    first = 0.0f;
    score = static_cast<float>(ValueAt(prob, 1) * 0.5 + ValueAt(prob, 2));
    return 0;
}

}  // namespace facegan
}  // namespace vorpa
