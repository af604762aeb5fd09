#include "inference/cpu/TensorLayerTypes.h"

#include "inference/core/LayerRegistry.h"
#include "inference/cpu/ConcatLayers.h"
#include "inference/cpu/CropPadLayers.h"
#include "inference/cpu/PoolingLayers.h"
#include "inference/cpu/ReshapeLayers.h"

namespace brevalto {

void RegisterTensorLayers() {
    RegisterLayerType("Concat", &SetupLayer<ConcatLayer>);
    RegisterLayerType("Concat2", &SetupLayer<Concat2Layer>);
    RegisterLayerType("Crop", &SetupLayer<CropLayer>);
    RegisterLayerType("Pad2d", &SetupLayer<Pad2dLayer>);
    RegisterLayerType("Reshape", &SetupLayer<ReshapeLayer>);
    RegisterLayerType("Flatten", &SetupLayer<FlattenLayer>);
    RegisterLayerType("Transpose", &SetupLayer<TransposeLayer>);
    RegisterLayerType("Pooling", &SetupLayer<PoolingLayer>);
    RegisterLayerType("PoolingDown", &SetupLayer<PoolingDownLayer>);
    RegisterLayerType("PoolingV2", &SetupLayer<PoolingV2Layer>);
}

}  // namespace brevalto
