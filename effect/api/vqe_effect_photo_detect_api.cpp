// Still-image detection calls of the C interface: one named detection on an
// app image through the instance's "ImageAlgorithmCap".
#include <cstdint>

#include "effect/Mosa/Cap/ImageAlgorithmCap.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_render_cache_api.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectManager.h"
#include "effect/base/VQEContext.h"
#include "foundation/log/VQELog.h"

using namespace VQE;
using namespace VQE::api;

namespace {
constexpr int kNullArgument = -47;
}  // namespace

VQE_EXPORT int vqe_effect_detect_photo_content_with_num(vqe_effect_handle_t handle, const vqe_image_t* image,
                                                        const char* algorithm_name, int* count) {
    const char* fn = "vqe_effect_detect_photo_content_with_num";
    return noThrow(fn, [&]() {
        return callEffect(handle, [&](EffectManager&) {
            if (!image || !algorithm_name || !count) {
                VQE_LOG(6, "%s: null image, name or count", fn);
                return kNullArgument;
            }
            VQEContext* ctx = VQEContext::instance();
            ImageAlgorithmCap* cap = ctx ? ctx->getCapAs<ImageAlgorithmCap>(kImageAlgorithmCap) : nullptr;
            if (!cap) {
                VQE_LOG(6, "%s: the instance has no ImageAlgorithmCap", fn);
                return int{kEffectNotInitialised};
            }
            int32_t found = *count;
            // The pixels are always handed on as RGBA, whatever the image says.
            const int ret = cap->algorithmImageBuffer(image->width, image->height, image->data, image->orientation,
                                                      algorithm_name, &found, 0, 0.0);
            *count = found;
            return ret;
        });
    });
}

VQE_EXPORT int vqe_effect_detect_photo_content(vqe_effect_handle_t handle, const vqe_image_t* image,
                                               const char* algorithm_name, bool* found) {
    if (!found) {
        VQE_LOG(6, "vqe_effect_detect_photo_content: null result");
        return handle ? kNullArgument : int{kApiNullHandle};
    }
    int count = 0;
    const int ret = vqe_effect_detect_photo_content_with_num(handle, image, algorithm_name, &count);
    *found = count > 0;
    return ret;
}
