#include "inference/cpu/SpaceDepthLayers.h"

#include <cstdio>
#include <cstring>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/CropPadLayers.h"

namespace brevalto {

template <class T>
void Depth2SpaceThreadBody<T>::operator()(const Range& r) const {
    const T* bottom = reinterpret_cast<const T*>(g_.bottom);
    T* top = reinterpret_cast<T*>(g_.top);
    const int64_t bs = g_.bs, cp = g_.top_c;
    for (int64_t row = r.start; row < r.end; ++row) {
        const int64_t b = row / g_.top_h, i = row % g_.top_h;
        const T* in_row = bottom + ((b * g_.bottom_h) + i / bs) * g_.bottom_w * g_.bottom_c;
        T* out = top + row * g_.top_w * cp;
        for (int64_t j = 0; j < g_.top_w; ++j, out += cp) {
            const T* from = in_row + (j / bs) * g_.bottom_c + ((i % bs) * bs + (j % bs)) * cp;
            std::memcpy(out, from, static_cast<size_t>(cp) * sizeof(T));
        }
    }
}

template <class T>
void Space2DepthThreadBody<T>::operator()(const Range& r) const {
    const T* bottom = reinterpret_cast<const T*>(g_.bottom);
    T* top = reinterpret_cast<T*>(g_.top);
    const int64_t bs = g_.bs, c = g_.bottom_c;
    for (int64_t row = r.start; row < r.end; ++row) {
        const int64_t b = row / g_.bottom_h, i = row % g_.bottom_h;
        const T* in = bottom + row * g_.bottom_w * c;
        T* out_row = top + (b * g_.top_h + i / bs) * g_.top_w * g_.top_c;
        for (int64_t j = 0; j < g_.bottom_w; ++j, in += c)
            std::memcpy(out_row + (j / bs) * g_.top_c + ((i % bs) * bs + (j % bs)) * c, in,
                        static_cast<size_t>(c) * sizeof(T));
    }
}

template class Depth2SpaceThreadBody<int8_t>;
template class Depth2SpaceThreadBody<int16_t>;
template class Depth2SpaceThreadBody<float>;
template class Space2DepthThreadBody<int8_t>;
template class Space2DepthThreadBody<int16_t>;
template class Space2DepthThreadBody<float>;

SpaceDepthLayer::SpaceDepthLayer() : top_blob_(std::make_unique<Blob>()) {}

int SpaceDepthLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    NextIntToken(p, block_size_);
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    return kStatusSuccess;
}

int SpaceDepthLayer::SetParam(std::shared_ptr<MemStore>& store) {
    if (const int rc = FindSingleBottom(store, bottom_blob_name_, bottom_blob_)) return rc;
    if (block_size_ < 1) {
        std::printf("%s parameters error: block size below 1\n", layer_name_.c_str());
        std::fflush(stdout);
        return kStatusNotSupported;
    }
    return kStatusSuccess;
}

int SpaceDepthLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void SpaceDepthLayer::SetOutputMem(void* mem) {
    if (!top_blob_->owns_data_) top_blob_->data_ = mem;
}

SpaceDepthGeometry SpaceDepthLayer::Geometry() const {
    SpaceDepthGeometry g;
    g.top = top_blob_->data<unsigned char>();
    g.bottom = bottom_blob_->data<unsigned char>();
    g.bottom_w = bottom_blob_->width_;
    g.bottom_h = bottom_blob_->height_;
    g.bottom_c = bottom_blob_->channel_;
    g.top_w = top_blob_->width_;
    g.top_h = top_blob_->height_;
    g.top_c = top_blob_->channel_;
    g.bs = block_size_;
    g.elem = bottom_blob_->data_type_;
    return g;
}

int SpaceDepthLayer::BeginReshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    if (!KnownType(bottom_blob_->data_type_))
        return RefuseShape("input element type is not 1, 2 or 4", top_blob_.get());
    return kCompute;
}

int SpaceDepthLayer::ShapeTop(int64_t h, int64_t w, int64_t c) {
    const Blob& in = *bottom_blob_;
    if (!ShapeFits(in.num_, h, w, c, in.data_type_))
        return RefuseShape("output has a negative extent or more than 2^31 bytes", top_blob_.get());
    top_blob_->SetBlobShape(in.num_, static_cast<int32_t>(h), static_cast<int32_t>(w), static_cast<int32_t>(c),
                            in.data_type_, in.fl_, in.dims_, kBlobUsagePlanned);
    refused_ = false;
    return kStatusSuccess;
}

template <template <class> class Body>
int SpaceDepthLayer::RunRows(int64_t rows) {
    if (const int rc = CheckRunnable(*top_blob_, {bottom_blob_}); rc != kCompute) return rc;
    const SpaceDepthGeometry g = Geometry();
    const Range range(0, rows);
    // A copy: one element moved is about one multiply-add's work.
    const double work = static_cast<double>(top_blob_->count_);
    switch (bottom_blob_->data_type_) {
        case 4: ParallelForWork(net_, Body<float>(g), range, work); break;
        case 2: ParallelForWork(net_, Body<int16_t>(g), range, work); break;
        case 1: ParallelForWork(net_, Body<int8_t>(g), range, work); break;
        default: break;
    }
    return kStatusSuccess;
}

int Depth2SpaceLayer::Reshape(std::shared_ptr<MemStore>& store) {
    if (const int rc = BeginReshape(store); rc != kCompute) return rc;
    const Blob& in = *bottom_blob_;
    const int64_t bs = block_size_;
    const int64_t h = in.height_ * bs, w = in.width_ * bs, c = in.channel_ / (bs * bs);
    return ShapeTop(h, w, c);
}

int Depth2SpaceLayer::Forward() { return RunRows<Depth2SpaceThreadBody>(top_blob_->num_ * top_blob_->height_); }

int Space2DepthLayer::Reshape(std::shared_ptr<MemStore>& store) {
    if (const int rc = BeginReshape(store); rc != kCompute) return rc;
    const Blob& in = *bottom_blob_;
    const int64_t bs = block_size_;
    if (in.height_ % bs != 0 || in.width_ % bs != 0)
        return RefuseShape("height or width is no multiple of the block size", top_blob_.get());
    const int64_t h = in.height_ / bs, w = in.width_ / bs, c = static_cast<int64_t>(in.channel_) * bs * bs;
    return ShapeTop(h, w, c);
}

int Space2DepthLayer::Forward() { return RunRows<Space2DepthThreadBody>(bottom_blob_->num_ * bottom_blob_->height_); }

}  // namespace brevalto
