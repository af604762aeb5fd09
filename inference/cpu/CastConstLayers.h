#pragma once
// Layers that make values rather than combine them.
//
//   Cast <name> <target> <bottom> <top>
//     Converts each element, read by the input's own type (float truncated
//     toward zero, saturating, NaN 0), to a 32-bit integer; "int8" and
//     "int16" targets keep its low 8 or 16 bits in 1- or 2-byte elements.
//     "float32" and "int32" both give 4-byte elements holding integers.
//   Constant <name> <rank> <n> <h> <w> <c> <top> <type> <fl>
//     Publishes count elements of the weight buffer (decoded by the
//     network's weight encoding) as a blob computed while shapes are set.
// Every item after the name is optional: a line that ends early leaves the
// remaining members as they were.
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

class CastLayer : public TensorLayer {
public:
    CastLayer();
    ~CastLayer() override;
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;

    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;
    int32_t top_type_ = 4;
    int32_t fl_layer_out_ = 0;
    std::string type_name_;
    std::string top_blob_name_;
    std::string bottom_blob_name_;
};

class ConstLayer : public TensorLayer {
public:
    ConstLayer();
    ~ConstLayer() override;
    int ParseConfig(const std::string& line) override;
    int SetParam(const signed char* weights, int& consumed, std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    // The output keeps the storage it owns: nothing is taken.
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;

    std::string top_blob_name_;
    std::unique_ptr<Blob> top_blob_;
    std::shared_ptr<Blob> const_blob_;
    int32_t const_ndim_ = 4;
    int32_t dim_n_ = 0, dim_h_ = 0, dim_w_ = 0, dim_c_ = 0;
    int32_t top_type_ = 4;
    int32_t fl_layer_out_ = 0;
};

}  // namespace brevalto
