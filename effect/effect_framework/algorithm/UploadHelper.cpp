#include "effect/effect_framework/algorithm/UploadHelper.h"

#include <cstdlib>

#include "effect/Mosa/Cap/ImageCapturer.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/algorithm/NetworkManager.h"

namespace VQE {

EffectManager* UploadHelper::getEffectManager() {
    VQEContext* context = VQEContext::instance();
    return context ? static_cast<EffectManager*>(context->getManager(kEffectManagerCap)) : nullptr;
}

int UploadHelper::uploadImageByTexture(const std::string& url, std::map<std::string, std::string>& headers, bool,
                                       VRC::Texture* texture, int32_t pixelFormat, float scale,
                                       const VRC::Viewport& viewport) {
    EffectManager* manager = getEffectManager();
    if (!manager || !manager->renderManager() || !manager->getNetworkManager()) return 0;
    vqe_image_t image = ImageCapturer::readTexBuffer(manager->renderManager(), texture, pixelFormat, scale, viewport);
    if (!image.data) return 0;
    std::string body;
    if (image.height > 0 && image.stride > 0)
        body.assign(reinterpret_cast<const char*>(image.data), static_cast<size_t>(image.height) * image.stride);
    std::free(image.data);
    headers["Content-Type"] = "application/octet-stream";
    return manager->getNetworkManager()->post(url, headers, std::move(body));
}

}  // namespace VQE
