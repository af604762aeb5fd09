#include "inference/cpu/UpsampleLayers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "inference/core/AlignedMemory.h"
#include "inference/core/MemStore.h"
#include "inference/core/ParallelFor.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/internal/TensorKernels.h"

namespace brevalto {

AlignedTable::~AlignedTable() { Free(); }

bool AlignedTable::Reset(int64_t bytes) {
    Free();
    p_ = alignMalloc(static_cast<uint64_t>(std::max<int64_t>(bytes, 1)));
    return p_ != nullptr;
}

void AlignedTable::Free() {
    alignFree(p_);
    p_ = nullptr;
}

namespace {

constexpr int64_t kMaxTableInput = 32767;  // source indices are 16-bit
constexpr int kMinThreadedRows = 33;

// How an axis maps output index i to a source position and what it does at
// the edges.
struct AxisRule {
    enum Kind { kUpSampling, kHalfPixel, kAsymmetric } kind = kUpSampling;
    float scale = 0.5f;
    bool clamp = true;          // false: indices -1 and in - 1 stay, their outer tap reads nothing
    bool round_nearest = false;  // "nearest" with a corner or half-pixel mapping rounds halves up
};

bool BuildAxis(UpAxisTables& t, int64_t out, int64_t in, bool fixed, const AxisRule& rule) {
    if (!t.index.Reset(out * 2) || !t.weights.Reset(out * (fixed ? 4 : 8))) {
        t.index.Free();
        t.weights.Free();
        return false;
    }
    int16_t* idx = t.index.as<int16_t>();
    for (int64_t i = 0; i < out; ++i) {
        float s;
        switch (rule.kind) {
            case AxisRule::kUpSampling: s = static_cast<float>(static_cast<double>(i) * 0.5 - 0.25); break;
            case AxisRule::kHalfPixel:
                s = static_cast<float>(std::fma(static_cast<double>(i) + 0.5, static_cast<double>(rule.scale), -0.5));
                break;
            case AxisRule::kAsymmetric:
            default: s = rule.scale * static_cast<float>(i); break;
        }
        const float fs = std::floor(s);
        float phi = s - fs;
        int64_t k = std::isfinite(fs) ? static_cast<int64_t>(std::max(-1.0e9f, std::min(fs, 1.0e9f))) : 0;
        if (rule.round_nearest && phi >= 0.5f) ++k;
        if (rule.clamp) {
            if (k < 0) {
                k = 0;
                phi = 0.0f;
            } else if (k >= in - 1) {
                k = in - 1;
                phi = 0.0f;
            }
        }
        idx[i] = static_cast<int16_t>(k);
        if (fixed) {
            const long w0 = std::lround(std::fma(-512.0f, phi, 512.0f));
            const int16_t a = static_cast<int16_t>(std::clamp<long>(w0, -32768, 32767));
            t.weights.as<int16_t>()[2 * i] = a;
            t.weights.as<int16_t>()[2 * i + 1] = static_cast<int16_t>(512 - a);
        } else {
            t.weights.as<float>()[2 * i] = 1.0f - phi;
            t.weights.as<float>()[2 * i + 1] = phi;
        }
    }
    return true;
}

struct UpGeom {
    const void* in = nullptr;
    void* out = nullptr;
    int64_t n = 0, h = 0, w = 0, c = 0, oh = 0, ow = 0;
    const int16_t* ri = nullptr;
    const int16_t* ci = nullptr;
    const void* rw = nullptr;
    const void* cw = nullptr;
};

inline int64_t FloorShift18(int64_t v) { return v >= 0 ? v >> 18 : -((-v + (int64_t{1} << 18) - 1) >> 18); }

// Calls f(first_row, end_row) for rows counted over all images: split over
// the workers when threaded and the rows' work pays for them (about four
// operations per output value), else once on the calling thread.
template <class F>
class RowBody : public ThreadLoopBody {
public:
    explicit RowBody(F f) : f_(std::move(f)) {}
    void operator()(const Range& r) const override { f_(r.start, r.end); }

private:
    F f_;
};

template <class F>
void RunRows(const Net* net, const UpGeom& g, bool threaded, F f) {
    RowBody<F> body(std::move(f));
    const Range all(0, static_cast<int>(g.n * g.oh));
    if (threaded && g.oh >= kMinThreadedRows)
        ParallelForWork(net, body, all, 4.0 * static_cast<double>(g.n * g.oh) * static_cast<double>(g.ow * g.c));
    else if (all.end > 0)
        body(all);
}

// Taps outside the input count as zero ("LINEAR" of the x2 layer).
template <class T>
void LinearZeroBorderColumns(const UpGeom& g, int64_t row, int64_t j_first, int64_t j_end) {
    const T* in = static_cast<const T*>(g.in);
    T* out = static_cast<T*>(g.out);
    {
        const int64_t b = row / g.oh, i = row % g.oh;
        const int64_t k = g.ri[i];
        T* o = out + (row * g.ow + j_first) * g.c;
        for (int64_t j = j_first; j < j_end; ++j, o += g.c) {
            const int64_t l = g.ci[j];
            const int64_t rs[2] = {k, k + 1}, cs[2] = {l, l + 1};
            const T* p[4] = {nullptr, nullptr, nullptr, nullptr};
            if constexpr (std::is_same_v<T, float>) {
                const float* rw = static_cast<const float*>(g.rw) + 2 * i;
                const float* cw = static_cast<const float*>(g.cw) + 2 * j;
                float wp[4];
                for (int t = 0; t < 4; ++t) {
                    const int64_t r = rs[t / 2], c = cs[t % 2];
                    if (r >= 0 && r < g.h && c >= 0 && c < g.w) p[t] = in + ((b * g.h + r) * g.w + c) * g.c;
                    wp[t] = rw[t / 2] * cw[t % 2];
                }
                for (int64_t ch = 0; ch < g.c; ++ch) {
                    float acc = 0.0f;
                    bool first_tap = true;
                    for (int t = 0; t < 4; ++t) {
                        if (!p[t]) continue;
                        acc = first_tap ? p[t][ch] * wp[t] : std::fma(p[t][ch], wp[t], acc);
                        first_tap = false;
                    }
                    o[ch] = acc;
                }
            } else {
                const int16_t* rw = static_cast<const int16_t*>(g.rw) + 2 * i;
                const int16_t* cw = static_cast<const int16_t*>(g.cw) + 2 * j;
                int64_t wp[4];
                for (int t = 0; t < 4; ++t) {
                    const int64_t r = rs[t / 2], c = cs[t % 2];
                    if (r >= 0 && r < g.h && c >= 0 && c < g.w) p[t] = in + ((b * g.h + r) * g.w + c) * g.c;
                    wp[t] = int64_t{rw[t / 2]} * cw[t % 2];
                }
                for (int64_t ch = 0; ch < g.c; ++ch) {
                    int64_t acc = 0;
                    for (int t = 0; t < 4; ++t)
                        if (p[t]) acc += p[t][ch] * wp[t];
                    o[ch] = static_cast<T>(FloorShift18(acc));
                }
            }
        }
    }
}

// Rows of "LINEAR": the interior of an interior row has all four taps
// inside (the kernels), its two edge columns and the edge rows count only
// the taps inside.
template <class T>
void LinearZeroBorderRows(const UpGeom& g, int64_t first, int64_t end) {
    const T* in = static_cast<const T*>(g.in);
    T* out = static_cast<T*>(g.out);
    for (int64_t row = first; row < end; ++row) {
        const int64_t b = row / g.oh, i = row % g.oh;
        const int64_t k = g.ri[i];
        if (k < 0 || k + 1 >= g.h || g.ow < 3) {
            LinearZeroBorderColumns<T>(g, row, 0, g.ow);
            continue;
        }
        const T* r0 = in + (b * g.h + k) * g.w * g.c;
        const T* r1 = r0 + g.w * g.c;
        T* o = out + (row * g.ow + 1) * g.c;
        const int inner = static_cast<int>(g.ow - 2), c = static_cast<int>(g.c), w = static_cast<int>(g.w);
        if constexpr (std::is_same_v<T, float>) {
            const float* rw = static_cast<const float*>(g.rw) + 2 * i;
            kernels::InteriorRowFloat(r0, r1, g.ci + 1, static_cast<const float*>(g.cw) + 2, rw[0], rw[1], o, inner, c);
        } else {
            // Integer sums do not depend on the order of the taps.
            const int16_t* rw = static_cast<const int16_t*>(g.rw) + 2 * i;
            const int16_t* cw = static_cast<const int16_t*>(g.cw) + 2;
            if constexpr (sizeof(T) == 1) kernels::ClampedRowInt8(r0, r1, g.ci + 1, cw, rw[0], rw[1], o, inner, c, w);
            else kernels::ClampedRowInt16(r0, r1, g.ci + 1, cw, rw[0], rw[1], o, inner, c, w);
        }
        LinearZeroBorderColumns<T>(g, row, 0, 1);
        LinearZeroBorderColumns<T>(g, row, g.ow - 1, g.ow);
    }
}

// Four taps from clamped tables; at the last row or column the second tap
// is the row or column itself (its weight is 0).
template <class T>
void ClampedRows(const UpGeom& g, int64_t first, int64_t end) {
    const T* in = static_cast<const T*>(g.in);
    T* out = static_cast<T*>(g.out);
    for (int64_t row = first; row < end; ++row) {
        const int64_t b = row / g.oh, i = row % g.oh;
        const int64_t k = g.ri[i], k1 = k + 1 < g.h ? k + 1 : k;
        const T* r0 = in + (b * g.h + k) * g.w * g.c;
        const T* r1 = in + (b * g.h + k1) * g.w * g.c;
        T* o = out + row * g.ow * g.c;
        if constexpr (std::is_same_v<T, float>) {
            const float* rw = static_cast<const float*>(g.rw) + 2 * i;
            kernels::ClampedRowFloat(r0, r1, g.ci, static_cast<const float*>(g.cw), rw[0], rw[1], o,
                                     static_cast<int>(g.ow), static_cast<int>(g.c), static_cast<int>(g.w));
        } else if constexpr (std::is_same_v<T, int8_t>) {
            const int16_t* rw = static_cast<const int16_t*>(g.rw) + 2 * i;
            kernels::ClampedRowInt8(r0, r1, g.ci, static_cast<const int16_t*>(g.cw), rw[0], rw[1], o,
                                    static_cast<int>(g.ow), static_cast<int>(g.c), static_cast<int>(g.w));
        } else {
            const int16_t* rw = static_cast<const int16_t*>(g.rw) + 2 * i;
            kernels::ClampedRowInt16(r0, r1, g.ci, static_cast<const int16_t*>(g.cw), rw[0], rw[1], o,
                                     static_cast<int>(g.ow), static_cast<int>(g.c), static_cast<int>(g.w));
        }
    }
}

// Float "linear" of the resize layer: each needed source row is
// interpolated across once per part and two such rows are blended.
void SeparableFloatRows(const UpGeom& g, int64_t first, int64_t end, float* cache) {
    const int64_t width = g.ow * g.c;
    std::unique_ptr<float[]> own;
    if (!cache && width > 0) {
        own.reset(new (std::nothrow) float[static_cast<size_t>(2 * width)]);
        cache = own.get();
    }
    const float* in = static_cast<const float*>(g.in);
    float* out = static_cast<float*>(g.out);
    const float* rw = static_cast<const float*>(g.rw);
    const float* cw = static_cast<const float*>(g.cw);
    const auto across = [&](int64_t b, int64_t r, float* dst) {
        kernels::AcrossFloat(in + (b * g.h + r) * g.w * g.c, g.ci, cw, dst, static_cast<int>(g.ow),
                             static_cast<int>(g.c), static_cast<int>(g.w));
    };
    float* upper = cache;
    float* lower = cache ? cache + width : nullptr;
    int64_t prev_b = -1, prev_k = -1;
    for (int64_t row = first; row < end; ++row) {
        const int64_t b = row / g.oh, i = row % g.oh;
        const int64_t k = g.ri[i], k1 = k + 1 < g.h ? k + 1 : k;
        const float r0 = rw[2 * i], r1 = rw[2 * i + 1];
        float* o = out + row * width;
        if (!cache) {
            // No buffers: the same arithmetic one element at a time.
            const float* s0 = in + (b * g.h + k) * g.w * g.c;
            const float* s1 = in + (b * g.h + k1) * g.w * g.c;
            for (int64_t j = 0; j < g.ow; ++j) {
                const int64_t l = g.ci[j], l1 = l + 1 < g.w ? l + 1 : l;
                const float c0 = cw[2 * j], c1 = cw[2 * j + 1];
                for (int64_t ch = 0; ch < g.c; ++ch) {
                    const float u = std::fma(s0[l1 * g.c + ch], c1, s0[l * g.c + ch] * c0);
                    const float d = std::fma(s1[l1 * g.c + ch], c1, s1[l * g.c + ch] * c0);
                    o[j * g.c + ch] = std::fma(d, r1, u * r0);
                }
            }
            continue;
        }
        if (b != prev_b || k != prev_k) {
            if (b == prev_b && k == prev_k + 1) {
                std::swap(upper, lower);
                across(b, k1, lower);
            } else {
                across(b, k, upper);
                across(b, k1, lower);
            }
            prev_b = b;
            prev_k = k;
        }
        kernels::BlendRowsFloat(upper, lower, o, static_cast<int>(width), r0, r1);
    }
}

int FindBottomNamed(std::shared_ptr<MemStore>& store, const std::string& layer, const std::string& name, Blob*& bottom) {
    bottom = FindOutputBlob(*store, name);
    if (bottom) return kStatusSuccess;
    std::printf("%s bottom error name = %s\n", layer.c_str(), name.c_str());
    std::fflush(stdout);
    return kStatusBlobNotFound;
}

void ForceName(const std::string& layer, std::string& top) {
    if (top == layer) return;
    std::printf("ERROR!! layer_name top_name should same %s, %s!!\n", layer.c_str(), top.c_str());
    std::fflush(stdout);
    top = layer;
}

UpGeom Geometry(const Blob& in, const Blob& out, const UpAxisTables& rows, const UpAxisTables& cols) {
    UpGeom g;
    g.in = in.data_;
    g.out = out.data_;
    g.n = in.num_;
    g.h = in.height_;
    g.w = in.width_;
    g.c = in.channel_;
    g.oh = out.height_;
    g.ow = out.width_;
    g.ri = rows.index.as<int16_t>();
    g.ci = cols.index.as<int16_t>();
    g.rw = rows.weights.as<void>();
    g.cw = cols.weights.as<void>();
    return g;
}

}  // namespace

UpSampleLayer::UpSampleLayer() : top_blob_(std::make_unique<Blob>()) {}

UpSampleLayer::~UpSampleLayer() = default;

int UpSampleLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    mode_ = p.NextString();
    if (mode_ != "NEAREST" && mode_ != "LINEAR" && mode_ != "BILINEAR") mode_ = "NEAREST";
    ForceName(layer_name_, top_blob_name_);
    return kStatusSuccess;
}

int UpSampleLayer::SetParam(std::shared_ptr<MemStore>& store) {
    return FindBottomNamed(store, layer_name_, bottom_blob_name_, bottom_blob_);
}

int UpSampleLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    const Blob& in = *bottom_blob_;
    if (!KnownType(in.data_type_)) return RefuseShape("input element type is not 1, 2 or 4", top_blob_.get());
    const int64_t oh = 2 * static_cast<int64_t>(in.height_), ow = 2 * static_cast<int64_t>(in.width_);
    if (!ShapeFits(in.num_, oh, ow, in.channel_, in.data_type_))
        return RefuseShape("output has a negative extent or more than 2^31 bytes", top_blob_.get());
    if (mode_ != "NEAREST") {
        if (in.height_ > kMaxTableInput || in.width_ > kMaxTableInput)
            return RefuseShape("input height or width above 32767", top_blob_.get());
        AxisRule rule;
        rule.clamp = mode_ == "BILINEAR";
        const bool fixed = in.data_type_ != 4;
        if (!BuildAxis(rows_, oh, in.height_, fixed, rule) || !BuildAxis(cols_, ow, in.width_, fixed, rule))
            return RefuseShape("no memory for the tables", top_blob_.get());
    }
    top_blob_->SetBlobShape(in.num_, static_cast<int32_t>(oh), static_cast<int32_t>(ow), in.channel_, in.data_type_,
                            in.fl_, in.dims_, kBlobUsagePlanned);
    refused_ = false;
    return kStatusSuccess;
}

int UpSampleLayer::Forward() {
    if (const int rc = CheckRunnable(*top_blob_, {bottom_blob_}); rc != kCompute) return rc;
    const Blob& in = *bottom_blob_;
    const int64_t e = in.data_type_;
    if (mode_ == "NEAREST") {
        const int64_t pix = in.channel_ * e, row = 2 * in.width_ * pix;
        const unsigned char* src = in.data<unsigned char>();
        unsigned char* dst = top_blob_->data<unsigned char>();
        for (int64_t r = 0; r < static_cast<int64_t>(in.num_) * in.height_; ++r) {
            unsigned char* even = dst + 2 * r * row;
            for (int64_t x = 0; x < in.width_; ++x) {
                const unsigned char* p = src + (r * in.width_ + x) * pix;
                std::memcpy(even + 2 * x * pix, p, static_cast<size_t>(pix));
                std::memcpy(even + (2 * x + 1) * pix, p, static_cast<size_t>(pix));
            }
            std::memcpy(even + row, even, static_cast<size_t>(row));
        }
        return kStatusSuccess;
    }
    const UpGeom g = Geometry(in, *top_blob_, rows_, cols_);
    if (mode_ == "LINEAR") {
        switch (in.data_type_) {
            case 4: RunRows(net_, g, false, [&g](int64_t a, int64_t b) { LinearZeroBorderRows<float>(g, a, b); }); break;
            case 2: RunRows(net_, g, true, [&g](int64_t a, int64_t b) { LinearZeroBorderRows<int16_t>(g, a, b); }); break;
            case 1: RunRows(net_, g, false, [&g](int64_t a, int64_t b) { LinearZeroBorderRows<int8_t>(g, a, b); }); break;
            default: break;
        }
    } else {
        switch (in.data_type_) {
            case 4: RunRows(net_, g, true, [&g](int64_t a, int64_t b) { ClampedRows<float>(g, a, b); }); break;
            case 2: RunRows(net_, g, false, [&g](int64_t a, int64_t b) { ClampedRows<int16_t>(g, a, b); }); break;
            case 1: RunRows(net_, g, false, [&g](int64_t a, int64_t b) { ClampedRows<int8_t>(g, a, b); }); break;
            default: break;
        }
    }
    return kStatusSuccess;
}

int UpSampleLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void UpSampleLayer::SetOutputMem(void* mem) {
    if (!top_blob_->owns_data_) top_blob_->data_ = mem;
}

Upsample2Layer::Upsample2Layer() : top_blob_(std::make_unique<Blob>()) {}

Upsample2Layer::~Upsample2Layer() { freeLinearMemory(); }

void Upsample2Layer::freeLinearMemory() {
    rows_.index.Free();
    rows_.weights.Free();
    cols_.index.Free();
    cols_.weights.Free();
    col_runs_.Free();
    row_cache_.Free();
    run_count_ = 0;
}

void Upsample2Layer::ForceTopName() { ForceName(layer_name_, top_blob_name_); }

void Upsample2Layer::ParseSize(StringParser& p) {
    const std::string token = p.NextString();
    if (!token.empty()) {
        char* end = nullptr;
        const float v = std::strtof(token.c_str(), &end);
        if (end == token.c_str() || !std::isfinite(v)) {
            std::printf("%s scale is no number: %s\n", layer_name_.c_str(), token.c_str());
            std::fflush(stdout);
            scale_ = 0.0f;
        } else {
            scale_ = v;
        }
    }
}

void ResizeLayer::ParseSize(StringParser& p) {
    NextIntToken(p, output_height_);
    NextIntToken(p, output_width_);
}

int Upsample2Layer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    ParseSize(p);
    mode_ = p.NextString();
    if (mode_ != "nearest" && mode_ != "linear") mode_ = "nearest";
    int32_t flag = 0;
    if (NextIntToken(p, flag)) {
        align_corners_ = flag != 0;
        flag = 0;
        if (NextIntToken(p, flag)) half_pixel_ = flag != 0;
    }
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    ForceTopName();
    return kStatusSuccess;
}

int ResizeLayer::ParseConfig(const std::string& line) { return Upsample2Layer::ParseConfig(line); }

int Upsample2Layer::SetParam(std::shared_ptr<MemStore>& store) {
    return FindBottomNamed(store, layer_name_, bottom_blob_name_, bottom_blob_);
}

int Upsample2Layer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    freeLinearMemory();
    const Blob& in = *bottom_blob_;
    if (!KnownType(in.data_type_)) return RefuseShape("input element type is not 1, 2 or 4", top_blob_.get());
    if (in.height_ > kMaxTableInput || in.width_ > kMaxTableInput)
        return RefuseShape("input height or width above 32767", top_blob_.get());
    if (scale_ > 0.0f) {
        const float oh = std::fma(static_cast<float>(in.height_), scale_, 0.5f);
        const float ow = std::fma(static_cast<float>(in.width_), scale_, 0.5f);
        if (!(oh < 2147483520.0f) || !(ow < 2147483520.0f))
            return RefuseShape("output has a negative extent or more than 2^31 bytes", top_blob_.get());
        output_height_ = static_cast<int32_t>(oh);
        output_width_ = static_cast<int32_t>(ow);
    }
    const int64_t oh = output_height_, ow = output_width_;
    if (!ShapeFits(in.num_, oh, ow, in.channel_, in.data_type_))
        return RefuseShape("output has a negative extent or more than 2^31 bytes", top_blob_.get());
    col_scale_ = align_corners_ && ow >= 2 ? static_cast<float>(in.width_ - 1) / static_cast<float>(ow - 1)
                                           : static_cast<float>(in.width_) / static_cast<float>(ow);
    row_scale_ = align_corners_ && oh >= 2 ? static_cast<float>(in.height_ - 1) / static_cast<float>(oh - 1)
                                           : static_cast<float>(in.height_) / static_cast<float>(oh);
    const bool fixed = in.data_type_ != 4;
    AxisRule rule;
    rule.kind = half_pixel_ ? AxisRule::kHalfPixel : AxisRule::kAsymmetric;
    rule.clamp = true;
    rule.round_nearest = mode_ == "nearest" && (half_pixel_ || align_corners_);
    AxisRule row_rule = rule, col_rule = rule;
    row_rule.scale = row_scale_;
    col_rule.scale = col_scale_;
    bool ok = BuildAxis(rows_, oh, in.height_, fixed, row_rule) && BuildAxis(cols_, ow, in.width_, fixed, col_rule) &&
              col_runs_.Reset(ow * 2);
    if (ok && !fixed) ok = row_cache_.Reset(2 * ow * in.channel_ * 4);
    if (!ok) {
        freeLinearMemory();
        return RefuseShape("no memory for the tables", top_blob_.get());
    }
    // Runs of output columns whose source columns follow each other.
    const int16_t* ci = cols_.index.as<int16_t>();
    int16_t* runs = col_runs_.as<int16_t>();
    run_count_ = 0;
    for (int64_t j = 0; j < ow; ++j) {
        if (j > 0 && ci[j] == ci[j - 1] + 1 && runs[run_count_ - 1] < INT16_MAX) ++runs[run_count_ - 1];
        else runs[run_count_++] = 1;
    }
    top_blob_->SetBlobShape(in.num_, static_cast<int32_t>(oh), static_cast<int32_t>(ow), in.channel_, in.data_type_,
                            in.fl_, in.dims_, kBlobUsagePlanned);
    refused_ = false;
    return kStatusSuccess;
}

int Upsample2Layer::Forward() {
    if (const int rc = CheckRunnable(*top_blob_, {bottom_blob_}); rc != kCompute) return rc;
    const Blob& in = *bottom_blob_;
    const UpGeom g = Geometry(in, *top_blob_, rows_, cols_);
    if (mode_ == "nearest") {
        const int64_t e = in.data_type_, pix = in.channel_ * e;
        const unsigned char* src = in.data<unsigned char>();
        unsigned char* dst = top_blob_->data<unsigned char>();
        const int16_t* runs = col_runs_.as<int16_t>();
        for (int64_t b = 0; b < g.n; ++b)
            for (int64_t j = 0; j < g.oh; ++j) {
                const unsigned char* srow = src + (b * g.h + g.ri[j]) * g.w * pix;
                unsigned char* drow = dst + (b * g.oh + j) * g.ow * pix;
                int64_t s = 0;
                for (int32_t r = 0; r < run_count_; ++r) {
                    std::memcpy(drow + s * pix, srow + g.ci[s] * pix, static_cast<size_t>(runs[r] * pix));
                    s += runs[r];
                }
            }
        return kStatusSuccess;
    }
    switch (in.data_type_) {
        case 4: {
            float* cache = row_cache_.as<float>();
            RunRows(net_, g, true, [&g, cache](int64_t a, int64_t b) {
                SeparableFloatRows(g, a, b, a == 0 ? cache : nullptr);
            });
            break;
        }
        case 2: RunRows(net_, g, false, [&g](int64_t a, int64_t b) { ClampedRows<int16_t>(g, a, b); }); break;
        case 1: RunRows(net_, g, false, [&g](int64_t a, int64_t b) { ClampedRows<int8_t>(g, a, b); }); break;
        default: break;
    }
    return kStatusSuccess;
}

int Upsample2Layer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void Upsample2Layer::SetOutputMem(void* mem) {
    if (!top_blob_->owns_data_) top_blob_->data_ = mem;
}

}  // namespace brevalto
