#include "inference/cpu/OnnxOp1.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/internal/OnnxHelpers.h"

namespace brevalto {

namespace {

using onnx::TruncSat;

// More reduction axes than any sensible line holds are refused before
// anything is sized by the count.
constexpr int32_t kMaxReductionAxes = 64;

void Say(const char* fmt, const std::string& a) {
    std::printf(fmt, a.c_str());
    std::fflush(stdout);
}

int ParamError(const std::string& layer, const char* condition) {
    std::printf("%s parameters error: %s\n", layer.c_str(), condition);
    std::fflush(stdout);
    return kStatusNotSupported;
}

bool IsReduction(const std::string& op) { return op == "ReduceMean" || op == "ReduceSum"; }
bool IsArgExtreme(const std::string& op) { return op == "ArgMax" || op == "ArgMin"; }

// A parameter blob the shape rules read as float32 values.
const char* ParamBlobProblem(const Blob* b) {
    if (!b) return "parameter blob missing";
    if (b->data_type_ != 4) return "parameter blob is not float32";
    if (b->count_ > 0 && !b->data_) return "parameter blob has no data while shapes are set";
    return nullptr;
}

}  // namespace

OnnxOp1::OnnxOp1() : top_blob_(std::make_unique<Blob>()), forward_func_([] { return int{kStatusNotSupported}; }) {}

OnnxOp1::~OnnxOp1() = default;

int OnnxOp1::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    op_name_ = p.NextString();
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    top_type_ = p.NextInt();
    fl_layer_out_ = p.NextInt();
    const std::string& op = op_name_;
    if (op == "Reshape") {
        dim_n_ = p.NextInt();
        dim_h_ = p.NextInt();
        dim_w_ = p.NextInt();
        dim_c_ = p.NextInt();
        onnx::OptionalDigit(p, reshape_ndim_);
    } else if (op == "DynReshape" || op == "Tile") {
        shape_blob_name_ = p.NextString();
    } else if (op == "Crop") {
        starts_.assign(4, 0);
        ends_.assign(4, 0);
        steps_.assign(4, 1);
        for (auto* list : {&starts_, &ends_, &steps_})
            for (int32_t& v : *list) v = p.NextInt();
        crop_axes_ = {0, 2, 3, 1};
    } else if (op == "DynCrop") {
        starts_blob_name_ = p.NextString();
        ends_blob_name_ = p.NextString();
        axes_blob_name_ = p.NextString();
        if (onnx::MoreItems(p)) steps_blob_name_ = p.NextString();
    } else if (op == "MulAddConst") {
        dim_n_ = p.NextInt();
        dim_h_ = p.NextInt();
        dim_w_ = p.NextInt();
        dim_c_ = p.NextInt();
        has_scale_ = p.NextInt();
        has_bias_ = p.NextInt();
    } else if (IsArgExtreme(op)) {
        axis_ = p.NextInt();
        keepdims_ = p.NextInt();
        select_last_index_ = p.NextInt();
    } else if (op == "Hardmax" || op == "Softmax" || op == "LogSoftmax") {
        axis_ = p.NextInt();
    } else if (IsReduction(op)) {
        reduction_count_ = p.NextInt();
        if (reduction_count_ >= 0 && reduction_count_ <= kMaxReductionAxes) {
            axes_.assign(static_cast<size_t>(reduction_count_), 0);
            for (int32_t& a : axes_) a = p.NextInt();
            onnx::OptionalDigit(p, keepdims_);
        }
    }
    return kStatusSuccess;
}

const char* OnnxOp1::LineProblem() const {
    if (IsReduction(op_name_)) {
        if (reduction_count_ < 0) return "negative reduction axis count";
        if (reduction_count_ > kMaxReductionAxes) return "more reduction axes than 64";
        for (int32_t a : axes_)
            if (a < 0 || a > 3) return "reduction axis outside 0..3";
    }
    if (op_name_ == "Reshape") {
        const int32_t r = reshape_ndim_;
        const int32_t dims[4] = {dim_n_, r < 2 ? 1 : dim_c_, r < 3 ? 1 : dim_h_, r < 4 ? 1 : dim_w_};
        if (std::count_if(dims, dims + 4, [](int32_t d) { return d < 0; }) > 1) return "two negative extents";
    }
    if (op_name_ == "MulAddConst" && (dim_n_ < 0 || dim_h_ < 0 || dim_w_ < 0 || dim_c_ < 0))
        return "negative constant extent";
    return nullptr;
}

int OnnxOp1::SetParam(const signed char* weights, int& consumed, std::shared_ptr<MemStore>& store) {
    bottom_blob_ = FindOutputBlob(*store, bottom_blob_name_);
    if (!bottom_blob_) {
        std::printf("Layer %s cannot find bottom: %s\n", layer_name_.c_str(), bottom_blob_name_.c_str());
        std::fflush(stdout);
        return kStatusBlobNotFound;
    }
    if (bottom_blob_->usage_ == kBlobUsageShapeInfer || op_name_ == "Shape") SetShapeInferOp(true);
    if (const char* problem = LineProblem()) return ParamError(layer_name_, problem);

    // Constants are raw little-endian float32 whatever the network's encoding.
    auto read_floats = [&](float* to, int count) {
        if (count == 0) return true;
        const signed char* at = weights + consumed;
        const signed char* raw = store->ReadRaw(at, count, 4);
        if (!raw) return false;
        if (count > 0) std::memcpy(to, raw, static_cast<size_t>(count) * 4);
        consumed += count * 4;
        return true;
    };
    auto find_param = [&](Blob*& blob, const std::string& name) {
        blob = FindOutputBlob(*store, name);
        if (blob) return true;
        std::printf("Layer %s cannot find bottom: %s\n", layer_name_.c_str(), name.c_str());
        std::fflush(stdout);
        return false;
    };
    const std::string& op = op_name_;
    if (op == "Selu") {
        consumed = 0;
        float v[2];
        if (!read_floats(v, 2)) return ParamError(layer_name_, "constants past the weight buffer");
        alpha_ = v[0];
        gamma_ = v[1];
    } else if (op == "LeakyRelu") {
        consumed = 0;
        if (!read_floats(&alpha_, 1)) return ParamError(layer_name_, "constants past the weight buffer");
    } else if (op == "HardSigmoid" || op == "Clip") {
        consumed = 0;
        float v[2];
        if (!read_floats(v, 2)) return ParamError(layer_name_, "constants past the weight buffer");
        alpha_ = v[0];
        beta_ = v[1];
    } else if (op == "DynReshape" || op == "Tile") {
        if (!find_param(shape_blob_, shape_blob_name_)) return kStatusBlobNotFound;
    } else if (op == "DynCrop") {
        if (!find_param(starts_blob_, starts_blob_name_) || !find_param(ends_blob_, ends_blob_name_) ||
            !find_param(axes_blob_, axes_blob_name_))
            return kStatusBlobNotFound;
        if (!steps_blob_name_.empty() && !find_param(steps_blob_, steps_blob_name_)) return kStatusBlobNotFound;
    } else if (op == "MulAddConst") {
        consumed = 0;
        if (!ShapeFits(dim_n_, dim_h_, dim_w_, dim_c_, 4)) return ParamError(layer_name_, "constants too large");
        const int count = dim_n_ * dim_h_ * dim_w_ * dim_c_;
        // The buffer is checked before anything is sized by the line.
        const int arrays = (has_scale_ > 0) + (has_bias_ > 0);
        if (count > 0 && arrays > 0 && !store->ReadRaw(weights, count * arrays, 4))
            return ParamError(layer_name_, "constants past the weight buffer");
        scale_blob_ = std::make_shared<Blob>();
        bias_blob_ = std::make_shared<Blob>();
        if (scale_blob_->Alloc(dim_n_, dim_h_, dim_w_, dim_c_, 4, 0, 4, kBlobUsagePlanned) != 0 ||
            bias_blob_->Alloc(dim_n_, dim_h_, dim_w_, dim_c_, 4, 0, 4, kBlobUsagePlanned) != 0)
            return ParamError(layer_name_, "no memory for the constants");
        float* scale = scale_blob_->data<float>();
        if (has_scale_ > 0) {
            if (!read_floats(scale, count)) return ParamError(layer_name_, "constants past the weight buffer");
        } else {
            std::fill(scale, scale + count, 1.0f);
        }
        if (has_bias_ > 0 && !read_floats(bias_blob_->data<float>(), count))
            return ParamError(layer_name_, "constants past the weight buffer");
    }

    const int32_t in_type = bottom_blob_->data_type_;
    if (in_type != top_type_ && op != "Cast") {
        Say("Only Cast support data type converting%s\n", "");
        return kStatusNotSupported;
    }
    auto route = [this](auto in) -> int {
        using In = decltype(in);
        switch (top_type_) {
            case 1: return RouteFunc<In, int8_t>();
            case 2: return RouteFunc<In, int16_t>();
            case 4: return RouteFunc<In, float>();
            default: break;
        }
        Say("Data type not supported!%s\n", "");
        return kStatusNotSupported;
    };
    switch (in_type) {
        case 4: return route(float{});
        case 2: return route(int16_t{});
        case 1: return route(int8_t{});
        default: break;
    }
    Say("Data type not supported!%s\n", "");
    return kStatusNotSupported;
}

const char* OnnxOp1::ReshapeRule(int64_t& n, int64_t& h, int64_t& w, int64_t& c, int32_t& rank) {
    const Blob& in = *bottom_blob_;
    if (op_name_ == "DynReshape") {
        if (const char* problem = ParamBlobProblem(shape_blob_)) return problem;
        const int32_t k = shape_blob_->count_;
        if (k < 1) return "shape blob is empty";
        const float* s = shape_blob_->data<float>();
        dim_n_ = TruncSat(s[0]);
        dim_c_ = k >= 2 ? TruncSat(s[1]) : 1;
        dim_h_ = k >= 3 ? TruncSat(s[2]) : 1;
        dim_w_ = k >= 4 ? TruncSat(s[3]) : 1;
        reshape_ndim_ = k;
    }
    const int32_t r = reshape_ndim_;
    if (r < 4) dim_w_ = 1;
    if (r < 3) dim_h_ = 1;
    if (r < 2) dim_c_ = 1;
    const int64_t want[4] = {dim_n_, dim_h_, dim_w_, dim_c_};
    const int64_t have[4] = {in.num_, in.height_, in.width_, in.channel_};
    int64_t out[4];
    int negatives = 0;
    for (int i = 0; i < 4; ++i) {
        out[i] = want[i] > 0 ? want[i] : (want[i] == 0 ? have[i] : -1);
        negatives += out[i] < 0;
    }
    if (negatives > 1) return "two negative extents";
    const int64_t total = in.count_;
    if (negatives == 1) {
        int64_t others = 1;
        int at = 0;
        for (int i = 0; i < 4; ++i) {
            if (out[i] < 0) at = i;
            else if (__builtin_mul_overflow(others, out[i], &others))
                return "output element count differs from the input's";
        }
        out[at] = others == 0 ? 0 : total / others;
    }
    int64_t product = 1;
    for (int64_t e : out)
        if (__builtin_mul_overflow(product, e, &product)) return "output element count differs from the input's";
    if (product != total) return "output element count differs from the input's";
    n = out[0];
    h = out[1];
    w = out[2];
    c = out[3];
    rank = std::clamp(r, 0, 4);
    return nullptr;
}

const char* OnnxOp1::CropRule(int64_t& n, int64_t& h, int64_t& w, int64_t& c) {
    const Blob& in = *bottom_blob_;
    if (op_name_ == "DynCrop") {
        Blob* steps = steps_blob_name_.empty() ? axes_blob_ : steps_blob_;
        for (const Blob* b : {starts_blob_, ends_blob_, axes_blob_, steps})
            if (const char* problem = ParamBlobProblem(b)) return problem;
        const int32_t k = axes_blob_->count_;
        if (starts_blob_->count_ < k || ends_blob_->count_ < k ||
            (!steps_blob_name_.empty() && steps_blob_->count_ < k))
            return "crop parameter blob shorter than the axes blob";
        starts_.assign(static_cast<size_t>(k), 0);
        ends_.assign(static_cast<size_t>(k), 0);
        crop_axes_.assign(static_cast<size_t>(k), 0);
        steps_.assign(static_cast<size_t>(k), 1);
        for (int32_t i = 0; i < k; ++i) {
            starts_[i] = TruncSat(starts_blob_->data<float>()[i]);
            const double e = ends_blob_->data<float>()[i];
            ends_[i] = (e > 1e18 || std::isnan(e)) ? -1 : TruncSat(e);
            crop_axes_[i] = TruncSat(axes_blob_->data<float>()[i]);
            steps_[i] = steps_blob_name_.empty() ? 1 : TruncSat(steps_blob_->data<float>()[i]);
        }
    }
    const size_t k = std::min({starts_.size(), ends_.size(), steps_.size(), crop_axes_.size()});
    crop_params_.assign(4, {});
    for (size_t i = 0; i < k; ++i) {
        const int32_t a = crop_axes_[i];
        if (a < 0 || a > 3) return "crop axis outside 0..3";
        if (crop_params_[a].empty()) crop_params_[a] = {starts_[i], ends_[i], steps_[i]};
    }
    int64_t d[4] = {in.num_, in.channel_, in.height_, in.width_};
    for (int a = 0; a < 4; ++a) {
        std::vector<int32_t>& p = crop_params_[a];
        if (p.empty()) continue;
        if (p[1] < 0 || p[1] > d[a]) p[1] = static_cast<int32_t>(d[a]);
        const int64_t s = p[0], e = p[1], t = p[2];
        if (t < 1) return "crop step below 1";
        if (s < 0 || (s >= d[a] && !(s == 0 && d[a] == 0))) return "crop start outside the axis";
        d[a] = e > s ? (e - s - 1) / t + 1 : 0;
    }
    n = d[0];
    c = d[1];
    h = d[2];
    w = d[3];
    return nullptr;
}

const char* OnnxOp1::ReductionRule(int64_t& n, int64_t& h, int64_t& w, int64_t& c, int32_t& rank) {
    const Blob& in = *bottom_blob_;
    int64_t d[4] = {in.num_, in.channel_, in.height_, in.width_};
    bool reduced[4] = {false, false, false, false};
    for (int32_t a : axes_) reduced[a] = true;
    const int distinct = static_cast<int>(std::count(reduced, reduced + 4, true));
    if (keepdims_ != 0) {
        for (int a = 0; a < 4; ++a)
            if (reduced[a]) d[a] = 1;
        rank = in.dims_;
    } else {
        int64_t kept[4] = {1, 1, 1, 1};
        int m = 0;
        for (int a = 0; a < 4; ++a)
            if (!reduced[a]) kept[m++] = d[a];
        std::copy(kept, kept + 4, d);
        rank = std::max(0, in.dims_ - distinct);
    }
    n = d[0];
    c = d[1];
    h = d[2];
    w = d[3];
    if (keepdims_ == 0) {
        if (!ShapeFits(n, h, w, c, top_type_)) return "output has more than 2^31 bytes";
        scale_blob_ = std::make_shared<Blob>();
        if (scale_blob_->Alloc(static_cast<int32_t>(n), static_cast<int32_t>(h), static_cast<int32_t>(w),
                               static_cast<int32_t>(c), top_type_, fl_layer_out_, 4, kBlobUsagePlanned) != 0 &&
            n * h * w * c > 0)
            return "no memory for the reduction scratch";
    }
    return nullptr;
}

const char* OnnxOp1::OutputShape(int64_t& n, int64_t& h, int64_t& w, int64_t& c, int32_t& rank) {
    const Blob& in = *bottom_blob_;
    n = in.num_;
    h = in.height_;
    w = in.width_;
    c = in.channel_;
    rank = in.dims_;
    const std::string& op = op_name_;
    if (op == "Reshape" || op == "DynReshape") return ReshapeRule(n, h, w, c, rank);
    if (op == "Crop" || op == "DynCrop") return CropRule(n, h, w, c);
    if (op == "Tile") {
        if (const char* problem = ParamBlobProblem(shape_blob_)) return problem;
        const int32_t k = shape_blob_->count_;
        if (k < 1) return "repeats blob is empty";
        const float* t = shape_blob_->data<float>();
        dim_n_ = TruncSat(t[0]);
        dim_c_ = k >= 2 ? TruncSat(t[1]) : 1;
        dim_h_ = k >= 3 ? TruncSat(t[2]) : 1;
        dim_w_ = k >= 4 ? TruncSat(t[3]) : 1;
        reshape_ndim_ = k;
        if (dim_n_ < 0 || dim_c_ < 0 || dim_h_ < 0 || dim_w_ < 0) return "negative repeat count";
        n *= dim_n_;
        c *= dim_c_;
        h *= dim_h_;
        w *= dim_w_;
        rank = std::min(k, 4);
        return nullptr;
    }
    if (op == "Shape") {
        n = in.dims_;
        h = w = c = 1;
        rank = 1;
        return nullptr;
    }
    if (IsArgExtreme(op)) {
        // (n, c, h, w) in ONNX order as the axis and keepdims_ give them.
        int64_t d[4] = {in.num_, in.channel_, in.height_, in.width_};
        if (keepdims_ > 0) {
            for (int a = axis_; a < 3; ++a) d[a] = d[a + 1];
        }
        d[keepdims_ > 0 ? 3 : axis_] = 1;
        n = d[0];
        c = d[1];
        h = d[2];
        w = d[3];
        return nullptr;
    }
    if (IsReduction(op)) return ReductionRule(n, h, w, c, rank);
    if (op == "MulAddConst") {
        const int64_t k[4] = {dim_n_, dim_h_, dim_w_, dim_c_};
        const int64_t e[4] = {n, h, w, c};
        for (int i = 0; i < 4; ++i)
            if (k[i] > 1 && k[i] != e[i]) return "constant extent differs from the input's";
    }
    return nullptr;
}

int OnnxOp1::Reshape(std::shared_ptr<MemStore>& store) {
    if (!bottom_blob_) return RefuseShape("no input", top_blob_.get());
    if (IsArgExtreme(op_name_) && (axis_ < 0 || axis_ > 3)) {
        // The output stays as it was; Forward refuses until a good reshape.
        std::printf("Error when reshape, axis_ = %d\n", axis_);
        std::fflush(stdout);
        refused_ = true;
        return kStatusNotSupported;
    }
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    if (const char* problem = LineProblem()) return RefuseShape(problem, top_blob_.get());
    const Blob& in = *bottom_blob_;
    if (!KnownType(in.data_type_) || !KnownType(top_type_))
        return RefuseShape("element type is not 1, 2 or 4", top_blob_.get());
    if (in.data_type_ != top_type_ && op_name_ != "Cast")
        return RefuseShape("input element type differs from the output's", top_blob_.get());
    if (!ShapeFits(in.num_, in.height_, in.width_, in.channel_, in.data_type_))
        return RefuseShape("input has a negative extent or more than 2^31 bytes", top_blob_.get());
    int64_t n, h, w, c;
    int32_t rank;
    if (const char* problem = OutputShape(n, h, w, c, rank)) return RefuseShape(problem, top_blob_.get());
    if (!ShapeFits(n, h, w, c, top_type_))
        return RefuseShape("output has a negative extent or more than 2^31 bytes", top_blob_.get());
    const BlobUsage usage = ShapeInferOp() ? kBlobUsageShapeInfer : kBlobUsagePlanned;
    top_blob_->SetBlobShape(static_cast<int32_t>(n), static_cast<int32_t>(h), static_cast<int32_t>(w),
                            static_cast<int32_t>(c), top_type_, fl_layer_out_, rank, usage);
    if (usage == kBlobUsageShapeInfer && top_blob_->count_ > 0 && !top_blob_->data_)
        return RefuseShape("no memory for the output", top_blob_.get());
    refused_ = false;
    if (ShapeInferOp()) Forward();
    return kStatusSuccess;
}

int OnnxOp1::Forward() {
    if (refused_ || !bottom_blob_) return kStatusNotSupported;
    // Shape reads only the input's extents, which exist before its data.
    const int rc = op_name_ == "Shape" ? CheckRunnable(*top_blob_, {}) : CheckRunnable(*top_blob_, {bottom_blob_});
    return rc == kCompute ? forward_func_() : rc;
}

int OnnxOp1::LayerOutputByteNum() { return top_blob_->byte_count_; }

void OnnxOp1::SetOutputMem(void* mem) {
    if (!top_blob_->owns_data_) top_blob_->data_ = mem;
}

}  // namespace brevalto
