#include "effect/Mosa/Cap/ImageAlgorithmCap.h"

#include <algorithm>
#include <cstring>

#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/Mosa/Cap/RenderCacheCap.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/RenderUtils.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "effect/base/VQEContext.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHairColor.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "effect/base/LustrinEffectManager.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Texture.h"
#include "render_core/core/Viewport.h"
#include "render_core/util/image/Image.h"

namespace VQE {

namespace {

enum class CountKind { Face, Sky, Hair, Pet };

struct NamedAlgorithm {
    const char* name;
    int bit;
    uint64_t param;
    CountKind count;
};

constexpr NamedAlgorithm kNamedAlgorithms[] = {
    {"face", 0, 0, CountKind::Face},
    {"sky", 14, 0, CountKind::Sky},
    {"hair", 2, 0, CountKind::Hair},
    {"petdogface", 32, 0x4000000000000ULL, CountKind::Pet},
    {"petcatface", 32, 0x2000000000000ULL, CountKind::Pet},
    {"petallface", 32, 0x6000000000000ULL, CountKind::Pet},
};

const char* countKey(CountKind kind) {
    switch (kind) {
        case CountKind::Face: return "facedetect";
        case CountKind::Sky: return "skyseg";
        case CountKind::Hair: return "haircolor";
        case CountKind::Pet: return "petfacedetect";
    }
    return "";
}

// Hair is there when the mask holds at least one hair pixel.
bool hairDetected(const algorithm_result_hair_color_st& hair) {
    if (hair.width <= 0 || hair.height <= 0) return false;
    const size_t used = std::min(static_cast<size_t>(hair.width) * static_cast<size_t>(hair.height),
                                 algorithm_result_hair_color_st::kMaskBytes);
    for (size_t i = 0; i < used; ++i)
        if (hair.mask[i] != 0) return true;
    return false;
}

// The count of the table's kind from the bundle's record; false when the
// bundle holds none.
bool readCount(const VRC::CBundle& bundle, CountKind kind, int32_t& count) {
    const void* record = bundle.GetHandle(countKey(kind));
    if (!record) return false;
    switch (kind) {
        case CountKind::Face: count = static_cast<const algorithm_result_face_st*>(record)->face_info.face_count; break;
        case CountKind::Sky:
            // The sky adapter publishes its mask in the matting record: one sky when it is valid.
            count = static_cast<const algorithm_result_matting_st*>(record)->sky_valid ? 1 : 0;
            break;
        case CountKind::Hair:
            count = hairDetected(*static_cast<const algorithm_result_hair_color_st*>(record)) ? 1 : 0;
            break;
        case CountKind::Pet: count = static_cast<const algorithm_result_cat_face_st*>(record)->face_count; break;
    }
    return true;
}

// The bundle a still image runs with: no device rotation.
void fillStillImageBundle(VRC::CBundle& bundle) {
    bundle.SetFloatArray("device_rotation_quat", {0.0f, 0.0f, 0.0f, 1.0f});
    bundle.SetBool("device_rotation_forward", true);
}

// Runs fn(pixels, width, height, vqe_pixel_format) on a loaded image file of a
// format the algorithms take; false when nothing ran.
template <class Fn>
bool withImageFile(const std::string& path, Fn fn) {
    std::unique_ptr<VRC::Image> image = VRC::Image::loadFile(path, 0);
    if (!image || !image->isValid()) {
        VQE_LOG(6, "image algorithm: cannot load %s", path.c_str());
        return false;
    }
    int32_t format = -1;
    switch (image->getPixelFormat()) {
        case VRC::PF_RGBA8: format = 0; break;
        case VRC::PF_RGB8: format = 3; break;
        case VRC::PF_BGRA8: format = 1; break;
        default: break;
    }
    if (format < 0) {
        VQE_LOG(6, "image algorithm: %s has a pixel format the algorithms do not take", path.c_str());
        return false;
    }
    fn(image->getData(), image->getWidth(), image->getHeight(), format);
    return true;
}

bool endsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

}  // namespace

std::bitset<128> parseRequirementText(const std::string& text) {
    std::bitset<128> bits;
    size_t bit = 0;
    for (auto it = text.rbegin(); it != text.rend(); ++it, ++bit) {
        if (*it == 'x') break;
        if (bit >= bits.size()) break;  // nothing beyond bit 127 exists
        if (*it == '1') bits.set(bit);
    }
    return bits;
}

std::string requirementResultKey(const std::bitset<128>& bits) { return bits.to_string(); }

namespace {

// A photo run handed the live effect manager reads through it, and its
// wrappers would consume the live detectors' parameter-changed mark: the
// live frame would then miss the change.  The run leaves the mark as it
// found it.
class LiveParamMarkKeeper {
public:
    explicit LiveParamMarkKeeper(EffectManager* manager)
        : m_manager(manager), m_marked(manager && manager->takeAlgorithmExtParamChanged()) {
        if (m_marked) m_manager->markAlgorithmExtParamChanged();
    }
    ~LiveParamMarkKeeper() {
        if (m_marked) m_manager->markAlgorithmExtParamChanged();
    }
    LiveParamMarkKeeper(const LiveParamMarkKeeper&) = delete;
    LiveParamMarkKeeper& operator=(const LiveParamMarkKeeper&) = delete;

private:
    EffectManager* m_manager;
    bool m_marked;
};

}  // namespace

ImageAlgorithmCap::ImageAlgorithmCap(EffectManager* effectManager, AlgorithmSystemFactory factory)
    : m_effectManager(effectManager), m_factory(std::move(factory)) {
    m_scriptResults.max_load_factor(1.0f);
    m_nativeResults.max_load_factor(1.0f);
}

ImageAlgorithmCap::~ImageAlgorithmCap() {
    m_bufferedRenderTarget.reset();
    m_renderTargetFront = nullptr;
    m_renderTargetBack = nullptr;
    dropAlgorithmSide();
    m_nativeResults.clear();
    m_scriptResults.clear();
}

void ImageAlgorithmCap::dropAlgorithmSide() {
    // The system keeps a plain pointer to the graph manager: detach it first.
    if (auto* system = dynamic_cast<AlgorithmSystem*>(m_algorithmSystem.get()))
        system->attachZaskAlgorithmManager(nullptr);
    m_algorithmManager.reset();
    m_photoAlgorithmManager = nullptr;
    m_algorithmSystem.reset();
}

void ImageAlgorithmCap::passEffectManager(bool pass) {
    if (auto* system = dynamic_cast<AlgorithmSystem*>(m_algorithmSystem.get()))
        system->attachEffectManager(pass ? m_effectManager : nullptr);
}

int ImageAlgorithmCap::init(const std::string& modelDir, VQS::VqeEventSystem* eventSystem) {
    if (m_algorithmSystem) m_algorithmSystem->destroyAlgorithm();
    dropAlgorithmSide();
    if (!m_factory) {
        VQE_LOG(6, "ImageAlgorithmCap: no algorithm system factory");
        return -1;
    }
    m_algorithmSystem = m_factory();
    if (!m_algorithmSystem) return -1;
    if (m_effectManager)
        m_algorithmSystem->setDisplayMetric(m_effectManager->getInputWidth(), m_effectManager->getInputHeight());
    // The finder of the instance's resource capability, kept alive while the system may use it.
    m_finder = m_effectManager ? m_effectManager->resourceFinder() : nullptr;
    const int ret = m_algorithmSystem->init(m_finder.get(), modelDir, eventSystem);
    auto* system = dynamic_cast<AlgorithmSystem*>(m_algorithmSystem.get());
    if (system && m_effectManager) system->attachEffectManager(m_effectManager);

    if (m_managerFactory) {
        m_algorithmManager = m_managerFactory(m_effectManager);
    } else if (m_effectManager) {
        m_algorithmManager = std::make_unique<AlgorithmManager>(m_effectManager);
    }
    if (m_algorithmManager) {
        AlgorithmManagerInterface::InitConfig config;
        config.resourceFinder = m_finder.get();
        if (m_effectManager) {
            config.cacheDir = m_effectManager->getCacheDir();
            config.useEngine = m_effectManager->getUseLustrin();
            config.usePipelineProcessor = m_effectManager->getUsePipelineProcessor();
        }
        // Still images: the graph keeps no live-frame handles of its own.
        config.imageMode = true;
        m_algorithmManager->init(config);
        m_algorithmManager->initABConfig(0);
        if (m_algorithmManager->isActivated()) {
            LustrinEffectManager* bridge = m_effectManager ? m_effectManager->getLustrinEffectManager() : nullptr;
            m_photoAlgorithmManager = bridge ? bridge->getLustrinPhotoAlgorithmManager() : nullptr;
            m_algorithmManager->attachAlgorithmManager(m_photoAlgorithmManager);
            if (system) system->attachZaskAlgorithmManager(dynamic_cast<AlgorithmManager*>(m_algorithmManager.get()));
        }
    }
    return ret;
}

void ImageAlgorithmCap::release() {
    if (m_algorithmSystem) m_algorithmSystem->destroyAlgorithm();
    dropAlgorithmSide();
    m_finder.reset();
}

void ImageAlgorithmCap::applyStillImageSettings(VqeAlgorithmArrayExtParam& param, bool petImageMode,
                                                bool nonRealTimeMatting) {
    param.faceDetectExtParam.imageMode = true;
    param.hairColorDetectExtParam.noUseTracking = true;
    param.hairColorDetectExtParam.minSideLength = 128;
    param.petFaceDetectExtParam.useImageMode = petImageMode;
    param.mattingExtParam.useNoRealTimeMode = nonRealTimeMatting;
}

// ---- Results

void ImageAlgorithmCap::storeResult(const std::string& name, const std::bitset<128>& bits,
                                    const algorithm_internal_result_st& record) {
    const std::string key = requirementResultKey(bits);
    // The script object and the native record are separate copies: scripts
    // may hold theirs while native code reads the other.
    std::shared_ptr<BaseLuaObject> script(record.clone());
    std::shared_ptr<algorithm_internal_result_st> native(record.clone());
    m_scriptResults[name][key] = std::move(script);
    m_nativeResults[name][key] = std::move(native);
}

void ImageAlgorithmCap::generateAlgorithmResult(const std::string& name, const std::bitset<128>& bits) {
    if (!m_algorithmSystem) return;
    if (auto* record = m_algorithmSystem->getAlgorithmResult(bits)) storeResult(name, bits, *record);
}

template <typename T>
T* ImageAlgorithmCap::lookup(const ResultMap<T>& map, const std::string& name, const std::string& key) {
    auto byName = map.find(name);
    if (byName == map.end()) return nullptr;
    auto byKey = byName->second.find(key);
    return byKey == byName->second.end() ? nullptr : byKey->second.get();
}

BaseLuaObject* ImageAlgorithmCap::getImageAlgorithmResult(const std::string& resultName,
                                                          const std::string& requirementText) const {
    return lookup(m_scriptResults, resultName, requirementResultKey(parseRequirementText(requirementText)));
}

algorithm_internal_result_st* ImageAlgorithmCap::getImageNativeAlgorithmResult(
    const std::string& resultName, const std::string& requirementText) const {
    return lookup(m_nativeResults, resultName, requirementResultKey(parseRequirementText(requirementText)));
}

void ImageAlgorithmCap::clearImageAlgorithmResult(const std::string& resultName) {
    m_scriptResults.erase(resultName);
    m_nativeResults.erase(resultName);
}

void ImageAlgorithmCap::clearAllImageAlgorithmResults() {
    m_scriptResults.clear();
    m_nativeResults.clear();
}

BaseLuaObject* ImageAlgorithmCap::getVideoFrameAlgorithmResult(const std::string& name,
                                                               const std::bitset<128>& bits) {
    AlgorithmSystemInterface* live = m_effectManager ? m_effectManager->algorithmSystem() : nullptr;
    if (!live) return nullptr;
    algorithm_internal_result_st* record = live->getAlgorithmResult(bits);
    if (!record) return nullptr;
    storeResult(name, bits, *record);
    return lookup(m_scriptResults, name, requirementResultKey(bits));
}

BaseLuaObject* ImageAlgorithmCap::getVideoFrameAlgorithmResult(const std::string& name,
                                                               const std::string& requirementText) {
    return getVideoFrameAlgorithmResult(name, parseRequirementText(requirementText));
}

BaseLuaObject* ImageAlgorithmCap::getVideoFrameAlgorithmResult(const std::string& name, int bitIndex) {
    if (bitIndex < 0 || bitIndex >= 128) return nullptr;
    std::bitset<128> bits;
    bits.set(static_cast<size_t>(bitIndex));
    return getVideoFrameAlgorithmResult(name, bits);
}

// ---- Runs

int32_t ImageAlgorithmCap::algorithmImageBuffer(int32_t width, int32_t height, const uint8_t* pixels,
                                                int32_t orientation, const char* algorithmName, int32_t* outCount,
                                                int32_t pixelFormat, double /*timestamp*/) {
    if (!m_algorithmSystem) return -10;
    if (!algorithmName) return 0;
    const NamedAlgorithm* named = nullptr;
    for (const auto& entry : kNamedAlgorithms)
        if (std::strcmp(entry.name, algorithmName) == 0) named = &entry;
    if (!named) return 0;
    if (!pixels || width <= 0 || height <= 0) {
        VQE_LOG(6, "algorithmImageBuffer: refused image (%p, %d x %d)", static_cast<const void*>(pixels), width,
                height);
        return -47;
    }

    VqeRequirement requirement;
    requirement.setAlgorithm(named->bit);
    requirement.algorithmParam = named->param;

    VqeAlgorithmArrayExtParam param;
    if (const VqeAlgorithmArrayExtParam* current = m_algorithmSystem->getAlgorithmExtParamPointer()) param = *current;
    applyStillImageSettings(param, true, param.mattingExtParam.useNoRealTimeMode);
    param.requirement = VqeRequirement();
    param.requirement.algorithmReq = requirement.algorithmReq;

    VRC::CBundle graphBundle;
    fillStillImageBundle(graphBundle);
    VQE_LOG(8, "orientation = %d", orientation);

    VqeRequirement remaining = requirement;
    processZaskAlgorithm(ImageCapBuffer{pixels, width, height, pixelFormat, orientation}, remaining, graphBundle,
                         param, 0, false);
    m_algorithmSystem->setAlgorithmExtParam(&param);
    m_algorithmSystem->refreshAlgorithm(remaining);

    VRC::CBundle runBundle;
    fillStillImageBundle(runBundle);
    passEffectManager(true);
    const LiveParamMarkKeeper keeper(m_effectManager);
    const int32_t result = m_algorithmSystem->processWithBuffer(pixels, width, height, orientation, pixelFormat,
                                                                runBundle, 0.0f, 0.0f);
    // The graph publishes into its bundle; what it did not serve the
    // algorithm system published into the other one.
    if (outCount) {
        int32_t count = 0;
        if (!readCount(graphBundle, named->count, count)) readCount(runBundle, named->count, count);
        *outCount = count;
    }
    return result;
}

void ImageAlgorithmCap::processImageAlgorithm(const uint8_t* pixels, int32_t width, int32_t height,
                                              const std::string& requirementText, int32_t pixelFormat,
                                              uint64_t algorithmParam, int32_t orientation, float scale,
                                              const std::string& resultName) {
    if (!m_algorithmSystem) return;
    if (!pixels || width <= 0 || height <= 0) {
        VQE_LOG(6, "processImageAlgorithm: refused image (%d x %d)", width, height);
        return;
    }
    VqeRequirement requirement;
    VqeAlgorithmArrayExtParam param;
    if (endsWith(requirementText, ".json"))
        param.algGraphConfigPath = requirementText;  // a graph file; no per-bit results
    else
        requirement.algorithmReq = parseRequirementText(requirementText);
    requirement.algorithmParam = algorithmParam;
    applyStillImageSettings(param, true, true);
    param.requirement = requirement;

    VRC::CBundle bundle;
    fillStillImageBundle(bundle);
    VqeRequirement remaining = requirement;
    processZaskAlgorithm(ImageCapBuffer{pixels, width, height, pixelFormat, orientation}, remaining, bundle, param, 0,
                         false);
    m_algorithmSystem->setDisplayMetric(width, height);
    m_algorithmSystem->setAlgorithmExtParam(&param);
    m_algorithmSystem->refreshAlgorithm(remaining);
    passEffectManager(false);
    m_algorithmSystem->processWithBuffer(pixels, width, height, orientation, pixelFormat, bundle, scale, scale);

    // Results of every asked bit: the system answers for the graph's bits too.
    for (size_t bit = 0; bit < requirement.algorithmReq.size(); ++bit) {
        if (!requirement.algorithmReq.test(bit)) continue;
        std::bitset<128> single;
        single.set(bit);
        generateAlgorithmResult(resultName, single);
    }
    destroyZaskAlgorithm();
    m_algorithmSystem->refreshAlgorithm(VqeRequirement());
    m_algorithmSystem->destroyAlgorithm();
}

void ImageAlgorithmCap::processImageWithAlgorithm(const std::string& imagePath, const std::string& requirementText,
                                                  uint64_t algorithmParam, int32_t orientation,
                                                  const std::string& resultName) {
    withImageFile(imagePath, [&](const uint8_t* pixels, int32_t width, int32_t height, int32_t format) {
        processImageAlgorithm(pixels, width, height, requirementText, format, algorithmParam, orientation, 1.0f,
                              resultName);
    });
}

void ImageAlgorithmCap::processImageWithPhotoAlgorithm(const std::string& resultName, const std::string& imagePath,
                                                       int32_t orientation) {
    withImageFile(imagePath, [&](const uint8_t* pixels, int32_t width, int32_t height, int32_t format) {
        processBufferWithPhotoAlgorithm(resultName, pixels, width, height, format, orientation);
    });
}

bool ImageAlgorithmCap::scaleTextureToBuffer(VRC::Texture* texture, int32_t orientation, float scale) {
    // Only a real reduction or enlargement is run; a negative or vanishing
    // scale would size the copy negatively or at zero.
    if (!texture || !(scale >= 0.01f)) return false;
    const VRC::PixelFormat format = texture->getPixelFormat();
    if (format != VRC::PF_RGBA8 && format != VRC::PF_RGB8) return false;
    const int width = static_cast<int>(static_cast<float>(texture->getWidth()) * scale);
    const int height = static_cast<int>(static_cast<float>(texture->getHeight()) * scale);
    if (width <= 0 || height <= 0) return false;
    VQEContext* ctx = VQEContext::instance();
    RenderManager* render = ctx ? ctx->getManagerAs<RenderManager>(kRenderManagerCap) : nullptr;
    VRC::RenderEngine* engine = render ? render->getRenderEngine() : nullptr;
    if (!engine) {
        VQE_LOG(6, "image algorithm: no render manager for the texture run");
        return false;
    }
    if (!m_scaleBuffer || m_scaleBuffer->width != width || m_scaleBuffer->height != height) {
        m_scaleBuffer = CpuImageBuffer::createOwned(width, height, 4);
        if (!m_scaleBuffer) return false;
    }
    m_scaleBuffer->orientation = orientation;
    m_scaleBuffer->scaleX = scale;
    m_scaleBuffer->scaleY = scale;
    const VRC::Viewport viewport(0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    RenderUtils utils(engine);
    if (utils.scaleTexture(texture->getTextureId(), viewport) != 0) return false;
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    const bool read = utils.getTexBuffer(VRC::PF_RGBA8, m_scaleBuffer->data, bytes, viewport) == 0;
    utils.release();
    return read;
}

void ImageAlgorithmCap::processTextureWithAlgorithm(VRC::Texture* texture, const std::string& requirementText,
                                                    uint64_t algorithmParam, int32_t orientation, float scale,
                                                    const std::string& resultName) {
    if (!scaleTextureToBuffer(texture, orientation, scale)) return;
    processImageAlgorithm(m_scaleBuffer->data, m_scaleBuffer->width, m_scaleBuffer->height, requirementText, 0,
                          algorithmParam, orientation, scale, resultName);
}

void ImageAlgorithmCap::processTextureWithPhotoAlgorithm(const std::string& resultName, VRC::Texture* texture,
                                                         int32_t orientation, float scale) {
    if (!scaleTextureToBuffer(texture, orientation, scale)) return;
    processBufferWithPhotoAlgorithm(resultName, m_scaleBuffer->data, m_scaleBuffer->width, m_scaleBuffer->height, 0,
                                    orientation);
}

int ImageAlgorithmCap::processImageAlgoSys(int32_t width, int32_t height, const uint8_t* pixels,
                                           int32_t orientation, const VqeAlgorithmArrayExtParam& extParam,
                                           VRC::CBundle& bundle) {
    if (!m_algorithmSystem) return -10;
    if (!pixels || width <= 0 || height <= 0) {
        VQE_LOG(6, "processImageAlgoSys: refused image (%d x %d)", width, height);
        return -47;
    }
    m_algorithmSystem->refreshAlgorithm(VqeRequirement());
    m_algorithmSystem->setAlgorithmExtParam(&extParam);
    m_algorithmSystem->setAlgorithmForce(extParam.forceDetect != 0);
    VqeRequirement remaining = extParam.requirement;
    processZaskAlgorithm(ImageCapBuffer{pixels, width, height, 0, orientation}, remaining, bundle, extParam,
                         livePipelineIndex(), true);
    m_algorithmSystem->refreshAlgorithm(remaining);
    passEffectManager(true);
    const LiveParamMarkKeeper keeper(m_effectManager);
    return m_algorithmSystem->processWithBuffer(pixels, width, height, orientation, 0, bundle, 1.0f, 1.0f);
}

// ---- Render-target copy

void ImageAlgorithmCap::convertRenderTargetToCpuImageBuffer(const std::string& renderCacheKey, int32_t width,
                                                            int32_t height, int32_t pixelFormat,
                                                            int32_t orientation) {
    if (!m_bufferedRenderTarget) {
        if (width <= 0 || height <= 0) {
            VQE_LOG(6, "convertRenderTargetToCpuImageBuffer: refused size %d x %d", width, height);
            return;
        }
        m_renderTargetFront = CpuImageBuffer::createOwned(width, height, 4, pixelFormat);
        m_renderTargetBack = CpuImageBuffer::createOwned(width, height, 4, pixelFormat);
        if (!m_renderTargetFront || !m_renderTargetBack) {
            m_renderTargetFront = nullptr;
            m_renderTargetBack = nullptr;
            return;
        }
        m_renderTargetFront->orientation = orientation;
        m_renderTargetBack->orientation = orientation;
        m_bufferedRenderTarget.reset(new BufferedCpuImageBuffer(m_renderTargetFront, m_renderTargetBack));
    }
    LustrinEngine::SharePtr<CpuImageBuffer> back = m_bufferedRenderTarget->getBackBuffer();
    VQEContext* ctx = VQEContext::instance();
    RenderCacheCap* cache = ctx ? ctx->getCapAs<RenderCacheCap>(kRenderCacheCap) : nullptr;
    RenderManager* render = ctx ? ctx->getManagerAs<RenderManager>(kRenderManagerCap) : nullptr;
    VRC::Texture* texture = cache ? cache->getRenderCacheTexture(renderCacheKey) : nullptr;
    VRC::RenderEngine* engine = render ? render->getRenderEngine() : nullptr;
    if (texture && engine && back && back->data) {
        const VRC::Viewport viewport(0, 0, static_cast<unsigned>(back->width), static_cast<unsigned>(back->height));
        RenderUtils utils(engine);
        if (utils.scaleTexture(texture->getTextureId(), viewport) == 0)
            utils.getTexBuffer(VRC::PF_RGBA8, back->data, static_cast<size_t>(back->width) * back->height * 4,
                               viewport);
        utils.release();
    }
    m_bufferedRenderTarget->swap();
}

LustrinEngine::SharePtr<CpuImageBuffer> ImageAlgorithmCap::getCpuImageBufferForRead() {
    return m_bufferedRenderTarget ? m_bufferedRenderTarget->getFrontBuffer() : LustrinEngine::SharePtr<CpuImageBuffer>();
}

void ImageAlgorithmCap::clearAllocatedCpuImageBuffer() {
    // Pipeline-processor frames may still read the render-target copy: free them first.
    if (m_effectManager) m_effectManager->cleanPipelineProcessorTask(true);
    VQEContext* ctx = VQEContext::instance();
    if (RenderCacheCap* cache = ctx ? ctx->getCapAs<RenderCacheCap>(kRenderCacheCap) : nullptr)
        cache->removeExternalTextureFromRenderCache("MattingTargetKey");
    if (m_bufferedRenderTarget) m_bufferedRenderTarget->clear();
    m_bufferedRenderTarget.reset();
    m_renderTargetFront = nullptr;
    m_renderTargetBack = nullptr;
}

// ---- Photo algorithm

void ImageAlgorithmCap::applyPhotoParam(const VqeRequirement& requirement) {
    VqeRequirement remaining = requirement;
    refreshZaskAlgorithm(remaining, m_photoExtParam);
    if (!m_algorithmSystem) return;
    m_algorithmSystem->setAlgorithmExtParam(&m_photoExtParam);
    m_algorithmSystem->refreshAlgorithm(remaining);
}

void ImageAlgorithmCap::enablePhotoAlgorithm(const VqeRequirement& requirement) {
    VqeAlgorithmArrayExtParam param;
    applyStillImageSettings(param, true, true);
    param.requirement = requirement;
    m_photoExtParam = param;
    applyPhotoParam(requirement);
}

void ImageAlgorithmCap::enablePhotoAlgorithm(const VqeRequirement& requirement,
                                             const VqeAlgorithmArrayExtParam& extParam) {
    m_photoExtParam = extParam;
    m_photoExtParam.requirement |= requirement;
    VqeRequirement both = extParam.requirement;
    both |= requirement;
    applyPhotoParam(both);
}

void ImageAlgorithmCap::enablePhotoAlgorithmWithRealTimeMatting(const VqeRequirement& requirement) {
    VqeAlgorithmArrayExtParam param;
    applyStillImageSettings(param, false, false);
    param.requirement = requirement;
    m_photoExtParam = param;
    applyPhotoParam(requirement);
}

void ImageAlgorithmCap::disablePhotoAlgorithm() {
    destroyZaskAlgorithm();
    if (!m_algorithmSystem) return;
    m_algorithmSystem->refreshAlgorithm(VqeRequirement());
    m_algorithmSystem->destroyAlgorithm();
}

void ImageAlgorithmCap::setPhotoAlgorithmParam(const std::bitset<128>& bits, const std::string& key,
                                               const std::string& value) {
    AlgorithmInterface* detector = m_algorithmSystem ? m_algorithmSystem->getAlgorithm(bits) : nullptr;
    if (VRC::CBundle* config = detector ? detector->getAlgorithmConfig() : nullptr) config->SetString(key, value);
    if (m_algorithmManager) m_algorithmManager->setEffectNodeStringParam(bits, key, value);
}

void ImageAlgorithmCap::setPhotoAlgorithmParam(int bitIndex, const std::string& key, const std::string& value) {
    if (bitIndex < 0 || bitIndex >= 128) {
        VQE_LOG(6, "setPhotoAlgorithmParam: no algorithm bit %d", bitIndex);
        return;
    }
    std::bitset<128> bits;
    bits.set(static_cast<size_t>(bitIndex));
    setPhotoAlgorithmParam(bits, key, value);
}

void ImageAlgorithmCap::setPhotoAlgorithmIntParam(int bitIndex, const std::string& key, int32_t value) {
    if (bitIndex < 0 || bitIndex >= 128) {
        VQE_LOG(6, "setPhotoAlgorithmIntParam: no algorithm bit %d", bitIndex);
        return;
    }
    std::bitset<128> bits;
    bits.set(static_cast<size_t>(bitIndex));
    if (AlgorithmInterface* detector = m_algorithmSystem ? m_algorithmSystem->getAlgorithm(bits) : nullptr)
        detector->setAlgorithmIntParam(key, value);
    if (m_algorithmManager) m_algorithmManager->setEffectNodeIntParam(bits, key, static_cast<int64_t>(value));
}

std::optional<int32_t> ImageAlgorithmCap::getPhotoAlgorithmIntParam(int bitIndex, const std::string& key) {
    if (bitIndex < 0 || bitIndex >= 128 || !m_algorithmSystem) return std::nullopt;
    std::bitset<128> bits;
    bits.set(static_cast<size_t>(bitIndex));
    AlgorithmInterface* detector = m_algorithmSystem->getAlgorithm(bits);
    if (!detector) return std::nullopt;
    return detector->getAlgorithmIntParam(key);
}

void ImageAlgorithmCap::processBufferWithPhotoAlgorithm(const std::string& resultName, const uint8_t* pixels,
                                                        int32_t width, int32_t height, int32_t pixelFormat,
                                                        int32_t orientation) {
    if (!m_algorithmSystem) return;
    if (!pixels || width <= 0 || height <= 0) {
        VQE_LOG(6, "processBufferWithPhotoAlgorithm: refused image (%d x %d)", width, height);
        return;
    }
    VRC::CBundle bundle;
    // Inside a frame the effect's algorithm configuration paths go along.
    if (m_effectManager) {
        const VRC::CBundle* paths = m_effectManager->frameBundle().GetBundle("algorithm_param_config_path");
        if (paths) bundle.SetBundle("algorithm_param_config_path", *paths);
    }
    // Still images and the live CPU pass share the system: its parameters
    // may be another run's by now, so the photo ones go back first.
    m_algorithmSystem->setAlgorithmExtParam(&m_photoExtParam);
    VqeRequirement remaining = m_photoExtParam.requirement;
    processZaskAlgorithm(ImageCapBuffer{pixels, width, height, pixelFormat, orientation}, remaining, bundle,
                         m_photoExtParam, 0, false);
    m_algorithmSystem->refreshAlgorithm(remaining);
    passEffectManager(false);
    m_algorithmSystem->processWithBuffer(pixels, width, height, orientation, pixelFormat, bundle, 1.0f, 1.0f);
    const std::bitset<128>& bits = m_photoExtParam.requirement.algorithmReq;
    for (size_t bit = 0; bit < bits.size(); ++bit) {
        if (!bits.test(bit)) continue;
        std::bitset<128> single;
        single.set(bit);
        generateAlgorithmResult(resultName, single);
    }
}

void ImageAlgorithmCap::processCpuImageBufferWithPhotoAlgorithm(const std::string& resultName,
                                                                const CpuImageBuffer* image) {
    if (!image || !image->data) return;
    processBufferWithPhotoAlgorithm(resultName, image->data, image->width, image->height, image->pixelFormat,
                                    image->orientation);
}

BaseLuaObject* ImageAlgorithmCap::getPhotoAlgorithmResultByBitIndex(const std::string& resultName,
                                                                    int bitIndex) const {
    if (bitIndex < 0 || bitIndex >= 128) return nullptr;
    std::bitset<128> bits;
    bits.set(static_cast<size_t>(bitIndex));
    return lookup(m_scriptResults, resultName, requirementResultKey(bits));
}

algorithm_internal_result_st* ImageAlgorithmCap::getPhotoNativeAlgorithmResultByBitIndex(
    const std::string& resultName, int bitIndex) const {
    if (bitIndex < 0 || bitIndex >= 128) return nullptr;
    std::bitset<128> bits;
    bits.set(static_cast<size_t>(bitIndex));
    return lookup(m_nativeResults, resultName, requirementResultKey(bits));
}

}  // namespace VQE
