#include "nn_interface/NNInterfaceImpl/src/CoreML/ComnModel.h"

#include <chrono>
#include <exception>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include "nn_interface/NNInterfaceImpl/src/CoreML/CoreMLEvaluator.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNLog.h"
#include "platform/coreml/Environment.h"
#include "platform/corevideo/PixelBuffer.h"

namespace fs = std::filesystem;
using platform::coreml::FeatureProvider;
using platform::coreml::FeatureType;
using platform::coreml::FeatureValuePtr;

namespace {

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The platform's own console log.
void nsLog(const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); }

platform::coreml::FeatureValuePtr firstFeature(const FeatureProvider& provider) {
    const std::vector<std::string> names = provider.featureNames();
    return names.empty() ? nullptr : provider.featureValueForName(names[0]);
}

// A failure raised as an exception by the model framework, reported as an error.
platform::coreml::Error exceptionError(const char* message) {
    platform::coreml::Error e;
    e.domain = "vexocoreml";
    e.code = -11;
    e.userInfo[message] = "initWithContentsOfURL failed";
    return e;
}

std::string homeJoin(const char* relative) {
    return (fs::path(platform::coreml::applicationHomeDirectory()) / relative).string();
}

std::string ensureFolder(const std::string& path) {
    std::error_code ec;
    if (!platform::coreml::fileExistsAtPath(path)) fs::create_directories(path, ec);
    return path;
}

}  // namespace

// ---- Creation and loading ---------------------------------------------------

std::shared_ptr<ComnModel> ComnModel::initWithContentsOfURL(const std::string& url, Error* error) {
    VEXONN::InstallCoreMLEvaluator();
    std::shared_ptr<ComnModel> self(new ComnModel());
    std::printf("[vexocoreml %s() line:%d init start]\n", "-[ComnModel initWithContentsOfURL:error:]", 313);
    Error attemptError;
    bool loaded = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        attemptError = Error();
        if (self->loadModel(url, false, &attemptError) && self->m_model) {
            loaded = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!loaded) {
        if (error != nullptr) *error = attemptError;
        nsLog("error:" + attemptError.description());
        return nullptr;
    }
    std::printf("[vexocoreml %s() line:%d init end]\n", "-[ComnModel initWithContentsOfURL:error:]", 397);
    return self;
}

std::shared_ptr<ComnModel> ComnModel::initWithContentsOfURL(const std::string& url,
                                                            const platform::coreml::ModelConfiguration& configuration,
                                                            Error* error) {
    VEXONN::InstallCoreMLEvaluator();
    std::shared_ptr<ComnModel> self(new ComnModel());
    self->m_model = platform::coreml::Model::modelWithContentsOfURL(url, configuration, error);
    return self->m_model ? self : nullptr;
}

std::shared_ptr<ComnModel> ComnModel::init() { return nullptr; }

std::shared_ptr<ComnModel> ComnModel::initWithConfiguration(const platform::coreml::ModelConfiguration&, Error*) {
    return nullptr;
}

ComnModel::~ComnModel() {
    if (outPixelBuffer != nullptr) outPixelBuffer->release();
}

bool ComnModel::loadModel(const std::string& url, bool isHaveModel, Error* error) {
    bool isDirectory = false;
    if (url.empty() || !platform::coreml::fileExistsAtPath(url, &isDirectory)) return false;
    if (isDirectory) return loadCompiled(url, 0.0, error);

    const double start = nowSeconds();
    const std::string name = fs::path(url).filename().string();
    std::string target;
    if (isHaveModel) {
        target = applicationLibirayDirectory(name);
    } else {
        VexoCoreMLLog(1, "DEBUG", "[VexoCoreML] %s -- coreml compile model MLALL,url: %s\n",
                      "-[ComnModel loadModel:isHaveModel:error:]", url.c_str());
        Error compileError;
        std::string compiled;
        try {
            compiled = platform::coreml::Model::compileModelAtURL(url, &compileError);
        } catch (const std::exception&) {
            compileError = exceptionError("[vexocoreml] compileModelAtURL Exception!");
        }
        if (compiled.empty()) {
            nsLog("error:" + compileError.description());
            VexoCoreMLLog(4, "ERROR", "[VexoCoreML] %s -- error:%s", "-[ComnModel loadModel:isHaveModel:error:]",
                          compileError.description().c_str());
            if (error != nullptr) *error = compileError;
            return false;
        }
        target = moveModelcToNewUrl(compiled, name);
        if (target.empty()) target = compiled;
    }
    if (target.empty() || !platform::coreml::fileExistsAtPath(target)) {
        const char* message = "[vexocoreml] modelUrl is nil!";
        Error e;
        e.domain = "vexocoreml";
        e.code = -11;
        e.userInfo[message] = "initWithContentsOfURL failed";
        if (error != nullptr) *error = e;
        std::puts(message);
        VexoCoreMLLog(4, "ERROR", "%s", message);
        return false;
    }
    return loadCompiled(target, start, error);
}

bool ComnModel::loadCompiled(const std::string& folder, double startSeconds, Error* error) {
    try {
        return loadCompiledOrThrow(folder, startSeconds, error);
    } catch (const std::exception&) {
        const Error e = exceptionError("[vexocoreml] modelWithContentsOfURL Exception!");
        nsLog("error:" + e.description());
        VexoCoreMLLog(4, "ERROR", "[VexoCoreML] %s -- error:%s", "-[ComnModel loadModel:isHaveModel:error:]",
                      e.description().c_str());
        if (error != nullptr) *error = e;
        m_model.reset();
        return false;
    }
}

bool ComnModel::loadCompiledOrThrow(const std::string& folder, double startSeconds, Error* error) {
    if (platform::coreml::computeUnitsAvailable()) {
        std::puts("init model MLALL");
        platform::coreml::ModelConfiguration configuration;
        configuration.computeUnits = platform::coreml::ComputeUnits::All;
        m_model = platform::coreml::Model::modelWithContentsOfURL(folder, configuration, error);
    } else {
        std::puts("init default model");
        m_model = platform::coreml::Model::modelWithContentsOfURL(folder, error);
    }
    std::printf("coreml init model costTime:%f(s)\n", nowSeconds() - startSeconds);
    if (m_model) input_feature_name = getFeatureName();
    return m_model != nullptr;
}

// ---- Predictions ------------------------------------------------------------

std::shared_ptr<ComnModelOutput> ComnModel::predictionFromFeatures(const FeatureProvider& input, Error* error) {
    return predictionFromFeatures(input, platform::coreml::PredictionOptions(), error);
}

std::shared_ptr<ComnModelOutput> ComnModel::predictionFromFeatures(const FeatureProvider& input,
                                                                   const platform::coreml::PredictionOptions& options,
                                                                   Error* error) {
    if (!m_model) return nullptr;
    const auto result = m_model->predictionFromFeatures(input, options, error);
    if (!result) return nullptr;
    const std::vector<std::string> names = result->featureNames();
    return ComnModelOutput::initWithWithMultiArray(getMulArrayFromFeatureProvider(*result),
                                                   names.empty() ? std::string() : names[0]);
}

std::shared_ptr<ComnModelOutput> ComnModel::predictionFromPlaceholder(MultiArrayPtr input, Error* error) {
    input_feature_name = getFeatureName();
    const auto provider = ComnModelInput::initWithMLMultiArray(std::move(input), input_feature_name);
    return predictionFromFeatures(*provider, error);
}

std::shared_ptr<ComnModelOutput> ComnModel::predictionFromPlaceholderArr(const std::vector<MultiArrayPtr>& inputs,
                                                                         Error* error) {
    const auto provider = ComnModelInput::initWithMLMultiArrayArr(inputs, getFeatureNameArr());
    return predictionFromFeatures(*provider, error);
}

std::shared_ptr<ComnModelOutput> ComnModel::predictionFromData(platform::cv::PixelBuffer* input, Error* error) {
    const auto provider = ComnModelInput::initWithPixelBuffer(input, getFeatureName());
    return predictionFromFeatures(*provider, error);
}

std::shared_ptr<ComnModelImgOutput> ComnModel::predictionImgFromFeatures(const FeatureProvider& input, Error* error) {
    if (!m_model) return nullptr;
    const auto result = m_model->predictionFromFeatures(input, error);
    if (!result) return nullptr;
    platform::cv::PixelBuffer* buffer = getPixelBufferFromFeatureProvider(*result);
    if (buffer == nullptr) return nullptr;
    const std::vector<std::string> names = result->featureNames();
    return ComnModelImgOutput::initWithCVPixelBuffer(buffer, names[0]);
}

std::shared_ptr<ComnModelImgOutput> ComnModel::predictionImgFromDatas(const FeatureProvider& input, Error* error) {
    imgOutput = predictionImgFromFeatures(input, error);
    return imgOutput;
}

std::shared_ptr<ComnModelImgOutput> ComnModel::predictionImgFromPlaceholder(MultiArrayPtr input, Error* error) {
    const auto provider = ComnModelInput::initWithMLMultiArray(std::move(input), getFeatureName());
    return predictionImgFromDatas(*provider, error);
}

std::shared_ptr<ComnModelImgOutput> ComnModel::predictionImgOutputFromPlaceholderArr(
    const std::vector<MultiArrayPtr>& inputs, Error* error) {
    const auto provider = ComnModelInput::initWithMLMultiArrayArr(inputs, getFeatureNameArr());
    return predictionImgFromDatas(*provider, error);
}

void ComnModel::keepOutPixelBuffer(platform::cv::PixelBuffer* buffer) {
    if (buffer != nullptr) buffer->retain();
    if (outPixelBuffer != nullptr) outPixelBuffer->release();
    outPixelBuffer = buffer;
}

platform::cv::PixelBuffer* ComnModel::predictionImgFromData(platform::cv::PixelBuffer* input, Error* error) {
    const auto provider = ComnModelInput::initWithPixelBuffer(input, getFeatureName());
    const auto output = predictionImgFromFeatures(*provider, error);
    keepOutPixelBuffer(output ? output->outPixelbuffer : nullptr);
    return outPixelBuffer != nullptr ? outPixelBuffer->retain() : nullptr;
}

platform::cv::PixelBuffer* ComnModel::predictionImgFromPlaceholderArr(const std::vector<MultiArrayPtr>& inputs,
                                                                      Error* error) {
    const auto output = predictionImgOutputFromPlaceholderArr(inputs, error);
    keepOutPixelBuffer(output ? output->outPixelbuffer : nullptr);
    return outPixelBuffer != nullptr ? outPixelBuffer->retain() : nullptr;
}

std::vector<std::shared_ptr<ComnModelOutput>> ComnModel::predictionsFromInputs(
    const std::vector<platform::coreml::FeatureProviderPtr>& inputs,
    const platform::coreml::PredictionOptions& options, Error* error) {
    std::vector<std::shared_ptr<ComnModelOutput>> outputs;
    if (!m_model) return outputs;
    const auto results = m_model->predictionsFromBatch(platform::coreml::ArrayBatchProvider(inputs), options, error);
    for (const auto& r : results) {
        MultiArrayPtr array = getMulArrayFromFeatureProvider(*r);
        if (array) outputs.push_back(ComnModelOutput::initWithWithMultiArray(array, r->featureNames()[0]));
    }
    return outputs;
}

ComnModel::MultiArrayPtr ComnModel::getMulArrayFromFeatureProvider(const FeatureProvider& provider) {
    const FeatureValuePtr v = firstFeature(provider);
    return v ? v->multiArrayValue() : nullptr;
}

platform::cv::PixelBuffer* ComnModel::getPixelBufferFromFeatureProvider(const FeatureProvider& provider) {
    const FeatureValuePtr v = firstFeature(provider);
    return v ? v->imageBufferValue() : nullptr;
}

std::string ComnModel::getFeatureName() const {
    if (!m_model || m_model->modelDescription().inputKeys.empty()) return std::string();
    return m_model->modelDescription().inputKeys[0];
}

std::vector<std::string> ComnModel::getFeatureNameArr() const {
    return m_model ? m_model->modelDescription().inputKeys : std::vector<std::string>();
}

// ---- Cache ------------------------------------------------------------------

bool ComnModel::zipFileAtPath(const std::string&, const std::string&) { return true; }

bool ComnModel::unzipFileAtPath(const std::string&, const std::string&) { return true; }

std::string ComnModel::cacheModleDirPath() { return ensureFolder(homeJoin("Documents/VexoNNCache/Model")); }

std::string ComnModel::cacheZipDirPath() { return ensureFolder(homeJoin("Documents/VexoNNCache/ZipData")); }

bool ComnModel::isSafeCacheName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

namespace {
std::string refused(const std::string& name) {
    VexoCoreMLLog(4, "ERROR", "[VexoCoreML] %s -- refused cache name:%s", "+[ComnModel applicationLibirayDirectory:]",
                  name.c_str());
    return std::string();
}
}  // namespace

std::string ComnModel::applicationLibirayDirectory(const std::string& name) {
    if (!isSafeCacheName(name)) return refused(name);
    return (fs::path(cacheModleDirPath()) / name).string();
}

std::string ComnModel::applicationLibirayDirectory(const std::string& name, const std::string& suffix) {
    if (!isSafeCacheName(name) || !isSafeCacheName(name + "." + suffix)) return refused(name + "." + suffix);
    return (fs::path(cacheModleDirPath()) / (name + "." + suffix)).string();
}

std::string ComnModel::applicationZipDirectory(const std::string& name) {
    if (!isSafeCacheName(name)) return refused(name);
    return (fs::path(cacheZipDirPath()) / name).string();
}

std::string ComnModel::getSaveZipLibirayDir(const std::string& name) {
    if (!isSafeCacheName(name)) return refused(name);
    return ensureFolder((fs::path(homeJoin("Library")) / name).string());
}

bool ComnModel::clearAllCache() {
    std::error_code ec;
    fs::remove_all(homeJoin("Documents/VexoNNCache/Model"), ec);
    const bool modelOk = !ec;
    fs::remove_all(homeJoin("Documents/VexoNNCache/ZipData"), ec);
    return modelOk && !ec;
}

std::string ComnModel::moveModelcToNewUrl(const std::string& compiled, const std::string& modelName) {
    const std::string target = applicationLibirayDirectory(modelName);
    if (target.empty()) return std::string();
    std::error_code ec;
    if (platform::coreml::fileExistsAtPath(target)) fs::remove_all(target, ec);
    if (!platform::coreml::fileExistsAtPath(compiled)) return std::string();
    fs::rename(compiled, target, ec);
    if (ec) {
        // Across file systems a rename cannot move a folder: copy, then remove.
        ec.clear();
        fs::copy(compiled, target, fs::copy_options::recursive, ec);
        if (ec) {
            fs::remove_all(target, ec);
            return std::string();
        }
        fs::remove_all(compiled, ec);
    }
    return target;
}
