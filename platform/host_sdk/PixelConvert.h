#pragma once
// The host's own CPU conversions between its I420 frames and RGBA images
// (BT.601, studio range), used where the host turns pictures into frames and
// frames into pictures.  Odd sizes round the chroma planes up.

#include <cstddef>
#include <cstdint>

namespace tavro::media {

// Bytes of a tightly packed I420 frame; 0 when a side is not positive or the
// size does not fit.
size_t i420Size(int width, int height);
// Bytes of a tightly packed RGBA image; 0 on the same conditions.
size_t rgbaSize(int width, int height);

// Both answer false (and write nothing) for sizes i420Size refuses.
bool i420ToRgba(const uint8_t* i420, int width, int height, uint8_t* rgba);
bool rgbaToI420(const uint8_t* rgba, int width, int height, uint8_t* i420);

}  // namespace tavro::media
