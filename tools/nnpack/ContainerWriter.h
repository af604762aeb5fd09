#pragma once
// Writer of model containers, the counterpart of the facade's reader: header,
// section table, text (plain or scrambled), weights (optionally as half
// floats behind the text's fp16 marker), key section, further sections and an
// optional MD5 digest.  The tests build their fixtures with it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nnpack {

struct ContainerOptions {
    int version = 3;
    // Versions 3 and above: the key section's length doubles as the scramble
    // flag; 0 writes the text in the clear.  Version 2 always scrambles and
    // stores 8 key bytes whatever this says (it is only written into the
    // length field, which that version does not read).  Only the first 8
    // bytes are key.
    uint32_t keySectionLength = 8;
    std::array<uint8_t, 8> key = {0x3A, 0x91, 0x5C, 0x07, 0xE4, 0x28, 0xB6, 0x6D};
    // Bytes of the key section beyond the first 8 (keySectionLength - 8 used).
    uint8_t keyPadding = 0xA5;
    bool digest = true;
    // Weights are float32 and are written as halves, the text gets the fp16
    // marker; with a trailer the last 4 weight bytes are written unchanged
    // (the text's first line must then ask for one).
    bool fp16 = false;
    bool fp16Trailer = false;
    // Sections 3, 4, 5 in order.
    std::vector<std::vector<uint8_t>> extraSections;
    // Number of pairs written; -1: 3 plus the extra sections.  Fewer than 3
    // leaves the key section out.
    int count = -1;
};

// The container, or an empty vector with `error` set.
std::vector<uint8_t> WriteContainer(const std::string& text, const std::vector<uint8_t>& weights,
                                    const ContainerOptions& options, std::string* error = nullptr);

}  // namespace nnpack
