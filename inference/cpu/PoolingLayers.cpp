#include "inference/cpu/PoolingLayers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "inference/core/AlignedMemory.h"
#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/internal/FixedPointMoves.h"
#include "inference/cpu/internal/TensorKernels.h"

namespace brevalto {

void PoolAxis::Window(int64_t i, int64_t& first, int64_t& end) const {
    first = static_cast<int64_t>(stride) * i - (padded ? pad : 0);
    end = std::min<int64_t>(first + kernel, in);
    first = std::max<int64_t>(first, 0);
}

namespace {

struct PoolShape {
    int64_t n = 0, c = 0;
    PoolAxis rows, cols;
};

// Calls f(out_cell_index, r0, r1, c0, c1) for every output cell.
template <class F>
void ForEachCell(const PoolShape& s, F&& f) {
    for (int64_t b = 0; b < s.n; ++b)
        for (int64_t i = 0; i < s.rows.out; ++i) {
            int64_t r0, r1;
            s.rows.Window(i, r0, r1);
            for (int64_t j = 0; j < s.cols.out; ++j) {
                int64_t c0, c1;
                s.cols.Window(j, c0, c1);
                f(b, (b * s.rows.out + i) * s.cols.out + j, r0, r1, c0, c1);
            }
        }
}

template <class T>
inline const T* Pixel(const T* in, const PoolShape& s, int64_t b, int64_t y, int64_t x) {
    return in + ((b * s.rows.in + y) * s.cols.in + x) * s.c;
}

// Per-pixel channel runs through the kernels: 32-bit sums where the window
// is small enough for them to be exact, 64-bit ones otherwise.
inline void AddMax(float* acc, const float* p, int64_t c) { kernels::PoolMaxFloat(acc, p, static_cast<int>(c)); }
inline void AddSum(float* acc, const float* p, int64_t c) { kernels::PoolSumFloat(acc, p, static_cast<int>(c)); }
inline void AddMax(int32_t* acc, const int8_t* p, int64_t c) { kernels::PoolMaxInt8(acc, p, static_cast<int>(c)); }
inline void AddMax(int32_t* acc, const int16_t* p, int64_t c) { kernels::PoolMaxInt16(acc, p, static_cast<int>(c)); }
inline void AddSum(int32_t* acc, const int8_t* p, int64_t c) { kernels::PoolSumInt8(acc, p, static_cast<int>(c)); }
inline void AddSum(int32_t* acc, const int16_t* p, int64_t c) { kernels::PoolSumInt16(acc, p, static_cast<int>(c)); }
inline void FinishScaled(const int32_t* acc, int8_t* o, int64_t c, double scale) {
    kernels::FinishScaledInt8(acc, o, static_cast<int>(c), scale);
}
inline void FinishScaled(const int32_t* acc, int16_t* o, int64_t c, double scale) {
    kernels::FinishScaledInt16(acc, o, static_cast<int>(c), scale);
}
inline void FinishAve(const int32_t* acc, int8_t* o, int64_t c, float recip, float scale) {
    kernels::FinishAveInt8(acc, o, static_cast<int>(c), recip, scale);
}
inline void FinishAve(const int32_t* acc, int16_t* o, int64_t c, float recip, float scale) {
    kernels::FinishAveInt16(acc, o, static_cast<int>(c), recip, scale);
}
template <class T>
inline void AddMax(int64_t* acc, const T* p, int64_t c) {
    for (int64_t k = 0; k < c; ++k) acc[k] = std::max<int64_t>(acc[k], p[k]);
}
template <class T>
inline void AddSum(int64_t* acc, const T* p, int64_t c) {
    for (int64_t k = 0; k < c; ++k) acc[k] += p[k];
}

// Float top, MAX: -FLT_MAX where the window is empty, else the maximum
// (NaN passed over) times scale.  Fixed-point bottoms take their integer
// maximum, which converts to the float maximum.
template <class T, class Acc>
void MaxToFloat(const T* in, float* out, const PoolShape& s, float scale, Acc* acc) {
    ForEachCell(s, [&](int64_t b, int64_t cell, int64_t r0, int64_t r1, int64_t c0, int64_t c1) {
        float* o = out + cell * s.c;
        std::fill(o, o + s.c, -FLT_MAX);
        if (r1 <= r0 || c1 <= c0) return;
        if constexpr (std::is_same_v<T, float>) {
            for (int64_t y = r0; y < r1; ++y)
                for (int64_t x = c0; x < c1; ++x) AddMax(o, Pixel(in, s, b, y, x), s.c);
            for (int64_t k = 0; k < s.c; ++k) o[k] *= scale;
        } else {
            std::fill(acc, acc + s.c, static_cast<Acc>(INT32_MIN));
            for (int64_t y = r0; y < r1; ++y)
                for (int64_t x = c0; x < c1; ++x) AddMax(acc, Pixel(in, s, b, y, x), s.c);
            for (int64_t k = 0; k < s.c; ++k) o[k] = static_cast<float>(acc[k]) * scale;
        }
    });
}

// Float top, AVE: the window's sum (float for a float bottom, integer
// otherwise) times scale times the reciprocal of the cell count.
template <class T, class Acc>
void AveToFloat(const T* in, float* out, const PoolShape& s, float scale, Acc* acc) {
    ForEachCell(s, [&](int64_t b, int64_t cell, int64_t r0, int64_t r1, int64_t c0, int64_t c1) {
        float* o = out + cell * s.c;
        if (r1 <= r0 || c1 <= c0) {
            std::fill(o, o + s.c, 0.0f);
            return;
        }
        const float recip = 1.0f / static_cast<float>((r1 - r0) * (c1 - c0));
        if constexpr (std::is_same_v<T, float>) {
            std::fill(o, o + s.c, 0.0f);
            for (int64_t y = r0; y < r1; ++y)
                for (int64_t x = c0; x < c1; ++x) AddSum(o, Pixel(in, s, b, y, x), s.c);
            for (int64_t k = 0; k < s.c; ++k) o[k] = o[k] * scale * recip;
        } else {
            std::fill(acc, acc + s.c, Acc(0));
            for (int64_t y = r0; y < r1; ++y)
                for (int64_t x = c0; x < c1; ++x) AddSum(acc, Pixel(in, s, b, y, x), s.c);
            for (int64_t k = 0; k < s.c; ++k) o[k] = static_cast<float>(acc[k]) * scale * recip;
        }
    });
}

// Fixed-point top: the window's maximum or sum rescaled by 2^d, rounded
// halves up and saturated.
template <class T, class O, class Acc>
void PoolToFixed(const T* in, O* out, const PoolShape& s, bool max, int32_t d, bool global, Acc* acc) {
    const int64_t lo = fixedmove::Bounds<O>::lo, hi = fixedmove::Bounds<O>::hi;
    ForEachCell(s, [&](int64_t b, int64_t cell, int64_t r0, int64_t r1, int64_t c0, int64_t c1) {
        O* o = out + cell * s.c;
        const bool empty = r1 <= r0 || c1 <= c0;
        if (max) {
            std::fill(acc, acc + s.c, static_cast<Acc>(INT32_MIN));
            if (!empty)
                for (int64_t y = r0; y < r1; ++y)
                    for (int64_t x = c0; x < c1; ++x) AddMax(acc, Pixel(in, s, b, y, x), s.c);
            if constexpr (std::is_same_v<Acc, int32_t>) FinishScaled(acc, o, s.c, std::ldexp(1.0, d));
            else
                for (int64_t k = 0; k < s.c; ++k) o[k] = SaturateTo<O>(RoundingShift(acc[k], d), lo, hi);
            return;
        }
        if (empty) {
            std::fill(o, o + s.c, O(0));
            return;
        }
        std::fill(acc, acc + s.c, Acc(0));
        for (int64_t y = r0; y < r1; ++y)
            for (int64_t x = c0; x < c1; ++x) AddSum(acc, Pixel(in, s, b, y, x), s.c);
        int64_t a = (r1 - r0) * (c1 - c0);
        const bool pow2 = (a & (a - 1)) == 0;
        if (global && !pow2) {
            int64_t p = 1;
            while (p * 2 <= a) p *= 2;
            a = p;
        }
        if ((a & (a - 1)) == 0) {
            int32_t q = 0;
            while ((int64_t{1} << q) < a) ++q;
            const int32_t shift = fixedmove::ShiftBetween(q, d);
            if constexpr (std::is_same_v<Acc, int32_t>) FinishScaled(acc, o, s.c, std::ldexp(1.0, shift));
            else
                for (int64_t k = 0; k < s.c; ++k) o[k] = SaturateTo<O>(RoundingShift(acc[k], shift), lo, hi);
        } else {
            const float recip = 1.0f / static_cast<float>(a);
            const float scale = OutputScale(d);
            if constexpr (std::is_same_v<Acc, int32_t>) {
                FinishAve(acc, o, s.c, recip, scale);
                return;
            }
            for (int64_t k = 0; k < s.c; ++k) {
                const float v = static_cast<float>(acc[k]) * recip;
                o[k] = SaturateTo<O>(align_arm_round_0_5(v * scale), lo, hi);
            }
        }
    });
}

// Windows of at most this many cells sum 16-bit values exactly in 32 bits.
constexpr int64_t kMaxCells32 = 65536;

int RefuseLine(const std::string& layer, const char* problem) {
    std::printf("%s parameters error: %s\n", layer.c_str(), problem);
    std::fflush(stdout);
    return kStatusNotSupported;
}

int FindBottom(std::shared_ptr<MemStore>& store, const std::string& layer, const std::string& name, Blob*& bottom) {
    bottom = FindOutputBlob(*store, name);
    if (bottom) return kStatusSuccess;
    std::printf("%s bottom error name = %s\n", layer.c_str(), name.c_str());
    std::fflush(stdout);
    return kStatusBlobNotFound;
}

void WarnMaxTypes(const std::string& pool, int32_t bottom_type, int32_t top_type) {
    if (pool == "MAX" && bottom_type != top_type) {
        std::printf("MAX Pooling only supports bottom and top data type same!!!\n");
        std::fflush(stdout);
    }
}

}  // namespace

PoolingLayer::PoolingLayer() : top_blob_(std::make_unique<Blob>()) {}

void PoolingLayer::ParseCommon(StringParser& p) {
    p.NextString();
    layer_name_ = p.NextString();
    for (int32_t* m : {&kernel_h_, &kernel_w_, &stride_h_, &stride_w_, &pad_h_, &pad_w_, &top_type_, &top_fl_})
        NextIntToken(p, *m);
    pool_ = p.NextString();
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
}

int PoolingLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    ParseCommon(p);
    return kStatusSuccess;
}

int PoolingDownLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    ParseCommon(p);
    global_ = p.NextString();
    return kStatusSuccess;
}

bool PoolingLayer::is_global() { return false; }

bool PoolingDownLayer::is_global() { return global_ == "GLOBAL"; }

int PoolingLayer::get_num_power2(int a, int& count) {
    count = 0;
    while (a > 1) {
        a /= 2;
        ++count;
    }
    return 1 << count;
}

int PoolingLayer::SetParam(std::shared_ptr<MemStore>& store) {
    if (const int rc = FindBottom(store, layer_name_, bottom_blob_name_, bottom_blob_)) return rc;
    if (kernel_h_ < 1 || kernel_w_ < 1 || stride_h_ < 1 || stride_w_ < 1)
        return RefuseLine(layer_name_, "kernel or stride below 1");
    if (pad_h_ < 0 || pad_w_ < 0) return RefuseLine(layer_name_, "negative pad");
    if (!KnownType(top_type_)) return RefuseLine(layer_name_, "output type is not 1, 2 or 4");
    return kStatusSuccess;
}

int64_t PoolingLayer::OutputExtent(int64_t in, int64_t kernel, int64_t stride, int64_t pad) const {
    const float q = static_cast<float>(in + 2 * pad - kernel) / static_cast<float>(stride);
    return static_cast<int64_t>(std::ceil(q) + 1.0f);
}

int64_t PoolingDownLayer::OutputExtent(int64_t in, int64_t kernel, int64_t stride, int64_t pad) const {
    return (in + 2 * pad - kernel) / stride + 1;
}

PoolAxis PoolingLayer::Axis(bool rows, bool padded) const {
    PoolAxis a;
    a.in = rows ? bottom_blob_->height_ : bottom_blob_->width_;
    a.out = rows ? top_blob_->height_ : top_blob_->width_;
    a.kernel = rows ? kernel_h_ : kernel_w_;
    a.stride = rows ? stride_h_ : stride_w_;
    a.pad = rows ? pad_h_ : pad_w_;
    a.padded = padded;
    return a;
}

int PoolingLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    const Blob& in = *bottom_blob_;
    if (!KnownType(in.data_type_)) return RefuseShape("input element type is not 1, 2 or 4", top_blob_.get());
    if (in.data_type_ == 4 && top_type_ != 4)
        return RefuseShape("float input with a fixed-point output", top_blob_.get());
    const int64_t oh = OutputExtent(in.height_, kernel_h_, stride_h_, pad_h_);
    const int64_t ow = OutputExtent(in.width_, kernel_w_, stride_w_, pad_w_);
    if (oh < 0 || ow < 0) return RefuseShape("negative output extent", top_blob_.get());
    if (!ShapeFits(in.num_, oh, ow, in.channel_, top_type_))
        return RefuseShape("output has a negative extent or more than 2^31 bytes", top_blob_.get());
    top_blob_->SetBlobShape(in.num_, static_cast<int32_t>(oh), static_cast<int32_t>(ow), in.channel_, top_type_, top_fl_,
                            in.dims_, kBlobUsagePlanned);
    acc_.assign(static_cast<size_t>(std::max(in.channel_, 1)), 0);
    acc32_.assign(static_cast<size_t>(std::max(in.channel_, 1)), 0);
    WarnMaxTypes(pool_, in.data_type_, top_type_);
    refused_ = false;
    return kStatusSuccess;
}

template <class T>
int PoolingLayer::ForwardFloat32() {
    PoolShape s;
    s.n = bottom_blob_->num_;
    s.c = bottom_blob_->channel_;
    const bool max = pool_ == "MAX";
    // Only the float average of a fixed-point bottom starts its windows
    // without the padding.
    const bool padded = max || std::is_same_v<T, float>;
    s.rows = Axis(true, padded);
    s.cols = Axis(false, padded);
    const float scale = InputScale(bottom_blob_->fl_);
    const T* in = bottom_blob_->data<T>();
    float* out = top_blob_->data<float>();
    const bool small = static_cast<int64_t>(kernel_h_) * kernel_w_ <= kMaxCells32;
    if (max) {
        if (small) MaxToFloat<T>(in, out, s, scale, acc32_.data());
        else MaxToFloat<T>(in, out, s, scale, acc_.data());
    } else if (pool_ == "AVE") {
        if (small) AveToFloat<T>(in, out, s, scale, acc32_.data());
        else AveToFloat<T>(in, out, s, scale, acc_.data());
    }
    return kStatusSuccess;
}

int PoolingLayer::ForwardFloat32Int8() { return ForwardFloat32<int8_t>(); }

int PoolingLayer::ForwardFloat32Int16() { return ForwardFloat32<int16_t>(); }

template <class T, class O>
int PoolingLayer::FixedTop() {
    if (pool_ != "MAX" && pool_ != "AVE") return kStatusSuccess;
    PoolShape s;
    s.n = bottom_blob_->num_;
    s.c = bottom_blob_->channel_;
    s.rows = Axis(true, false);
    s.cols = Axis(false, false);
    const int32_t d = fixedmove::ShiftBetween(bottom_blob_->fl_, top_fl_);
    if (static_cast<int64_t>(kernel_h_) * kernel_w_ <= kMaxCells32)
        PoolToFixed<T, O>(bottom_blob_->data<T>(), top_blob_->data<O>(), s, pool_ == "MAX", d, is_global(), acc32_.data());
    else
        PoolToFixed<T, O>(bottom_blob_->data<T>(), top_blob_->data<O>(), s, pool_ == "MAX", d, is_global(), acc_.data());
    return kStatusSuccess;
}

int PoolingLayer::ForwardInt8() {
    return bottom_blob_->data_type_ == 1 ? FixedTop<int8_t, int8_t>() : FixedTop<int16_t, int8_t>();
}

int PoolingLayer::ForwardInt16() {
    return bottom_blob_->data_type_ == 1 ? FixedTop<int8_t, int16_t>() : FixedTop<int16_t, int16_t>();
}

int PoolingLayer::Forward() {
    if (const int rc = CheckRunnable(*top_blob_, {bottom_blob_}); rc != kCompute) return rc;
    const int32_t bt = bottom_blob_->data_type_;
    switch (top_type_) {
        case 4:
            if (bt == 4) return ForwardFloat32<float>();
            if (bt == 1) return ForwardFloat32Int8();
            if (bt == 2) return ForwardFloat32Int16();
            return kStatusSuccess;
        case 1: return ForwardInt8();
        case 2: return ForwardInt16();
        default: return kStatusNotSupported;
    }
}

int PoolingLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void PoolingLayer::SetOutputMem(void* mem) {
    if (!top_blob_->owns_data_) top_blob_->data_ = mem;
}

void PoolingLayer::VerifyParameter() {
    const bool ok = kernel_h_ != 0 && stride_h_ != 0 && pad_h_ == pad_w_ && KnownType(top_type_) &&
                    !layer_name_.empty() && !pool_.empty() && !bottom_blob_name_.empty() && !top_blob_name_.empty();
    if (ok) return;
    std::printf("%s parameters error.\n", layer_name_.c_str());
    std::printf("bottom w = %d, h = %d\n", bottom_blob_ ? bottom_blob_->width_ : 0, bottom_blob_ ? bottom_blob_->height_ : 0);
    std::printf("kernel = %d, stride = %d, pad = %d, top = %d, pooling = %s\n", kernel_h_, stride_h_, pad_h_, top_type_,
                pool_.c_str());
    std::fflush(stdout);
}

PoolingV2Layer::PoolingV2Layer() : top_blob_(std::make_unique<Blob>()) {}

int PoolingV2Layer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    for (int32_t* m : {&kernel_h_, &kernel_w_, &stride_h_, &stride_w_, &pad_top_, &pad_bottom_, &pad_left_, &pad_right_,
                       &top_type_, &top_fl_})
        NextIntToken(p, *m);
    pool_ = p.NextString();
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    return kStatusSuccess;
}

int PoolingV2Layer::SetParam(std::shared_ptr<MemStore>& store) {
    if (const int rc = FindBottom(store, layer_name_, bottom_blob_name_, bottom_blob_)) return rc;
    if (kernel_h_ < 1 || kernel_w_ < 1 || stride_h_ < 1 || stride_w_ < 1)
        return RefuseLine(layer_name_, "kernel or stride below 1");
    if (pad_top_ < 0 || pad_bottom_ < 0 || pad_left_ < 0 || pad_right_ < 0)
        return RefuseLine(layer_name_, "negative pad");
    if (top_type_ != 4) return RefuseLine(layer_name_, "output type is not 4");
    return kStatusSuccess;
}

int PoolingV2Layer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    const Blob& in = *bottom_blob_;
    if (in.data_type_ != 4) return RefuseShape("input is not float", top_blob_.get());
    const auto extent = [](int64_t n, int64_t k, int64_t s) {
        return static_cast<int64_t>(static_cast<float>(n - k) / static_cast<float>(s)) + 1;
    };
    const int64_t oh = extent(static_cast<int64_t>(in.height_) + pad_top_ + pad_bottom_, kernel_h_, stride_h_);
    const int64_t ow = extent(static_cast<int64_t>(in.width_) + pad_left_ + pad_right_, kernel_w_, stride_w_);
    if (oh < 0 || ow < 0) return RefuseShape("negative output extent", top_blob_.get());
    if (!ShapeFits(in.num_, oh, ow, in.channel_, 4))
        return RefuseShape("output has a negative extent or more than 2^31 bytes", top_blob_.get());
    top_blob_->SetBlobShape(in.num_, static_cast<int32_t>(oh), static_cast<int32_t>(ow), in.channel_, top_type_, top_fl_,
                            in.dims_, kBlobUsagePlanned);
    WarnMaxTypes(pool_, in.data_type_, top_type_);
    refused_ = false;
    return kStatusSuccess;
}

template <class T>
int PoolingV2Layer::ForwardFloat32() {
    PoolShape s;
    s.n = bottom_blob_->num_;
    s.c = bottom_blob_->channel_;
    s.rows = {bottom_blob_->height_, top_blob_->height_, kernel_h_, stride_h_, pad_top_, true};
    s.cols = {bottom_blob_->width_, top_blob_->width_, kernel_w_, stride_w_, pad_left_, true};
    const T* in = bottom_blob_->data<T>();
    float* out = top_blob_->data<float>();
    // The maximum is not rescaled; the average is.
    if (pool_ == "MAX") MaxToFloat<T, int32_t>(in, out, s, 1.0f, nullptr);
    else if (pool_ == "AVE") AveToFloat<T, int32_t>(in, out, s, InputScale(bottom_blob_->fl_), nullptr);
    return kStatusSuccess;
}

int PoolingV2Layer::Forward() {
    if (const int rc = CheckRunnable(*top_blob_, {bottom_blob_}); rc != kCompute) return rc;
    if (top_type_ != 4 || bottom_blob_->data_type_ != 4) return kStatusNotSupported;
    return ForwardFloat32<float>();
}

int PoolingV2Layer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void PoolingV2Layer::SetOutputMem(void* mem) {
    if (!top_blob_->owns_data_) top_blob_->data_ = mem;
}

void PoolingV2Layer::VerifyParameter() {
    const bool ok = kernel_h_ != 0 && stride_h_ != 0 && KnownType(top_type_) && !layer_name_.empty() &&
                    !pool_.empty() && !bottom_blob_name_.empty() && !top_blob_name_.empty();
    if (ok) return;
    std::printf("%s parameters error.\n", layer_name_.c_str());
    std::printf("bottom w = %d, h = %d\n", bottom_blob_ ? bottom_blob_->width_ : 0, bottom_blob_ ? bottom_blob_->height_ : 0);
    std::printf("kernel = %d, stride = %d, top_pad = %d, bottom_pad = %d, left_pad = %d, right_pad = %d, top = %d, "
                "pooling = %s\n",
                kernel_h_, stride_h_, pad_top_, pad_bottom_, pad_left_, pad_right_, top_type_, pool_.c_str());
    std::fflush(stdout);
}

}  // namespace brevalto
