#include "inference/cpu/CpuLayers.h"

#include "inference/core/LayerRegistry.h"
#include "inference/cpu/BNLayer.h"
#include "inference/cpu/CastConstLayers.h"
#include "inference/cpu/DataLayer.h"
#include "inference/cpu/EltwiseLayers.h"
#include "inference/cpu/GatherOneHotLayers.h"
#include "inference/cpu/GruLayer.h"
#include "inference/cpu/HardActivationLayers.h"
#include "inference/cpu/InnerProductLayer.h"
#include "inference/cpu/InstanceNormLayer.h"
#include "inference/cpu/LayerNorm.h"
#include "inference/cpu/LstmLayer.h"
#include "inference/cpu/MatrixMulLayer.h"
#include "inference/cpu/NormalizationLayer.h"
#include "inference/cpu/OnnxOp1.h"
#include "inference/cpu/OnnxOp2.h"
#include "inference/cpu/PReluLayer.h"
#include "inference/cpu/ReluLayer.h"
#include "inference/cpu/SigmoidTanhLayers.h"
#include "inference/cpu/SoftmaxLayer.h"
#include "inference/cpu/SruLayer.h"
#include "inference/cpu/SymMeanLayer.h"
#include "inference/cpu/conv/Conv2DLayer.h"
#include "inference/cpu/TensorLayerTypes.h"

namespace brevalto {

namespace {

// Layers whose output is registered under their own name: that is the name
// the graph knows their output by.
template <class L>
int SetupOutputByLayerName(LayerSetup& s) {
    const int rc = SetupLayer<L>(s);
    if (rc == 0 && s.layer) s.tops.assign(1, s.layer->layer_name_);
    return rc;
}

}  // namespace

void RegisterCpuLayers() {
    RegisterInputLayers();
    RegisterLayerType("Relu", &SetupLayer<ReluLayer>);
    RegisterLayerType("PReLU", &SetupLayer<PReluLayer>);
    RegisterLayerType("Sigmoid", &SetupLayer<SigmoidLayer>);
    RegisterLayerType("Tanh", &SetupLayer<TanhLayer>);
    RegisterLayerType("HardSigmoid", &SetupLayer<HardSigmoidLayer>);
    RegisterLayerType("HardSwish", &SetupLayer<HardSwishLayer>);
    RegisterLayerType("ReluHardSigmoid", &SetupLayer<ReluHardSigmoidLayer>);
    RegisterLayerType("ReluHardSwish", &SetupLayer<ReluHardSwishLayer>);
    RegisterLayerType("Eltwise", &SetupLayer<EltwiseLayer>);
    RegisterLayerType("EltwiseProd", &SetupLayer<EltwiseProdLayer>);
    RegisterLayerType("Fusion", &SetupOutputByLayerName<FusionLayer>);
    RegisterLayerType("SEScale", &SetupLayer<SEScaleLayer>);
    RegisterLayerType("SymMean", &SetupOutputByLayerName<SymMeanLayer>);
    RegisterLayerType("Softmax", &SetupLayer<SoftmaxLayer>);
    RegisterLayerType("OnnxOp1", &SetupLayer<OnnxOp1>);
    RegisterLayerType("OnnxOp2", &SetupLayer<OnnxOp2>);
    RegisterLayerType("Constant", &SetupLayer<ConstLayer>);
    RegisterLayerType("Cast", &SetupLayer<CastLayer>);
    RegisterLayerType("Gather", &SetupLayer<GatherLayer>);
    RegisterLayerType("OneHot", &SetupLayer<OneHotLayer>);
    RegisterConvLayers();
    RegisterLayerType("InnerProduct", &SetupInnerProduct);
    RegisterLayerType("MatrixMul", &SetupLayer<MatrixMulLayer>);
    RegisterTensorLayers();
    RegisterLayerType("BatchNormalization", &SetupLayer<BNLayer>);
    RegisterLayerType("Normalization", &SetupLayer<NormalizationLayer>);
    RegisterLayerType("LSTM", &SetupLayer<LstmLayer>);
    RegisterLayerType("GRU", &SetupLayer<GruLayer>);
    RegisterLayerType("SRU", &SetupLayer<SruLayer>);
    RegisterLayerType("InstanceNorm", &SetupLayer<InstanceNormLayer>);
    RegisterLayerType("LayerNorm", &SetupLayer<LayerNorm>);
}

}  // namespace brevalto
