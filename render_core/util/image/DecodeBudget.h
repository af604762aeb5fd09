#pragma once
// How large a picture the decoders accept.  Image files are outside content:
// a few bytes of header can announce a picture of many gigabytes, so the
// decoders read the header first and refuse anything above these budgets
// before allocating.  The sides are not limited here: the GL maximum texture
// size is checked where a texture is created.

#include <cstdint>

namespace VRC {

// The pixel count of a decoded picture (4096 x 4096 at most, 64 MiB as RGBA).
constexpr int64_t kMaxDecodePixels = int64_t(4096) * 4096;
// A GIF keeps one RGBA canvas per composed frame and one index raster per
// frame: canvas bytes x frames plus the rasters may not exceed this.
constexpr int64_t kMaxGifBytes = int64_t(256) << 20;

// True when a width x height picture is within the pixel budget.
inline bool withinDecodeBudget(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width * height <= kMaxDecodePixels;
}

}  // namespace VRC
