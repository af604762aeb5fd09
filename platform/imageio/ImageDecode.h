#pragma once
// A stand-in for the platform's picture decoding (image source, bitmap
// context and drawing), as far as the engine's image importer uses it: PNG
// or JPEG bytes in, 8-bit RGBA out with colour premultiplied by alpha
// (round(c * a / 255)), the first row at the top.
//
// Design rules:
//  - Outside bytes: the header is read first and a picture above the
//    caller's pixel budget is refused before any pixel buffer is allocated.
//  - Only PNG and JPEG signatures are taken as an image source.

#include <cstddef>
#include <cstdint>

namespace platform::imageio {

enum class DecodeResult {
    Ok,
    NoSource,     // not a PNG or JPEG stream
    NoImage,      // a PNG or JPEG signature whose picture cannot be read
    OverBudget,   // the header announces more pixels than allowed
};

struct DecodedImage {
    int width = 0;
    int height = 0;
    // width * height * 4 bytes from malloc; the receiver frees them with std::free.
    uint8_t* rgba = nullptr;
};

// Whether the bytes begin with a PNG or JPEG signature.
bool isImageSource(const uint8_t* bytes, size_t size);

// The announced size without decoding; false when no picture header is readable.
bool readImageSize(const uint8_t* bytes, size_t size, int* width, int* height);

// Decodes into `out`; `maxPixels` bounds width * height.
DecodeResult decodePremultipliedRGBA(const uint8_t* bytes, size_t size, int64_t maxPixels, DecodedImage* out);

// Premultiplies 8-bit RGBA pixels in place by round(c * a / 255).
void premultiplyRGBA(uint8_t* rgba, size_t pixelCount);

}  // namespace platform::imageio
