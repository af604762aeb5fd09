#pragma once
// Auxiliary detection sources: native pixel buffers of other video sources,
// scaled to the algorithm input size and converted to RGBA into named CPU
// images ("video_scaled_src_<i>") that the algorithms read.  The images are
// reused while their size holds, so steady input allocates nothing.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "effect/base/CpuImageBuffer.h"

namespace platform::cv {
class PixelBuffer;
}

namespace VQE {

// One auxiliary source: its vqe_pixel_format (0 RGBA, 1 BGRA, 5 I420,
// 6 NV12, 7 NV21) and its pixel buffer (may be none).
struct AuxiliarySource {
    int32_t pixelFormat = 0;
    platform::cv::PixelBuffer* pixelBuffer = nullptr;
};

using ImageBufferTable = std::map<std::string, LustrinEngine::SharePtr<CpuImageBuffer>>;

// Scratch memory kept between calls.
struct AuxiliaryScratch {
    std::vector<uint8_t> yuv;
    std::vector<uint8_t> rgba;
    std::vector<int> columns;
    std::vector<std::string> names;  // by source index
};

// The name of source i's image.
std::string auxiliaryBufferName(int index);

// Converts every source in order into the table at the algorithm input size
// (algWidth x algHeight): 0, or -1 at the first source that cannot be
// converted (a missing pixel buffer, a zero size, an unknown format, planes
// that do not fit the format); sources before it stay stored, and nothing is
// registered for the failing one unless an earlier call made it.
int convertAuxiliarySources(const AuxiliarySource* sources, int count, int algWidth, int algHeight,
                            ImageBufferTable& table, AuxiliaryScratch& scratch);

}  // namespace VQE
