#include "render_core/util/gif_movie/GifHelper.h"

#include <cctype>
#include <cstring>

#include "render_core/util/file/PlatformFile.h"
#include "render_core/util/image/DecodeBudget.h"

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

namespace {

int readByte(FILE* file) { return fgetc(file); }

int readShort(FILE* file) {
    const int lo = fgetc(file), hi = fgetc(file);
    return lo < 0 || hi < 0 ? -1 : lo | (hi << 8);
}

// Skips a colour table announced by a packed field; false at the end of the file.
bool skipColourTable(FILE* file, int packed) {
    if (!(packed & 0x80)) return true;
    return fseek(file, 3L << ((packed & 0x07) + 1), SEEK_CUR) == 0;
}

// Skips data sub-blocks up to their terminator; false at the end of the file.
bool skipSubBlocks(FILE* file) {
    for (;;) {
        const int length = readByte(file);
        if (length < 0) return false;
        if (length == 0) return true;
        if (fseek(file, length, SEEK_CUR) != 0) return false;
    }
}

bool measure(FILE* file) {
    if (fseek(file, 6, SEEK_CUR) != 0) return true;  // signature
    const int width = readShort(file), height = readShort(file), packed = readByte(file);
    if (width < 0 || height < 0 || packed < 0) return true;
    // A screen without pixels gets no canvas; anything else must be a picture we accept.
    if (width > 0 && height > 0 && !withinDecodeBudget(width, height)) return false;
    const int64_t canvas = int64_t(width) * height * 4;
    if (fseek(file, 2, SEEK_CUR) != 0 || !skipColourTable(file, packed)) return true;

    int64_t total = 0;
    for (;;) {
        const int record = readByte(file);
        if (record == 0x2C) {  // image descriptor
            int desc[4];
            for (int& v : desc) v = readShort(file);
            const int local = readByte(file);
            if (desc[3] < 0 || local < 0) return true;
            total += canvas + int64_t(desc[2]) * desc[3];
            if (total > kMaxGifBytes) return false;
            if (!skipColourTable(file, local) || readByte(file) < 0 || !skipSubBlocks(file)) return true;
        } else if (record == 0x21) {  // extension
            if (readByte(file) < 0 || !skipSubBlocks(file)) return true;
        } else {
            return true;  // trailer, end of file or a record the decoder refuses
        }
    }
}

}  // namespace

bool GifHelper::fitsDecodeBudget(FILE* file) {
    if (!file) return false;
    const long position = ftell(file);
    const bool fits = measure(file);
    if (position >= 0) fseek(file, position, SEEK_SET);
    return fits;
}

}  // namespace VRC
