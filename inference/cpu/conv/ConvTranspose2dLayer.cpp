#include "inference/cpu/conv/ConvTranspose2dLayer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/conv/GemmDriver.h"
#include "inference/cpu/conv/GemmFloatKernels.h"
#include "inference/cpu/conv/internal/FloatConvLayerCommon.h"

namespace brevalto {

ConvTranspose2dLayer::ConvTranspose2dLayer() : top_blob_(new Blob()), col_blob_(new Blob()) {}

ConvTranspose2dLayer::~ConvTranspose2dLayer() { ReleaseWeights(); }

void ConvTranspose2dLayer::ReleaseWeights() {
    floatconv::ReleaseWeights(store_, layer_name_, weight_blob_, bias_blob_);
}

int ConvTranspose2dLayer::ParseConfig(const std::string& line) {
    int32_t* const fields[] = {&num_output_, &group_,    &kernel_h_,  &kernel_w_,   &stride_h_, &stride_w_,
                               &pad_h_,      &pad_w_,    &out_pad_h_, &out_pad_w_,  nullptr,    nullptr,
                               &weight_type_, &weight_fl_, &bias_type_, &bias_fl_,  &top_type_, &top_fl_};
    floatconv::ParseLine(line, layer_name_, fields, 18, 10, use_bias_, relu_, bottom_blob_name_, top_blob_name_);
    return kStatusSuccess;
}

const char* ConvTranspose2dLayer::Problem() const {
    if (const char* types = floatconv::TypeProblem(weight_type_, top_type_, bottom_type_, use_bias_, bias_type_))
        return types;
    if (kernel_h_ < 1 || kernel_w_ < 1) return "kernel below 1";
    if (stride_h_ < 1 || stride_w_ < 1) return "stride below 1";
    if (group_ < 1) return "group below 1";
    if (num_output_ < 1 || channels_ < 1) return "no output or input channels";
    if (num_output_ % group_ != 0 || channels_ % group_ != 0) return "group does not divide the channel counts";
    return nullptr;
}

int ConvTranspose2dLayer::SetParam(const signed char* data, int& consumed, std::shared_ptr<MemStore>& store) {
    const char* name = layer_name_.c_str();
    bottom_blob_ = floatconv::FindInput(*store, layer_name_, bottom_blob_name_);
    if (!bottom_blob_) return kStatusBlobNotFound;
    consumed = 0;
    loaded_ = false;
    channels_ = bottom_blob_->Channel();
    bottom_type_ = bottom_blob_->data_type_;
    bottom_fl_ = bottom_blob_->fl_;
    if (const char* problem = Problem()) {
        std::printf("%s cannot be computed: %s\n", name, problem);
        return kStatusNotSupported;
    }
    const int64_t taps = int64_t{kernel_h_} * kernel_w_;
    const int64_t rows = num_output_ / group_;
    const int64_t count64 = taps * channels_ * rows;
    const int64_t F = int64_t{num_output_} * taps;
    if (count64 > INT32_MAX || F > INT32_MAX || taps * channels_ > INT32_MAX) {
        std::printf("%s weight count does not fit 31 bits\n", name);
        return 1;
    }
    const int count = static_cast<int>(count64);
    ReleaseWeights();
    weight_blob_ = new Blob();
    bias_blob_ = new Blob();
    store->blobs_[layer_name_ + "_weight_blob"] = weight_blob_;
    store->blobs_[layer_name_ + "_bias_blob"] = bias_blob_;
    store_ = store;

    Blob scratch;
    const void* raw = store->getWeight(scratch, data, count, weight_type_);
    std::vector<float> aligned;
    const float* src = nullptr;
    if (raw) {
        // Raw weights may sit at any byte offset of the buffer.
        aligned.resize(static_cast<size_t>(count));
        std::memcpy(aligned.data(), raw, static_cast<size_t>(count) * sizeof(float));
        src = aligned.data();
    }
    if (!src || weight_blob_->Alloc(static_cast<int32_t>(rows), 1, 1, static_cast<int32_t>(taps * channels_), 4,
                                    weight_fl_, 4, kBlobUsagePlanned) != 0) {
        std::printf("%s cannot read its %d weights\n", name, count);
        ReleaseWeights();
        return 1;
    }
    // The panel kernels take four input channels a step.
    pack_ = 0;
    if (group_ == 1 && channels_ % 4 == 0)
        for (int p : {16, 8, 4})
            if (F % p == 0) {
                pack_ = p;
                break;
            }
    if (pack_)
        PackPanelsFromNK(src, channels_, static_cast<int>(F), pack_, weight_blob_->data<float>());
    else
        std::memcpy(weight_blob_->data_, src, static_cast<size_t>(count) * sizeof(float));

    const int weight_bytes = store->getWeightOffset(data, count, weight_type_);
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
    try {
        zero_bias_.assign(pack_ ? static_cast<size_t>(F) : 0, 0.0f);
    } catch (const std::bad_alloc&) {
        ReleaseWeights();
        return 1;
    }
    consumed = weight_bytes + (use_bias_ ? num_output_ * bias_type_ : 0);
    loaded_ = true;
    return kStatusSuccess;
}

int ConvTranspose2dLayer::Reshape(std::shared_ptr<MemStore>& store) {
    refused_ = true;
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    if (!loaded_ || !bottom_blob_) return RefuseShape("weights not loaded", top_blob_.get());
    if (bottom_blob_->Channel() != channels_ || bottom_blob_->data_type_ != 4)
        return RefuseShape("input channels or type differ from the weights'", top_blob_.get());
    const Blob& in = *bottom_blob_;
    const int64_t out_h = (int64_t{in.Height()} - 1) * stride_h_ + kernel_h_ + out_pad_h_ - 2 * int64_t{pad_h_};
    const int64_t out_w = (int64_t{in.Width()} - 1) * stride_w_ + kernel_w_ + out_pad_w_ - 2 * int64_t{pad_w_};
    if (in.Height() < 1 || in.Width() < 1 || out_h < 1 || out_w < 1)
        return RefuseShape("out_h >= 1 && out_w >= 1", top_blob_.get());
    const int64_t taps = int64_t{kernel_h_} * kernel_w_;
    const int64_t pixels = int64_t{in.Height()} * in.Width();
    if (!ShapeFits(in.Num(), out_h, out_w, num_output_, 4) || !ShapeFits(in.Num(), taps, pixels, num_output_, 4))
        return RefuseShape("output and columns within 31 bits", top_blob_.get());
    top_blob_->SetBlobShape(in.Num(), static_cast<int32_t>(out_h), static_cast<int32_t>(out_w), num_output_,
                            top_type_, top_fl_, in.dims_, kBlobUsagePlanned);
    col_blob_->SetBlobShape(in.Num(), static_cast<int32_t>(taps), static_cast<int32_t>(pixels), num_output_,
                            bottom_type_, bottom_fl_, 4, kBlobUsagePlanned);
    if (store->col_mem_size_ < col_blob_->byte_count_) store->col_mem_size_ = col_blob_->byte_count_;
    refused_ = false;
    return kStatusSuccess;
}

void ConvTranspose2dLayer::forwardCol2im(const float* input, float* output, float* col) {
    const Blob& in = *bottom_blob_;
    const int M = in.Height() * in.Width();
    const int taps = kernel_h_ * kernel_w_;
    const int F = num_output_ * taps;
    const float* w = weight_blob_->data<float>();
    if (pack_) {
        const GemmKernel<float, float> kernel =
            pack_ == 16 ? &forward_float_n16x_k4x : (pack_ == 8 ? &forward_float_n8x_k4x : &forward_float_n4x_k4x);
        // On the calling thread, like the rest of the layer.
        kernel(input, col, w, zero_bias_.data(), 0, 0, M, channels_, F, 0, 0, 0);
    } else {
        // Column entry (o, t) of group g: its input channels' products in order.
        const int ci = channels_ / group_, co = num_output_ / group_;
        for (int m = 0; m < M; ++m) {
            const float* x = input + int64_t{m} * channels_;
            float* c = col + int64_t{m} * F;
            for (int g = 0; g < group_; ++g)
                for (int u = 0; u < co; ++u)
                    for (int t = 0; t < taps; ++t) {
                        const float* wr = w + (int64_t{u} * taps + t) * channels_ + g * ci;
                        float acc = 0.0f;
                        for (int k = 0; k < ci; ++k) acc = std::fma(x[g * ci + k], wr[k], acc);
                        c[(g * co + u) * taps + t] = acc;
                    }
        }
    }
    col2im(col, output);
    const float* bias = bias_blob_->data<float>();
    const int64_t pixels = int64_t{top_blob_->Height()} * top_blob_->Width();
    for (int64_t p = 0; p < pixels; ++p) {
        float* o = output + p * num_output_;
        for (int n = 0; n < num_output_; ++n) {
            const float v = o[n] + bias[n];
            o[n] = relu_ && v < 0.0f ? 0.0f : v;
        }
    }
}

void ConvTranspose2dLayer::col2im(const float* col, float* output) {
    const Blob& in = *bottom_blob_;
    const int out_h = top_blob_->Height(), out_w = top_blob_->Width();
    const int taps = kernel_h_ * kernel_w_;
    std::memset(output, 0, static_cast<size_t>(out_h) * out_w * num_output_ * sizeof(float));
    for (int iy = 0; iy < in.Height(); ++iy)
        for (int ix = 0; ix < in.Width(); ++ix) {
            const float* c = col + (int64_t{iy} * in.Width() + ix) * num_output_ * taps;
            // Channels innermost: each output value still takes its
            // contributions in input pixel, then tap order.
            for (int ky = 0; ky < kernel_h_; ++ky) {
                const int oy = iy * stride_h_ - pad_h_ + ky;
                if (oy < 0 || oy >= out_h) continue;
                for (int kx = 0; kx < kernel_w_; ++kx) {
                    const int ox = ix * stride_w_ - pad_w_ + kx;
                    if (ox < 0 || ox >= out_w) continue;
                    float* o = output + (int64_t{oy} * out_w + ox) * num_output_;
                    const float* src = c + ky * kernel_w_ + kx;
                    for (int n = 0; n < num_output_; ++n) o[n] += src[int64_t{n} * taps];
                }
            }
        }
}

int ConvTranspose2dLayer::Forward() {
    const int r = CheckRunnable(*top_blob_, {bottom_blob_, col_blob_.get()});
    if (r != kCompute) return r;
    const Blob& in = *bottom_blob_;
    const int64_t in_image = int64_t{in.Height()} * in.Width() * in.Channel();
    const int64_t out_image = int64_t{top_blob_->Height()} * top_blob_->Width() * num_output_;
    const int64_t col_image = col_blob_->count_ / (in.Num() > 0 ? in.Num() : 1);
    for (int b = 0; b < in.Num(); ++b)
        forwardCol2im(in.data<float>() + b * in_image, top_blob_->data<float>() + b * out_image,
                      col_blob_->data<float>() + b * col_image);
    return kStatusSuccess;
}

int ConvTranspose2dLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void ConvTranspose2dLayer::SetOutputMem(void* mem) { top_blob_->data_ = mem; }

void ConvTranspose2dLayer::SetColMem(void* mem) { col_blob_->data_ = mem; }

void ConvTranspose2dLayer::VerifyParameter() {
    const char* failed = nullptr;
    if (!(top_type_ == 4 && weight_type_ == 4))
        failed = "top_type_ == 4 && weight_type_ == 4";
    else if (kernel_w_ != kernel_h_)
        failed = "kernel_w_ == kernel_h_";
    else if (pad_h_ != pad_w_)
        failed = "pad_h_ == pad_w_";
    else if (out_pad_h_ != out_pad_w_)
        failed = "out_pad_h_ == out_pad_w_";
    else if (stride_h_ != stride_w_)
        failed = "stride_h_ == stride_w_";
    else if (stride_h_ != 2)
        failed = "stride_h_ == 2";
    if (failed) std::printf("%s parameters error in %s\n", layer_name_.c_str(), failed);
}

}  // namespace brevalto
