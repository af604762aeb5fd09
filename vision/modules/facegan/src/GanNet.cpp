#include "vision/modules/facegan/src/GanNet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "inference/core/Thrustor.h"
#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace facegan {

namespace {

constexpr int kRows = 64;
constexpr int kCols = 128;
constexpr int64_t kPixels = int64_t{kRows} * kCols;

int64_t Count(const brevalto::LayerOutput& v) { return int64_t{v.num} * v.width * v.height * v.channel; }

uint8_t ClampByte(double v) { return static_cast<uint8_t>(std::min(255.0, std::max(0.0, std::nearbyint(v)))); }

}  // namespace

GanNet::GanNet() = default;
GanNet::~GanNet() = default;

int GanNet::InitModel(const char* config, const char* weights, int64_t weightBytes, const char* /*key*/,
                      const std::string& output) {
    if (!m_net) m_net.reset(new brevalto::Thrustor());
    if (!weights || !config) return -1;
    m_output = output;
    const int rc = m_net->CreateNet(config, reinterpret_cast<const signed char*>(weights), weightBytes, {output});
    m_net->VerifyNetParamters();
    if (rc != 0) return -1;
    // The engine builds a network even when the asked-for blob is not in it;
    // such a generator could never give a band.
    if (!m_net->Extract(output).data) {
        VorpaLog("GanNet: the network has no blob named %s\n", output.c_str());
        return -1;
    }
    return 0;
}

int GanNet::Process(const cv::Mat& rgb, cv::Mat& dst) {
    CV_Assert(rgb.rows == 64 && rgb.cols == 128 && rgb.type() == CV_8UC3);
    CV_Assert(dst.rows == 64 && dst.cols == 128 && dst.type() == CV_8UC3);
    CV_Assert(rgb.isContinuous() && dst.isContinuous());
    if (!m_net) {
        VorpaLog("input data is null!!!\n");
        return -1;
    }
    brevalto::LayerOutput in = m_net->Extract("data");
    if (!in.data) {
        VorpaLog("input data is null!!!\n");
        return -1;
    }
    // The band is written as it is; an input of another size or form would
    // be overrun or misread.
    if (in.type != 2 || Count(in) != kPixels * 3) {
        VorpaLog("GanNet: the input blob is not 64 x 128 x 3 of 16 bits\n");
        return -1;
    }
    const uint8_t* src = rgb.ptr<uint8_t>();
    int16_t* to = static_cast<int16_t*>(in.data);
    for (int64_t i = 0; i < kPixels * 3; ++i) to[i] = static_cast<int16_t>(int{src[i]} - 128);
    if (m_net->Inference() != 0) {
        VorpaLog("GanNet: the network run failed\n");
        return -1;
    }
    const brevalto::LayerOutput out = m_net->Extract(m_output);
    if (!out.data) {
        VorpaLog("output data is null!!!\n");
        return -1;
    }
    uint8_t* d = dst.ptr<uint8_t>();
    if (out.channel == 4) {
        if (out.type != 4 || Count(out) != kPixels * 4) {
            VorpaLog("GanNet: the 4-value output is not 64 x 128 floats\n");
            return -1;
        }
        const float* v = static_cast<const float*>(out.data);
        for (int64_t p = 0; p < kPixels; ++p, v += 4) {
            const double alpha = double{v[3]} * 0.5 + 0.5;
            for (int c = 0; c < 3; ++c) {
                const double s = src[3 * p + c];
                const double generated = double{v[c]} * 127.0 + 127.0;
                d[3 * p + c] = ClampByte(s + alpha * (generated - s));
            }
        }
    } else if (out.channel == 3) {
        if (out.type != 2 || Count(out) != kPixels * 3) {
            VorpaLog("GanNet: the 3-value output is not 64 x 128 of 16 bits\n");
            return -1;
        }
        const int16_t* v = static_cast<const int16_t*>(out.data);
        const int shift = out.fl - 7;
        for (int64_t i = 0; i < kPixels * 3; ++i) {
            int64_t q = v[i];
            // Fewer than 7 fraction bits scale up instead of shifting by a
            // negative count.
            q = shift >= 0 ? (q >> std::min(shift, 31)) : q * (int64_t{1} << std::min(-shift, 24));
            q = std::min<int64_t>(127, std::max<int64_t>(-128, q));
            d[i] = static_cast<uint8_t>(q + 128);
        }
    }
    return 0;
}

}  // namespace facegan
}  // namespace vorpa
