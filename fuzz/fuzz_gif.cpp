// GIF files as the GIF reader loads and composes them.
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "render_core/util/gif_movie/Bitmap.h"
#include "render_core/util/gif_movie/GifLibHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string path = calv_fuzz::writeInput("input.gif", data, size);
    VRC::GifLibHandler handler(path.c_str());
    if (!handler.hasGif()) return 0;
    const int count = handler.getGifImageCounts();
    handler.getGifAnimLimitDuration();
    VRC::ImageFrame frame;
    handler.getSingleImageFrame(&frame, count - 1);
    VRC::ImageFrameBundle bundle;
    handler.getImageFrameBundle(&bundle, 0, count - 1);
    return 0;
}
