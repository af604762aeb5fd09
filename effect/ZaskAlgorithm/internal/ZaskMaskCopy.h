#pragma once
// The copy of a segmentation node's mask into the fixed mask array of a
// legacy record, shared by the adapters that carry one.

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "algorithm_graph/Base/internal/AssertLine.h"

namespace VQE {

// Copies a `width` x `height` mask of `bytesPerPixel` bytes a pixel into
// `dst` (room for `capacity` bytes) and sets the record's size; a negative
// size or one past the array is refused whole: `fitsCheck` is logged and the
// record's size is 0 x 0.
template <typename Dim, typename OutDim, typename Mask>
void copyMaskIntoRecord(Dim width, Dim height, const Mask& mask, OutDim& outWidth, OutDim& outHeight, void* dst,
                        size_t capacity, const char* fitsCheck, size_t bytesPerPixel = 1) {
    const bool sized = width >= 0 && height >= 0;
    const size_t bytes = sized ? static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel : 0;
    if (!sized || bytes > capacity) {
        // A mask cut to the array but keeping its size would send readers
        // past the array: it is refused whole.
        ZASK_ASSERT_LINE(fitsCheck);
        outWidth = 0;
        outHeight = 0;
    } else {
        outWidth = width;
        outHeight = height;
        // Only the bytes the node holds are read; a short mask leaves the rest zero.
        const size_t held = std::min(bytes, static_cast<size_t>(mask.size()));
        if (held > 0) std::memcpy(dst, mask.data(), held);
    }
}

}  // namespace VQE
