#pragma once
// Two-input elementwise layers.  One line grammar for all four:
//   "<Type> <name> <bottom0> <bottom1> <top> [top_type] [fl_out] [relu]"
//
//  - Eltwise: a + b of equal-count int8, int16 or float inputs; fixed-point
//    inputs are aligned and requantised to fl_out, or summed into float.
//    Both inputs of usage 1 make it a shape-inference layer.
//  - EltwiseProd: a * b in float.
//  - Fusion: x(n, h, w, c) + y(n, c), fixed point as the Eltwise's portable
//    kernel; its output is registered under the layer name.
//  - SEScale: x(n, h, w, c) * s(n, c) in float.
// Both inputs have one element type; the output is theirs or float (float
// only for EltwiseProd and SEScale); the second input of Fusion and SEScale
// is N x 1 x 1 x C of the first's N and C.  Anything else is refused by
// Reshape.  relu (the last number, default on for Eltwise and EltwiseProd)
// clamps negative results to 0.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

class TwoInputLayer : public TensorLayer {
public:
    explicit TwoInputLayer(bool relu);
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;

    std::vector<std::string> bottom_blob_names_;
    std::string top_blob_name_;
    std::vector<Blob*> bottom_blobs_;
    std::unique_ptr<Blob> top_blob_;
    int32_t fl_layer_out_ = 0;
    int32_t top_type_ = 4;
    bool relu_;

protected:
    // The second input holds one value per image and channel.
    virtual bool PerChannel() const { return false; }
    virtual bool FloatOnly() const { return false; }
    virtual bool ShapeInferWhenConstant() const { return false; }
    virtual std::string OutputKey() const { return top_blob_name_; }
    virtual int Compute() = 0;
    const char* ShapeProblem() const;
};

class EltwiseLayer : public TwoInputLayer {
public:
    EltwiseLayer() : TwoInputLayer(true) {}
    void VerifyParameter() override;
    // The integer form for matching types and counts that are a multiple of
    // 8 (2 otherwise), and the scaled-float form for everything.
    int forward_eltwise_add();
    int forward_eltwise_add_x86();

protected:
    bool ShapeInferWhenConstant() const override { return true; }
    int Compute() override;
};

class EltwiseProdLayer : public TwoInputLayer {
public:
    EltwiseProdLayer() : TwoInputLayer(true) {}

protected:
    bool FloatOnly() const override { return true; }
    int Compute() override;
};

class FusionLayer : public TwoInputLayer {
public:
    FusionLayer() : TwoInputLayer(false) {}
    int forward_fusion();

protected:
    bool PerChannel() const override { return true; }
    std::string OutputKey() const override { return layer_name_; }
    int Compute() override { return forward_fusion(); }
};

class SEScaleLayer : public TwoInputLayer {
public:
    SEScaleLayer() : TwoInputLayer(false) {}

protected:
    bool PerChannel() const override { return true; }
    bool FloatOnly() const override { return true; }
    int Compute() override;
};

}  // namespace brevalto
