#pragma once
// "ConvTranspose2d name num_output group kernel_h kernel_w stride_h stride_w
//  pad_h pad_w out_pad_h out_pad_w use_bias relu weight_type weight_fl
//  bias_type bias_fl top_type top_fl bottom top": a float transposed
// convolution.
//
// Two stages per image: a matrix product turns every input pixel into a
// column of F = num_output * kernel_h * kernel_w contributions (column entry
// o * kernel_h * kernel_w + tap), and col2im adds each contribution into the
// output pixel it lands on (oy = iy * stride_h - pad_h + ky, likewise ox;
// contributions outside the output are dropped); bias and ReLU follow.
// out_h = (in_h - 1) * stride_h + kernel_h + out_pad_h - 2 * pad_h (and the
// width likewise).
//
// Weights: [output channel of the group][tap][input channel of the group].
// With one group, a float input, input channels a multiple of 4 and F a
// multiple of 16, 8 or 4 (the largest is taken), they are packed in panels
// of that width and the column stage runs the float GEMM panel kernels;
// otherwise they stay as stored and the column stage is a plain product per
// group.  The columns live in the network's shared column memory
// (SetColMem), sized by Reshape for the whole batch; every image is computed.
//
// SetParam fails with 2 for element types other than float (weights, output,
// input, and the bias when there is one) and for impossible geometry
// (kernel, stride or group below 1, a group that does not divide both
// channel counts); 3 when the input is missing; 1 when weights cannot be
// read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

class ConvTranspose2dLayer : public TensorLayer {
public:
    ConvTranspose2dLayer();
    ~ConvTranspose2dLayer() override;

    int ParseConfig(const std::string& line) override;
    int SetParam(const signed char* data, int& consumed, std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void SetColMem(void* mem) override;
    void VerifyParameter() override;

    // The column stage and the scatter of one image.
    void forwardCol2im(const float* input, float* output, float* col);
    void col2im(const float* col, float* output);

    // The panel width of the packed weights, 0 when they stay as stored.
    int packWidth() const { return pack_; }

    std::string bottom_blob_name_;
    std::string top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;
    std::unique_ptr<Blob> col_blob_;
    Blob* weight_blob_ = nullptr;  // owned; registered in the store
    Blob* bias_blob_ = nullptr;    // owned; registered in the store
    int32_t num_output_ = 0;
    int32_t channels_ = 0;
    int32_t group_ = 1;
    int32_t kernel_h_ = 0, kernel_w_ = 0;
    int32_t stride_h_ = 0, stride_w_ = 0;
    int32_t pad_h_ = 0, pad_w_ = 0;
    int32_t out_pad_h_ = 0, out_pad_w_ = 0;
    bool use_bias_ = false;
    bool relu_ = false;
    int32_t bottom_type_ = 0, bottom_fl_ = 0;
    int32_t top_type_ = 0, top_fl_ = 0;
    int32_t weight_type_ = 0, weight_fl_ = 0;
    int32_t bias_type_ = 0, bias_fl_ = 0;

private:
    // A message naming the first impossible setting, or null.
    const char* Problem() const;
    void ReleaseWeights();

    int pack_ = 0;
    bool loaded_ = false;
    std::vector<float> zero_bias_;  // F zeros: the panel kernels add a bias
    std::weak_ptr<MemStore> store_;
};

}  // namespace brevalto
