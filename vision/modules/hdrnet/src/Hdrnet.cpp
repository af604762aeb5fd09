#include "vision/modules/hdrnet/src/Hdrnet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include <opencv2/imgproc.hpp>

#include "inference/core/Thrustor.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/VisionCommon.h"

// An OpenCV assertion error carrying the condition text as the caller knows
// it (the names in the text need not be those of this code).
#define HDRNET_ASSERT(cond, text)                                                                   \
    do {                                                                                            \
        if (!(cond)) cv::error(cv::Error::StsAssert, text, CV_Func, __FILE__, __LINE__);            \
    } while (0)

namespace vorpa {
namespace hdrnet {

namespace {

int64_t Count(const brevalto::LayerOutput& v) { return int64_t{v.num} * v.width * v.height * v.channel; }

// Bin of a guide value for slicing: the position 8 g - 0.5 with a value that
// cannot leave the grid's reach (NaN counts as 0).
float BinPosition(float guide) {
    float gz = 8.0f * guide - 0.5f;
    if (!(gz == gz)) gz = -0.5f;
    return std::min(9.0f, std::max(-2.0f, gz));
}

}  // namespace

void convertImageToRGB(const cv::Mat& image, int format, cv::Mat& out) {
    const cv::Mat& src = image;
    CV_Assert(src.type() == CV_8UC3 || src.type() == CV_8UC4);
    switch (format) {
        case kHdrnetRGB: src.copyTo(out); break;
        case kHdrnetRGBA: cv::cvtColor(src, out, cv::COLOR_RGBA2RGB); break;
        case kHdrnetBGR: cv::cvtColor(src, out, cv::COLOR_BGR2RGB); break;
        default: cv::cvtColor(src, out, cv::COLOR_BGRA2RGB); break;
    }
}

Hdrnet::Hdrnet()
    : model_names{"back_pic", "front_pic", "effect_back_fast", "tone_m128_13k", "tone_h256_13k"},
      param_names{"back_pic_param", "front_pic_param", "effect_back_fast_param", "tone_m128_13k_param",
                  "tone_h256_13k_param"},
      output_name("fusion_conv1"),
      model_key(package::packageKey("hdrnet")),
      grid(kGridSize, 0.0f),
      grid_prev(kGridSize, 0.0f),
      grid_next(kGridSize, 0.0f) {}

Hdrnet::~Hdrnet() = default;

int Hdrnet::SetInterval(int n) {
    if (n <= 0) return -1;
    frame_count = 0;
    interval = n;
    have_prev = false;
    diff[0] = diff[1] = diff[2] = 0.0f;
    diff_count = 0;
    return 0;
}

int Hdrnet::InitModel(int kind, const char* path) {
    if (!path) return -17;
    unsigned char* data = nullptr;
    int length = 0;
    if (ReadFileToBuf(path, &data, length) != 0) data = nullptr;
    const int rc = InitModelFromBuf(kind, reinterpret_cast<const char*>(data), length);
    std::free(data);
    return rc;
}

int Hdrnet::InitModelFromBuf(int kind, const char* buffer, int64_t length) {
    if (!buffer) return -3;
    if (kind < 0 || kind >= static_cast<int>(model_names.size())) {
        VorpaLog("HDRNET: model kind %d is not one of 0 to 4\n", kind);
        return -5;
    }
    if (!net) net.reset(new brevalto::Thrustor());
    package::ModelPackage pack(model_key);
    if (length <= 0 || length > INT32_MAX || pack.InitFromBuf(buffer, static_cast<int>(length)) != 0) {
        VorpaLog("InitModel fails\n");
        return -5;
    }
    std::map<std::string, std::string> param;
    if (pack.Extract(param_names[size_t(kind)], param) != 0 || !param.count("config") || !param.count("weight")) {
        VorpaLog("Model your provide not contain render data\n");
        return -5;
    }
    const std::string& weight = param["weight"];
    if (weight.size() < sizeof(HdrnetModelParam)) {
        VorpaLog("HDRNET: guide parameters of %zu bytes, %zu needed\n", weight.size(), sizeof(HdrnetModelParam));
        return -5;
    }
    std::unique_ptr<HdrnetModelParam> loaded(new HdrnetModelParam());
    std::memcpy(loaded.get(), weight.data(), sizeof(HdrnetModelParam));
    model_param = std::move(loaded);

    std::map<std::string, std::string> model;
    if (pack.Extract(model_names[size_t(kind)], model) != 0 || !model.count("config") || !model.count("weight")) {
        VorpaLog("Model your provide not contain config or weight\n");
        return -5;
    }
    net_ready = false;
    net_height = net_width = 0;
    const std::string& w = model["weight"];
    if (net->CreateNet(model["config"].c_str(), reinterpret_cast<const signed char*>(w.data()),
                       static_cast<int64_t>(w.size()), {output_name}) != 0) {
        VorpaLog("CreateNet failed in HDRNET module.\n");
        return -1;
    }
    const brevalto::LayerOutput in = net->Extract("data");
    if (!(in.height > 0 && in.width > 0)) {
        VorpaLog("Error input data size %d * %d in HDRNET module.\n", in.height, in.width);
        return -1;
    }
    // The frame is copied in as interleaved RGB floats; any other input
    // would be overrun.
    if (!in.data || in.type != 4 || in.channel != 3 || in.num != 1) {
        VorpaLog("HDRNET: the input blob is not one RGB float image\n");
        return -1;
    }
    net_height = in.height;
    net_width = in.width;
    net_ready = true;
    SetInterval(interval);
    return 0;
}

int Hdrnet::RunGridNet(const cv::Mat& image, int format, const float** out) {
    if (!net_ready || net_height <= 0 || net_width <= 0) return -1;
    if (interval == 1 || frame_count % interval == 0) {
        CV_Assert(image.type() == CV_8UC3 || image.type() == CV_8UC4);
        const cv::Mat* sized = &image;
        if (image.rows != net_height || image.cols != net_width) {
            cv::resize(image, resized_input, cv::Size(net_width, net_height), 0, 0, cv::INTER_LINEAR);
            sized = &resized_input;
        }
        convertImageToRGB(*sized, format, rgb_input);
        rgb_input.convertTo(float_input, CV_32FC3, 0.00392156862745098);
        const int rc = RunGridNetFloat(float_input);
        if (rc != 0) return rc;
        if (out) *out = grid.data();
        if (interval < 2) {
            ++frame_count;
            return 0;
        }
        grid_prev = have_prev ? grid_next : grid;
        grid_next = grid;
        have_prev = true;
    }
    if (interval > 1) {
        const int c = frame_count;
        const float t = static_cast<float>(c + 1) / static_cast<float>(interval) -
                        std::floor(static_cast<float>(c) / static_cast<float>(interval));
        for (int i = 0; i < grid_size; ++i) grid[i] = grid_prev[i] + t * (grid_next[i] - grid_prev[i]);
    }
    ++frame_count;
    return 0;
}

int Hdrnet::RunGridNetFloat(const cv::Mat& rgb) {
    const int _H = net_height, _W = net_width;
    HDRNET_ASSERT(!rgb.empty() && rgb.type() == CV_32FC3 && rgb.rows == _H && rgb.cols == _W,
                  "!rgb.empty() && rgb.type() == CV_32FC3 && rgb.rows == _H && rgb.cols == _W");
    if (!net_ready) return -1;
    brevalto::LayerOutput in = net->Extract("data");
    if (!in.data || in.type != 4 || Count(in) != int64_t{_H} * _W * 3) {
        VorpaLog("HDRNET: the input blob does not hold the net-size image\n");
        return -1;
    }
    const cv::Mat packed = rgb.isContinuous() ? rgb : rgb.clone();
    std::memcpy(in.data, packed.ptr<float>(), size_t(_H) * _W * 3 * sizeof(float));
    if (net->Inference() != 0) {
        VorpaLog("HDRNET: the network run failed\n");
        return -1;
    }
    const brevalto::LayerOutput o = net->Extract(output_name);
    if (!o.data || o.type != 4 || Count(o) != grid_size) {
        VorpaLog("HDRNET: %s does not hold %d floats\n", output_name.c_str(), grid_size);
        return -1;
    }
    // (cell 256, coefficient 4, output 3, bin 8) -> (output 3, cell 256, bin 8, coefficient 4).
    const float* from = static_cast<const float*>(o.data);
    for (int cell = 0; cell < 256; ++cell)
        for (int coef = 0; coef < 4; ++coef)
            for (int ch = 0; ch < 3; ++ch)
                for (int bin = 0; bin < 8; ++bin)
                    grid[((ch * 256 + cell) * 8 + bin) * 4 + coef] = from[((cell * 4 + coef) * 3 + ch) * 8 + bin];
    return 0;
}

void Hdrnet::GuideMap(const cv::Mat& rgb_float, cv::Mat& out) const {
    HDRNET_ASSERT(rgb_float.isContinuous(), "rgb_float.isContinuous()");
    CV_Assert(rgb_float.type() == CV_32FC3 && model_param);
    const HdrnetModelParam& p = *model_param;
    out.create(rgb_float.rows, rgb_float.cols, CV_32FC1);
    const float* px = rgb_float.ptr<float>();
    const int64_t n = int64_t{rgb_float.rows} * rgb_float.cols;
    for (int64_t i = 0; i < n; ++i, px += 3) {
        float guide = p.channel_mix_bias;
        for (int k = 0; k < 3; ++k) {
            const float v = px[0] * p.ccm[k] + px[1] * p.ccm[3 + k] + px[2] * p.ccm[6 + k] + p.ccm_bias[k];
            float w = 0.0f;
            for (int t = 0; t < 16; ++t) w += p.slopes[3 * t + k] * std::max(v - p.shifts[3 * t + k], 0.0f);
            guide += p.channel_mix_weight[k] * w;
        }
        out.ptr<float>()[i] = guide;
    }
}

void Hdrnet::Silcing(const cv::Mat& rgb_float, const float* grid_in, const cv::Mat& guide, cv::Mat& out) const {
    HDRNET_ASSERT(rgb_float.isContinuous() && guide.isContinuous(), "rgb_float.isContinuous() && guide.isContinuous()");
    CV_Assert(rgb_float.type() == CV_32FC3 && guide.type() == CV_32FC1 && guide.size() == rgb_float.size());
    const int H = rgb_float.rows, W = rgb_float.cols;
    // (3, 256, 8, 4) -> (256, 8, 3, 4): the 12 coefficients of a cell and bin
    // side by side.
    std::vector<float> cells(static_cast<size_t>(kGridSize));
    for (int ch = 0; ch < 3; ++ch)
        for (int cell = 0; cell < 256; ++cell)
            for (int bin = 0; bin < 8; ++bin)
                for (int coef = 0; coef < 4; ++coef)
                    cells[size_t(((cell * 8 + bin) * 3 + ch) * 4 + coef)] =
                        grid_in[((ch * 256 + cell) * 8 + bin) * 4 + coef];
    // Per column: the two clamped cell columns and their weights.
    std::vector<int> x0(static_cast<size_t>(W)), x1(static_cast<size_t>(W));
    std::vector<float> wx0(static_cast<size_t>(W)), wx1(static_cast<size_t>(W));
    for (int j = 0; j < W; ++j) {
        const float gx = (16.0f * j + 8.0f) / W - 0.5f;
        const float fx = std::floor(gx);
        wx1[size_t(j)] = gx - fx;
        wx0[size_t(j)] = 1.0f - wx1[size_t(j)];
        x0[size_t(j)] = std::min(15, std::max(0, int(fx)));
        x1[size_t(j)] = std::min(15, std::max(0, int(fx) + 1));
    }
    out.create(H, W, CV_8UC3);
    // One row of the grid blended over y: 16 columns x 8 bins x 12.
    std::vector<float> row(static_cast<size_t>(16 * 8 * 12));
    for (int i = 0; i < H; ++i) {
        const float gy = (16.0f * i + 8.0f) / H - 0.5f;
        const float fy = std::floor(gy);
        const float wy1 = gy - fy, wy0 = 1.0f - wy1;
        const int y0 = std::min(15, std::max(0, int(fy))), y1 = std::min(15, std::max(0, int(fy) + 1));
        const float* a = &cells[size_t(y0 * 16 * 96)];
        const float* b = &cells[size_t(y1 * 16 * 96)];
        for (int k = 0; k < 16 * 96; ++k) row[size_t(k)] = wy0 * a[k] + wy1 * b[k];
        const float* px = rgb_float.ptr<float>(i);
        const float* g = guide.ptr<float>(i);
        uint8_t* o = out.ptr<uint8_t>(i);
        for (int j = 0; j < W; ++j, px += 3, o += 3) {
            const float gz = BinPosition(g[j]);
            const float fz = std::floor(gz);
            const float wz1 = gz - fz, wz0 = 1.0f - wz1;
            const int z0 = std::min(7, std::max(0, int(fz))), z1 = std::min(7, std::max(0, int(fz) + 1));
            const float w00 = wx0[size_t(j)] * wz0, w01 = wx0[size_t(j)] * wz1;
            const float w10 = wx1[size_t(j)] * wz0, w11 = wx1[size_t(j)] * wz1;
            const float* c00 = &row[size_t((x0[size_t(j)] * 8 + z0) * 12)];
            const float* c01 = &row[size_t((x0[size_t(j)] * 8 + z1) * 12)];
            const float* c10 = &row[size_t((x1[size_t(j)] * 8 + z0) * 12)];
            const float* c11 = &row[size_t((x1[size_t(j)] * 8 + z1) * 12)];
            float A[12];
            for (int k = 0; k < 12; ++k) A[k] = w00 * c00[k] + w01 * c01[k] + w10 * c10[k] + w11 * c11[k];
            for (int ch = 0; ch < 3; ++ch) {
                const float* r = A + 4 * ch;
                const float v = (r[0] * px[0] + r[1] * px[1] + r[2] * px[2] + r[3]) * 255.0f;
                o[ch] = cv::saturate_cast<uint8_t>(v);
            }
        }
    }
}

int Hdrnet::ProcessAllInCPU(const cv::Mat& image, int format, cv::Mat& out) {
    CV_Assert(image.type() == CV_8UC3 || image.type() == CV_8UC4);
    cv::Mat rgb;
    convertImageToRGB(image, format, rgb);
    const float* unused = nullptr;
    const int rc = RunGridNet(rgb, kHdrnetRGB, &unused);
    if (rc != 0) return rc;
    cv::Mat full, guide;
    rgb.convertTo(full, CV_32FC3, 0.00392156862745098);
    GuideMap(full, guide);
    Silcing(full, grid.data(), guide, out);
    return rc;
}

int Hdrnet::PredictDiff(const float** out) {
    if (frame_count <= 0 || float_input.empty() || grid.empty() || (interval > 1 && !have_prev) || !model_param)
        return -1;
    cv::Vec3f mean;
    const int rc = PredictDiffImpl(float_input, mean);
    if (rc != 0) return rc;
    if (interval == 1) {
        for (int k = 0; k < 3; ++k) diff[k] = mean[k];
    } else {
        const float n = static_cast<float>(diff_count);
        for (int k = 0; k < 3; ++k) diff[k] = (mean[k] + diff[k] * n) / (n + 1.0f);
        ++diff_count;
    }
    if (out) *out = diff;
    return 0;
}

int Hdrnet::PredictDiffImpl(const cv::Mat& rgb_float, cv::Vec3f& mean) {
    HDRNET_ASSERT(rgb_float.type() == CV_32FC3, "rgb_float.type() == CV_32FC3");
    cv::resize(rgb_float, small_input, cv::Size(16, 16), 0, 0, cv::INTER_LINEAR);
    GuideMap(small_input, small_guide);
    small_enhanced.create(16, 16, CV_32FC3);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            const float g = std::min(1.0f, std::max(0.0f, small_guide.at<float>(i, j)));
            const int bin = std::min(std::max(static_cast<int>(g * 8.0f), 0), 7);
            const cv::Vec3f in = small_input.at<cv::Vec3f>(i, j);
            cv::Vec3f& e = small_enhanced.at<cv::Vec3f>(i, j);
            for (int ch = 0; ch < 3; ++ch) {
                const float* A = &grid[size_t(((ch * 256 + i * 16 + j) * 8 + bin) * 4)];
                e[ch] = A[0] * in[0] + A[1] * in[1] + A[2] * in[2] + A[3];
            }
        }
    cv::Mat labIn, labOut;
    cv::cvtColor(small_input, labIn, cv::COLOR_RGB2Lab);
    cv::cvtColor(small_enhanced, labOut, cv::COLOR_RGB2Lab);
    const cv::Scalar m = cv::mean(labOut - labIn);
    mean = cv::Vec3f(float(m[0]), float(m[1]), float(m[2]));
    return 0;
}

}  // namespace hdrnet
}  // namespace vorpa
