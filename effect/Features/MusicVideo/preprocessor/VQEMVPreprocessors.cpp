#include "effect/Features/MusicVideo/preprocessor/VQEMVPreprocessors.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "effect/Features/MusicVideo/filter/VQEMVFilter.h"
#include "effect/Features/MusicVideo/filter/VQEMVResourceLoader.h"
#include "effect/base/EffectManager.h"
#include "effect/base/VQEError.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "effect/effect_framework/luasystem/BaseLuaObject.h"
#include "effect/base/RenderCache.h"
#include "effect/base/RenderManager.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/util/image/Image.h"

namespace VQE {

namespace {

// The image's pixels as a matrix of its own channel count (a view, no copy).
bool imageToMat(VRC::Image& image, cv::Mat& out) {
    const int w = image.getWidth(), h = image.getHeight();
    if (w <= 0 || h <= 0 || !image.getData()) return false;
    const int channels = image.getDataSize() / (w * h);
    if (channels < 1 || channels > 4 || channels * w * h != image.getDataSize()) return false;
    out = cv::Mat(h, w, CV_8UC(channels), image.getData());
    return true;
}

std::unique_ptr<VRC::Image> loadImage(const std::string& path) {
    if (path.empty()) return nullptr;
    std::unique_ptr<VRC::Image> image = VRC::Image::loadFile(path, 0);
    if (!image || !image->isValid()) return nullptr;
    return image;
}

}  // namespace

const MVPreprocTextureInputST* VQEMVBasePreprocessor::findTextureInput(const MVPreprocInputs& inputs) const {
    if (!m_config) return nullptr;
    for (const auto& in : inputs) {
        if (!in || in->kind != MV_PREPROC_INPUT_TEXTURE) continue;
        const auto* t = static_cast<const MVPreprocTextureInputST*>(in.get());
        if (t->resource.rid == m_config->rid) return t;
    }
    return nullptr;
}

// ---- server ----------------------------------------------------------------------------

void VQEMVServerAlgoPreprocessor::initWithConfig(const std::shared_ptr<MVBasePreprocessorConfigST>& config) {
    VQEMVBasePreprocessor::initWithConfig(config);
    m_output = std::make_shared<MVPreprocTextureOutput>(config);
}

bool VQEMVServerAlgoPreprocessor::sourcePath(const std::string& path, std::string& out) const {
    if (path.empty()) return false;
    if (path.front() == '/') {
        if (std::find(m_appPaths.begin(), m_appPaths.end(), path) == m_appPaths.end()) return false;
        out = path;
        return true;
    }
    return VQEBasic::PackagePath::resolve(m_templateFolder, path, out);
}

bool VQEMVServerAlgoPreprocessor::getAnchorAndScale(const unsigned char* pixels, int w, int h, int bytesPerPixel,
                                                    Box& box) {
    if (!pixels || w <= 0 || h <= 0) return false;
    const int stride = bytesPerPixel == 4 ? 4 : bytesPerPixel == 3 ? 3 : 1;
    int minX = w - 1, maxX = 0, minY = h - 1, maxY = 0;
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = pixels + static_cast<size_t>(y) * w * stride;
        for (int x = 0; x < w; ++x) {
            if (row[static_cast<size_t>(x) * stride] < kForegroundThreshold) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (!(maxY > minY && maxX > minX)) {
        minX = minY = 0;
        maxX = w - 1;
        maxY = h - 1;
    }
    box.anchorX = static_cast<float>(minX + maxX + 1) / static_cast<float>(2 * w);
    box.anchorY = static_cast<float>(minY + maxY + 1) / static_cast<float>(2 * h);
    box.scaleX = static_cast<float>(maxX - minX) / static_cast<float>(w);
    box.scaleY = static_cast<float>(maxY - minY) / static_cast<float>(h);
    return true;
}

bool VQEMVServerAlgoPreprocessor::mergedImageOnCPU(const cv::Mat& source, const cv::Mat& mask, const Box& box,
                                                   int maskMergeMode, int targetAlignMode, cv::Mat& out) {
    if (source.channels() != 3 && source.channels() != 4) {
        VQE_LOGE("VQEMVServerAlgoPreprocessor::mergedImageOnCPU  origin image format is not support");
        return false;
    }
    const int mc = mask.channels();
    if ((mc != 1 && mc != 3 && mc != 4) || mask.cols <= 0 || mask.rows <= 0) {
        VQE_LOGE("VQEMVServerAlgoPreprocessor::mergedImageOnCPU  mask image format is not support");
        return false;
    }
    const int W = source.cols, H = source.rows;
    std::vector<cv::Mat> channels;
    cv::split(source, channels);
    cv::Mat alpha = source.channels() == 4 ? channels[3] : cv::Mat(H, W, CV_8UC1, cv::Scalar(255));
    cv::Mat m;
    cv::extractChannel(mask, m, 0);
    cv::resize(m, m, cv::Size(W, H), 0, 0, cv::INTER_LINEAR);
    cv::Mat newAlpha;
    switch (maskMergeMode) {
        case MV_MASK_MERGE_REPLACE: newAlpha = m; break;
        case MV_MASK_MERGE_MULTIPLY: {
            cv::Mat a, b;
            alpha.convertTo(a, CV_32F);
            m.convertTo(b, CV_32F, 1.0 / 255.0);
            cv::Mat product = a.mul(b);
            product.convertTo(newAlpha, CV_8U);  // rounds and saturates
            break;
        }
        default: newAlpha = alpha; break;
    }
    cv::Mat result;
    cv::merge(std::vector<cv::Mat>{channels[0], channels[1], channels[2], newAlpha}, result);
    if (targetAlignMode == MV_TARGET_ALIGN_CENTER_FILL) {
        const float s = std::max(box.scaleX, box.scaleY);
        int x = static_cast<int>((box.anchorX - static_cast<double>(s) / 2) * W);
        int y = static_cast<int>((box.anchorY - static_cast<double>(s) / 2) * H);
        const int width = static_cast<int>(static_cast<float>(W) * s);
        const int height = static_cast<int>(static_cast<float>(H) * s);
        if (width <= 0 || height <= 0) {
            VQE_LOGE("VQEMVServerAlgoPreprocessor::mergedImageOnCPU  crop of %d x %d has no pixels", width, height);
            return false;
        }
        const int left = x < 0 ? -x : 0;
        if (left) x = 0;
        const int top = y < 0 ? -y : 0;
        if (top) y = 0;
        const int right = std::max(0, x + width - (W + left));
        const int bottom = std::max(0, y + height - (H + top));
        cv::Mat padded;
        cv::copyMakeBorder(result, padded, top, bottom, left, right, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
        cv::Mat crop = padded(cv::Rect(x, y, width, height));
        cv::resize(crop, result, cv::Size(W, H), 0, 0, cv::INTER_LINEAR);
    }
    out = result;
    return true;
}

bool VQEMVServerAlgoPreprocessor::process(const MVPreprocInputs& inputs) {
    if (!m_effectManager) {
        VQE_LOGE("VQEMVServerAlgoPreprocessor::process  effectManager is null");
        return false;
    }
    const auto* config = static_cast<const MVAlgorithmPreprocessorConfigST*>(m_config.get());
    if (!config) return false;
    std::unique_ptr<VRC::Image> mask;
    for (const auto& in : inputs) {
        if (!in || in->kind != MV_PREPROC_INPUT_PATH) continue;
        const auto* p = static_cast<const MVPreprocPathInputST*>(in.get());
        if (p->key != config->resultKey) continue;
        mask = loadImage(p->path);
        break;
    }
    if (!mask) {
        VQE_LOGD("VQEMVServerAlgoPreprocessor::process  load default Mask");
        mask = loadImage(config->defaultMask);
    }
    cv::Mat maskMat;
    if (!mask || !imageToMat(*mask, maskMat)) {
        VQE_LOGE("VQEMVServerAlgoPreprocessor::process  read mask image failed");
        return false;
    }
    Box box;
    if (!getAnchorAndScale(mask->getData(), maskMat.cols, maskMat.rows, maskMat.channels(), box)) {
        VQE_LOGE("VQEMVServerAlgoPreprocessor::process  read mask image failed");
        return false;
    }
    if (config->needCalculateBox) {
        if (RenderCache* cache = m_effectManager->getRenderCache()) {
            const std::string& k = config->resultKey;
            cache->setGeneralData(k + "-" + "anchor" + "-x", box.anchorX);
            cache->setGeneralData(k + "-" + "anchor" + "-y", box.anchorY);
            cache->setGeneralData(k + "-" + "scale" + "-x", box.scaleX);
            cache->setGeneralData(k + "-" + "scale" + "-y", box.scaleY);
        }
    }
    cv::Mat picture;
    std::unique_ptr<VRC::Image> source;
    if (config->maskMergeMode != MV_MASK_MERGE_NONE) {
        std::string file;
        if (sourcePath(config->resourcePath, file)) source = loadImage(file);
        cv::Mat sourceMat;
        if (!source || !imageToMat(*source, sourceMat)) {
            VQE_LOGE("VQEMVServerAlgoPreprocessor::process  read origin image failed+ %s",
                     config->resourcePath.c_str());
            return false;
        }
        if (!mergedImageOnCPU(sourceMat, maskMat, box, config->maskMergeMode, config->targetAlignMode, picture))
            return false;
    } else {
        cv::Mat rgba;
        const int c = maskMat.channels();
        if (c == 4)
            rgba = maskMat.clone();
        else
            cv::cvtColor(maskMat, rgba, c == 3 ? cv::COLOR_RGB2RGBA : cv::COLOR_GRAY2RGBA);
        picture = rgba;
    }

    RenderManager* rm = m_effectManager->renderManager();
    VRC::RenderEngine* engine = rm ? rm->getRenderEngine() : nullptr;
    VRC::TextureManager* textures = engine ? engine->getTextureManager() : nullptr;
    if (!textures) return false;
    const std::string name = VQEMVFilter::generateInputTextureName(config->outRid);
    VRC::Texture* texture = textures->createTexture(name, VRC::TT_2D, static_cast<unsigned>(picture.cols),
                                                    static_cast<unsigned>(picture.rows), 1, VRC::PF_RGBA8,
                                                    picture.data, false);
    if (!texture) return false;
    textures->removeTexture(name);
    textures->addTexture(VRC::SharePtr<VRC::Texture>(texture));
    auto* out = static_cast<MVPreprocTextureOutput*>(m_output.get());
    out->texture = texture->getTextureId();
    out->width = picture.cols;
    out->height = picture.rows;
    out->name = name;
    return true;
}

// ---- server JSON ------------------------------------------------------------------------

void VQEMVServerAlgoJSONPreprocessor::initWithConfig(const std::shared_ptr<MVBasePreprocessorConfigST>& config) {
    VQEMVBasePreprocessor::initWithConfig(config);
    m_output = std::make_shared<MVPreprocJSONOutput>(config);
}

bool VQEMVServerAlgoJSONPreprocessor::process(const MVPreprocInputs& inputs) {
    const auto* config = static_cast<const MVAlgorithmPreprocessorConfigST*>(m_config.get());
    if (!config) return false;
    for (const auto& in : inputs) {
        if (!in || in->kind != MV_PREPROC_INPUT_JSON) continue;
        const auto* j = static_cast<const MVPreprocJSONInput*>(in.get());
        if (j->key != config->resultKey) continue;
        auto* out = static_cast<MVPreprocJSONOutput*>(m_output.get());
        out->json = j->json;
        out->key = j->key;
        return true;
    }
    return false;
}

// ---- image mode ------------------------------------------------------------------------

void prepareImageMode(EffectManager& e, bool isVideoInput) {
    constexpr int kFaceDetectBit = 0;
    VqeAlgorithmArrayExtParam param = e.getAlgorithmExtParam();
    const bool want = !isVideoInput;
    if (!param.requirement.hasAlgorithm(kFaceDetectBit)) {
        param.requirement = VqeRequirement();
        param.requirement.setAlgorithm(kFaceDetectBit);
        param.faceDetectExtParam.imageMode = want;
        e.setAlgorithmExtParam(&param);
    } else if (param.faceDetectExtParam.imageMode != want) {
        // Recreated in the other mode at its next run.
        if (auto* system = dynamic_cast<AlgorithmSystem*>(e.getAlgorithmSystem())) {
            AlgorithmBits bits;
            bits.set(kFaceDetectBit);
            system->destoryAlgorithm(bits);
        }
        param.faceDetectExtParam.imageMode = want;
        e.setAlgorithmExtParam(&param);
    }
}

// ---- local algorithm ----------------------------------------------------------------------

void VQEMVLocalAlgoPreprocessor::initWithConfig(const std::shared_ptr<MVBasePreprocessorConfigST>& config) {
    VQEMVBasePreprocessor::initWithConfig(config);
    m_output = std::make_shared<MVPreprocAlgorithmResultOutput>(config);
    m_requirement = VqeRequirement();
    if (config && config->classNameHash() == MVAlgorithmPreprocessorConfigST::CLASS_HASH)
        convertAlgorithmNameToRequirement(
            m_requirement, static_cast<const MVAlgorithmPreprocessorConfigST*>(config.get())->algorithmName);
}

bool VQEMVLocalAlgoPreprocessor::runOnce(const vqe_mv_input_resource_st& input) {
    ++m_lastRunCount;
    vqe_src_texture_st source;
    source.textureId = input.texture;
    source.width = input.width;
    source.height = input.height;
    const vqe_algorithm_param_st param;
    return m_effectManager->algorithmMultiTexture(&source, 1, param) == 0;
}

void VQEMVLocalAlgoPreprocessor::dispatchAlgorithmResult() {
    AlgorithmSystemInterface* system = m_effectManager->getAlgorithmSystem();
    algorithm_internal_result_st* result = system ? system->getAlgorithmResult(m_requirement.algorithmReq) : nullptr;
    if (!result) return;
    auto* out = static_cast<MVPreprocAlgorithmResultOutput*>(m_output.get());
    // A kind without a script form leaves no object (the previous one goes).
    out->result.reset(static_cast<BaseLuaObject*>(result->generateLuaObject()));
}

bool VQEMVLocalAlgoPreprocessor::process(const MVPreprocInputs& inputs) {
    m_lastRunCount = 0;
    if (!m_effectManager) {
        VQE_LOGE("VQEMVLocalAlgoPreprocessor::process  effectManager is null");
        return false;
    }
    const MVPreprocTextureInputST* input = findTextureInput(inputs);
    if (!input || !m_output) {
        VQE_LOGE("VQEMVLocalAlgoPreprocessor::process input resource %d not find", getInputRid());
        return false;
    }
    constexpr int kFaceDetectBit = 0;
    prepareImageMode(*m_effectManager, isVideoInput());
    m_effectManager->processRequirements(m_requirement, true);
    runOnce(input->resource);
    if (m_requirement.hasAlgorithm(kFaceDetectBit) && !isVideoInput()) {
        AlgorithmSystemInterface* system = m_effectManager->getAlgorithmSystem();
        std::bitset<128> face;
        face.set(kFaceDetectBit);
        const auto* faces =
            dynamic_cast<const algorithm_result_face_st*>(system ? system->getAlgorithmResult(face) : nullptr);
        // A picture taken sideways or upside down gets a second chance.
        if (faces && faces->face_info.face_count <= 0) {
            m_effectManager->setDeviceOrientation(2);
            runOnce(input->resource);
        }
        m_effectManager->setDeviceOrientation(0);
    }
    dispatchAlgorithmResult();
    m_effectManager->processRequirements(VqeRequirement(), true);
    if (auto* system = dynamic_cast<AlgorithmSystem*>(m_effectManager->getAlgorithmSystem())) {
        AlgorithmBits bits;
        for (size_t i = 0; i < m_requirement.algorithmReq.size() && i < bits.size(); ++i)
            if (m_requirement.algorithmReq.test(i)) bits.set(i);
        system->destoryAlgorithm(bits);
    }
    return true;
}

// ---- sticker ----------------------------------------------------------------------------

void VQEMVStickerPreprocessor::initWithConfig(const std::shared_ptr<MVBasePreprocessorConfigST>& config) {
    VQEMVBasePreprocessor::initWithConfig(config);
    m_output = std::make_shared<MVPreprocTextureOutput>(config);
}

bool VQEMVStickerPreprocessor::process(const MVPreprocInputs& inputs) {
    if (!m_effectManager) {
        VQE_LOGE("VQEMVStickerPreprocessor::process  effectManager is null");
        return false;
    }
    const auto* config = static_cast<const MVStickerPreprocessorConfigST*>(m_config.get());
    const MVPreprocTextureInputST* input = findTextureInput(inputs);
    if (!config || !input) {
        VQE_LOGE("VQEMVStickerPreprocessor::process input resource %d not find", getInputRid());
        return false;
    }
    const vqe_mv_input_resource_st& in = input->resource;
    prepareImageMode(*m_effectManager, config->isVideoInput);
    m_effectManager->setDisplayMetric(in.width, in.height);
    std::string path = config->path;
    VQEError error;
    m_effectManager->setEffect(path, 0, 0, false, std::string(), &error);
    if (error.code == -2) {
        VQE_LOGE("VQEMVStickerPreprocessor::process  setEffect failed");
        return false;
    }
    // The package renders its final look only once its resources are in.
    VQEMVResourceLoader(m_effectManager).prepareResources(m_loadBudget);
    RenderManager* rm = m_effectManager->renderManager();
    VRC::RenderEngine* engine = rm ? rm->getRenderEngine() : nullptr;
    VRC::TextureManager* textures = engine ? engine->getTextureManager() : nullptr;
    if (!textures || in.width <= 0 || in.height <= 0) return false;
    const std::string name = VQEMVFilter::generateInputTextureName(config->outRid);
    VRC::Texture* target = textures->getOrCreate(name, VRC::TT_2D, static_cast<unsigned>(in.width),
                                                 static_cast<unsigned>(in.height), 1, VRC::PF_RGBA8, false);
    if (!target) return false;
    const unsigned int out = target->getTextureId();
    m_effectManager->processTexture(in.texture, nullptr, out, nullptr, 0.0);
    m_lastRenderCount = 1;
    const int repeats = m_firstRun ? std::max(config->excuteTimes, 0) : 1;
    for (int i = 0; i < repeats; ++i) {
        vqe_src_texture_st source;
        source.textureId = in.texture;
        source.width = in.width;
        source.height = in.height;
        vqe_algorithm_param_st param;
        m_effectManager->algorithmMultiTexture(&source, 1, param);
        m_effectManager->processTexture(in.texture, nullptr, out, nullptr, 0.0);
        ++m_lastRenderCount;
    }
    auto* output = static_cast<MVPreprocTextureOutput*>(m_output.get());
    output->texture = out;
    output->width = in.width;
    output->height = in.height;
    output->name = name;
    m_firstRun = false;
    return true;
}

}  // namespace VQE
