#include "inference/cpu/conv/Conv2DLayer.h"

#include <cstdio>

#include "inference/core/Blob.h"
#include "inference/core/LayerRegistry.h"
#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/conv/ConvChoice.h"
#include "inference/cpu/conv/ConvTranspose2dLayer.h"
#include "inference/cpu/conv/Conv2dStreamingLayer.h"
#include "inference/cpu/conv/DilationSeparableConvolutionLayer.h"
#include "inference/cpu/conv/OnnxMatmulLayer.h"

namespace brevalto {

namespace {

const char* FormWord(int form) {
    static const char* const kWords[] = {"Conv2D",
                                         "Convolution",
                                         "ConvolutionV2",
                                         "DepthwiseSeparableConvolution",
                                         "DepthwiseSeparableConvolutionV2",
                                         "InnerProduct"};
    return kWords[form];
}

}  // namespace

Conv2DLayer::~Conv2DLayer() = default;

void Conv2DLayer::ReadTail(StringParser& p) {
    conv_param_.use_bias_ = p.NextInt();
    conv_param_.relu_ = p.NextInt();
    layer_param_.weight_type_ = p.NextInt();
    layer_param_.weight_fl_ = p.NextInt();
    layer_param_.bias_type_ = p.NextInt();
    layer_param_.bias_fl_ = p.NextInt();
    layer_param_.top_type_ = p.NextInt();
    layer_param_.top_fl_ = p.NextInt();
    layer_param_.bottom_name_ = p.NextString();
    layer_param_.top_name_ = p.NextString();
}

const char* Conv2DLayer::GeometryProblem() const {
    const ConvParam& c = conv_param_;
    if (c.kernel_h_ < 1 || c.kernel_w_ < 1) return "kernel_h_ >= 1 && kernel_w_ >= 1";
    if (c.stride_h_ < 1 || c.stride_w_ < 1) return "stride_h_ >= 1 && stride_w_ >= 1";
    if (c.dilation_h_ < 1 || c.dilation_w_ < 1) return "dilation_h_ >= 1 && dilation_w_ >= 1";
    if (c.group_ < 1) return "group_ >= 1";
    if (c.channel_in_ % c.group_ != 0 || c.channel_out_ % c.group_ != 0)
        return "channel_in_ % group_ == 0 && channel_out_ % group_ == 0";
    if (c.pad_top_ < 0 || c.pad_bottom_ < 0 || c.pad_left_ < 0 || c.pad_right_ < 0) return "pads >= 0";
    return nullptr;
}

int Conv2DLayer::Parse(Form form, const std::string& line, std::shared_ptr<MemStore>* store) {
    StringParser p(line);
    if (p.NextString() != FormWord(static_cast<int>(form))) return 4;
    ConvParam& c = conv_param_;
    if (form == Form::kConvolutionV2) p.NextString();  // a word the form carries and nothing reads
    layer_param_.layer_name_ = p.NextString();
    layer_name_ = layer_param_.layer_name_;
    switch (form) {
        case Form::kConv2D:
            c.group_ = p.NextInt();
            c.channel_in_ = p.NextInt();
            c.channel_out_ = p.NextInt();
            c.kernel_h_ = p.NextInt();
            c.kernel_w_ = p.NextInt();
            c.stride_h_ = p.NextInt();
            c.stride_w_ = p.NextInt();
            c.dilation_h_ = p.NextInt();
            c.dilation_w_ = p.NextInt();
            c.pad_top_ = p.NextInt();
            c.pad_bottom_ = p.NextInt();
            c.pad_left_ = p.NextInt();
            c.pad_right_ = p.NextInt();
            break;
        case Form::kInnerProduct:
            c.channel_out_ = p.NextInt();
            c.kernel_h_ = c.kernel_w_ = 1;
            c.stride_h_ = c.stride_w_ = 1;
            c.pad_top_ = c.pad_bottom_ = c.pad_left_ = c.pad_right_ = 0;
            c.dilation_h_ = c.dilation_w_ = 1;
            c.group_ = 1;
            break;
        default: {
            const bool depthwise = form == Form::kDepthwise || form == Form::kDepthwiseV2;
            c.channel_out_ = p.NextInt();
            if (depthwise) c.group_ = c.channel_out_;
            c.kernel_h_ = p.NextInt();
            c.kernel_w_ = p.NextInt();
            c.stride_h_ = p.NextInt();
            c.stride_w_ = p.NextInt();
            if (form == Form::kConvolution || form == Form::kDepthwise) {
                c.pad_top_ = c.pad_bottom_ = p.NextInt();
                c.pad_left_ = c.pad_right_ = p.NextInt();
            } else {
                c.pad_top_ = p.NextInt();
                c.pad_bottom_ = p.NextInt();
                c.pad_left_ = p.NextInt();
                c.pad_right_ = p.NextInt();
            }
            if (!depthwise) c.group_ = 1;
            c.dilation_h_ = c.dilation_w_ = 1;
            break;
        }
    }
    ReadTail(p);
    layer_param_.weight_store_type_ = layer_param_.weight_type_;
    layer_param_.bottom_type_ = layer_param_.top_type_;
    if (form == Form::kInnerProduct && layer_param_.top_name_ != layer_param_.layer_name_) {
        std::printf("ERROR!! layer_name top_name should same %s, %s!!\n", layer_param_.layer_name_.c_str(),
                    layer_param_.top_name_.c_str());
        layer_param_.top_name_ = layer_param_.layer_name_;
    }
    if (store) {
        Blob* bottom = (*store)->blobs_[layer_param_.bottom_name_ + "_output"];
        if (!bottom) {
            std::printf("%s can not find layer name = %s !!!\n", layer_name_.c_str(),
                        layer_param_.bottom_name_.c_str());
            return kStatusBlobNotFound;
        }
        c.channel_in_ = bottom->Channel();
        c.input_h_ = bottom->Height();
        c.input_w_ = bottom->Width();
    }
    if (const char* problem = GeometryProblem()) {
        std::printf("%s parameters error in %s\n", layer_name_.c_str(), problem);
        return kStatusNotSupported;
    }
    const int r = buildRuntime();
    if (!runtime_) runtime_ = std::make_shared<Conv2D>(conv_param_, layer_param_);
    return r;
}

int Conv2DLayer::ParseConfig(const std::string& line) { return Parse(Form::kConv2D, line, nullptr); }

int Conv2DLayer::ParseConfigConvolution(const std::string& line, std::shared_ptr<MemStore>& store) {
    return Parse(Form::kConvolution, line, &store);
}

int Conv2DLayer::ParseConfigConvolutionV2(const std::string& line, std::shared_ptr<MemStore>& store) {
    return Parse(Form::kConvolutionV2, line, &store);
}

int Conv2DLayer::ParseConfigDepthwiseSeparableConvolution(const std::string& line, std::shared_ptr<MemStore>& store) {
    return Parse(Form::kDepthwise, line, &store);
}

int Conv2DLayer::ParseConfigDepthwiseSeparableConvolutionV2(const std::string& line,
                                                            std::shared_ptr<MemStore>& store) {
    return Parse(Form::kDepthwiseV2, line, &store);
}

int Conv2DLayer::ParseInnerProduct(const std::string& line, std::shared_ptr<MemStore>& store) {
    return Parse(Form::kInnerProduct, line, &store);
}

int Conv2DLayer::buildRuntime() {
    ConvChoice choice = ChooseConvStrategy(conv_param_, layer_param_);
    if (choice.strategy) {
        runtime_type_ = choice.kind;
        runtime_ = std::move(choice.strategy);
    }
    return 0;
}

int Conv2DLayer::SetParam(const signed char* weights, int& consumed, std::shared_ptr<MemStore>& store) {
    if (!runtime_) return kStatusNotSupported;
    return runtime_->loadWeight(weights, consumed, store);
}

int Conv2DLayer::Reshape(std::shared_ptr<MemStore>& store) {
    if (!runtime_) return kStatusNotSupported;
    runtime_->setNet(net_);
    return runtime_->reshape(store);
}

int Conv2DLayer::Forward() {
    if (!runtime_) return kStatusNotSupported;
    const Blob* top = runtime_->getTop();
    const Blob* bottom = runtime_->getBottom();
    // Without output or input memory the strategy has nothing to work on.
    if (top->count_ > 0 && (!top->data_ || !bottom || !bottom->data_)) return kStatusNotSupported;
    runtime_->forward();
    return 0;
}

int Conv2DLayer::LayerOutputByteNum() { return runtime_ ? runtime_->getTop()->byte_count_ : 0; }

void Conv2DLayer::SetOutputMem(void* mem) {
    if (runtime_) runtime_->getTop()->data_ = mem;
}

void Conv2DLayer::SetColMem(void* mem) {
    if (!runtime_) return;
    if (Blob* col = runtime_->getCol()) col->data_ = mem;
}

namespace {

void ReportNames(const Conv2DLayer& layer, LayerSetup& s) {
    if (!layer.layer_param_.bottom_name_.empty()) s.bottoms.push_back(layer.layer_param_.bottom_name_);
    if (!layer.layer_param_.top_name_.empty()) s.tops.push_back(layer.layer_param_.top_name_);
}

// Every form's parse decides the build: a line the layer cannot read or
// whose input is missing fails it.
template <int (Conv2DLayer::*Parse)(const std::string&, std::shared_ptr<MemStore>&)>
int SetupConvolution(LayerSetup& s) {
    auto layer = std::make_shared<Conv2DLayer>();
    s.layer = layer;
    if (const int parsed = ((*layer).*Parse)(s.line, s.store)) return parsed;
    if (const int rc = layer->SetParam(s.weights, s.consumed, s.store)) return rc;
    ReportNames(*layer, s);
    return 0;
}

int SetupConv2D(LayerSetup& s) {
    auto layer = std::make_shared<Conv2DLayer>();
    s.layer = layer;
    if (const int parsed = layer->ParseConfig(s.line)) return parsed;
    if (const int rc = layer->SetParam(s.weights, s.consumed, s.store)) return rc;
    ReportNames(*layer, s);
    return 0;
}

}  // namespace

void RegisterConvLayers() {
    RegisterLayerType("Conv2D", &SetupConv2D);
    RegisterLayerType("Convolution", &SetupConvolution<&Conv2DLayer::ParseConfigConvolution>);
    RegisterLayerType("ConvolutionV2", &SetupConvolution<&Conv2DLayer::ParseConfigConvolutionV2>);
    RegisterLayerType("DepthwiseSeparableConvolution",
                      &SetupConvolution<&Conv2DLayer::ParseConfigDepthwiseSeparableConvolution>);
    RegisterLayerType("DepthwiseSeparableConvolutionV2",
                      &SetupConvolution<&Conv2DLayer::ParseConfigDepthwiseSeparableConvolutionV2>);
    RegisterLayerType("OnnxMatmul", &SetupLayer<OnnxMatmulLayer>);
    RegisterLayerType("ConvTranspose2d", &SetupLayer<ConvTranspose2dLayer>);
    RegisterLayerType("Conv2DStreaming", &SetupLayer<Conv2dStreamingLayer>);
    RegisterLayerType("DilationSeparableConvolution", &SetupLayer<DilationSeparableConvolutionLayer>);
}

}  // namespace brevalto
