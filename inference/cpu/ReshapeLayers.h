#pragma once
// Layers that give a tensor a new shape.
//   Reshape   <name> n h w c <bottom> <top>   (0: the bottom's; one negative: inferred)
//   Flatten   <name> <bottom> <top>            (n, 1, 1, h*w*c)
//   Transpose <name> o0 o1 o2 o3 <bottom> <top> (top dim i = bottom dim o_i, storage order n h w c)
// Reshape and flatten keep the storage order; transpose moves every element.
// Two negative targets, a target of another element count and an order that
// is no permutation of 0..3 are refused.  Reshape and transpose over a
// bottom of usage 1 are shape-inference layers.
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

// The single-bottom, single-top frame shared by the three.
class ShapeLayer : public TensorLayer {
public:
    ShapeLayer();
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;

    std::string bottom_blob_name_;
    std::string top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;

protected:
    // Reads the bottom and top names and finds the bottom.
    int FindBottom(std::shared_ptr<MemStore>& store, bool shape_infer);
};

class ReshapeLayer : public ShapeLayer {
public:
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    void VerifyParameter() override;

    int32_t target_[4] = {0, 0, 0, 0};  // n, h, w, c
};

class FlattenLayer : public ShapeLayer {
public:
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
};

class TransposeLayer : public ShapeLayer {
public:
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    void VerifyParameter() override;

    template <class T>
    void transpose();

    int32_t order_[4] = {0, 1, 2, 3};
};

}  // namespace brevalto
