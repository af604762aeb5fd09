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
};

}  // namespace VRC
