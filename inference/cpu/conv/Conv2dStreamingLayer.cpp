#include "inference/cpu/conv/Conv2dStreamingLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/conv/GemmFloatKernels.h"
#include "inference/cpu/conv/internal/FloatConvLayerCommon.h"

namespace brevalto {

namespace {

void NotImplemented(const float*, float*, const float*, const float*, int, int, int, int, int, int, int, int) {
    std::printf(" NOT_IMPLEMENTED\n");
}

}  // namespace

Conv2dStreamingLayer::Conv2dStreamingLayer()
    : top_blob_(new Blob()), res_blob_(new Blob()), col_blob_(new Blob()), m_runtime(&NotImplemented) {}

Conv2dStreamingLayer::~Conv2dStreamingLayer() { ReleaseWeights(); }

void Conv2dStreamingLayer::ReleaseWeights() {
    floatconv::ReleaseWeights(store_, layer_name_, weight_blob_, bias_blob_);
}

int Conv2dStreamingLayer::ParseConfig(const std::string& line) {
    int32_t* const fields[] = {&group_,      &input_channels_, &num_output_, &kernel_h_,   &kernel_w_,
                               &stride_h_,   &stride_w_,       &dilation_h_, &dilation_w_, &ph_begin_,
                               &ph_end_,     &pw_begin_,       &pw_end_,     nullptr,      nullptr,
                               &weight_type_, &weight_fl_,     &bias_type_,  &bias_fl_,    &top_type_,
                               &top_fl_};
    floatconv::ParseLine(line, layer_name_, fields, 21, 13, use_bias_, relu_, bottom_blob_name_, top_blob_name_);
    if (group_ == 1) {
        const int64_t k = int64_t{kernel_h_} * kernel_w_ * input_channels_;
        col_k_ = k > 0 && k < INT32_MAX - 3 ? static_cast<int32_t>((k + 3) / 4 * 4) : 0;
    } else {
        col_k_ = -1;
    }
    return kStatusSuccess;
}

const char* Conv2dStreamingLayer::Problem() const {
    if (const char* types = floatconv::TypeProblem(weight_type_, top_type_, bottom_type_, use_bias_, bias_type_))
        return types;
    if (kernel_h_ < 1 || kernel_w_ < 1 || stride_h_ < 1 || stride_w_ < 1 || dilation_h_ < 1 || dilation_w_ < 1)
        return "kernel, stride and dilation must be at least 1";
    if (group_ < 1 || num_output_ < 1 || input_channels_ < 1 || num_output_ % group_ != 0 ||
        input_channels_ % group_ != 0)
        return "group must divide both channel counts";
    if (ph_begin_ < 0 || pw_begin_ < 0 || pw_end_ < 0) return "negative padding";
    return nullptr;
}

int Conv2dStreamingLayer::SetParam(const signed char* data, int& consumed, std::shared_ptr<MemStore>& store) {
    const char* name = layer_name_.c_str();
    bottom_blob_ = floatconv::FindInput(*store, layer_name_, bottom_blob_name_);
    if (!bottom_blob_) return kStatusBlobNotFound;
    consumed = 0;
    loaded_ = false;
    const Blob& in = *bottom_blob_;
    // The column width and the weight count must agree on the channels.
    if (in.Channel() != input_channels_) {
        std::printf("%s input has %d channels, the line %d\n", name, in.Channel(), input_channels_);
        return kStatusNotSupported;
    }
    bottom_type_ = in.data_type_;
    bottom_fl_ = in.fl_;
    if (const char* problem = Problem()) {
        std::printf("%s cannot be computed: %s\n", name, problem);
        return kStatusNotSupported;
    }
    const int64_t count = int64_t{kernel_h_} * kernel_w_ * input_channels_ * (num_output_ / group_);
    if (count > INT32_MAX || (group_ == 1 && int64_t{num_output_} * col_k_ > INT32_MAX)) {
        std::printf("%s weight count does not fit 31 bits\n", name);
        return 1;
    }
    ReleaseWeights();
    weight_blob_ = new Blob();
    bias_blob_ = new Blob();
    weight_blob_->name_ = layer_name_ + "_weight_blob";
    bias_blob_->name_ = layer_name_ + "_bias_blob";
    store->blobs_[weight_blob_->name_] = weight_blob_;
    store->blobs_[bias_blob_->name_] = bias_blob_;
    store_ = store;
    if (const int r = buildWeight(data, store)) {
        ReleaseWeights();
        return r;
    }
    const int weight_bytes = store->getWeightOffset(data, static_cast<int>(count), weight_type_);
    if (bias_blob_->Alloc(1, 1, 1, num_output_, 4, bias_fl_, 4, kBlobUsagePlanned) != 0) {
        ReleaseWeights();
        return 1;
    }
    if (use_bias_) {
        const signed char* bias = store->ReadRaw(data + weight_bytes, num_output_, 4);
        if (!bias) {
            std::printf("%s cannot read its %d bias values\n", name, num_output_);
            ReleaseWeights();
            return 1;
        }
        std::memcpy(bias_blob_->data_, bias, static_cast<size_t>(num_output_) * 4);
    }
    consumed = weight_bytes + (use_bias_ ? num_output_ * bias_type_ : 0);

    // The stream starts from ph_begin_ zero rows.
    res_rows_ = ph_begin_;
    const int rows = std::max(kernel_h_ - stride_h_ + 1, ph_begin_ + in.Height());
    const int joined = std::max(ph_begin_ + in.Height(), 1);
    const int col_rc = group_ == 1 ? col_blob_->Alloc(in.Num(), joined * in.Width(), 1, col_k_, 4, bottom_fl_, 4,
                                                      kBlobUsagePlanned)
                                   : col_blob_->Alloc(in.Num(), joined, in.Width(), in.Channel(), 4, bottom_fl_, 4,
                                                      kBlobUsagePlanned);
    if (res_blob_->Alloc(in.Num(), rows, in.Width(), in.Channel(), 4, bottom_fl_, 4, kBlobUsagePlanned) != 0 ||
        col_rc != 0) {
        std::printf("%s has no memory for its residual and joined rows\n", name);
        ReleaseWeights();
        return 1;
    }
    res_blob_->name_ = layer_name_ + "_res_blob";
    col_blob_->name_ = layer_name_ + "_tmp_blob";
    loaded_ = true;
    return kStatusSuccess;
}

int Conv2dStreamingLayer::buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) {
    const int count = kernel_h_ * kernel_w_ * input_channels_ * (num_output_ / group_);
    Blob scratch;
    const void* raw = store->getWeight(scratch, data, count, weight_type_);
    if (!raw) {
        std::printf("%s cannot read its %d weights\n", layer_name_.c_str(), count);
        return 1;
    }
    // Raw weights may sit at any byte offset of the buffer.
    std::vector<float> src(static_cast<size_t>(count));
    std::memcpy(src.data(), raw, src.size() * sizeof(float));
    if (group_ != 1) {
        if (weight_blob_->Alloc(num_output_, kernel_h_, kernel_w_, input_channels_ / group_, 4, weight_fl_, 4,
                                kBlobUsagePlanned) != 0)
            return 1;
        std::memcpy(weight_blob_->data_, src.data(), src.size() * sizeof(float));
        panel_ = 0;
        return 0;
    }
    const int K = kernel_h_ * kernel_w_ * input_channels_, N = num_output_;
    if (weight_blob_->Alloc(N, 1, 1, col_k_, 4, weight_fl_, 4, kBlobUsagePlanned) != 0) return 1;
    std::vector<float> rows(static_cast<size_t>(N) * col_k_, 0.0f);
    for (int n = 0; n < N; ++n)
        std::memcpy(rows.data() + static_cast<size_t>(n) * col_k_, src.data() + static_cast<size_t>(n) * K,
                    static_cast<size_t>(K) * sizeof(float));
    panel_ = N % 16 == 0 ? 16 : (N % 8 == 0 ? 8 : (N % 4 == 0 ? 4 : 0));
    float* dst = weight_blob_->data<float>();
    switch (panel_) {
        case 16: m_runtime = &forward_float_n16x_k4x; break;
        case 8: m_runtime = &forward_float_n8x_k4x; break;
        case 4: m_runtime = &forward_float_n4x_k4x; break;
        default: m_runtime = &forward_float_default; break;
    }
    if (panel_)
        PackPanelsFromNK(rows.data(), col_k_, N, panel_, dst);
    else
        std::memcpy(dst, rows.data(), rows.size() * sizeof(float));
    return 0;
}

int Conv2dStreamingLayer::OutRows(int h) const {
    const int64_t t = int64_t{res_rows_} + h, e = int64_t{dilation_h_} * (kernel_h_ - 1);
    return t > e ? static_cast<int>((t - e - 1) / stride_h_ + 1) : 0;
}

int Conv2dStreamingLayer::OutCols() const {
    const int64_t w = int64_t{bottom_blob_->Width()} + pw_begin_ + pw_end_, e = int64_t{dilation_w_} * (kernel_w_ - 1);
    return w > e ? static_cast<int>((w - e - 1) / stride_w_ + 1) : 0;
}

int Conv2dStreamingLayer::Reshape(std::shared_ptr<MemStore>& store) {
    refused_ = true;
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    if (!loaded_ || !bottom_blob_) return RefuseShape("weights not loaded", top_blob_.get());
    const Blob& in = *bottom_blob_;
    if (in.Channel() != input_channels_ || in.data_type_ != 4 || in.Num() != res_blob_->Num() ||
        in.Width() != res_blob_->Width())
        return RefuseShape("input batch, width, channels and type as at load", top_blob_.get());
    const int oh = OutRows(in.Height()), ow = OutCols();
    if (!ShapeFits(in.Num(), std::max(oh, 1), ow, num_output_, 4) ||
        top_blob_->Alloc(in.Num(), std::max(oh, 1), ow, num_output_, top_type_, top_fl_, in.dims_,
                         kBlobUsagePlanned) != 0)
        return RefuseShape("output within 31 bits", top_blob_.get());
    refused_ = false;
    return kStatusSuccess;
}

const float* Conv2dStreamingLayer::JoinedRow(int b, int t) const {
    const Blob& in = *bottom_blob_;
    const int64_t row = int64_t{in.Width()} * in.Channel();
    if (t < res_rows_) return res_blob_->data<float>() + (int64_t{b} * res_blob_->Height() + t) * row;
    return in.data<float>() + (int64_t{b} * in.Height() + (t - res_rows_)) * row;
}

void Conv2dStreamingLayer::im2col() {
    const Blob& in = *bottom_blob_;
    const int C = in.Channel(), W = in.Width(), T = res_rows_ + in.Height();
    float* col = col_blob_->data<float>();
    std::memset(col, 0, static_cast<size_t>(col_blob_->byte_count_));
    for (int b = 0; b < in.Num(); ++b)
        for (int j = 0; j < out_h_; ++j)
            for (int k = 0; k < out_w_; ++k) {
                float* dst = col + ((int64_t{b} * out_h_ + j) * out_w_ + k) * col_k_;
                for (int l = 0; l < kernel_h_; ++l) {
                    const int t = j * stride_h_ + l * dilation_h_;
                    if (t >= T) continue;
                    const float* row = JoinedRow(b, t);
                    for (int m = 0; m < kernel_w_; ++m) {
                        const int u = k * stride_w_ + m * dilation_w_;
                        if (u < pw_begin_ || u >= pw_begin_ + W) continue;
                        std::memcpy(dst + (l * kernel_w_ + m) * C, row + int64_t{u - pw_begin_} * C,
                                    static_cast<size_t>(C) * sizeof(float));
                    }
                }
            }
}

void Conv2dStreamingLayer::naive_forward() {
    const Blob& in = *bottom_blob_;
    const int C = in.Channel(), W = in.Width(), T = res_rows_ + in.Height(), N = num_output_;
    const int cg = C / group_, ng = N / group_;
    const float* w = weight_blob_->data<float>();
    const float* bias = bias_blob_->data<float>();
    for (int b = 0; b < in.Num(); ++b) {
        float* out = top_blob_->data<float>() + int64_t{b} * out_h_ * out_w_ * N;
        for (int i = 0; i < out_h_; ++i)
            for (int j = 0; j < out_w_; ++j)
                for (int o = 0; o < N; ++o) {
                    const int g = o / ng;
                    float acc = 0.0f;
                    for (int ci = 0; ci < cg; ++ci)
                        for (int kh = 0; kh < kernel_h_; ++kh) {
                            const int t = i * stride_h_ + kh * dilation_h_;
                            if (t < 0 || t >= T) continue;
                            const float* row = JoinedRow(b, t);
                            for (int kw = 0; kw < kernel_w_; ++kw) {
                                const int x = j * stride_w_ - pw_begin_ + kw * dilation_w_;
                                if (x < 0 || x >= W) continue;
                                acc = std::fma(w[((int64_t{o} * kernel_h_ + kh) * kernel_w_ + kw) * cg + ci],
                                               row[int64_t{x} * C + g * cg + ci], acc);
                            }
                        }
                    if (use_bias_) acc += bias[o];
                    if (relu_ && acc < 0.0f) acc = 0.0f;
                    out[(int64_t{i} * out_w_ + j) * N + o] = acc;
                }
    }
}

int Conv2dStreamingLayer::calc_h_res(int input_h) {
    const Blob& in = *bottom_blob_;
    const int T = res_rows_ + input_h, e = dilation_h_ * (kernel_h_ - 1);
    int next, wanted;
    if (T > e) {
        const int o = (T - e - 1) / stride_h_ + 1;
        next = T - o * stride_h_;
        wanted = e - stride_h_ + 2;
    } else {
        next = T;
        wanted = T + input_h;
    }
    const int capacity = res_blob_->Height();
    if (wanted > capacity || next > capacity) {
        // Grow, keeping every item's rows where they are.
        auto grown = std::make_unique<Blob>();
        const int rows = std::max(wanted, next);
        if (grown->Alloc(res_blob_->Num(), rows, in.Width(), in.Channel(), 4, bottom_fl_, 4, kBlobUsagePlanned) != 0)
            return -1;
        const size_t item = static_cast<size_t>(capacity) * in.Width() * in.Channel();
        for (int b = 0; b < res_blob_->Num(); ++b)
            std::memcpy(grown->data<float>() + static_cast<size_t>(b) * rows * in.Width() * in.Channel(),
                        res_blob_->data<float>() + b * item, item * sizeof(float));
        grown->name_ = layer_name_ + "_res_blob";
        res_blob_ = std::move(grown);
    }
    return next;
}

void Conv2dStreamingLayer::update_res() {
    const Blob& in = *bottom_blob_;
    const int H = in.Height();
    const int next = calc_h_res(H);
    if (next < 0) {
        std::printf("%s has no memory for its residual rows\n", layer_name_.c_str());
        return;
    }
    const int from_res = std::max(next - H, 0), from_in = std::min(next, H);
    const int64_t row = int64_t{in.Width()} * in.Channel();
    const int64_t capacity = res_blob_->Height();
    for (int b = 0; b < in.Num(); ++b) {
        float* res = res_blob_->data<float>() + b * capacity * row;
        // Increasing order: each kept row moves towards the front.
        for (int r = 0; r < from_res; ++r)
            std::memmove(res + r * row, res + (res_rows_ - from_res + r) * row, static_cast<size_t>(row) * 4);
        const float* src = in.data<float>() + (int64_t{b} * H + (H - from_in)) * row;
        if (from_in > 0) std::memcpy(res + from_res * row, src, static_cast<size_t>(from_in * row) * 4);
    }
    res_rows_ = next;
}

int Conv2dStreamingLayer::Forward() {
    if (refused_ || !loaded_ || !bottom_blob_) return kStatusNotSupported;
    const Blob& in = *bottom_blob_;
    // A pass over another batch, width or channel count would misread the rows held.
    if (in.Num() != res_blob_->Num() || in.Width() != res_blob_->Width() || in.Channel() != input_channels_ ||
        (in.Height() > 0 && !in.data_))
        return kStatusNotSupported;
    out_h_ = OutRows(in.Height());
    out_w_ = OutCols();
    if (top_blob_->Height() != out_h_ &&
        top_blob_->Alloc(top_blob_->Num(), out_h_, top_blob_->Width(), top_blob_->Channel(), top_type_, top_fl_, 4,
                         kBlobUsagePlanned) != 0)
        return 1;
    const int n = in.Num();
    if (out_h_ > 0 && out_w_ > 0) {
        if (group_ == 1) {
            if (col_blob_->Alloc(n, out_h_ * out_w_, 1, col_k_, 4, bottom_fl_, 4, kBlobUsagePlanned) != 0) return 1;
            im2col();
            m_runtime(col_blob_->data<float>(), top_blob_->data<float>(), weight_blob_->data<float>(),
                      bias_blob_->data<float>(), 1, relu_, n * out_h_ * out_w_, col_k_, num_output_, 0, 0, 0);
        } else {
            naive_forward();
        }
    }
    update_res();
    return kStatusSuccess;
}

void Conv2dStreamingLayer::Reset() {
    res_rows_ = ph_begin_;
    if (res_blob_->data_)
        for (int b = 0; b < res_blob_->Num(); ++b) {
            const size_t row = static_cast<size_t>(res_blob_->Width()) * res_blob_->Channel();
            std::memset(res_blob_->data<float>() + static_cast<size_t>(b) * res_blob_->Height() * row, 0,
                        static_cast<size_t>(std::min(ph_begin_, res_blob_->Height())) * row * sizeof(float));
        }
}

void Conv2dStreamingLayer::VerifyParameter() {
    const char* failed = nullptr;
    if (!(top_type_ == 4 && weight_type_ == 4))
        failed = "top_type_ == 4 && weight_type_ == 4";
    else if (ph_end_ != 0)
        failed = "ph_end_ == 0";
    if (failed) std::printf("%s parameters error in %s\n", layer_name_.c_str(), failed);
}

}  // namespace brevalto
