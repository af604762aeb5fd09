#include "inference/cpu/CpuLayers.h"

#include "inference/cpu/DataLayer.h"

namespace brevalto {

void RegisterCpuLayers() {
    RegisterInputLayers();
}

}  // namespace brevalto
