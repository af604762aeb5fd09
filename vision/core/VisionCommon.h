#pragma once
// What every vision module shares at its C boundary: the per-frame input
// record, the library-wide result codes, the common argument check, the
// orientation tracker, the library's log line and a few small utilities.
// Free of shared state; callable from any thread.

#include <cstdint>
#include <new>
#include <exception>

#include "vision/core/VisionTypes.h"

namespace vorpa {

// Result codes; 0 is success and each code keeps one meaning across modules.
constexpr int32_t VORPA_OK = 0;
constexpr int32_t VORPA_ERR_FAILED = -1;            // generic failure, file not found, call before init
constexpr int32_t VORPA_ERR_NULL_BUFFER = -3;       // null input buffer or inconsistent model data length
constexpr int32_t VORPA_ERR_MODEL_LOAD = -5;        // model package not readable
constexpr int32_t VORPA_ERR_EMPTY = -101;           // empty image, or a model entry without its parts
constexpr int32_t VORPA_ERR_NOT_INITED = -102;      // network or handle not ready
constexpr int32_t VORPA_ERR_ALLOC = -103;           // allocation of a handle or internal object failed
constexpr int32_t VORPA_ERR_INVALID_ARG = -104;     // non-positive size or stride, out-of-range parameter
constexpr int32_t VORPA_ERR_NET = -105;             // network build, reshape or run failed
constexpr int32_t VORPA_ERR_UNKNOWN_PARAM = -107;   // parameter kind or mode the module does not define
constexpr int32_t VORPA_ERR_NULL_HANDLE = -108;
constexpr int32_t VORPA_ERR_MODEL_MISSING = -109;   // null model buffer or model not loaded
constexpr int32_t VORPA_ERR_PIXEL_FORMAT = -110;    // pixel format the module does not accept
constexpr int32_t VORPA_ERR_NULL_POINTER = -111;    // null data or result pointer
constexpr int32_t VORPA_ERR_MODEL_NOT_LOADED = -112;  // the request needs a model that was not loaded
constexpr int32_t VORPA_ERR_NOT_IMPLEMENTED = -113;

// The frame description a module's C function hands to its work functions.
struct InputParameter {
    int32_t height = 0;
    int32_t width = 0;
    // Row length of the caller's buffer, in the module's own unit (pixels for
    // the modules that wrap 4-byte pixels, bytes for the face module).
    int32_t row_length = 0;
    uint64_t config = 0;  // the face module's detection word; 0 elsewhere
    PixelFormatType pixel_format = kPixelFormat_RGBA8888;
    ScreenOrient orientation = kClockwiseRotate_0;
    // The caller's row stride in bytes, filled by the entry points: frames
    // are wrapped with it (row_length alone cannot say where a 3-byte
    // pixel's row starts).  0 when not known.
    int32_t stride_bytes = 0;
};

// Bytes one row of `width` pixels takes in `format`, or -1 for a format of
// unknown layout.
int64_t minRowBytes(PixelFormatType format, int width);

// True when the frame can be wrapped safely: data present, format and
// orientation not negative, positive size and a stride that holds one row
// (NV12 counts its luma row).  Entry points answer -104 when false.
bool checkModuleBaseArgsValid(const unsigned char* data, PixelFormatType format, int width, int height,
                              int stride, ScreenOrient orientation);

// Tracks a stream's orientation between frames; `axis_changed` is set when
// the frame turns between the upright {0, 2} and the turned {1, 3} groups or
// to or from a value outside 0..3.  99 never replaces the current value.
void UpdateOrient(ScreenOrient& current, const ScreenOrient& next, bool& axis_changed);

// Wall-clock (system clock) time.
int64_t GetCurrentMillis();
int64_t GetCurrentMicros();

// Writes the characters given as int codes (low byte only) up to the first
// code whose low byte is 0, keeping `out` terminated after each one.  A first
// code of 0 leaves `out` untouched.
void ToChars(char* out, ...);

// Reads a whole file into a malloc'ed buffer (freed by the caller with free).
// 0 on success; -1 when unreadable, larger than 2^31 - 1 bytes or when the
// buffer cannot be allocated (nothing is returned then).
int ReadFileToBuf(const char* path, unsigned char** out, int& out_len);

// Writes "VORPA_E_LOG " + the formatted message to standard error in one
// write.  No level, no time stamp; the message carries its own newline.
void VorpaLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The library's verbose switch, one for the process and off by default:
// modules print their informational lines only while it is on (refusals
// and errors always print).
void SetVisionVerbose(bool on);
bool IsVisionVerbose();

// Runs the body of an exported module function so that no exception leaves
// it: allocation failures answer -103, anything else -1, each with one log
// line naming the function.
template <class F>
int32_t guardedCall(const char* function, F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        VorpaLog("%s: out of memory\n", function);
        return VORPA_ERR_ALLOC;
    } catch (const std::exception& e) {
        VorpaLog("%s: %s\n", function, e.what());
        return VORPA_ERR_FAILED;
    } catch (...) {
        VorpaLog("%s: unexpected failure\n", function);
        return VORPA_ERR_FAILED;
    }
}

}  // namespace vorpa
