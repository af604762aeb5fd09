#include "inference/cpu/TensorLayerTypes.h"

#include "inference/core/LayerRegistry.h"
#include "inference/cpu/ConcatLayers.h"
#include "inference/cpu/CropPadLayers.h"
#include "inference/cpu/GridSampleLayer.h"
#include "inference/cpu/PoolingLayers.h"
#include "inference/cpu/ReshapeLayers.h"
#include "inference/cpu/SpaceDepthLayers.h"

namespace brevalto {

namespace {

// The grid is an input too: the memory plan must keep it until the layer ran.
int SetupGridSample(LayerSetup& s) {
    const int rc = SetupLayer<GrdiSampleLayer>(s);
    if (rc == 0) {
        const auto* layer = static_cast<const GrdiSampleLayer*>(s.layer.get());
        if (!layer->grid_blob_name_.empty()) s.bottoms.push_back(layer->grid_blob_name_);
    }
    return rc;
}

}  // namespace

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
    RegisterLayerType("GridSample", &SetupGridSample);
    RegisterLayerType("Depth2Space", &SetupLayer<Depth2SpaceLayer>);
    RegisterLayerType("Space2Depth", &SetupLayer<Space2DepthLayer>);
}

}  // namespace brevalto
