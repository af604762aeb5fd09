#include "inference/cpu/GatherOneHotLayers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/internal/OnnxHelpers.h"

namespace brevalto {

namespace {

using onnx::MoreItems;
using onnx::TruncSat;

int ParamError(const std::string& layer, const char* condition) {
    std::printf("%s parameters error: %s\n", layer.c_str(), condition);
    std::fflush(stdout);
    return kStatusNotSupported;
}

void PrintVerifyFailed(const std::string& layer, const char* condition) {
    std::printf("%s parameters error in %s\n", layer.c_str(), condition);
    std::fflush(stdout);
}

}  // namespace

// ---- Gather ---------------------------------------------------------------

GatherLayer::GatherLayer() : top_blob_(std::make_unique<Blob>()) {}
GatherLayer::~GatherLayer() = default;

int GatherLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    p.NextInt();  // kept on the line, not used
    data_const_ = p.NextInt() != 0;
    bottom_blob_names_.clear();
    for (int32_t& d : data_dims_) {
        if (!MoreItems(p)) return kStatusSuccess;
        d = p.NextInt();
    }
    if (!MoreItems(p)) return kStatusSuccess;
    data_blob_name_ = p.NextString();
    if (!data_const_) bottom_blob_names_.push_back(data_blob_name_);
    if (!MoreItems(p)) return kStatusSuccess;
    index_const_ = p.NextInt() != 0;
    if (!MoreItems(p)) return kStatusSuccess;
    p.NextInt();  // kept on the line, not used
    if (!MoreItems(p)) return kStatusSuccess;
    index_dim_count_ = p.NextInt();
    for (int32_t i = 0; i < index_dim_count_; ++i) {
        // A dim missing at the end of the line is counted but not kept.
        if (!MoreItems(p)) return kStatusSuccess;
        index_dims_.push_back(p.NextInt());
    }
    if (!MoreItems(p)) return kStatusSuccess;
    index_blob_name_ = p.NextString();
    if (!index_const_) bottom_blob_names_.push_back(index_blob_name_);
    if (!MoreItems(p)) return kStatusSuccess;
    top_blob_name_ = p.NextString();
    if (!MoreItems(p)) return kStatusSuccess;
    top_type_ = p.NextInt();
    if (!MoreItems(p)) return kStatusSuccess;
    fl_layer_out_ = p.NextInt();
    return kStatusSuccess;
}

int GatherLayer::SetParam(const signed char* weights, int& consumed, std::shared_ptr<MemStore>& store) {
    consumed = 0;
    if (top_type_ != 4) return ParamError(layer_name_, "output type is not 4");
    if (index_const_ && index_dim_count_ > 4) return ParamError(layer_name_, "more than 4 constant index dims");
    // Reads count 4-byte elements at the running position into a new blob:
    // the table as weights in the network's encoding, the indices as the
    // 32-bit integers they are stored as whatever that encoding (decoding
    // them as numbers would turn every index into a float's bits).
    auto read_constant = [&](std::unique_ptr<Blob>& owned, const int32_t (&e)[4], bool integers) {
        if (!ShapeFits(e[0], e[1], e[2], e[3], 4)) return false;
        const int count = e[0] * e[1] * e[2] * e[3];
        // Read (and so checked against the buffer) before the blob is sized.
        Blob scratch;
        const signed char* at = weights + consumed;
        const void* values = integers ? store->ReadRaw(at, count, 4) : store->getWeight(scratch, at, count, 4);
        if (!values) return false;
        owned = std::make_unique<Blob>();
        if (owned->Alloc(e[0], e[1], e[2], e[3], 4, 0, 4, kBlobUsagePlanned) != 0 && count > 0) return false;
        if (count > 0) std::memcpy(owned->data_, values, static_cast<size_t>(count) * 4);
        consumed += integers ? count * 4 : store->getWeightOffset(at, count, 4);
        return true;
    };
    auto find = [&](Blob*& blob, const std::string& name) {
        blob = FindOutputBlob(*store, name);
        if (blob) return true;
        std::printf("%s gather bottom error name = %s\n", layer_name_.c_str(), name.c_str());
        std::fflush(stdout);
        return false;
    };
    if (data_const_) {
        if (!read_constant(owned_data_, data_dims_, false))
            return ParamError(layer_name_, "constant table cannot be read");
        data_blob_ = owned_data_.get();
    } else if (!find(data_blob_, data_blob_name_)) {
        return kStatusBlobNotFound;
    }
    if (index_const_) {
        int32_t e[4] = {1, 1, 1, 1};
        const size_t k = std::min<size_t>(index_dims_.size(), 4);
        for (size_t i = 0; i < k; ++i) e[4 - k + i] = index_dims_[i];
        if (!read_constant(owned_index_, e, true)) return ParamError(layer_name_, "constant indices cannot be read");
        index_blob_ = owned_index_.get();
    } else if (!find(index_blob_, index_blob_name_)) {
        return kStatusBlobNotFound;
    }
    return kStatusSuccess;
}

int GatherLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    if (!data_blob_ || !index_blob_) return RefuseShape("no table or indices", top_blob_.get());
    const Blob& table = *data_blob_;
    const Blob& index = *index_blob_;
    if (table.data_type_ != 4) return RefuseShape("table elements are not 4 bytes", top_blob_.get());
    if (index.data_type_ != 4) return RefuseShape("indices are not 32-bit", top_blob_.get());
    for (const Blob* b : {&table, &index})
        if (!ShapeFits(b->num_, b->height_, b->width_, b->channel_, 4))
            return RefuseShape("input has a negative extent or more than 2^31 bytes", top_blob_.get());
    const int64_t m = int64_t{index.width_} * index.channel_;
    if (index.count_ < m) return RefuseShape("index blob holds fewer than width x channel elements", top_blob_.get());
    if (table.count_ < int64_t{table.width_} * table.channel_)
        return RefuseShape("table holds fewer than width x channel elements", top_blob_.get());
    if (m > 0 && table.width_ < 1) return RefuseShape("table has no rows", top_blob_.get());
    if (!ShapeFits(1, index.width_, index.channel_, table.channel_, 4))
        return RefuseShape("output has more than 2^31 bytes", top_blob_.get());
    top_blob_->SetBlobShape(1, index.width_, index.channel_, table.channel_, top_type_, fl_layer_out_, 4,
                            kBlobUsagePlanned);
    refused_ = false;
    return kStatusSuccess;
}

int GatherLayer::Forward() {
    if (top_type_ != 4 || !data_blob_ || !index_blob_) return kStatusNotSupported;
    const int rc = CheckRunnable(*top_blob_, {data_blob_, index_blob_});
    if (rc != kCompute) return rc;
    const int64_t rows = data_blob_->width_, row = data_blob_->channel_;
    const int64_t iw = index_blob_->width_, ic = index_blob_->channel_;
    if (iw < 1 || ic < 1) return kStatusSuccess;
    const int32_t* idx = index_blob_->data<int32_t>();
    const unsigned char* table = data_blob_->data<unsigned char>();
    unsigned char* out = top_blob_->data<unsigned char>();
    for (int64_t k = 0; k < iw * ic; ++k) {
        // Negative indices go to the first row: they are not counted from the end.
        const int64_t v = std::clamp<int64_t>(idx[k], 0, rows - 1);
        std::memcpy(out + k * row * 4, table + v * row * 4, static_cast<size_t>(row) * 4);
    }
    return kStatusSuccess;
}

int GatherLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void GatherLayer::SetOutputMem(void* mem) {
    if (!top_blob_->owns_data_) top_blob_->data_ = mem;
}

void GatherLayer::VerifyParameter() {
    const std::pair<bool, const char*> checks[] = {
        {top_type_ == 4, "top_type_ == 4"},
        {!layer_name_.empty(), "layer_name_.size() != 0"},
        {!top_blob_name_.empty(), "top_blob_name_.size() != 0"},
        {!index_const_ || index_dim_count_ <= 4, "!index_const_ || index_dim_count_ <= 4"},
    };
    for (const auto& [ok, condition] : checks) {
        if (!ok) {
            PrintVerifyFailed(layer_name_, condition);
            return;
        }
    }
}

// ---- OneHot ---------------------------------------------------------------

OneHotLayer::OneHotLayer() : top_blob_(std::make_unique<Blob>()) {}
OneHotLayer::~OneHotLayer() = default;

int OneHotLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    int32_t* numbers[] = {&depth_, &axis_, &on_value_, &off_value_, &input_rank_};
    for (int32_t* v : numbers) {
        if (!MoreItems(p)) return kStatusSuccess;
        *v = p.NextInt();
    }
    for (std::string* name : {&bottom_blob_name_, &top_blob_name_}) {
        if (!MoreItems(p)) return kStatusSuccess;
        *name = p.NextString();
    }
    for (int32_t* v : {&top_type_, &fl_layer_out_}) {
        if (!MoreItems(p)) return kStatusSuccess;
        *v = p.NextInt();
    }
    return kStatusSuccess;
}

int OneHotLayer::SetParam(std::shared_ptr<MemStore>& store) {
    bottom_blob_ = FindOutputBlob(*store, bottom_blob_name_);
    if (!bottom_blob_) {
        std::printf("Can not find layer name = %s !!!\n", bottom_blob_name_.c_str());
        std::fflush(stdout);
        return kStatusBlobNotFound;
    }
    // The rows are written as 32-bit floats.
    if (top_type_ != 4) return ParamError(layer_name_, "output type is not 4");
    if (depth_ < 1) return ParamError(layer_name_, "depth below 1");
    if (input_rank_ < 0 || input_rank_ > 4) return ParamError(layer_name_, "index rank outside 0..3");
    if (axis_ < -1 || axis_ > input_rank_) return ParamError(layer_name_, "axis outside -1..rank");
    return kStatusSuccess;
}

int OneHotLayer::Reshape(std::shared_ptr<MemStore>& store) {
    const int32_t r = input_rank_;
    if (r == 4) {
        std::printf("ERROR!! One-hot encoding with tensor's dimension greater than 3 is not supported yet!\n");
        std::fflush(stdout);
        refused_ = true;
        return kStatusNotSupported;
    }
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    if (!bottom_blob_) return RefuseShape("no input", top_blob_.get());
    if (r < 0 || r > 3) return RefuseShape("index rank outside 0..3", top_blob_.get());
    if (top_type_ != 4 || depth_ < 1) return RefuseShape("output type is not 4 or depth below 1", top_blob_.get());
    const Blob& in = *bottom_blob_;
    const int32_t e[4] = {in.num_, in.height_, in.width_, in.channel_};
    // Extents before the last r must be 1: every input element is one row.
    for (int i = 0; i < 4 - r; ++i)
        if (e[i] != 1) return RefuseShape("index extents before the last rank are not 1", top_blob_.get());
    Ndim_ = r + 1;
    std::vector<int32_t> d(e + 4 - r, e + 4);
    if (axis_ == -1 || axis_ == r) {
        out_dims_[3] = depth_;
        for (int i = 0; i < r; ++i) out_dims_[3 - r + i] = d[i];
    } else {
        d.insert(d.begin() + std::clamp(axis_, 0, r), depth_);
        for (int i = 0; i <= r; ++i) out_dims_[3 - r + i] = d[i];
    }
    if (!ShapeFits(out_dims_[0], out_dims_[1], out_dims_[2], out_dims_[3], 4))
        return RefuseShape("output has a negative extent or more than 2^31 bytes", top_blob_.get());
    top_blob_->SetBlobShape(out_dims_[0], out_dims_[1], out_dims_[2], out_dims_[3], top_type_, fl_layer_out_, Ndim_,
                            kBlobUsagePlanned);
    refused_ = false;
    return kStatusSuccess;
}

int OneHotLayer::Forward() {
    if (refused_ || !bottom_blob_) return kStatusNotSupported;
    if (axis_ != -1 && axis_ != input_rank_) {
        std::printf("ERROR!! One-hot not in the last dim is not supported yet!\n");
        std::fflush(stdout);
        return kStatusNotSupported;
    }
    const Blob& in = *bottom_blob_;
    if (in.data_type_ != 1 && in.data_type_ != 2 && in.data_type_ != 4) return kStatusNotSupported;
    const int rc = CheckRunnable(*top_blob_, {bottom_blob_});
    if (rc != kCompute) return rc;
    const int64_t depth = depth_;
    if (int64_t{in.count_} * depth > top_blob_->count_) return kStatusNotSupported;
    const float on = static_cast<float>(on_value_), off = static_cast<float>(off_value_);
    float* out = top_blob_->data<float>();
    for (int64_t e = 0; e < in.count_; ++e) {
        int64_t v;
        if (in.data_type_ == 4) v = TruncSat(in.data<float>()[e]);
        else if (in.data_type_ == 2) v = in.data<int16_t>()[e];
        else v = in.data<int8_t>()[e];
        float* row = out + e * depth;
        std::fill(row, row + depth, off);
        if (v >= 0 && v < depth) row[v] = on;
    }
    return kStatusSuccess;
}

int OneHotLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void OneHotLayer::SetOutputMem(void* mem) {
    if (!top_blob_->owns_data_) top_blob_->data_ = mem;
}

void OneHotLayer::VerifyParameter() {
    if (axis_ < -1 || axis_ >= Ndim_) PrintVerifyFailed(layer_name_, "axis_ >= -1 && axis_ < Ndim_");
}

}  // namespace brevalto
