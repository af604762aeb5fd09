#include "inference/cpu/TensorLayerTypes.h"

#include "inference/core/LayerRegistry.h"
#include "inference/cpu/ConcatLayers.h"
#include "inference/cpu/CropPadLayers.h"
#include "inference/cpu/GridSampleLayer.h"
#include "inference/cpu/PoolingLayers.h"
#include "inference/cpu/ReshapeLayers.h"
#include "inference/cpu/ShuffleLayers.h"
#include "inference/cpu/SliceLayer.h"
#include "inference/cpu/UpsampleLayers.h"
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

// Layers with several outputs keep their names in top_blob_names_ (their
// top_blobs_ are the blobs).
template <class L>
int SetupNamedTops(LayerSetup& s) {
    auto layer = std::make_shared<L>();
    s.layer = layer;
    layer->ParseConfig(s.line);
    if (const int rc = layer->SetParam(s.store)) return rc;
    if constexpr (detail::HasBottomNames<L>::value) {
        for (const auto& n : layer->bottom_blob_names_) s.bottoms.push_back(n);
    } else {
        s.bottoms.push_back(layer->bottom_blob_name_);
    }
    for (const auto& n : layer->top_blob_names_) s.tops.push_back(n);
    return 0;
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
    RegisterLayerType("Slice", &SetupNamedTops<SliceLayer>);
    RegisterLayerType("Shuffle", &SetupLayer<ShuffleLayer>);
    RegisterLayerType("ShuffleNet", &SetupNamedTops<ShuffleNetLayer>);
    RegisterLayerType("UpSampling", &SetupLayer<UpSampleLayer>);
    RegisterLayerType("Upsample", &SetupLayer<Upsample2Layer>);
    RegisterLayerType("Resize", &SetupLayer<ResizeLayer>);
}

}  // namespace brevalto
