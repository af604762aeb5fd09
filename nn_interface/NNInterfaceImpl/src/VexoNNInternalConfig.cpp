#include "nn_interface/NNInterfaceImpl/src/VexoNNInternalConfig.h"

#include <cstring>

#include "nn_interface/NNInterfaceImpl/src/Float16.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNLog.h"

namespace VEXONN {

VexoNNInternalConfig::VexoNNInternalConfig(const Config& config) : Config(config) {
    if (forwardType == FORWARD_GPU || forwardType == FORWARD_AUTO || forwardType == FORWARD_COREML)
        forwardType = FORWARD_METAL;
}

// Counts the words of the first line, which ends at a backslash-n pair; more
// than two words mean the weights end in a 4-byte trailer kept as it is.
bool Fp16TextHasTrailer(const std::string& text) {
    int words = 0;
    for (size_t j = 0; j + 1 < text.size(); ++j) {
        const char ch = text[j];
        if (j == 0) {
            if (ch != ' ') {
                ++words;
                continue;
            }
        } else if (ch != ' ' && ch != '\\' && text[j - 1] == ' ') {
            ++words;
        }
        if (ch == '\\' && text[j + 1] == 'n') return words > 2;
    }
    return false;
}

int VexoNNInternalConfig::CheckFp16AndConvertModel() {
    if (netText.size() < 4 || std::memcmp(netText.data(), kFp16Marker, 4) != 0) return 0;
    const bool trailer = Fp16TextHasTrailer(netText.substr(4));
    if (trailer && weightsSize < 4) {
        VexoNNLog(1, VEXONN_TAG, "fp16 model with a weight trailer has only %llu weight bytes.",
                  static_cast<unsigned long long>(weightsSize));
        return 10;
    }
    netText.erase(0, 4);
    const uint64_t halfBytes = trailer ? weightsSize - 4 : weightsSize;
    // Zeroed: an odd half-float size leaves two bytes no half converts into.
    ByteArray converted(new uint8_t[2 * weightsSize + (weightsSize == 0 ? 1 : 0)]());
    float16buffer_to_float32buffer(reinterpret_cast<const uint16_t*>(weights.get()),
                                   reinterpret_cast<float*>(converted.get()), static_cast<int64_t>(halfBytes / 2));
    fp16Weights = std::move(weights);
    weights = std::move(converted);
    weightsSize = 2 * halfBytes;
    if (trailer) {
        std::memcpy(weights.get() + weightsSize, fp16Weights.get() + halfBytes, 4);
        weightsSize += 4;
    }
    VexoNNLog(0, VEXONN_TAG, "UpdateModel from fp16 to fp32.");
    return 0;
}

void VexoNNInternalConfig::CheckFp16AndResetModel() {
    if (!fp16Weights) return;
    const bool trailer = Fp16TextHasTrailer(netText);
    weights = std::move(fp16Weights);
    fp16Weights.reset();
    weightsSize = trailer ? (weightsSize - 4) / 2 + 4 : weightsSize / 2;
    netText.insert(0, kFp16Marker, 4);
}

}  // namespace VEXONN
