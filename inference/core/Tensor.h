#pragma once
// The values the GPU path and its back end exchange: tensors sharing a blob,
// their shapes, and the operator base every GPU module derives from.
//
// Design rules:
//  - A Tensor is a shared handle: copies see the same blob, which dies with
//    its last tensor; clone() is the only deep copy.
//  - TensorShape is built n, h, w, c (the order callers think in) but stored
//    n, c, h, w (the order the back end walks).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"

namespace brevalto {

// Which GPU implementation the factories pick; only Metal exists.
enum RuntimeType : int32_t {
    kRuntimeTypeMetal = 1,
};

struct TensorShape {
    TensorShape() = default;
    TensorShape(int32_t n_, int32_t h_, int32_t w_, int32_t c_) : n(n_), c(c_), h(h_), w(w_) {}
    int32_t n;
    int32_t c;
    int32_t h;
    int32_t w;
};

class Tensor {
public:
    // A shaped-nothing blob: type 4, fraction length 0, dims 4, no storage.
    Tensor();
    // Allocates the blob; without allocate the storage is released again,
    // leaving the shape and byte count.
    Tensor(int32_t n, int32_t h, int32_t w, int32_t c, int32_t type, int32_t fl, bool allocate);

    // 0, or 1 when the storage could not be allocated.
    int alloc(int32_t n, int32_t h, int32_t w, int32_t c, int32_t type, int32_t fl);
    template <class T>
    T* data() const { return blob_->data<T>(); }
    TensorShape tensorShape() const;
    void zero();
    Tensor clone() const;

    int32_t byteCount() const { return blob_->byte_count_; }
    int32_t count() const { return blob_->count_; }
    int32_t num() const { return blob_->num_; }
    int32_t height() const { return blob_->height_; }
    int32_t width() const { return blob_->width_; }
    int32_t channel() const { return blob_->channel_; }
    Blob* getBlob() const { return blob_.get(); }

private:
    std::shared_ptr<Blob> blob_;
};

class RuntimeContext;  // the back end's own; opaque here

class Module {
public:
    virtual ~Module();
    virtual Tensor forward(const Tensor& input);
    virtual void* getOperator();
    virtual void build();
    virtual void build(const std::vector<Tensor*>& inputs, const std::vector<Tensor*>& outputs);
    virtual std::vector<TensorShape> inferShape(const std::vector<TensorShape>& inputs);
    virtual Tensor operator()(const Tensor& input);
    virtual std::shared_ptr<Module> registerModule(const std::string& name, std::shared_ptr<Module> module);
    virtual int group();
    virtual void setContext(RuntimeContext* context);

    std::vector<TensorShape> outShape() const { return out_shapes_; }

protected:
    std::map<std::string, std::shared_ptr<Module>> modules_;
    RuntimeContext* context_ = nullptr;
    std::vector<TensorShape> out_shapes_;
};

}  // namespace brevalto
