#pragma once
// What the C interface keeps per engine instance beside the effect manager:
// the pixel converters of the buffer path.  Made on first use while the
// caller holds the instance's slot; dropped by vqe_effect_destroy on the GL
// thread (the converters own GL objects).

#include <cstdint>
#include <memory>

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

private:
    std::unique_ptr<PixelFormatConvertor2> m_input[3];
    std::unique_ptr<PixelFormatConvertor2> m_output[3];
};

// The slot's data, made when absent.  The caller holds the slot.
InstanceData& instanceData(uint64_t slot);
// Deletes the slot's data, if any (GL thread, context current).
void dropInstanceData(uint64_t slot);

}  // namespace VQE::api
