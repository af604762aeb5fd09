#pragma once
// The CPU convolution layer: reads one of six description line forms into
// its two records, chooses a strategy (buildRuntime) and hands it every
// operation: weight loading, output shape, output and column memory and the
// forward pass.
//
// Line forms (first word, then the form's fields, then the shared tail
// use_bias relu weight_type weight_fl bias_type bias_fl top_type top_fl
// bottom_name top_name):
//   "Conv2D"                           name group c_in c_out kh kw sh sw dh dw pt pb pl pr
//   "Convolution"                      name c_out kh kw sh sw pad_v pad_h
//   "ConvolutionV2"                    (one ignored word) name c_out kh kw sh sw pt pb pl pr
//   "DepthwiseSeparableConvolution"    name count kh kw sh sw pad_v pad_h
//   "DepthwiseSeparableConvolutionV2"  name count kh kw sh sw pt pb pl pr
//   "InnerProduct"                     name c_out  (a 1x1 convolution over a one-pixel input)
// Integers are read by the integer scan of StringParser: text before the
// digits is passed over, a '-' right before them makes them negative, and a
// field the line does not reach reads as 0; a missing name is empty.  All
// forms but "Conv2D" take the input channels and size from the input blob.
//
// Parse results: 0; 4 for a line of another form (the layer is unchanged);
// 3 when the input is not registered; 2 for impossible geometry (kernel,
// stride, dilation or group below 1, a group that does not divide both
// channel counts, a negative pad).  SetParam, Reshape and Forward of a
// layer without a strategy return 2.
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Layer.h"
#include "inference/cpu/conv/Conv2D.h"
#include "inference/cpu/conv/ConvParam.h"

namespace brevalto {

class MemStore;
class StringParser;

class Conv2DLayer : public Layer {
public:
    Conv2DLayer() = default;
    ~Conv2DLayer() override;

    int ParseConfig(const std::string& line) override;  // the "Conv2D" form
    int ParseConfigConvolution(const std::string& line, std::shared_ptr<MemStore>& store);
    int ParseConfigConvolutionV2(const std::string& line, std::shared_ptr<MemStore>& store);
    int ParseConfigDepthwiseSeparableConvolution(const std::string& line, std::shared_ptr<MemStore>& store);
    int ParseConfigDepthwiseSeparableConvolutionV2(const std::string& line, std::shared_ptr<MemStore>& store);
    int ParseInnerProduct(const std::string& line, std::shared_ptr<MemStore>& store);

    int SetParam(const signed char* weights, int& consumed, std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void SetColMem(void* mem) override;

    // Chooses and constructs the strategy from the two records; leaves
    // runtime_ alone for element types no strategy handles.  Always 0.
    int buildRuntime();

    std::shared_ptr<Conv2D> runtime_;
    int32_t runtime_type_ = 0;
    ConvParam conv_param_;
    LayerParam layer_param_;

private:
    enum class Form { kConv2D, kConvolution, kConvolutionV2, kDepthwise, kDepthwiseV2, kInnerProduct };
    int Parse(Form form, const std::string& line, std::shared_ptr<MemStore>* store);
    void ReadTail(StringParser& p);
    // A message naming the first impossible geometry value, or null.
    const char* GeometryProblem() const;
};

// Registers the convolution type words, and "OnnxMatmul", with the graph builder.
void RegisterConvLayers();

}  // namespace brevalto
