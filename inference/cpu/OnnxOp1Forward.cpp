// Forward routines of the unary operator layer.  Plain loops over the
// element count, one thread: these operators sit off the hot path.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include "inference/core/Status.h"
#include "inference/cpu/OnnxOp1.h"
#include "inference/cpu/internal/OnnxHelpers.h"

namespace brevalto {

namespace {

using onnx::Store;
using onnx::StorageOfLinear;
using onnx::TruncSat;
using onnx::Wrap;

template <class T>
constexpr bool kFloat = std::is_same_v<T, float>;

// Extents in ONNX order (Num, Channel, Height, Width).
struct Dims {
    int64_t n, c, h, w;
    explicit Dims(const Blob& b) : n(b.num_), c(b.channel_), h(b.height_), w(b.width_) {}
    Dims(int64_t n_, int64_t c_, int64_t h_, int64_t w_) : n(n_), c(c_), h(h_), w(w_) {}
    int64_t at(int a) const { return a == 0 ? n : (a == 1 ? c : (a == 2 ? h : w)); }
    // Storage offset of (n, c, h, w), channel fastest.
    int64_t Offset(int64_t in, int64_t ic, int64_t ih, int64_t iw) const { return ((in * h + ih) * w + iw) * c + ic; }
    // Storage stride of an ONNX axis.
    int64_t Stride(int a) const { return a == 0 ? h * w * c : (a == 1 ? 1 : (a == 2 ? w * c : c)); }
};

// Calls fn(base, i) for every line along axis a: base is the storage offset
// of the line's first element, i the line's NCHW-linear index over the
// input's dims with the axis set to 1.
template <class Fn>
void ForEachLine(const Dims& d, int a, Fn fn) {
    const int64_t en = a == 0 ? 1 : d.n, ec = a == 1 ? 1 : d.c, eh = a == 2 ? 1 : d.h, ew = a == 3 ? 1 : d.w;
    int64_t i = 0;
    for (int64_t n = 0; n < en; ++n)
        for (int64_t c = 0; c < ec; ++c)
            for (int64_t h = 0; h < eh; ++h)
                for (int64_t w = 0; w < ew; ++w) fn(d.Offset(n, c, h, w), i++);
}

// Calls fn(base, L, step) for every line of in along axis: L elements step
// apart from the storage offset base.  False, calling nothing, for an axis
// beyond 3.
template <class Fn>
bool ForEachAxisLine(const Blob& in, int32_t axis, Fn fn) {
    if (static_cast<uint32_t>(axis) > 3) return false;
    const Dims d(in);
    const int64_t L = d.at(axis), step = d.Stride(axis);
    ForEachLine(d, axis, [&](int64_t base, int64_t) { fn(base, L, step); });
    return true;
}

// Writes src, read in NCHW-linear order over its dims (c, h, w), to dst in
// dtop's storage order.
template <class T>
void StoreInLinearOrder(const T* src, int64_t sc, int64_t sh, int64_t sw, T* dst, const Dims& dtop) {
    for (int64_t n = 0; n < dtop.n; ++n)
        for (int64_t h = 0; h < dtop.h; ++h)
            for (int64_t w = 0; w < dtop.w; ++w)
                for (int64_t c = 0; c < dtop.c; ++c) {
                    const int64_t i = ((n * dtop.c + c) * dtop.h + h) * dtop.w + w;
                    dst[dtop.Offset(n, c, h, w)] = src[StorageOfLinear(i, sc, sh, sw)];
                }
}

// fn as it is on a float; on an integer through double, stored back.
template <class T, class Fn>
auto ViaDouble(Fn fn) {
    return [fn](T x) -> T {
        if constexpr (kFloat<T>) return fn(x);
        else return Store<T>(fn(static_cast<double>(x)));
    };
}

}  // namespace

template <class T, class Fn>
int OnnxOp1::Unary(Fn fn) {
    const T* x = bottom_blob_->data<T>();
    T* y = top_blob_->data<T>();
    const int64_t n = std::min(bottom_blob_->count_, top_blob_->count_);
    for (int64_t i = 0; i < n; ++i) y[i] = fn(x[i]);
    return kStatusSuccess;
}

template <class T>
int OnnxOp1::Forward_Abs() {
    return Unary<T>(ViaDouble<T>([](auto v) { return std::fabs(v); }));
}

template <class T>
int OnnxOp1::Forward_Neg() {
    return Unary<T>([](T x) -> T {
        if constexpr (kFloat<T>) return -x;
        else return Wrap<T>(-static_cast<int64_t>(x));
    });
}

template <class T>
int OnnxOp1::Forward_Ceil() {
    return Unary<T>([](T x) -> T {
        if constexpr (kFloat<T>) return std::ceil(x);
        else return x;
    });
}

template <class T>
int OnnxOp1::Forward_Floor() {
    return Unary<T>([](T x) -> T {
        if constexpr (kFloat<T>) return std::floor(x);
        else return x;
    });
}

// ELU with alpha 1 (the line carries no alpha).  Integers go through double
// like the other integer routines: in single precision exp(x) - 1 rounds to
// -1 from x = -17 on, where the truncated result is 0.
template <class T>
int OnnxOp1::Forward_Elu() {
    return Unary<T>([](T x) -> T {
        if (x > 0) return x;
        if constexpr (kFloat<T>) return std::exp(x) - 1.0f;
        else return Store<T>(std::exp(static_cast<double>(x)) - 1.0);
    });
}

template <class T>
int OnnxOp1::Forward_Exp() {
    return Unary<T>(ViaDouble<T>([](auto v) { return std::exp(v); }));
}

template <class T>
int OnnxOp1::Forward_Clip() {
    const float lo = alpha_, hi = beta_;
    const int64_t ilo = TruncSat(lo), ihi = TruncSat(hi);
    return Unary<T>([=](T x) -> T {
        if constexpr (kFloat<T>) {
            const float f = std::fmax(x, lo);
            return f > hi ? hi : f;
        } else {
            return Wrap<T>(std::min(std::max(static_cast<int64_t>(x), ilo), ihi));
        }
    });
}

template <class T>
int OnnxOp1::Forward_Log() {
    return Unary<T>(ViaDouble<T>([](auto v) { return std::log(v); }));
}

template <class T>
int OnnxOp1::Forward_Sqrt() {
    return Unary<T>(ViaDouble<T>([](auto v) { return std::sqrt(v); }));
}

template <class T>
int OnnxOp1::Forward_Relu() {
    return Unary<T>([](T x) -> T {
        if constexpr (kFloat<T>) return std::fmax(x, 0.0f);
        else return x > 0 ? x : T{0};
    });
}

template <class T>
int OnnxOp1::Forward_Selu() {
    const float alpha = alpha_, gamma = gamma_;
    return Unary<T>([=](T x) -> T {
        if constexpr (kFloat<T>) {
            return x > 0 ? x * gamma : std::fma(alpha, std::exp(x), -alpha) * gamma;
        } else {
            if (x > 0) return Store<T>(gamma * static_cast<float>(x));
            const double a = alpha;
            return Store<T>(std::fma(std::exp(static_cast<double>(x)), a, -a) * static_cast<double>(gamma));
        }
    });
}

template <class T>
int OnnxOp1::Forward_LeakyRelu() {
    const float alpha = alpha_;
    return Unary<T>([=](T x) -> T {
        if (x > 0) return x;
        if constexpr (kFloat<T>) return alpha * x;
        else return Store<T>(alpha * static_cast<float>(x));
    });
}

template <class T>
int OnnxOp1::Forward_Erf() {
    return Unary<T>([](T x) -> T {
        if constexpr (kFloat<T>) return std::erf(x);
        else return Store<T>(std::erf(static_cast<float>(x)));
    });
}

template <class T>
int OnnxOp1::Forward_Softplus() {
    return Unary<T>([](T x) -> T {
        if constexpr (kFloat<T>) return std::log(static_cast<float>(static_cast<double>(std::exp(x)) + 1.0));
        else return Store<T>(std::log(std::exp(static_cast<double>(x)) + 1.0));
    });
}

template <class T>
int OnnxOp1::Forward_Softsign() {
    return Unary<T>([](T x) -> T {
        const double d = static_cast<double>(x);
        return Store<T>(d / (std::fabs(d) + 1.0));
    });
}

template <class T>
int OnnxOp1::Forward_HardSigmoid() {
    const float alpha = alpha_, beta = beta_;
    return Unary<T>([=](T x) -> T {
        const float v = std::fmax(std::fmin(std::fma(static_cast<float>(x), alpha, beta), 1.0f), 0.0f);
        if constexpr (kFloat<T>) return v;
        else return Store<T>(v);
    });
}

template <class In, class Out>
int OnnxOp1::Forward_Cast() {
    const In* x = bottom_blob_->data<In>();
    Out* y = top_blob_->data<Out>();
    const int64_t n = std::min(bottom_blob_->count_, top_blob_->count_);
    for (int64_t i = 0; i < n; ++i) {
        if constexpr (std::is_same_v<In, Out>) {
            y[i] = x[i];
        } else if constexpr (kFloat<Out>) {
            y[i] = static_cast<float>(x[i]);
        } else if constexpr (kFloat<In>) {
            y[i] = Wrap<Out>(TruncSat(x[i]));
        } else {
            y[i] = Wrap<Out>(x[i]);
        }
    }
    return kStatusSuccess;
}

template <class T>
int OnnxOp1::Forward_MulAddConst() {
    if (!scale_blob_ || !bias_blob_) return kStatusNotSupported;
    const Blob& in = *bottom_blob_;
    const int64_t H = in.height_, W = in.width_, C = in.channel_;
    const int64_t kh = dim_h_, kw = dim_w_, kc = dim_c_;
    const float* scale = scale_blob_->data<float>();
    const float* bias = bias_blob_->data<float>();
    const T* x = in.data<T>();
    T* y = top_blob_->data<T>();
    for (int64_t n = 0; n < in.num_; ++n)
        for (int64_t h = 0; h < H; ++h)
            for (int64_t w = 0; w < W; ++w) {
                const int64_t row = (((dim_n_ > 1 ? n : 0) * kh + (kh > 1 ? h : 0)) * kw + (kw > 1 ? w : 0)) * kc;
                const int64_t at = ((n * H + h) * W + w) * C;
                for (int64_t c = 0; c < C; ++c) {
                    const int64_t k = row + (kc > 1 ? c : 0);
                    const float v = std::fma(scale[k], static_cast<float>(x[at + c]), bias[k]);
                    if constexpr (kFloat<T>) y[at + c] = v;
                    else y[at + c] = Store<T>(v);
                }
            }
    return kStatusSuccess;
}

template <class T>
int OnnxOp1::Reduce(bool mean) {
    const Blob& in = *bottom_blob_;
    const Blob& top = *top_blob_;
    const Dims din(in);
    const Dims dtop(top);
    bool reduced[4] = {false, false, false, false};
    for (int32_t a : axes_)
        if (a >= 0 && a <= 3) reduced[a] = true;
    int64_t k[4];
    if (keepdims_ != 0) {
        for (int a = 0; a < 4; ++a) k[a] = dtop.at(a);
    } else {
        int m = 0;
        for (int a = 0; a < 4; ++a) k[a] = reduced[a] ? 1 : dtop.at(m++);
    }
    const Dims K(k[0], k[1], k[2], k[3]);
    // Each axis is summed over its whole range, or indexed by the position.
    int64_t r[4];
    for (int a = 0; a < 4; ++a) r[a] = k[a] > 0 ? din.at(a) / k[a] : 0;
    const bool sum_axis[4] = {r[0] >= 2, r[1] >= 2, r[2] >= 2, r[3] >= 2};
    int64_t count = 1;
    for (int a = 0; a < 4; ++a) count *= sum_axis[a] ? r[a] : 1;
    if (in.count_ == 0) count = 0;

    T* dst = top.data<T>();
    if (keepdims_ == 0) {
        if (!scale_blob_ || (K.n * K.c * K.h * K.w > 0 && !scale_blob_->data_)) return kStatusNotSupported;
        dst = scale_blob_->data<T>();
    }
    const T* x = in.data<T>();
    for (int64_t n = 0; n < K.n; ++n)
        for (int64_t h = 0; h < K.h; ++h)
            for (int64_t w = 0; w < K.w; ++w)
                for (int64_t c = 0; c < K.c; ++c) {
                    std::conditional_t<kFloat<T>, float, int64_t> sum = 0;
                    if (count > 0) {
                        const int64_t n0 = sum_axis[0] ? 0 : n, n1 = sum_axis[0] ? r[0] : n + 1;
                        const int64_t h0 = sum_axis[2] ? 0 : h, h1 = sum_axis[2] ? r[2] : h + 1;
                        const int64_t w0 = sum_axis[3] ? 0 : w, w1 = sum_axis[3] ? r[3] : w + 1;
                        const int64_t c0 = sum_axis[1] ? 0 : c, c1 = sum_axis[1] ? r[1] : c + 1;
                        for (int64_t in_n = n0; in_n < n1; ++in_n)
                            for (int64_t in_h = h0; in_h < h1; ++in_h)
                                for (int64_t in_w = w0; in_w < w1; ++in_w) {
                                    const T* run = x + din.Offset(in_n, 0, in_h, in_w);
                                    for (int64_t in_c = c0; in_c < c1; ++in_c) sum += run[in_c];
                                }
                    }
                    T result;
                    if constexpr (kFloat<T>) {
                        result = mean ? sum / static_cast<float>(count) : sum;
                    } else {
                        result = Wrap<T>(mean ? (count > 0 ? sum / count : 0) : sum);
                    }
                    dst[K.Offset(n, c, h, w)] = result;
                }
    if (keepdims_ == 0) {
        // The results keep their NCHW order when the reduced axes are dropped.
        StoreInLinearOrder<T>(dst, K.c, K.h, K.w, top.data<T>(), dtop);
    }
    return kStatusSuccess;
}

template <class T>
int OnnxOp1::Forward_ReduceMean() {
    return Reduce<T>(true);
}

template <class T>
int OnnxOp1::Forward_ReduceSum() {
    return Reduce<T>(false);
}

template <class T>
int OnnxOp1::Forward_Softmax() {
    const T* x = bottom_blob_->data<T>();
    T* y = top_blob_->data<T>();
    const bool done = ForEachAxisLine(*bottom_blob_, axis_, [&](int64_t base, int64_t L, int64_t step) {
        float m = -std::numeric_limits<float>::infinity();
        for (int64_t j = 0; j < L; ++j) m = std::fmax(m, static_cast<float>(x[base + j * step]));
        for (int64_t j = 0; j < L; ++j)
            y[base + j * step] = Store<T>(std::exp(static_cast<float>(x[base + j * step]) - m));
        float s = 0.0f;
        for (int64_t j = 0; j < L; ++j) s += static_cast<float>(y[base + j * step]);
        const float rcp = 1.0f / s;
        for (int64_t j = 0; j < L; ++j) y[base + j * step] = Store<T>(static_cast<float>(y[base + j * step]) * rcp);
    });
    return done ? kStatusSuccess : kStatusNotSupported;
}

template <class T>
int OnnxOp1::Forward_LogSoftmax() {
    const T* x = bottom_blob_->data<T>();
    T* y = top_blob_->data<T>();
    const bool channel_axis = axis_ == 1;
    const bool done = ForEachAxisLine(*bottom_blob_, axis_, [&](int64_t base, int64_t L, int64_t step) {
        float s = 0.0f;
        for (int64_t j = 0; j < L; ++j) s += std::exp(static_cast<float>(x[base + j * step]));
        if (std::isinf(s)) {
            // The sum overflowed: subtract the largest element first, which
            // keeps every finite line finite.
            float m = -std::numeric_limits<float>::infinity();
            for (int64_t j = 0; j < L; ++j) m = std::fmax(m, static_cast<float>(x[base + j * step]));
            if (m == std::numeric_limits<float>::infinity()) {
                // The k entries at +infinity share the whole mass: log(1 / k)
                // each, and every other entry has none.
                int64_t k = 0;
                for (int64_t j = 0; j < L; ++j) k += static_cast<float>(x[base + j * step]) == m;
                const float share = -std::log(static_cast<float>(k));
                const float none = -std::numeric_limits<float>::infinity();
                for (int64_t j = 0; j < L; ++j)
                    y[base + j * step] = Store<T>(static_cast<float>(x[base + j * step]) == m ? share : none);
                return;
            }
            if (std::isfinite(m)) {
                float sm = 0.0f;
                for (int64_t j = 0; j < L; ++j) sm += std::exp(static_cast<float>(x[base + j * step]) - m);
                const float lse = std::log(sm);
                for (int64_t j = 0; j < L; ++j)
                    y[base + j * step] = Store<T>((static_cast<float>(x[base + j * step]) - m) - lse);
                return;
            }
        }
        const double q = 1.0 / (static_cast<double>(s) + 1e-5);
        for (int64_t j = 0; j < L; ++j) {
            const double p = static_cast<double>(std::exp(static_cast<float>(x[base + j * step]))) * q;
            const double v = channel_axis ? static_cast<double>(std::log(static_cast<float>(p))) : std::log(p);
            y[base + j * step] = Store<T>(static_cast<float>(v));
        }
    });
    return done ? kStatusSuccess : kStatusNotSupported;
}

template <class T>
int OnnxOp1::Forward_Hardmax() {
    const T* x = bottom_blob_->data<T>();
    T* y = top_blob_->data<T>();
    const bool done = ForEachAxisLine(*bottom_blob_, axis_, [&](int64_t base, int64_t L, int64_t step) {
        T best = kFloat<T> ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::lowest();
        int64_t at = 0;
        for (int64_t j = 0; j < L; ++j)
            if (x[base + j * step] > best) {
                best = x[base + j * step];
                at = j;
            }
        for (int64_t j = 0; j < L; ++j) y[base + j * step] = static_cast<T>(j == at ? 1 : 0);
    });
    return done ? kStatusSuccess : kStatusNotSupported;
}

template <class T, bool kMax>
int OnnxOp1::ArgExtreme() {
    if (static_cast<uint32_t>(axis_) > 3) return kStatusNotSupported;
    const Dims d(*bottom_blob_);
    const Dims dtop(*top_blob_);
    const int64_t L = d.at(axis_), step = d.Stride(axis_);
    // The kept shape: the input's dims with the axis set to 1.
    Dims kept = d;
    (axis_ == 0 ? kept.n : axis_ == 1 ? kept.c : axis_ == 2 ? kept.h : kept.w) = 1;
    const int64_t limit = top_blob_->count_;
    const T* x = bottom_blob_->data<T>();
    T* y = top_blob_->data<T>();
    ForEachLine(d, axis_, [&](int64_t base, int64_t i) {
        T best = kMax ? (kFloat<T> ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::lowest())
                      : (kFloat<T> ? std::numeric_limits<T>::infinity() : std::numeric_limits<T>::max());
        int64_t at = 0;
        for (int64_t j = 0; j < L; ++j) {
            const T v = x[base + j * step];
            if (kMax ? v > best : v < best) {
                best = v;
                at = j;
            }
        }
        int64_t dst;
        if (keepdims_ > 0) {
            dst = StorageOfLinear(i, dtop.c, dtop.h, dtop.w);
        } else {
            const int64_t w = i % kept.w, h = (i / kept.w) % kept.h, c = (i / (kept.w * kept.h)) % kept.c,
                          n = i / (kept.w * kept.h * kept.c);
            dst = kept.Offset(n, c, h, w);
        }
        if (dst >= limit) return;
        if constexpr (kFloat<T>) y[dst] = static_cast<float>(at);
        else y[dst] = Wrap<T>(at);
    });
    return kStatusSuccess;
}

template <class T>
int OnnxOp1::Forward_ArgMax() {
    return ArgExtreme<T, true>();
}

template <class T>
int OnnxOp1::Forward_ArgMin() {
    return ArgExtreme<T, false>();
}

// The elements keep their NCHW-linear order.
template <class T>
int OnnxOp1::Forward_ReshapeOnnx() {
    const Dims din(*bottom_blob_);
    const Dims dtop(*top_blob_);
    if (dtop.n <= 0 || bottom_blob_->count_ != top_blob_->count_) return kStatusSuccess;
    StoreInLinearOrder<T>(bottom_blob_->data<T>(), din.c, din.h, din.w, top_blob_->data<T>(), dtop);
    return kStatusSuccess;
}

template <class T>
int OnnxOp1::Forward_Crop() {
    const Dims d(*bottom_blob_);
    int64_t s[4], e[4], t[4];
    for (int a = 0; a < 4; ++a) {
        const bool given = crop_params_.size() == 4 && crop_params_[a].size() == 3;
        s[a] = given ? crop_params_[a][0] : 0;
        e[a] = std::min<int64_t>(given ? crop_params_[a][1] : d.at(a), d.at(a));
        t[a] = given ? std::max<int32_t>(crop_params_[a][2], 1) : 1;
        s[a] = std::max<int64_t>(s[a], 0);
    }
    const T* x = bottom_blob_->data<T>();
    T* y = top_blob_->data<T>();
    const int64_t limit = top_blob_->count_;
    int64_t k = 0;
    for (int64_t n = s[0]; n < e[0]; n += t[0])
        for (int64_t h = s[2]; h < e[2]; h += t[2])
            for (int64_t w = s[3]; w < e[3]; w += t[3])
                for (int64_t c = s[1]; c < e[1] && k < limit; c += t[1]) y[k++] = x[d.Offset(n, c, h, w)];
    return kStatusSuccess;
}

template <class T>
int OnnxOp1::Forward_Tile() {
    const Dims din(*bottom_blob_);
    const Dims dtop(*top_blob_);
    if (dtop.n <= 0 || bottom_blob_->count_ == 0) return kStatusSuccess;
    const T* x = bottom_blob_->data<T>();
    T* y = top_blob_->data<T>();
    for (int64_t n = 0; n < dtop.n; ++n)
        for (int64_t h = 0; h < dtop.h; ++h)
            for (int64_t w = 0; w < dtop.w; ++w)
                for (int64_t c = 0; c < dtop.c; ++c)
                    y[dtop.Offset(n, c, h, w)] = x[din.Offset(n % din.n, c % din.c, h % din.h, w % din.w)];
    return kStatusSuccess;
}

template <class T>
int OnnxOp1::Forward_Shape() {
    const Blob& in = *bottom_blob_;
    const int64_t dims[4] = {in.num_, in.channel_, in.height_, in.width_};
    const int64_t r = std::min<int64_t>(std::max(in.dims_, 1), 4);
    T* y = top_blob_->data<T>();
    for (int64_t i = 0; i < r && i < top_blob_->count_; ++i) {
        if constexpr (kFloat<T>) y[i] = static_cast<float>(dims[i]);
        else y[i] = Wrap<T>(dims[i]);
    }
    return kStatusSuccess;
}

template <class In, class Out>
int OnnxOp1::RouteFunc() {
#define CALV_ROUTE(word, ...)                           \
    if (op_name_ == word) {                             \
        forward_func_ = [this] { return __VA_ARGS__(); }; \
        return kStatusSuccess;                          \
    }
    CALV_ROUTE("Abs", Forward_Abs<In>)
    CALV_ROUTE("Cast", Forward_Cast<In, Out>)
    CALV_ROUTE("Ceil", Forward_Ceil<In>)
    CALV_ROUTE("Floor", Forward_Floor<In>)
    CALV_ROUTE("Elu", Forward_Elu<In>)
    CALV_ROUTE("Exp", Forward_Exp<In>)
    CALV_ROUTE("Clip", Forward_Clip<In>)
    CALV_ROUTE("Log", Forward_Log<In>)
    CALV_ROUTE("Neg", Forward_Neg<In>)
    CALV_ROUTE("Sqrt", Forward_Sqrt<In>)
    CALV_ROUTE("Relu", Forward_Relu<In>)
    CALV_ROUTE("Selu", Forward_Selu<In>)
    CALV_ROUTE("LeakyRelu", Forward_LeakyRelu<In>)
    CALV_ROUTE("Erf", Forward_Erf<In>)
    CALV_ROUTE("Softplus", Forward_Softplus<In>)
    CALV_ROUTE("Softsign", Forward_Softsign<In>)
    CALV_ROUTE("HardSigmoid", Forward_HardSigmoid<In>)
    CALV_ROUTE("Reshape", Forward_ReshapeOnnx<In>)
    CALV_ROUTE("DynReshape", Forward_ReshapeOnnx<In>)
    CALV_ROUTE("Crop", Forward_Crop<In>)
    CALV_ROUTE("DynCrop", Forward_Crop<In>)
    CALV_ROUTE("Tile", Forward_Tile<In>)
    CALV_ROUTE("ArgMax", Forward_ArgMax<In>)
    CALV_ROUTE("ArgMin", Forward_ArgMin<In>)
    CALV_ROUTE("Hardmax", Forward_Hardmax<In>)
    CALV_ROUTE("Softmax", Forward_Softmax<In>)
    CALV_ROUTE("LogSoftmax", Forward_LogSoftmax<In>)
    CALV_ROUTE("MulAddConst", Forward_MulAddConst<In>)
    CALV_ROUTE("ReduceMean", Forward_ReduceMean<In>)
    CALV_ROUTE("ReduceSum", Forward_ReduceSum<In>)
    CALV_ROUTE("Shape", Forward_Shape<In>)
#undef CALV_ROUTE
    std::printf("OP1: %s not supported\n", op_name_.c_str());
    std::fflush(stdout);
    return kStatusNotSupported;
}


template int OnnxOp1::RouteFunc<int8_t, int8_t>();
template int OnnxOp1::RouteFunc<int8_t, int16_t>();
template int OnnxOp1::RouteFunc<int8_t, float>();
template int OnnxOp1::RouteFunc<int16_t, int8_t>();
template int OnnxOp1::RouteFunc<int16_t, int16_t>();
template int OnnxOp1::RouteFunc<int16_t, float>();
template int OnnxOp1::RouteFunc<float, int8_t>();
template int OnnxOp1::RouteFunc<float, int16_t>();
template int OnnxOp1::RouteFunc<float, float>();

}  // namespace brevalto
