#include "render_core/util/gif_movie/GifHelper.h"

#include <cctype>
#include <cstring>

#include "render_core/util/file/PlatformFile.h"

namespace VRC {

bool GifHelper::isGifFileSuffix(const char* path) {
    if (!path) return false;
    const size_t n = std::strlen(path);
    if (n <= 3) return false;
    const char* s = path + n - 4;
    return s[0] == '.' && std::tolower(static_cast<unsigned char>(s[1])) == 'g' &&
           std::tolower(static_cast<unsigned char>(s[2])) == 'i' &&
           std::tolower(static_cast<unsigned char>(s[3])) == 'f';
}

FILE* GifHelper::openFileWithBinary(const char* path) { return path ? fopen_platform(path, "rb") : nullptr; }

std::string GifHelper::isGif(FILE* file) {
    if (!file) return std::string();
    const long position = ftell(file);
    char signature[6];
    const size_t got = fread(signature, 1, sizeof signature, file);
    if (position >= 0) fseek(file, position, SEEK_SET);
    if (got != sizeof signature) return std::string();
    const std::string text(signature, sizeof signature);
    if (text == "GIFVER" || text == "GIF87a" || text == "GIF89a") return text;
    return std::string();
}

}  // namespace VRC
