#include "inference/cpu/conv/DilationSeparableConvolutionLayer.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/conv/DepthwiseFixedKernels.h"
#include "inference/cpu/conv/DepthwiseFloatKernels.h"

namespace brevalto {

const char* DilationPathName(DilationPath p) {
    switch (p) {
        case DilationPath::kFloatStride2: return "float stride-2";
        case DilationPath::kFloatStride1: return "float stride-1";
        case DilationPath::kFloatGeneral: return "forward_float_c";
        case DilationPath::kInt16Stride2: return "int16 stride-2";
        case DilationPath::kInt16Stride1: return "int16 stride-1";
        case DilationPath::kInt16General: return "forward_int_c<short>";
        case DilationPath::kInt16Blocked: return "forward_int16_8times";
        case DilationPath::kInt8Stride2: return "int8 stride-2";
        case DilationPath::kInt8Stride1: return "int8 stride-1";
        case DilationPath::kInt8General: return "forward_int_c<signed char>";
        case DilationPath::kInt8Blocked: return "forward_int8_16times";
        case DilationPath::kNone: break;
    }
    return "none";
}

DilationSeparableConvolutionLayer::DilationSeparableConvolutionLayer()
    : top_blob_(new Blob()), bias_blob_(new Blob()) {}

DilationSeparableConvolutionLayer::~DilationSeparableConvolutionLayer() = default;

int DilationSeparableConvolutionLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    int32_t use_bias = 0, relu = 0;
    int32_t* const fields[] = {&num_kernel_, &kernel_h_,    &kernel_w_,  &dilation_h_, &dilation_w_, &stride_h_,
                               &stride_w_,   &pad_h_,       &pad_w_,     &use_bias,    &relu,        &weight_type_,
                               &weight_fl_,  &bias_type_,   &bias_fl_,   &top_type_,   &top_fl_};
    // A line that ends early leaves the rest at zero; VerifyParameter names it.
    for (int32_t* f : fields) NextIntToken(p, *f);
    use_bias_ = use_bias != 0;
    relu_ = relu != 0;
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    return kStatusSuccess;
}

template <class T>
void DilationSeparableConvolutionLayer::initBias() {
    T stored[1];
    const int a = weight_fl_ + bottom_fl_ - bias_fl_;
    int32_t* out = bias_blob_->data<int32_t>();
    const unsigned char* raw = static_cast<const unsigned char*>(bias_blob_->data_);
    // Read every stored value before the int32 results overwrite them.
    std::unique_ptr<int64_t[]> values(new int64_t[static_cast<size_t>(num_kernel_)]);
    for (int i = 0; i < num_kernel_; ++i) {
        std::memcpy(stored, raw + static_cast<size_t>(i) * sizeof(T), sizeof(T));
        values[i] = stored[0];
    }
    for (int i = 0; i < num_kernel_; ++i) {
        int64_t v = values[i];
        if (a >= 0) {
            // A left shift saturates to the accumulator rather than wrapping.
            const int s = a > 40 ? 40 : a;
            v = v * (int64_t{1} << s);
            if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
            if (v < std::numeric_limits<int32_t>::min()) v = std::numeric_limits<int32_t>::min();
        } else {
            v >>= (-a > 63 ? 63 : -a);  // arithmetic: toward minus infinity
        }
        out[i] = static_cast<int32_t>(v);
    }
}

template void DilationSeparableConvolutionLayer::initBias<signed char>();
template void DilationSeparableConvolutionLayer::initBias<short>();
template void DilationSeparableConvolutionLayer::initBias<int>();

int DilationSeparableConvolutionLayer::SetParam(const signed char* data, int& consumed,
                                                std::shared_ptr<MemStore>& store) {
    loaded_ = false;
    bottom_blob_ = FindOutputBlob(*store, bottom_blob_name_);
    if (!bottom_blob_) {
        std::printf("dilation bottom error name = %s\n", bottom_blob_name_.c_str());
        return kStatusBlobNotFound;
    }
    bottom_fl_ = bottom_blob_->fl_;
    bottom_type_ = bottom_blob_->data_type_;
    const char* name = layer_name_.c_str();
    if (!KnownType(weight_type_) || (use_bias_ && !KnownType(bias_type_))) {
        std::printf("%s cannot be computed: element types must be 1, 2 or 4\n", name);
        return kStatusNotSupported;
    }
    // The float path would read an int8 / int16 bias as float32.
    if (weight_type_ == 4 && use_bias_ && bias_type_ != 4) {
        std::printf("%s cannot be computed: a float layer needs a float bias (type 4)\n", name);
        return kStatusNotSupported;
    }
    if (num_kernel_ < 1 || kernel_h_ < 1 || kernel_w_ < 1 ||
        !ShapeFits(num_kernel_, kernel_h_, kernel_w_, 1, weight_type_)) {
        std::printf("%s cannot be computed: filter count and kernel must be positive within 31 bits\n", name);
        return kStatusNotSupported;
    }
    const int count = num_kernel_ * kernel_h_ * kernel_w_;
    weight_blob_.reset(new Blob());
    weight_blob_->name_ = layer_name_ + "_weight_blob";
    Blob scratch;
    const void* weights = store->getWeight(scratch, data, count, weight_type_);
    if (weight_blob_->Alloc(num_kernel_, kernel_h_, kernel_w_, 1, weight_type_, weight_fl_, 4, kBlobUsagePlanned) !=
            0 ||
        !weights) {
        std::printf("%s cannot read its %d weights\n", name, count);
        return 1;
    }
    std::memcpy(weight_blob_->data_, weights, static_cast<size_t>(count) * weight_type_);
    bias_blob_.reset(new Blob());
    bias_blob_->name_ = layer_name_ + "_bias_blob";
    if (bias_blob_->Alloc(num_kernel_, 1, 1, 1, 4, bias_fl_, 4, kBlobUsagePlanned) != 0) return 1;
    const int weight_bytes = store->getWeightOffset(data, count, weight_type_);
    if (use_bias_) {
        const signed char* bias = store->ReadRaw(data + weight_bytes, num_kernel_, bias_type_);
        if (!bias) {
            std::printf("%s cannot read its %d bias values\n", name, num_kernel_);
            return 1;
        }
        std::memcpy(bias_blob_->data_, bias, static_cast<size_t>(num_kernel_) * bias_type_);
        if (bias_type_ == 2)
            initBias<short>();
        else if (bias_type_ == 1)
            initBias<signed char>();
        else if (weight_type_ != 4)
            initBias<int>();
    }
    consumed = weight_bytes + (use_bias_ ? num_kernel_ * bias_type_ : 0);
    loaded_ = true;
    return kStatusSuccess;
}

int DilationSeparableConvolutionLayer::Reshape(std::shared_ptr<MemStore>& store) {
    refused_ = true;
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    if (!loaded_ || !bottom_blob_) return RefuseShape("weights not loaded", top_blob_.get());
    const Blob& in = *bottom_blob_;
    input_channel_ = in.Channel();
    // The span the network files size the output by (the true span for
    // kernel 3 or dilation 1).
    kernel_extent_h_ = kernel_h_ + 2 * dilation_h_ - 2;
    kernel_extent_w_ = kernel_w_ + 2 * dilation_w_ - 2;
    if (num_kernel_ != input_channel_) {
        std::printf("dilation input!=output\n");
        return RefuseShape("filter count equal to the input's channels", top_blob_.get());
    }
    if (stride_h_ < 1 || stride_w_ < 1 || dilation_h_ < 1 || dilation_w_ < 1 || pad_h_ < 0 || pad_w_ < 0)
        return RefuseShape("stride and dilation at least 1, padding not negative", top_blob_.get());
    const int64_t span_h = int64_t{in.Height()} + 2 * int64_t{pad_h_} - kernel_extent_h_;
    const int64_t span_w = int64_t{in.Width()} + 2 * int64_t{pad_w_} - kernel_extent_w_;
    if (span_h < 0 || span_w < 0) return RefuseShape("input at least the kernel extent", top_blob_.get());
    const int64_t out_h = span_h / stride_h_ + 1, out_w = span_w / stride_w_ + 1;
    if (!ShapeFits(in.Num(), out_h, out_w, num_kernel_, KnownType(top_type_) ? top_type_ : 4))
        return RefuseShape("output within 31 bits", top_blob_.get());
    top_blob_->SetBlobShape(in.Num(), static_cast<int32_t>(out_h), static_cast<int32_t>(out_w), num_kernel_,
                            top_type_, top_fl_, 4, kBlobUsagePlanned);
    refused_ = false;
    return kStatusSuccess;
}

DilationPath DilationSeparableConvolutionLayer::path() const {
    if (!bottom_blob_) return DilationPath::kNone;
    const int C = bottom_blob_->Channel();
    const int t = bottom_type_;
    if (t != weight_type_ || t != top_type_) return DilationPath::kNone;
    const bool k3 = kernel_h_ == 3;
    const bool stride2 = pad_h_ == 2 && stride_h_ == 2 && k3 && dilation_h_ == 2;
    const bool even = bottom_blob_->Width() % 2 == 0 && bottom_blob_->Height() % 2 == 0;
    const bool stride1 = pad_h_ == dilation_h_ && (pad_h_ == 2 || pad_h_ == 4) && k3 && stride_h_ == 1;
    switch (t) {
        case 4:
            if (stride2 && C % 4 == 0) return DilationPath::kFloatStride2;
            if (pad_h_ == 2 && dilation_h_ == 2 && stride_h_ == 1 && C % 4 == 0 && k3)
                return DilationPath::kFloatStride1;
            return DilationPath::kFloatGeneral;
        case 2:
            if (stride2 && C % 8 == 0 && even) return DilationPath::kInt16Stride2;
            if (stride1 && C % 8 == 0) return DilationPath::kInt16Stride1;
            if (C % 8 != 0) return DilationPath::kInt16General;
            return DilationPath::kInt16Blocked;
        case 1:
            if (stride2 && C % 8 == 0 && even) return DilationPath::kInt8Stride2;
            if (stride1 && C % 8 == 0) return DilationPath::kInt8Stride1;
            if (C % 16 != 0) return DilationPath::kInt8General;
            return DilationPath::kInt8Blocked;
        default: return DilationPath::kNone;
    }
}

template <class T, class Fn>
void DilationSeparableConvolutionLayer::ForEachImage(Fn fn) {
    const Blob& in = *bottom_blob_;
    const size_t in_step = static_cast<size_t>(in.Height()) * in.Width() * in.Channel();
    const size_t out_step = static_cast<size_t>(top_blob_->Height()) * top_blob_->Width() * top_blob_->Channel();
    for (int n = 0; n < in.Num(); ++n) fn(in.data<T>() + n * in_step, top_blob_->data<T>() + n * out_step);
}

// Every float path computes the same taps; the stride fast paths take the
// vector kernel, the general one the plain loop.
void DilationSeparableConvolutionLayer::forward_optimize_float(int channels) {
    const bool fast = path() != DilationPath::kFloatGeneral;
    const Blob& in = *bottom_blob_;
    const float* w = weight_blob_->data<float>();
    const float* b = bias_blob_->data<float>();
    const int oh = top_blob_->Height(), ow = top_blob_->Width();
    ForEachImage<float>([&](const float* src, float* dst) {
        (fast ? forward_float : forward_float_c)(0, src, dst, w, b, oh, ow, in.Height(), in.Width(), channels,
                                                 pad_h_, pad_w_, kernel_h_, kernel_w_, stride_h_, stride_w_,
                                                 dilation_h_, dilation_w_, relu_ ? 1 : 0, nullptr);
    });
}

namespace {

DepthwiseGeometry Geometry(const Blob& in, const Blob& top, int channels, int kh, int kw, int sh, int sw, int ph,
                           int pw, int dh, int dw, bool relu, int s) {
    // The layer's s is a right shift; the shared requantisation takes the
    // shift toward the output's fraction length.
    return {in.Height(), in.Width(), top.Height(), top.Width(), channels, kh, kw, sh, sw, ph, pw, dh, dw,
            relu ? 1 : 0, -s};
}

}  // namespace

// The fixed-point paths compute exact sums with one clamp per type, so the
// fast, blocked and general paths give the same bits: channel counts that
// fill vectors take the region kernels (interior without tests, bands and
// corners with their taps known in advance), the others the shared
// depthwise rows.
void DilationSeparableConvolutionLayer::forward_optimize_int16(int channels) {
    const DepthwiseGeometry g = Geometry(*bottom_blob_, *top_blob_, channels, kernel_h_, kernel_w_, stride_h_,
                                         stride_w_, pad_h_, pad_w_, dilation_h_, dilation_w_, relu_,
                                         bottom_fl_ + weight_fl_ - top_fl_);
    const short* w = weight_blob_->data<short>();
    const int* b = bias_blob_->data<int>();
    ForEachImage<short>([&](const short* src, short* dst) {
        if (channels % 8 == 0)
            depthwise_int16_regions(g, src, dst, w, b);
        else
            depthwise_int16_rows(g, src, dst, w, b, 0, g.out_h);
    });
}

void DilationSeparableConvolutionLayer::forward_optimize_int8(int channels) {
    const DepthwiseGeometry g = Geometry(*bottom_blob_, *top_blob_, channels, kernel_h_, kernel_w_, stride_h_,
                                         stride_w_, pad_h_, pad_w_, dilation_h_, dilation_w_, relu_,
                                         bottom_fl_ + weight_fl_ - top_fl_);
    const signed char* w = weight_blob_->data<signed char>();
    const int* b = bias_blob_->data<int>();
    ForEachImage<signed char>([&](const signed char* src, signed char* dst) {
        if (channels % 8 == 0)
            depthwise_int8_regions(g, src, dst, w, b);
        else
            depthwise_int8_rows(g, src, dst, w, b, 0, g.out_h);
    });
}

int DilationSeparableConvolutionLayer::Forward() {
    const int ready = CheckRunnable(*top_blob_, {bottom_blob_});
    if (ready != kCompute) return ready;
    const int C = bottom_blob_->Channel();
    // The input's type may have changed since SetParam.
    bottom_type_ = bottom_blob_->data_type_;
    switch (path()) {
        case DilationPath::kFloatStride2:
        case DilationPath::kFloatStride1:
        case DilationPath::kFloatGeneral: forward_optimize_float(C); break;
        case DilationPath::kInt16Stride2:
        case DilationPath::kInt16Stride1:
        case DilationPath::kInt16General:
        case DilationPath::kInt16Blocked: forward_optimize_int16(C); break;
        case DilationPath::kInt8Stride2:
        case DilationPath::kInt8Stride1:
        case DilationPath::kInt8General:
        case DilationPath::kInt8Blocked: forward_optimize_int8(C); break;
        case DilationPath::kNone: std::printf("DilationLayer: not implemented\n"); break;
    }
    return kStatusSuccess;
}

int DilationSeparableConvolutionLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void DilationSeparableConvolutionLayer::SetOutputMem(void* mem) { top_blob_->data_ = mem; }

void DilationSeparableConvolutionLayer::VerifyParameter() {
    const bool ok = num_kernel_ != 0 && kernel_h_ != 0 && kernel_h_ == kernel_w_ && stride_h_ != 0 &&
                    stride_h_ == stride_w_ && pad_h_ == pad_w_ && KnownType(bias_type_) &&
                    KnownType(weight_type_) && KnownType(top_type_) && KnownType(bottom_type_) &&
                    weight_type_ == top_type_ && top_type_ == bottom_type_ && dilation_h_ != 0 &&
                    dilation_h_ == dilation_w_ && !layer_name_.empty() && !bottom_blob_name_.empty() &&
                    !top_blob_name_.empty();
    if (ok) return;
    std::printf("%s parameters error.\n", layer_name_.c_str());
    std::printf("num_kernel = %d, kernel = %d, stride = %d, pad = %d, bias = %d, weight = %d, top = %d, bottom = %d\n",
                num_kernel_, kernel_h_, stride_h_, pad_h_, bias_type_, weight_type_, top_type_, bottom_type_);
}

}  // namespace brevalto
