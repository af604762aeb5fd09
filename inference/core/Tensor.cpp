#include "inference/core/Tensor.h"

#include <cstring>
#include <utility>

namespace brevalto {

Tensor::Tensor() : blob_(std::make_shared<Blob>()) {}

Tensor::Tensor(int32_t n, int32_t h, int32_t w, int32_t c, int32_t type, int32_t fl, bool allocate) : Tensor() {
    blob_->Alloc(n, h, w, c, type, fl, 4, kBlobUsagePlanned);
    if (!allocate) blob_->free();
}

int Tensor::alloc(int32_t n, int32_t h, int32_t w, int32_t c, int32_t type, int32_t fl) {
    return blob_->Alloc(n, h, w, c, type, fl, 4, kBlobUsagePlanned);
}

TensorShape Tensor::tensorShape() const {
    TensorShape s;
    s.n = blob_->num_;
    s.c = blob_->channel_;
    s.h = blob_->height_;
    s.w = blob_->width_;
    return s;
}

void Tensor::zero() {
    // A tensor without storage has nothing to clear.
    if (blob_->data_ && blob_->byte_count_ > 0) std::memset(blob_->data_, 0, static_cast<size_t>(blob_->byte_count_));
}

Tensor Tensor::clone() const {
    Tensor copy;
    copy.alloc(blob_->num_, blob_->height_, blob_->width_, blob_->channel_, blob_->data_type_, blob_->fl_);
    if (copy.blob_->data_ && blob_->data_ && blob_->byte_count_ > 0)
        std::memcpy(copy.blob_->data_, blob_->data_, static_cast<size_t>(blob_->byte_count_));
    return copy;
}

Module::~Module() = default;
Tensor Module::forward(const Tensor& input) { return input; }
void* Module::getOperator() { return nullptr; }
void Module::build() {}
void Module::build(const std::vector<Tensor*>&, const std::vector<Tensor*>&) {}
std::vector<TensorShape> Module::inferShape(const std::vector<TensorShape>&) { return {}; }
Tensor Module::operator()(const Tensor& input) { return forward(input); }

std::shared_ptr<Module> Module::registerModule(const std::string& name, std::shared_ptr<Module> module) {
    modules_[name] = module;
    return module;
}

int Module::group() { return 0; }
void Module::setContext(RuntimeContext* context) { context_ = context; }

}  // namespace brevalto
