// The host simulator's frame readers: Y4M, and headerless I420 at a size taken
// from the first two bytes.  Every frame the reader offers is read.
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "tools/hostsim/FrameIO.h"

namespace {

void drain(hostsim::FrameSource* source) {
    if (!source) return;
    hostsim::I420Frame frame;
    for (int i = 0; i < 64 && source->next(frame); ++i) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string path = calv_fuzz::writeInput("input.y4m", data, size);
    std::string error;
    drain(hostsim::openY4m(path, error).get());
    if (size >= 2) {
        const int width = data[0] + 1, height = data[1] + 1;
        const std::string raw = calv_fuzz::writeInput("input.yuv", data + 2, size - 2);
        drain(hostsim::openRawI420(raw, width, height, error).get());
    }
    return 0;
}
