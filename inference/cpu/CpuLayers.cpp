#include "inference/cpu/CpuLayers.h"

#include "inference/core/LayerRegistry.h"
#include "inference/cpu/DataLayer.h"
#include "inference/cpu/HardActivationLayers.h"
#include "inference/cpu/ReluLayer.h"
#include "inference/cpu/SigmoidTanhLayers.h"

namespace brevalto {

void RegisterCpuLayers() {
    RegisterInputLayers();
    RegisterLayerType("Relu", &SetupLayer<ReluLayer>);
    RegisterLayerType("Sigmoid", &SetupLayer<SigmoidLayer>);
    RegisterLayerType("Tanh", &SetupLayer<TanhLayer>);
    RegisterLayerType("HardSigmoid", &SetupLayer<HardSigmoidLayer>);
    RegisterLayerType("HardSwish", &SetupLayer<HardSwishLayer>);
    RegisterLayerType("ReluHardSigmoid", &SetupLayer<ReluHardSigmoidLayer>);
    RegisterLayerType("ReluHardSwish", &SetupLayer<ReluHardSwishLayer>);
}

}  // namespace brevalto
