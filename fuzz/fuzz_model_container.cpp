// Model containers as the neural-network facade reads them, with and without
// the digest check, and the fp16 widening undone again when it happened.
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "nn_interface/NNInterfaceImpl/src/BrevaltoDisassembler.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNInternalConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    for (bool verify : {true, false}) {
        VEXONN::VexoNNInternalConfig config;
        config.modelBuffer = data;
        config.modelSize = static_cast<int32_t>(size);
        config.verifyModel = verify;
        if (VEXONN::BrevaltoDisassembler::disassemble(config) != 0) continue;
        // Touch every byte the reader handed out.
        volatile uint8_t sink = 0;
        for (uint64_t i = 0; i < config.weightsSize; ++i) sink = sink ^ config.weights.get()[i];
        for (uint64_t i = 0; i < config.section3Size; ++i) sink = sink ^ config.section3.get()[i];
        for (uint64_t i = 0; i < config.section4Size; ++i) sink = sink ^ config.section4[i];
        for (uint64_t i = 0; i < config.section5Size; ++i) sink = sink ^ config.section5[i];
        config.CheckFp16AndResetModel();
        for (uint64_t i = 0; i < config.weightsSize; ++i) sink = sink ^ config.weights.get()[i];
    }
    return 0;
}
