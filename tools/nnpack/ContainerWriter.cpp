#include "tools/nnpack/ContainerWriter.h"

#include <cstring>

#include "inference/core/HalfFloat.h"
#include "nn_interface/NNInterfaceImpl/src/DecoderTable.h"
#include "nn_interface/NNInterfaceImpl/src/Md5.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNInternalConfig.h"

namespace nnpack {

namespace {

void putWord(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return {};
}

}  // namespace

std::vector<uint8_t> WriteContainer(const std::string& text, const std::vector<uint8_t>& weights,
                                    const ContainerOptions& options, std::string* error) {
    if (options.version < 0 || options.version > 255) return fail(error, "version out of 0..255");

    // Weights: halves for an fp16 container.
    std::vector<uint8_t> weightBytes = weights;
    std::string body = text;
    if (options.fp16) {
        if (options.fp16Trailer != VEXONN::Fp16TextHasTrailer(text))
            return fail(error, "the text's first line and the trailer option disagree");
        const size_t tail = options.fp16Trailer ? 4 : 0;
        if (weights.size() < tail || (weights.size() - tail) % 4 != 0)
            return fail(error, "fp16 weights must be whole floats (plus a 4-byte trailer)");
        const size_t n = (weights.size() - tail) / 4;
        std::vector<float> floats(n);
        std::memcpy(floats.data(), weights.data(), n * 4);
        std::vector<uint16_t> halves(n);
        brevalto::floatsCompress(floats.data(), halves.data(), static_cast<int>(n));
        weightBytes.assign(n * 2 + tail, 0);
        std::memcpy(weightBytes.data(), halves.data(), n * 2);
        std::memcpy(weightBytes.data() + n * 2, weights.data() + n * 4, tail);
        body.insert(0, VEXONN::kFp16Marker, 4);
    }

    const bool scrambled = options.version == 2 || (options.version >= 3 && options.keySectionLength != 0);
    std::vector<uint8_t> textBytes(body.begin(), body.end());
    textBytes.push_back(0);
    if (scrambled) {
        // Reader: DECODER_TABLE[stored ^ key]; so stored = ENCODER_TABLE[b] ^ key.
        for (size_t i = 0; i < textBytes.size(); ++i)
            textBytes[i] = VEXONN::ENCODER_TABLE[textBytes[i]] ^ options.key[i % 8];
    }
    // The reader takes 8 key bytes whatever the length says, so a scrambled
    // container stores at least 8.
    if (options.version >= 3 && options.keySectionLength > 0 && options.keySectionLength < 8)
        return fail(error, "a scrambling key section holds at least 8 bytes");
    std::vector<uint8_t> keyBytes(options.key.begin(), options.key.end());
    const uint32_t keyLengthField = options.keySectionLength;
    if (options.version != 2) keyBytes.resize(options.keySectionLength, options.keyPadding);

    std::vector<std::vector<uint8_t>> sections = {textBytes, weightBytes, keyBytes};
    for (const auto& extra : options.extraSections) sections.push_back(extra);
    const int count = options.count < 0 ? static_cast<int>(sections.size()) : options.count;
    if (count > static_cast<int>(sections.size())) return fail(error, "count above the sections given");
    sections.resize(count);

    size_t size = 12 + 8 * static_cast<size_t>(count);
    std::vector<uint32_t> offsets;
    for (const auto& s : sections) {
        offsets.push_back(static_cast<uint32_t>(size));
        size += s.size();
    }
    const size_t digestAt = size;
    if (options.digest) size += 16;
    std::vector<uint8_t> out(size, 0);
    out[0] = 'V';
    out[1] = 'M';
    out[3] = static_cast<uint8_t>(options.version);
    putWord(out, 4, static_cast<uint32_t>(size));
    putWord(out, 8, static_cast<uint32_t>(count));
    for (int j = 0; j < count; ++j) {
        putWord(out, 12 + 8 * j, j == 2 ? keyLengthField : static_cast<uint32_t>(sections[j].size()));
        putWord(out, 16 + 8 * j, offsets[j]);
        if (!sections[j].empty()) std::memcpy(out.data() + offsets[j], sections[j].data(), sections[j].size());
    }
    if (options.digest) VEXONN::md5(out.data(), digestAt, out.data() + digestAt);
    return out;
}

}  // namespace nnpack
