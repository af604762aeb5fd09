#pragma once
// The two records every convolution strategy is built from: the geometry
// (ConvParam) and the names and number formats (LayerParam).
//
// The pads are stored right, left, bottom, top; every description line that
// lists four pads gives them top, bottom, left, right.  Weights hold
// kernel_h_ * kernel_w_ * channel_in_ * channel_out_ / group_ values.
#include <cstdint>
#include <string>

namespace brevalto {

struct ConvParam {
    int32_t kernel_h_ = 3;
    int32_t kernel_w_ = 3;
    int32_t stride_h_ = 1;
    int32_t stride_w_ = 1;
    int32_t pad_right_ = 1;
    int32_t pad_left_ = 1;
    int32_t pad_bottom_ = 1;
    int32_t pad_top_ = 1;
    int32_t dilation_h_ = 1;
    int32_t dilation_w_ = 1;
    int32_t channel_in_ = 0;   // all groups together
    int32_t channel_out_ = 0;  // all groups together
    int32_t use_bias_ = 1;     // non-zero: channel_out_ bias values follow the weights
    // Fused activation: 0 none, otherwise ReLU (the fixed-point GEMM kernels
    // read 2 as a hard sigmoid).
    int32_t relu_ = 0;
    int32_t group_ = 1;
    int32_t input_h_ = 0;  // bottom height when the line was parsed
    int32_t input_w_ = 0;
};

// Element types are byte widths: 1 int8, 2 int16, 4 float32.
struct LayerParam {
    std::string layer_name_;
    std::string bottom_name_;  // the input is registered as this + "_output"
    std::string top_name_;     // the output is registered as this + "_output"
    int32_t weight_type_ = 0;        // weights as the strategy holds them
    int32_t weight_store_type_ = 0;  // weights as the weight buffer stores them
    int32_t bias_type_ = 0;
    int32_t bottom_type_ = 0;
    int32_t top_type_ = 0;  // decides the strategy family
    int32_t bottom_fl_ = 0;
    int32_t top_fl_ = 0;
    int32_t bias_fl_ = 0;
    int32_t weight_fl_ = 0;
};

// Strategy kinds, as the choice records them in Conv2DLayer::runtime_type_.
enum ConvRuntimeKind : int32_t {
    kConvIndirect = 0,
    kConvIm2Col = 2,
    kConvGemm = 3,
    kConvDirect = 4,
    kConvGemmPacked = 5,
    kConvDepthwise = 6,
};

}  // namespace brevalto
