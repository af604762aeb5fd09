#pragma once
// A plain float64 interpreter of TFLite models, written from the operators'
// published definitions and sharing nothing with the converter or the
// engine: the yardstick the engine's runs of converted models are held to.
//
// It runs the first subgraph's operators in file order over NHWC tensors of
// the shapes the file gives, every sum in double.  Operators: CONV_2D,
// DEPTHWISE_CONV_2D, TRANSPOSE_CONV and the custom
// "Convolution2DTransposeBias", ADD, MUL (with broadcasting), RELU, RELU6,
// LOGISTIC, TANH, HARD_SWISH, PRELU, MAX_POOL_2D, AVERAGE_POOL_2D, PAD,
// PADV2, RESHAPE, CONCATENATION, RESIZE_BILINEAR and DEQUANTIZE (of float16
// constants); fused activations NONE, RELU, RELU_N1_TO_1, RELU6 and TANH.
// Anything else fails with a message naming the operator.
#include <cstdint>
#include <string>
#include <vector>

namespace nnconvert {

struct TfliteModel;

namespace testing {

// Runs the model on one input (the model's first input, in its element
// order) and gives every model output in the model's output order, or the
// tensors listed in `tensors` (any computed tensor) in that order.
bool RunTfliteReference(const TfliteModel& model, const std::vector<float>& input,
                        std::vector<std::vector<double>>& outputs, std::string& error,
                        const std::vector<int32_t>* tensors = nullptr);

// The same definitions evaluated in float32 (sums in float, in the order
// above): how close plain single-precision arithmetic comes to the float64
// reference, the yardstick for outputs the model itself computes with
// large cancellation.
bool RunTfliteFloat32(const TfliteModel& model, const std::vector<float>& input,
                      std::vector<std::vector<double>>& outputs, std::string& error);

}  // namespace testing
}  // namespace nnconvert
