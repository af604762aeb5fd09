#pragma once

#include <cstdio>
#include <string>

namespace VRC {

class GifHelper {
public:
    // Longer than 3 characters and ending in ".gif" (any case).
    static bool isGifFileSuffix(const char* path);
    static FILE* openFileWithBinary(const char* path);
    // The six signature bytes at the current position ("GIF87a", "GIF89a" or
    // "GIFVER"), or empty; the position is restored.
    static std::string isGif(FILE* file);
    // Walks the GIF's blocks from the current position (the signature) without
    // decoding and answers whether what it announces fits the decoding budgets:
    // the logical screen within the picture budget, and the RGBA canvas once
    // per frame plus every frame's index raster within the GIF byte budget.
    // A file that ends early is measured as far as it goes (the decoder stops
    // there too).  The position is restored.
    static bool fitsDecodeBudget(FILE* file);
};

}  // namespace VRC
