#pragma once
// "DilationSeparableConvolution name num_kernel kernel_h kernel_w dilation_h
//  dilation_w stride_h stride_w pad_h pad_w use_bias relu weight_type
//  weight_fl bias_type bias_fl top_type top_fl bottom top": a depthwise
// convolution with dilation (one filter per channel), an optional bias and
// an optional ReLU, in float32, int16 or int8 (input, weights and output of
// one element type).
//
// Every path computes the kernel_h x kernel_w taps d apart (taps outside the
// input add nothing) for every image of the batch, while the output extent
// is (H + 2 pad - (kernel + 2 dilation - 2)) / stride + 1, as the network
// files expect.  Fixed-point sums are exact in 32 bits and requantised by
// the shared rule, clamped to [-2047, 2047] for int16 and [-128, 127] for
// int8 ([0, hi] with ReLU) on every path, so the path taken never changes
// the bits.  The choice among the paths stays observable (path()).
//
// SetParam: 3 without the input; 2 for a float layer with an int8 / int16
// bias, for element types other than 1, 2, 4 and for counts beyond 31 bits;
// 1 when the weights or the bias cannot be read.  Reshape refuses (2, zero
// extents) a filter count other than the input's channels and geometry that
// gives no output.
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

enum class DilationPath {
    kNone,
    kFloatStride2,   // F1
    kFloatStride1,   // F2
    kFloatGeneral,   // F3
    kInt16Stride2,   // S1
    kInt16Stride1,   // S2
    kInt16General,   // S3
    kInt16Blocked,   // S4
    kInt8Stride2,    // B1
    kInt8Stride1,    // B2
    kInt8General,    // B3
    kInt8Blocked,    // B4
};
const char* DilationPathName(DilationPath p);

class DilationSeparableConvolutionLayer : public TensorLayer {
public:
    DilationSeparableConvolutionLayer();
    ~DilationSeparableConvolutionLayer() override;

    int ParseConfig(const std::string& line) override;
    int SetParam(const signed char* data, int& consumed, std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;

    // Converts the stored bias of element type T (at the head of bias_blob_)
    // to int32 at fraction length bottom_fl_ + weight_fl_.
    template <class T>
    void initBias();

    // The path Forward takes for the current input (kNone when no path
    // serves the element types).
    DilationPath path() const;

    void forward_optimize_float(int channels);
    void forward_optimize_int16(int channels);
    void forward_optimize_int8(int channels);

    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;
    std::string bottom_blob_name_;
    std::string top_blob_name_;
    std::unique_ptr<Blob> weight_blob_;
    std::unique_ptr<Blob> bias_blob_;
    int32_t kernel_h_ = 0, kernel_w_ = 0;
    int32_t stride_h_ = 0, stride_w_ = 0;
    int32_t pad_h_ = 0, pad_w_ = 0;
    int32_t dilation_h_ = 0, dilation_w_ = 0;
    int32_t num_kernel_ = 0;
    int32_t input_channel_ = 0;
    bool use_bias_ = false;
    bool relu_ = false;
    int32_t bottom_fl_ = 0, top_fl_ = 0, weight_fl_ = 0, bias_fl_ = 0;
    int32_t weight_type_ = 0, bias_type_ = 0, bottom_type_ = 0, top_type_ = 0;
    int32_t kernel_extent_h_ = 0, kernel_extent_w_ = 0;

private:
    // Runs fn(image input, image output) for every image of the batch.
    template <class T, class Fn>
    void ForEachImage(Fn fn);
    bool loaded_ = false;
};

}  // namespace brevalto
