#pragma once
// Registration of the CPU layer families with the graph builder.
namespace brevalto {

// Called once by RegisterBuiltinLayers.
void RegisterCpuLayers();

}  // namespace brevalto
