#pragma once
// What the C interface keeps per engine instance beside the effect manager:
// the pixel converters of the buffer path and the composer edit lock.  Made on first use while the
// caller holds the instance's slot; dropped by vqe_effect_destroy on the GL
// thread (the converters own GL objects).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "graphics_device/RenderLib/GraphicDevice/DeviceTexture.h"

namespace VQE {
class PixelFormatConvertor2;
}

namespace VQE::api {

struct InstanceData {
    InstanceData();
    ~InstanceData();
    // Input converters for I420, NV12, NV21 to RGBA and output converters for
    // RGBA to I420, NV12, NV21, by vqe_ai_pixel_format (5, 6, 7).  Null for
    // any other format.
    PixelFormatConvertor2* inputConverter(int format);
    PixelFormatConvertor2* outputConverter(int format);
    // The RGBA texture frames are rendered into, kept between calls and
    // re-specified when the size changes.  A new texture per frame costs
    // the driver far more than the frame itself.  0 when it cannot be made.
    unsigned int outputTexture(int width, int height);
    // An RGBA frame uploaded into a texture the instance keeps (the same
    // reasoning); 0 when it cannot be made.
    unsigned int uploadRgba(int width, int height, const unsigned char* rgba);
    // Held by the composer calls that read, edit and write back the node
    // list, so two of them on one handle never lose each other's edits.
    std::mutex composerEdit;
    // The device textures the app entered as auxiliary textures, by name
    // (the app's own textures: the instance never deletes them).
    std::mutex auxiliaryEdit;
    std::map<std::string, DeviceTexture> auxiliaryTextures;

private:
    std::unique_ptr<PixelFormatConvertor2> m_input[3];
    std::unique_ptr<PixelFormatConvertor2> m_output[3];
    struct KeptTexture {
        unsigned int name = 0;
        int width = 0;
        int height = 0;
    };
    // Binds the texture, (re)making its storage for the size; false when GL gave no name.
    static bool prepare(KeptTexture& texture, int width, int height, const void* pixels);
    KeptTexture m_rgbaInput;
    unsigned int m_outputTexture = 0;
    int m_outputWidth = 0;
    int m_outputHeight = 0;
};

// The slot's data, made when absent.  The caller holds the slot.
InstanceData& instanceData(uint64_t slot);
// Deletes the slot's data, if any (GL thread, context current).
void dropInstanceData(uint64_t slot);

}  // namespace VQE::api
