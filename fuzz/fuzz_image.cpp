// Image files (PNG, JPEG, PKM) from memory, as the image loader decodes them.
#include <cstdint>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "render_core/util/image/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    std::unique_ptr<VRC::Image> image = VRC::Image::loadFromBuffer(data, static_cast<int>(size), "fuzz", 1);
    if (image && image->isValid()) {
        // Touch the decoded bytes the image claims to hold.
        const unsigned char* pixels = image->getData();
        unsigned sum = 0;
        for (int i = 0; i < image->getDataSize(); i += 4096) sum += pixels[i];
        (void)sum;
    }
    return 0;
}
