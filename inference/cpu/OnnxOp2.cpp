#include "inference/cpu/OnnxOp2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/internal/OnnxHelpers.h"

namespace brevalto {

namespace {

using onnx::TruncSat;
using onnx::Wrap;

template <class T>
constexpr bool kFloat = std::is_same_v<T, float>;

// a to the integer power b by repeated squaring, in double.
double IntPow(int64_t a, int64_t b) {
    double result = 1.0, base = static_cast<double>(a);
    for (uint64_t e = static_cast<uint64_t>(b < 0 ? -b : b); e != 0; e >>= 1) {
        if (e & 1) result *= base;
        base *= base;
    }
    return b < 0 ? 1.0 / result : result;
}

// Shifts beyond these give the same clamped results as any larger ones:
// a non-zero product (below 2^31) shifted left by 32 or more saturates and
// stays within 64 bits, and one shifted
// right by 62 or more rounds to 0.
constexpr int32_t kMaxLeftShift = 32;
constexpr int32_t kMaxRightShift = 62;

template <class T>
constexpr int64_t kMulLow = std::is_same_v<T, int8_t> ? -128 : -2047;
template <class T>
constexpr int64_t kMulHigh = std::is_same_v<T, int8_t> ? 127 : 2047;

// p * 2^s rounded half up, in integers (64 bits: no shift overflows).
template <class T>
T MulRescaleInt(int64_t p, int32_t s) {
    int64_t v;
    if (s >= 0) {
        v = p * (int64_t{1} << std::min(s, kMaxLeftShift));
    } else {
        const int32_t m = std::min(-s, kMaxRightShift);
        v = (p + (int64_t{1} << (m - 1))) >> m;
    }
    return static_cast<T>(std::clamp(v, kMulLow<T>, kMulHigh<T>));
}

// The same through floating point: the exact power of two, and a product
// that double holds exactly, so both forms agree for every input.
template <class T>
T MulRescaleFloat(int64_t p, int32_t s) {
    const int32_t e = std::clamp(s, -kMaxRightShift - 2, kMaxLeftShift);
    const double x = static_cast<double>(p) * std::ldexp(1.0, e);
    const double r = std::floor(x + 0.5);
    return static_cast<T>(std::clamp(r, static_cast<double>(kMulLow<T>), static_cast<double>(kMulHigh<T>)));
}

void Say(const char* fmt, const std::string& a) {
    std::printf(fmt, a.c_str());
    std::fflush(stdout);
}

}  // namespace

OnnxOp2::OnnxOp2() : top_blob_(std::make_unique<Blob>()), forward_func_([] { return int{kStatusNotSupported}; }) {}

OnnxOp2::~OnnxOp2() = default;

int OnnxOp2::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    op_name_ = p.NextString();
    bottom_blob_names_.clear();
    bottom_blob_names_.push_back(p.NextString());
    bottom_blob_names_.push_back(p.NextString());
    top_blob_name_ = p.NextString();
    top_type_ = p.NextInt();
    fl_layer_out_ = p.NextInt();
    return kStatusSuccess;
}

int OnnxOp2::SetParam(const signed char*, int& consumed, std::shared_ptr<MemStore>& store) {
    bottom_blobs_.clear();
    bool constant = true;
    for (const std::string& name : bottom_blob_names_) {
        Blob* b = FindOutputBlob(*store, name);
        if (!b) {
            std::printf("Layer %s cannot find bottom: %s\n", layer_name_.c_str(), name.c_str());
            std::fflush(stdout);
            return kStatusBlobNotFound;
        }
        bottom_blobs_.push_back(b);
        constant = constant && b->usage_ == kBlobUsageShapeInfer;
    }
    SetShapeInferOp(constant);
    consumed = 0;
    if (bottom_blobs_.size() != 2) return kStatusNotSupported;
    const int32_t type = bottom_blobs_[0]->data_type_;
    if (type != top_type_) {
        Say("OnnxOp2: %s not support data type convert.\n", layer_name_);
        return kStatusNotSupported;
    }
    if (bottom_blobs_[1]->data_type_ != type) {
        Say("OnnxOp2: %s inputs of different element types.\n", layer_name_);
        return kStatusNotSupported;
    }
    switch (type) {
        case 1: return RouteFunc<int8_t>();
        case 2: return RouteFunc<int16_t>();
        case 4: return RouteFunc<float>();
        default: break;
    }
    Say("Data type not supported%s\n", "");
    return kStatusNotSupported;
}

template <class T>
int OnnxOp2::RouteFunc() {
#define CALV_ROUTE2(word, routine)                             \
    if (op_name_ == word) {                                    \
        forward_func_ = [this] { return routine<T, T>(); };    \
        return kStatusSuccess;                                 \
    }
    CALV_ROUTE2("Sum", Forward_Sum)
    CALV_ROUTE2("Pow", Forward_Pow)
    CALV_ROUTE2("Sub", Forward_Sub)
    CALV_ROUTE2("Div", Forward_Div)
    CALV_ROUTE2("Mul", Forward_Mul)
    CALV_ROUTE2("Equal", Forward_Equal)
    CALV_ROUTE2("Greater", Forward_Greater)
    CALV_ROUTE2("Less", Forward_Less)
    CALV_ROUTE2("Max", Forward_Max)
    CALV_ROUTE2("Min", Forward_Min)
    CALV_ROUTE2("Mean", Forward_Mean)
#undef CALV_ROUTE2
    std::printf("OP2: %s not supported\n", op_name_.c_str());
    std::fflush(stdout);
    return kStatusNotSupported;
}

int OnnxOp2::Reshape(std::shared_ptr<MemStore>& store) {
    need_broadcast_ = 0;
    if (bottom_blobs_.size() != 2) return RefuseShape("needs two inputs", top_blob_.get());
    const Blob& a = *bottom_blobs_[0];
    const Blob& b = *bottom_blobs_[1];
    auto drop_expansions = [this] {
        for (int i = 0; i < 2; ++i) {
            expand_[i] = false;
            Expansion(i).free();
            Expansion(i).SetBlobShape(0, 0, 0, 0, top_type_, fl_layer_out_, 4, kBlobUsagePlanned);
        }
    };
    auto refuse = [&](const char* why) {
        drop_expansions();
        store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
        return RefuseShape(why, top_blob_.get());
    };
    if (a.data_type_ != b.data_type_ || a.data_type_ != top_type_ || !KnownType(top_type_))
        return refuse("inputs and output of different element types");
    for (const Blob* x : {&a, &b})
        if (!ShapeFits(x->num_, x->height_, x->width_, x->channel_, x->data_type_))
            return refuse("input has a negative extent or more than 2^31 bytes");

    // Aligned shapes: trailing ONNX dims matched, padded with 1s.
    int32_t rank[2];
    int32_t R = 0;
    for (int i = 0; i < 2; ++i) {
        const Blob& x = *bottom_blobs_[i];
        rank[i] = std::clamp(x.dims_, 0, 4);
        R = std::max(R, rank[i]);
    }
    int64_t P[2];
    for (int i = 0; i < 2; ++i) {
        const Blob& x = *bottom_blobs_[i];
        const int32_t dims[4] = {x.num_, x.channel_, x.height_, x.width_};
        int32_t* A = aligned_[i];
        std::fill(A, A + 4, 1);
        for (int k = 0; k < rank[i]; ++k) A[R - rank[i] + k] = dims[k];
        P[i] = int64_t{A[0]} * A[1] * A[2] * A[3];
        // An extent of 0 past the rank would leave the blob fewer elements
        // than its dims within the rank name.
        if (x.count_ < P[i]) return refuse("input holds fewer elements than its dims within its rank");
    }
    int64_t O[4];
    const BlobUsage usage = ShapeInferOp() ? kBlobUsageShapeInfer : kBlobUsagePlanned;
    if (P[0] == P[1]) {
        // Equal counts pair in memory order, whatever the shapes.
        for (int k = 0; k < 4; ++k) O[k] = aligned_[0][k];
        drop_expansions();
    } else {
        for (int k = 0; k < 4; ++k) {
            const int32_t x = aligned_[0][k], y = aligned_[1][k];
            if (x != y && x != 1 && y != 1) {
                drop_expansions();
                top_blob_->SetBlobShape(a.num_, a.height_, a.width_, a.channel_, top_type_, fl_layer_out_, a.dims_,
                                        usage);
                refused_ = true;
                Say("%s broadcast ERROR!\n", layer_name_);
                return kStatusBlobNotFound;
            }
            // A dim of 1 stretches to the other, also to 0: an empty operand
            // gives an empty output rather than one read past its end.
            O[k] = x == 1 ? y : x;
        }
        if (!ShapeFits(O[0], O[2], O[3], O[1], top_type_)) return refuse("output has more than 2^31 bytes");
        need_broadcast_ = 1;
        const int64_t count = O[0] * O[1] * O[2] * O[3];
        for (int i = 0; i < 2; ++i) {
            Blob& e = Expansion(i);
            expand_[i] = P[i] != count && count > 0;
            if (!expand_[i]) {
                e.free();
                e.SetBlobShape(0, 0, 0, 0, top_type_, fl_layer_out_, 4, kBlobUsagePlanned);
                continue;
            }
            if (e.Alloc(static_cast<int32_t>(O[0]), static_cast<int32_t>(O[2]), static_cast<int32_t>(O[3]),
                        static_cast<int32_t>(O[1]), top_type_, fl_layer_out_, 4, kBlobUsagePlanned) != 0)
                return refuse("no memory for an expanded operand");
        }
    }
    top_blob_->SetBlobShape(static_cast<int32_t>(O[0]), static_cast<int32_t>(O[2]), static_cast<int32_t>(O[3]),
                            static_cast<int32_t>(O[1]), top_type_, fl_layer_out_, R, usage);
    if (usage == kBlobUsageShapeInfer && top_blob_->count_ > 0 && !top_blob_->data_)
        return refuse("no memory for the output");
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    refused_ = false;
    if (ShapeInferOp()) Forward();
    return kStatusSuccess;
}

int OnnxOp2::Forward() {
    if (refused_ || bottom_blobs_.size() != 2) return kStatusNotSupported;
    const int rc = CheckRunnable(*top_blob_, {bottom_blobs_[0], bottom_blobs_[1]});
    return rc == kCompute ? forward_func_() : rc;
}

int OnnxOp2::LayerOutputByteNum() { return top_blob_->byte_count_; }

void OnnxOp2::SetOutputMem(void* mem) {
    if (!top_blob_->owns_data_) top_blob_->data_ = mem;
}

template <class T>
void OnnxOp2::broadcastBlob(int i) {
    const Blob& top = *top_blob_;
    Blob& dst = Expansion(i);
    if (!dst.data_ || dst.count_ != top.count_) return;
    const Blob& x = *bottom_blobs_[i];
    // The operand as it is stored: its own rank's dims in the blob's fields
    // (N, C, H, W order), laid out N, H, W, C.  Output axis k (of the output's
    // rank R) meets operand axis k - (R - rank), counted from the trailing
    // end; an axis the operand lacks or holds once is read at 0.
    const int64_t extent[4] = {x.num_, x.channel_, x.height_, x.width_};
    const int64_t layout[4] = {int64_t{x.height_} * x.width_ * x.channel_, 1, int64_t{x.width_} * x.channel_,
                               x.channel_};
    const int32_t rank = std::clamp(x.dims_, 0, 4);
    const int32_t R = std::clamp(top.dims_, rank, 4);
    int64_t stride[4] = {0, 0, 0, 0};  // per output axis N, C, H, W
    for (int32_t k = R - rank; k < R; ++k) {
        const int32_t j = k - (R - rank);
        if (extent[j] != 1) stride[k] = layout[j];
    }
    const int64_t N = top.num_, H = top.height_, W = top.width_, C = top.channel_;
    const T* src = x.data<T>();
    T* out = dst.data<T>();
    for (int64_t n = 0; n < N; ++n)
        for (int64_t h = 0; h < H; ++h)
            for (int64_t w = 0; w < W; ++w) {
                const int64_t from = n * stride[0] + h * stride[2] + w * stride[3];
                T* row = out + ((n * H + h) * W + w) * C;
                if (stride[1] == 0) std::fill(row, row + C, src[from]);
                else if (stride[1] == 1) std::memcpy(row, src + from, static_cast<size_t>(C) * sizeof(T));
                else for (int64_t c = 0; c < C; ++c) row[c] = src[from + c * stride[1]];
            }
}

template <class T>
void OnnxOp2::Sources(const T*& a, const T*& b) {
    const T* src[2] = {bottom_blobs_[0]->data<T>(), bottom_blobs_[1]->data<T>()};
    if (need_broadcast_ == 1) {
        for (int i = 0; i < 2; ++i) {
            if (!expand_[i]) continue;
            broadcastBlob<T>(i);
            src[i] = Expansion(i).data<T>();
        }
    }
    a = src[0];
    b = src[1];
}

template <class T, class Op>
int OnnxOp2::Elementwise(Op op) {
    const T *a, *b;
    Sources<T>(a, b);
    T* out = top_blob_->data<T>();
    const int64_t n = top_blob_->count_;
    for (int64_t e = 0; e < n; ++e) out[e] = op(a[e], b[e]);
    return kStatusSuccess;
}

template <class T, class U>
int OnnxOp2::Forward_Sum() {
    return Elementwise<T>([](T a, T b) -> T {
        if constexpr (kFloat<T>) return a + b;
        else return Wrap<T>(int32_t{a} + b);
    });
}

template <class T, class U>
int OnnxOp2::Forward_Sub() {
    return Elementwise<T>([](T a, T b) -> T {
        if constexpr (kFloat<T>) return a - b;
        else return Wrap<T>(int32_t{a} - b);
    });
}

template <class T, class U>
int OnnxOp2::Forward_Div() {
    return Elementwise<T>([](T a, T b) -> T {
        if constexpr (kFloat<T>) {
            if (b == 0.0f) {
                const uint32_t bits = 0x7FC00000u;
                float nan;
                std::memcpy(&nan, &bits, sizeof nan);
                return nan;
            }
            return a / b;
        } else {
            return b == 0 ? T{0} : Wrap<T>(int32_t{a} / int32_t{b});
        }
    });
}

template <class T, class U>
int OnnxOp2::Forward_Pow() {
    return Elementwise<T>([](T a, T b) -> T {
        if constexpr (kFloat<T>) return std::pow(a, b);
        else return Wrap<T>(TruncSat(IntPow(a, b)));
    });
}

template <class T, class U>
int OnnxOp2::Forward_Equal() {
    return Elementwise<T>([](T a, T b) -> T { return static_cast<T>(a == b ? 1 : 0); });
}

template <class T, class U>
int OnnxOp2::Forward_Greater() {
    return Elementwise<T>([](T a, T b) -> T { return static_cast<T>(a > b ? 1 : 0); });
}

template <class T, class U>
int OnnxOp2::Forward_Less() {
    return Elementwise<T>([](T a, T b) -> T { return static_cast<T>(a < b ? 1 : 0); });
}

template <class T, class U>
int OnnxOp2::Forward_Max() {
    return Elementwise<T>([](T a, T b) -> T {
        if constexpr (kFloat<T>) return std::fmax(a, b);
        else return std::max(a, b);
    });
}

template <class T, class U>
int OnnxOp2::Forward_Min() {
    return Elementwise<T>([](T a, T b) -> T {
        if constexpr (kFloat<T>) return std::fmin(a, b);
        else return std::min(a, b);
    });
}

template <class T, class U>
int OnnxOp2::Forward_Mean() {
    return Elementwise<T>([](T a, T b) -> T {
        if constexpr (kFloat<T>) return (a + b) * 0.5f;
        else return static_cast<T>((int32_t{a} + b) / 2);
    });
}

template <class T>
int OnnxOp2::Forward_Mul_Optimize(int& done) {
    const T *a, *b;
    Sources<T>(a, b);
    T* out = top_blob_->data<T>();
    const int64_t n = top_blob_->count_;
    const int64_t block = std::is_same_v<T, int16_t> ? 4 : 8;
    const int64_t bulk = n / block * block;
    if constexpr (kFloat<T>) {
        for (int64_t e = 0; e < bulk; ++e) out[e] = a[e] * b[e];
    } else {
        const int32_t s = fl_layer_out_ - bottom_blobs_[0]->fl_ - bottom_blobs_[1]->fl_;
        for (int64_t e = 0; e < bulk; ++e) out[e] = MulRescaleInt<T>(int64_t{a[e]} * b[e], s);
    }
    done = static_cast<int>(bulk);
    return kStatusSuccess;
}

template <class T, class U>
int OnnxOp2::Forward_Mul() {
    int done = 0;
    Forward_Mul_Optimize<T>(done);
    // The expansions are current after the bulk pass.
    const T* a = expand_[0] && need_broadcast_ ? Expansion(0).data<T>() : bottom_blobs_[0]->data<T>();
    const T* b = expand_[1] && need_broadcast_ ? Expansion(1).data<T>() : bottom_blobs_[1]->data<T>();
    T* out = top_blob_->data<T>();
    const int64_t n = top_blob_->count_;
    if constexpr (kFloat<T>) {
        for (int64_t e = done; e < n; ++e) out[e] = a[e] * b[e];
    } else {
        const int32_t s = fl_layer_out_ - bottom_blobs_[0]->fl_ - bottom_blobs_[1]->fl_;
        for (int64_t e = done; e < n; ++e) out[e] = MulRescaleFloat<T>(int64_t{a[e]} * b[e], s);
    }
    return kStatusSuccess;
}

template int OnnxOp2::RouteFunc<int8_t>();
template int OnnxOp2::RouteFunc<int16_t>();
template int OnnxOp2::RouteFunc<float>();
template int OnnxOp2::Forward_Mul_Optimize<int8_t>(int&);
template int OnnxOp2::Forward_Mul_Optimize<int16_t>(int&);
template int OnnxOp2::Forward_Mul_Optimize<float>(int&);

int8_t OnnxMulStageInt8(int64_t p, int32_t s, bool tail) {
    return tail ? MulRescaleFloat<int8_t>(p, s) : MulRescaleInt<int8_t>(p, s);
}
int16_t OnnxMulStageInt16(int64_t p, int32_t s, bool tail) {
    return tail ? MulRescaleFloat<int16_t>(p, s) : MulRescaleInt<int16_t>(p, s);
}

}  // namespace brevalto
