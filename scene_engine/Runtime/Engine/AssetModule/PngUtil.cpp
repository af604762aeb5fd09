#include "scene_engine/Runtime/Engine/AssetModule/PngUtil.h"

#include <stb_image.h>

#include <climits>

#include "foundation/log/LELogSystem.h"
#include "render_core/util/image/DecodeBudget.h"
#include "scene_engine/Runtime/Engine/AssetModule/ArchiveBytes.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"

namespace LustrinEngine {

bool PngUtil::DecodePNG(Image* image, Archive* reader) {
    if (!image) return false;
    std::vector<uint8_t> bytes;
    if (!readArchiveBytes(reader, bytes) || bytes.size() > size_t(INT_MAX)) {
        LE_LOGE("PngUtil::DecodePNG: nothing to read");
        return false;
    }
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels)) {
        LE_LOGE("PngUtil::DecodePNG: not a picture (%s)", stbi_failure_reason());
        return false;
    }
    if (!VRC::withinDecodeBudget(width, height)) {
        LE_LOGE("PngUtil::DecodePNG: %d x %d is above the decode budget", width, height);
        return false;
    }
    unsigned char* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 4);
    if (!pixels) {
        LE_LOGE("PngUtil::DecodePNG: decoding failed (%s)", stbi_failure_reason());
        return false;
    }
    // stb allocates with malloc, as the image frees: it adopts the pixels.
    if (!image->loadwithoutcpy(pixels, width, height, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm, true)) {
        stbi_image_free(pixels);
        return false;
    }
    return true;
}

}  // namespace LustrinEngine
