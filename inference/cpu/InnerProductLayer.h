#pragma once
// "InnerProduct <name> <num_kernel> <bias> <relu> <w_type> <w_fl> <b_type>
// <b_fl> <top_type> <top_fl> <bottom> <top>": a fully connected layer.  Each
// image of the input is one row of K = H * W * C values (memory order); the
// output is (batch, 1, 1, num_kernel).  Numbers missing from a short line
// read as 0; an output name other than the layer name is replaced by it
// (with the "ERROR!! layer_name top_name should same" line).
//
// A one-pixel input of the output's element type (CheckConvReplace) is built
// as a 1x1 convolution instead (SetupInnerProduct).  Otherwise the products,
// by (input, weights, output) element types: 4/4/4 float; 2/2/2 int16 with
// 64-bit sums; 1/1/1 int8; 2/4/4 and 1/4/4 dequantise the input into a float
// buffer made at SetParam and take the float product.  Fixed-point biases
// (1, 2 or 4 bytes) are converted to 32-bit values at the sum's fraction
// length when the weights are read.
//
// Refused by SetParam with 2 and a line naming the layer: element types
// without a product, and a float product over a fixed-point bias.
// Reshape refuses (2) an input whose H * W * C is no longer K.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"
#include "inference/cpu/conv/RistrettoMatrix.h"

namespace brevalto {

class MemStore;
struct LayerSetup;

class InnerProductLayer : public TensorLayer {
public:
    InnerProductLayer();
    ~InnerProductLayer() override;

    int ParseConfig(const std::string& line) override;
    bool CheckConvReplace(std::shared_ptr<MemStore>& store);
    // 0; 3 when the input is not registered; 2 for types without a product;
    // 1 when memory or the weights are missing.
    int SetParam(const signed char* data, int& consumed, std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;
    void forward_optimize(int M, int K, int num_kernel, int shift);

    std::unique_ptr<Blob> weight_blob_;
    std::unique_ptr<Blob> bias_blob_;
    std::unique_ptr<Blob> bias_int_blob_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> bottom_float_blob_;
    std::unique_ptr<Blob> top_blob_;
    int32_t num_kernel_ = 0;
    bool use_bias_ = false;
    bool relu_ = false;
    int32_t weight_fl_ = 0;
    int32_t bias_fl_ = 0;
    int32_t top_fl_ = 0;
    int32_t weight_type_ = 0;
    int32_t bias_type_ = 0;
    int32_t bottom_type_ = 0;
    int32_t top_type_ = 0;
    std::string top_blob_name_;
    std::string bottom_blob_name_;
    std::unique_ptr<RistrettoMatrix> matrix_;
    // Float weights again in panels of 16 output columns, made once by
    // SetParam when there are 16 or more outputs: the panel kernel keeps
    // a tile of outputs in registers while the depth streams past.
    std::unique_ptr<Blob> packed_weight_blob_;
    std::vector<float> float_bias_;

private:
    void FloatProduct(const float* X, int M, int K, int N);

    // The product the element types select: 0 none.
    int Product() const;
    void Unregister();

    std::weak_ptr<MemStore> registered_in_;
};

// The registry entry of "InnerProduct" lines: the layer, or a 1x1
// convolution that reads the same line when CheckConvReplace holds.
int SetupInnerProduct(LayerSetup& s);

}  // namespace brevalto
