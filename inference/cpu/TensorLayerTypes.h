#pragma once
// Registration of the tensor layers (joining, cutting, reshaping, pooling,
// resampling, moving channels) with the graph builder.
namespace brevalto {

// Called once by RegisterCpuLayers.
void RegisterTensorLayers();

}  // namespace brevalto
