#pragma once
// The byte substitution of scrambled container texts.  The reader maps each
// byte b (after the key XOR) to DECODER_TABLE[b]; the writer applies
// ENCODER_TABLE before the XOR.
#include <cstdint>

namespace VEXONN {

extern const uint8_t DECODER_TABLE[256];
extern const uint8_t ENCODER_TABLE[256];

}  // namespace VEXONN
