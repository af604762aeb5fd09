#pragma once
// Reader of the model container: a 12-byte header ('V', 'M', unused,
// version, fileLen, count), `count` (length, offset) pairs, the sections, and
// an optional MD5 digest of everything before it.  Section 0 is the network
// text (plain, or scrambled with an 8-byte key and DECODER_TABLE), section 1
// the weights, section 2 the key, sections 3 to 5 further data.
//
// The container is outside input: no field or section is read unless it lies
// wholly inside the buffer; anything else is an invalid container (10).
#include <cstddef>
#include <cstdint>

#include "nn_interface/NNInterfaceImpl/src/VexoNNInternalConfig.h"

namespace VEXONN {

class BrevaltoDisassembler {
public:
    // 0; 1 when a section cannot be allocated; 10 for an invalid container.
    static int disassemble(VexoNNInternalConfig& config);
};

// 0 when the digest matches or is absent, 10 when it is wrong or the section
// sizes add up to neither length.  `size` bounds every read.
int CheckMd5sum(const uint8_t* model, size_t size, int version);

}  // namespace VEXONN
