#pragma once
// The engine's own copy of the configuration plus what the container reader
// fills in.  section4 and section5 point into the caller's model buffer.
#include <cstdint>
#include <memory>
#include <string>

#include "nn_interface/NNInterfaceImpl/src/VexoNNConfig.h"

namespace VEXONN {

using ByteArray = std::shared_ptr<uint8_t[]>;

struct VexoNNInternalConfig : Config {
    ByteArray weights;
    ByteArray fp16Weights;  // the half-float weights while converted ones are in use
    uint64_t weightsSize = 0;
    const uint8_t* section5 = nullptr;
    uint64_t section5Size = 0;
    std::string netText;
    ByteArray section3;
    uint64_t section3Size = 0;
    const uint8_t* section4 = nullptr;
    uint64_t section4Size = 0;

    VexoNNInternalConfig() = default;
    // Forward types 1, 4 and 10 become 5 (the engine sets 10 again for CoreML).
    explicit VexoNNInternalConfig(const Config& config);
    VexoNNInternalConfig(const VexoNNInternalConfig&) = delete;
    VexoNNInternalConfig& operator=(const VexoNNInternalConfig&) = delete;
    VexoNNInternalConfig& operator=(VexoNNInternalConfig&&) = default;

    // Widens half-float weights when the text carries the fp16 marker.
    // 0, or 10 when the text asks for a trailer the weights cannot hold.
    int CheckFp16AndConvertModel();
    // Undoes CheckFp16AndConvertModel exactly; nothing without fp16Weights.
    void CheckFp16AndResetModel();
};

// The four bytes that mark half-float weights in front of the text.
inline constexpr char kFp16Marker[4] = {'E', '\\', 'n', '\n'};

// Whether the weights of a text (without marker) end in a 4-byte trailer.
bool Fp16TextHasTrailer(const std::string& text);

}  // namespace VEXONN
