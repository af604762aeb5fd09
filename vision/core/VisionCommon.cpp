#include "vision/core/VisionCommon.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vorpa {

int64_t minRowBytes(PixelFormatType format, int width) {
    const int64_t w = width;
    switch (format) {
        case kPixelFormat_RGBA8888:
        case kPixelFormat_BGRA8888:
            return w * 4;
        case kPixelFormat_BGR888:
        case kPixelFormat_RGB888:
            return w * 3;
        case kPixelFormat_NV12:
        case kPixelFormat_GRAY:
            return w;
    }
    return -1;
}

bool checkModuleBaseArgsValid(const unsigned char* data, PixelFormatType format, int width, int height,
                              int stride, ScreenOrient orientation) {
    if (data == nullptr || static_cast<int>(format) < 0 || width <= 0 || height <= 0 || stride <= 0 ||
        static_cast<int>(orientation) < 0) {
        return false;
    }
    // A stride shorter than one row makes the module's image wrap read the
    // neighbouring row or fail inside OpenCV.
    const int64_t row = minRowBytes(format, width);
    return row < 0 || stride >= row;
}

void UpdateOrient(ScreenOrient& current, const ScreenOrient& next, bool& axis_changed) {
    axis_changed = false;
    if (next == current) return;
    if (next == kClockwiseRotate_Unknown) return;
    const int a = static_cast<int>(current);
    const int b = static_cast<int>(next);
    const bool aKnown = a >= 0 && a <= 3;
    const bool bKnown = b >= 0 && b <= 3;
    if (!aKnown || !bKnown || (a % 2) != (b % 2)) axis_changed = true;
    current = next;
}

int64_t GetCurrentMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t GetCurrentMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void ToChars(char* out, ...) {
    va_list args;
    va_start(args, out);
    for (int i = 0;; ++i) {
        const char c = static_cast<char>(va_arg(args, int) & 0xFF);
        if (c == 0) break;
        out[i] = c;
        out[i + 1] = 0;
    }
    va_end(args);
}

int ReadFileToBuf(const char* path, unsigned char** out, int& out_len) {
    if (path == nullptr || out == nullptr) return VORPA_ERR_FAILED;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return VORPA_ERR_FAILED;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    // The length travels as an int: larger files cannot be described.
    if (size < 0 || size > INT_MAX || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return VORPA_ERR_FAILED;
    }
    auto* buffer = static_cast<unsigned char*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
    if (buffer == nullptr) {
        std::fclose(file);
        return VORPA_ERR_FAILED;
    }
    const size_t got = size > 0 ? std::fread(buffer, 1, static_cast<size_t>(size), file) : 0;
    std::fclose(file);
    if (got != static_cast<size_t>(size)) {
        std::free(buffer);
        return VORPA_ERR_FAILED;
    }
    *out = buffer;
    out_len = static_cast<int>(size);
    return VORPA_OK;
}

void VorpaLog(const char* format, ...) {
    static const char kPrefix[] = "VORPA_E_LOG ";
    std::string line(kPrefix);
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        const size_t start = line.size();
        line.resize(start + static_cast<size_t>(n) + 1);
        std::vsnprintf(&line[start], static_cast<size_t>(n) + 1, format, args);
        line.resize(start + static_cast<size_t>(n));
    }
    va_end(args);
    // One write per line so lines of several threads never interleave.
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t w = ::write(STDERR_FILENO, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        p += w;
        left -= static_cast<size_t>(w);
    }
}

namespace {
std::atomic<bool> g_verbose{false};
}

void SetVisionVerbose(bool on) { g_verbose.store(on, std::memory_order_relaxed); }
bool IsVisionVerbose() { return g_verbose.load(std::memory_order_relaxed); }

}  // namespace vorpa
