// The effect manager's front for its image algorithm capability: each call
// finds "ImageAlgorithmCap" in the context current on the calling thread and
// hands the call on unchanged.  No lock of the manager is taken.

#include "effect/Mosa/Cap/ImageAlgorithmCap.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectManager.h"
#include "effect/base/VQEContext.h"

namespace VQE {

namespace {

template <class Fn, class R = decltype(std::declval<Fn>()(std::declval<ImageAlgorithmCap&>()))>
R onImageAlgorithm(Fn fn, R fallback = R()) {
    ImageAlgorithmCap* cap = EffectManager::currentImageAlgorithmCap();
    return cap ? fn(*cap) : fallback;
}

template <class Fn>
void onImageAlgorithmVoid(Fn fn) {
    if (ImageAlgorithmCap* cap = EffectManager::currentImageAlgorithmCap()) fn(*cap);
}

}  // namespace

ImageAlgorithmCap* EffectManager::currentImageAlgorithmCap() {
    VQEContext* ctx = VQEContext::instance();
    return ctx ? ctx->getCapAs<ImageAlgorithmCap>(kImageAlgorithmCap) : nullptr;
}

BaseLuaObject* EffectManager::getVideoFrameAlgorithmResult(const std::string& name,
                                                           const std::string& requirementText) {
    return onImageAlgorithm(
        [&](ImageAlgorithmCap& cap) { return cap.getVideoFrameAlgorithmResult(name, requirementText); },
        static_cast<BaseLuaObject*>(nullptr));
}

BaseLuaObject* EffectManager::getFrameAlgorithmResult(const std::string& name, int bitIndex) {
    return onImageAlgorithm([&](ImageAlgorithmCap& cap) { return cap.getVideoFrameAlgorithmResult(name, bitIndex); },
                            static_cast<BaseLuaObject*>(nullptr));
}

void EffectManager::enablePhotoAlgorithm(const VqeRequirement& requirement) {
    onImageAlgorithmVoid([&](ImageAlgorithmCap& cap) { cap.enablePhotoAlgorithm(requirement); });
}

void EffectManager::enablePhotoAlgorithm(const VqeRequirement& requirement,
                                         const VqeAlgorithmArrayExtParam& extParam) {
    onImageAlgorithmVoid([&](ImageAlgorithmCap& cap) { cap.enablePhotoAlgorithm(requirement, extParam); });
}

void EffectManager::enablePhotoAlgorithmWithRealTimeMatting(const VqeRequirement& requirement) {
    onImageAlgorithmVoid([&](ImageAlgorithmCap& cap) { cap.enablePhotoAlgorithmWithRealTimeMatting(requirement); });
}

void EffectManager::disablePhotoAlgorithm() {
    onImageAlgorithmVoid([](ImageAlgorithmCap& cap) { cap.disablePhotoAlgorithm(); });
}

BaseLuaObject* EffectManager::getPhotoAlgorithmResult(const std::string& resultName,
                                                      const std::string& requirementText) {
    return onImageAlgorithm(
        [&](ImageAlgorithmCap& cap) { return cap.getImageAlgorithmResult(resultName, requirementText); },
        static_cast<BaseLuaObject*>(nullptr));
}

algorithm_internal_result_st* EffectManager::getPhotoNativeAlgorithmResult(const std::string& resultName,
                                                                           const std::string& requirementText) {
    return onImageAlgorithm(
        [&](ImageAlgorithmCap& cap) { return cap.getImageNativeAlgorithmResult(resultName, requirementText); },
        static_cast<algorithm_internal_result_st*>(nullptr));
}

BaseLuaObject* EffectManager::getPhotoAlgorithmResultByBitIndex(const std::string& resultName, int bitIndex) {
    return onImageAlgorithm(
        [&](ImageAlgorithmCap& cap) { return cap.getPhotoAlgorithmResultByBitIndex(resultName, bitIndex); },
        static_cast<BaseLuaObject*>(nullptr));
}

algorithm_internal_result_st* EffectManager::getPhotoNativeAlgorithmResultByBitIndex(const std::string& resultName,
                                                                                     int bitIndex) {
    return onImageAlgorithm(
        [&](ImageAlgorithmCap& cap) { return cap.getPhotoNativeAlgorithmResultByBitIndex(resultName, bitIndex); },
        static_cast<algorithm_internal_result_st*>(nullptr));
}

void EffectManager::clearPhotoAlgorithmResult(const std::string& /*unused*/, const std::string& resultName) {
    onImageAlgorithmVoid([&](ImageAlgorithmCap& cap) { cap.clearImageAlgorithmResult(resultName); });
}

void EffectManager::clearAllPhotoAlgorithmResults() {
    onImageAlgorithmVoid([](ImageAlgorithmCap& cap) { cap.clearAllImageAlgorithmResults(); });
}

void EffectManager::processTextureWithAlgorithm(VRC::Texture* texture, const std::string& requirementText,
                                                uint64_t algorithmParam, int32_t orientation, float scale,
                                                const std::string& resultName) {
    onImageAlgorithmVoid([&](ImageAlgorithmCap& cap) {
        cap.processTextureWithAlgorithm(texture, requirementText, algorithmParam, orientation, scale, resultName);
    });
}

void EffectManager::processImageWithAlgorithm(const std::string& imagePath, const std::string& requirementText,
                                              uint64_t algorithmParam, int32_t orientation,
                                              const std::string& resultName) {
    onImageAlgorithmVoid([&](ImageAlgorithmCap& cap) {
        cap.processImageWithAlgorithm(imagePath, requirementText, algorithmParam, orientation, resultName);
    });
}

void EffectManager::processTextureWithPhotoAlgorithm(const std::string& resultName, VRC::Texture* texture,
                                                     int32_t orientation, float scale) {
    onImageAlgorithmVoid(
        [&](ImageAlgorithmCap& cap) { cap.processTextureWithPhotoAlgorithm(resultName, texture, orientation, scale); });
}

void EffectManager::processImageWithPhotoAlgorithm(const std::string& resultName, const std::string& imagePath,
                                                   int32_t orientation) {
    onImageAlgorithmVoid(
        [&](ImageAlgorithmCap& cap) { cap.processImageWithPhotoAlgorithm(resultName, imagePath, orientation); });
}

void EffectManager::convertRenderTargetToCpuImageBuffer(const std::string& renderCacheKey, int32_t width,
                                                        int32_t height, int32_t pixelFormat, int32_t orientation) {
    onImageAlgorithmVoid([&](ImageAlgorithmCap& cap) {
        cap.convertRenderTargetToCpuImageBuffer(renderCacheKey, width, height, pixelFormat, orientation);
    });
}

void EffectManager::setPhotoAlgorithmParam(const std::bitset<128>& bits, const std::string& key,
                                           const std::string& value) {
    onImageAlgorithmVoid([&](ImageAlgorithmCap& cap) { cap.setPhotoAlgorithmParam(bits, key, value); });
}

void EffectManager::setPhotoAlgorithmParam(int bitIndex, const std::string& key, const std::string& value) {
    onImageAlgorithmVoid([&](ImageAlgorithmCap& cap) { cap.setPhotoAlgorithmParam(bitIndex, key, value); });
}

void EffectManager::setPhotoAlgorithmIntParam(int bitIndex, const std::string& key, int32_t value) {
    onImageAlgorithmVoid([&](ImageAlgorithmCap& cap) { cap.setPhotoAlgorithmIntParam(bitIndex, key, value); });
}

std::optional<int32_t> EffectManager::getPhotoAlgorithmIntParam(int bitIndex, const std::string& key) {
    return onImageAlgorithm([&](ImageAlgorithmCap& cap) { return cap.getPhotoAlgorithmIntParam(bitIndex, key); });
}

void EffectManager::clearAllocatedCpuImageBuffer() {
    onImageAlgorithmVoid([](ImageAlgorithmCap& cap) { cap.clearAllocatedCpuImageBuffer(); });
}

void EffectManager::processCpuImageBufferWithPhotoAlgorithm(const std::string& resultName,
                                                            const CpuImageBuffer* image) {
    if (!image) return;
    onImageAlgorithmVoid([&](ImageAlgorithmCap& cap) { cap.processCpuImageBufferWithPhotoAlgorithm(resultName, image); });
}

}  // namespace VQE
